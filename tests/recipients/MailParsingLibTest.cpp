/*
 * Checks the mail parsing helpers in MailParsingLib_v1_Lite against tables of inputs and expected
 * outputs. The tables cover address validity, taking an address and the leftover name out of one
 * line, the two cleaning functions, and which header lines count as candidates. ZapBadChars is
 * also compared with a reference that replaces word by word, on thousands of pseudo-random texts.
 */
#include "recipients/MailParsingLib_v1_Lite.h"

#include <gtest/gtest.h>

using namespace qlm;
namespace P = qlm::MailParsingLib_v1_Lite;

namespace {

// The final label after the last dot decides many cases: one letter, a digit or only digits are
// refused. A label of 63 letters passes and one of 64 fails, so long real top-level names are not
// cut off by a short limit.
TEST(MailParsingLib, AddressRules)
{
    struct Case {
        const char *address;
        bool valid;
    };
    const Case cases[] = {
        {"mario.rossi@example.it", true},
        {"m.rossi99@posta.example.com", true},
        {"o'brien+news@example.org", true},
        {"a!#$%&-/=?^_{}~x@example.info", true},
        {"MARIO@EXAMPLE.IT", true},
        {"mario@sub-dom.example.it", true},
        // Long final labels are real.
        {"info@example.online", true},
        {"info@example.agency", true},
        {"info@example.museum", true},
        {"info@example.travel", true},
        {"x@example.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc", true}, // 63
        {"x@example.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd", false}, // 64
        // Refused.
        {"mario@example", false},       // no dot after "@"
        {"mario.rossi@example", false}, // dot only before "@"
        {"mario@.example.it", false},
        {"mario@example.it.", false},
        {"@example.it", false},
        {"mario.rossi@", false},
        {"mario@rossi@example.it", false},
        {"mario rossi@example.it", false},
        {"mario@exa mple.it", false},
        {"mario@ex_ample.it", false},
        {"mario@example.i", false},
        {"mario@example.i7", false},
        {"mario@example.123", false},
        {"mario<x>@example.it", false},
        {"mariò@example.it", false},
        {"mario@exàmple.it", false},
        {"example.it", false},
        {"", false},
    };
    // Streaming the address into the assertion names the failing row in the gtest message.
    for (const Case &c : cases)
        EXPECT_EQ(P::ValidMailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST(MailParsingLib, AddressAndNameFromALine)
{
    struct Case {
        const char *text;
        const char *address;
        const char *name;
    };
    // A word with "@" and a dot after it wins over an earlier one without a dot. With none of
    // those, the last word holding "@" is taken. With no "@" at all, the address is empty and the
    // name is the whole text.
    const Case cases[] = {
        {"Mario Rossi <mario.rossi@example.it>", "mario.rossi@example.it", "Mario Rossi"},
        {"\"Rossi, Mario\" <mario@example.it>", "mario@example.it", "Rossi, Mario"},
        {"mario.rossi@example.it", "mario.rossi@example.it", "mario.rossi"},
        {"From: Anna <anna@example.it>", "anna@example.it", "Anna"},
        {"MailTo:anna@example.it", "anna@example.it", "MailTo:"},
        // A first word with "@" but no dot gives way to a later one.
        {"utente@locale scrive a luca@example.it", "luca@example.it", "utente@locale scrive a"},
        // No word with a dot: the last word with "@".
        {"a@b e c@d", "c@d", "a@b e"},
        {"nessun indirizzo qui", "", "nessun indirizzo qui"},
        {"(anna@example.it);", "anna@example.it", "();"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(P::ExtractMailFromText(text), QString::fromUtf8(c.address)) << c.text;
        EXPECT_EQ(P::ExtractNameFromText(text), QString::fromUtf8(c.name)) << c.text;
    }
}

TEST(MailParsingLib, CleaningAndHeaderLines)
{
    struct Clean {
        const char *text;
        const char *bad;      // ZapBadChars
        const char *gremlins; // ZapGremlins
    };
    // The two cleaners differ. ZapGremlins keeps "&gt;", brackets of every kind, commas, colons
    // and semicolons, but blanks backslash and pipe. ZapBadChars blanks those punctuation marks
    // and entities, while keeping "[", "]", "/", "*" and "=".
    const Clean cleans[] = {
        {"  <anna@example.it>  ", "anna@example.it", "anna@example.it"},
        // "To: " goes before "MailTo: " is looked for.
        {"mailto: a%20b=3Dc", "mail a b c", "mail a b c"},
        {"to: x\ty\r\nz", "x y  z", "x y  z"},
        {"\"Rossi\"\u00a0Mario", "Rossi  Mario", "Rossi  Mario"},
        {"[Ditta]/Capo*=|", "[Ditta]/Capo*=", "Ditta  Capo"},
        {"&gt;(a),b:c;d\\e`f|", "a  b c d e f", "&gt;(a),b:c;d e`f"},
    };
    for (const Clean &c : cleans) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(P::ZapBadChars(text), QString::fromUtf8(c.bad)) << c.text;
        EXPECT_EQ(P::ZapGremlins(text), QString::fromUtf8(c.gremlins)) << c.text;
    }

    // The one-pass cleaning of texts without header words or entities
    // gives what the word-by-word cleaning gives, on random texts made of
    // the characters that matter.
    const auto wordByWord = [](QString t) {
        // Replacements run in this order and ignore case. "To: " therefore comes before "MailTo:
        // ", so "mailto: a%20b=3Dc" becomes "mail a b c" and not "a b c".
        for (const char16_t *w : {u"\"", u"\u00a0", u"From: ", u"To: ", u"Cc: ", u"MailTo: ", u"=3D", u"%20",
                                  u"&gt</td>", u"&gt;", u"'>", u"(", u")", u"<", u">", u",", u":", u";", u"\\",
                                  u"`", u"|"})
            t.replace(QString::fromUtf16(w), QStringLiteral(" "), Qt::CaseInsensitive);
        // Control characters become spaces only after the word replacements, so "\t" or "\r\n"
        // never join with neighbours into a listed word.
        for (QChar &c : t)
            if (c.unicode() < 32)
                c = QLatin1Char(' ');
        // Only the ends are trimmed. Inner runs stay, so "x\ty\r\nz" gives "x y  z" with two
        // spaces.
        while (t.startsWith(QLatin1Char(' ')))
            t.remove(0, 1);
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    };
    // The alphabet has no ':', '=', '%', '&' or '\''. Even-numbered texts therefore cannot form a
    // header word, "=3D", "%20" or an entity. Odd-numbered ones draw one of those characters on
    // about one pick in five.
    const QString alphabet = QString::fromUtf8("\"\u00a0()<>,;\\`|\t\r\n @.FromTtoCcMailgd3D20/\u00e8x");
    const QString wordChars = QStringLiteral(":=%&'");
    quint32 seed = 12345;
    // A linear congruential step with a fixed seed, so every run sees the same 4000 texts. The
    // comma expression stores the new seed and yields its upper 24 bits.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    for (int i = 0; i < 4000; ++i) {
        QString t;
        const bool words = i % 2 == 1;
        // Lengths run from 0 to 23, so empty texts are included.
        for (int n = int(next() % 24); n > 0; --n)
            t += words && next() % 5 == 0 ? wordChars.at(qsizetype(next() % 5)) : alphabet.at(qsizetype(next() % alphabet.size()));
        // ASSERT stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ(P::ZapBadChars(t), wordByWord(t)) << t.toStdString();
    }

    struct Line {
        const char *line;
        bool candidate;
    };
    // Only the plain "name <address>" line is a candidate. Return-Path, Received (in any letter
    // case), "by ... ESMTP", Content-Type and a POP "+OK" reply are refused even though each holds
    // "@".
    const Line lines[] = {
        {"Anna <anna@example.it>", true},
        {"nessuna chiocciola", false},
        {"Return-Path: <bounce@example.it>", false},
        {"received: from mx@example.it", false},
        {"by mx with ESMTP id <abc@mx>", false},
        {"Content-Type: x; filename=a@b.txt", false},
        {"+OK pronto a@b", false},
    };
    for (const Line &l : lines)
        EXPECT_EQ(P::ValidLine(QString::fromUtf8(l.line)), l.candidate) << l.line;
}

} // namespace
