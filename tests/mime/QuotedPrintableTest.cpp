/*
 * Tests the quoted-printable encoders. The body encoder is checked against fixed cases, against
 * limits that must hold on random input, and byte for byte against a plain reference encoder. The
 * header encoder is checked for encoded-word forms, 75-character limits and splits that never cut
 * a character. The file also covers display-name quoting and header folding. The helpers header
 * and displayName take charset, converter and flags from the Charsets row for a code, as a
 * document would.
 */
#include "mime/Charsets.h"
#include "mime/QuotedPrintable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

using namespace qlm;
using QuotedPrintable::IsoQuotedPrintableEncode;
using QuotedPrintable::LineEnds;
using QuotedPrintable::QuotedPrintableEncode;

namespace {

// Text mode is the default; it treats CR and LF as line ends.
QByteArray encode(const QByteArray &data, LineEnds ends = LineEnds::Text)
{
    return QuotedPrintableEncode(data, ends);
}

// The header encoder with the settings a document has for a code.
QString header(int code, const QString &text)
{
    // Callers pass only codes that have a row.
    const Charsets::Row *row = Charsets::rowForCode(code);
    return IsoQuotedPrintableEncode(text, QString::fromLatin1(row->charset),
                                    Charsets::TextConverter::open(row->icuName), row->asciiBased,
                                    row->asciiCompatible);
}

// Line ends as the encoder writes them.
QByteArray crlf(QByteArray s)
{
    // The order matters. For "a\r\r\nb", the first step finds only the CRLF, giving "a\r\nb"
    // without rescanning. The second step makes that "a\n\nb", and the third gives "a\r\n\r\nb":
    // two line ends, as the encoder writes.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    s.replace("\n", "\r\n");
    return s;
}

TEST(QuotedPrintableBody, SmallTexts)
{
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    // Dots, "=", high bytes and NUL are always escaped. CR, LF and CRLF each become one CRLF,
    // while "\n\r" counts as two line ends.
    const Case cases[] = {
        {"a.b", "a=2Eb"},
        {".", "=2E"},
        {"a\r.\rb", "a\r\n=2E\r\nb"},
        {"x=y", "x=3Dy"},
        {"Caff\xE8", "Caff=E8"},
        {QByteArray("a\0b", 3), "a=00b"},
        {"a\rb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\r\nb\r", "a\r\n\r\nb\r\n"},
        // Blanks survive inside a line, are escaped where a line ends.
        {"a b\tc", "a b\tc"},
        {"end ", "end=20"},
        {"a \rb\t\nc", "a=20\r\nb=09\r\nc"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encode(c.in), c.out) << c.in.toStdString();
}

// Lines stay within 76 characters, never start with a dot, escapes are never
// cut by a soft break, and decoding gives the text back with CRLF line ends.
void expectSoundEncoding(const QByteArray &data, LineEnds ends)
{
    const QByteArray out = encode(data, ends);
    const QByteArray back = QuotedPrintable::decode(out);
    // In text mode line ends come back as CRLF; in binary mode every byte must come back
    // unchanged.
    EXPECT_EQ(back, ends == LineEnds::Text ? crlf(data) : data);
    for (const QByteArray &line : out.split('\n')) {
        // Lines are split on LF, so the CR before it is dropped before measuring.
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        ASSERT_LE(l.size(), 76) << l.toStdString();
        ASSERT_FALSE(l.startsWith('.'));
        // A "=" in last place is a soft break; any other "=" must have two characters after it on
        // the same line.
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (l.at(i) == '=' && i + 1 < l.size()) {
                ASSERT_LT(i + 2, l.size()) << "escape cut: " << l.toStdString();
                i += 2;
            }
        }
        ASSERT_FALSE(l.endsWith(' ') || l.endsWith('\t')) << l.toStdString();
    }
    // Only printable ASCII, tab, CR and LF may appear in the output.
    for (const char c : out)
        ASSERT_TRUE(c == '\r' || c == '\n' || c == '\t' || (c >= 32 && c < 127));
}

TEST(QuotedPrintableBody, LongAndRandomTexts)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(20240305);
    QList<QByteArray> inputs = {
        QByteArray(200, 'a'),
        QByteArray(200, '.'),
        QByteArray(200, '\xE8'),
        QByteArray(74, 'a') + "\xE8\xE8.b " + QByteArray(80, ' ') + "x",
        // A CR LF across the encoder's internal block boundary.
        QByteArray(4095, 'a') + "\r\nb",
        QByteArray(4094, 'a') + " \r\nb",
    };
    // Mostly text, with line ends, blanks, dots and high bytes mixed in.
    const char pool[] = "abcdefghij      ....==\r\n\r\t\xE8\xF9\x01";
    // Lengths around 76 test where the soft break falls; longer ones cross several blocks.
    for (int len : {1, 75, 76, 77, 300, 9000, 20000}) {
        QByteArray s(len, Qt::Uninitialized);
        for (char &c : s)
            c = pool[rng() % (sizeof pool - 1)];
        inputs.append(s);
    }
    for (const QByteArray &in : inputs) {
        SCOPED_TRACE(in.left(40).toStdString());
        expectSoundEncoding(in, LineEnds::Text);
        expectSoundEncoding(in, LineEnds::Binary);
    }
}

// The rules one byte at a time, as plainly as they can be written: the
// encoder's faster paths must give exactly these bytes, soft breaks included.
QByteArray referenceEncode(const QByteArray &in, LineEnds ends)
{
    const bool text = ends == LineEnds::Text;
    QByteArray out;
    int col = 0;
    // A limit of 75 leaves column 76 for the "=" of the soft break. At column 74, an escape of
    // width 3 would reach 77, so a break is written first.
    auto softBreakFor = [&](int width) {
        if (col + width > 75) {
            out += "=\r\n";
            col = 0;
        }
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in.at(i));
        // In text mode a CRLF pair is consumed as one line end, and the column starts again at 0.
        if (text && (b == '\r' || b == '\n')) {
            if (b == '\r' && i + 1 < in.size() && in.at(i + 1) == '\n')
                ++i;
            out += "\r\n";
            col = 0;
            continue;
        }
        // The dot is never literal, so no line can start with one.
        bool literal = b >= 33 && b <= 126 && b != '=' && b != '.';
        if (b == ' ' || b == '\t') {
            // A blank is escaped only when the data ends after it or, in text mode, a CR or LF
            // follows. In binary mode a CR or LF after it is just data.
            const bool lineEndNext = i + 1 == in.size() || (text && (in.at(i + 1) == '\r' || in.at(i + 1) == '\n'));
            literal = !lineEndNext;
        }
        if (literal) {
            softBreakFor(1);
            out += char(b);
            ++col;
        } else {
            softBreakFor(3);
            // Two upper-case hex digits, zero-padded: byte 9 becomes "9", then "09", written
            // "=09".
            out += '=' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
            col += 3;
        }
    }
    return out;
}

TEST(QuotedPrintableBody, SameBytesAsTheRulesOneByteAtATime)
{
    std::mt19937 rng(20261214);
    // Long plain runs (the fast path), each kind of byte that ends one, and
    // lines of every length around the soft break.
    const QByteArray pools[] = {"abcdefghijklmnopqrstuvwxyz ABCDEFG 0123456789,;:!?",
                                "abcdefgh ijklmnop qrstuvwx  .=\r\n\t\xC3\xA8",
                                "Lorem ipsum dolor sit amet \r\n"};
    for (const QByteArray &pool : pools) {
        // Lengths on both sides of 8 and 16 and of the 76-column break, plus long runs.
        for (int len : {7, 8, 9, 15, 16, 17, 74, 75, 76, 77, 83, 160, 1000, 5000}) {
            for (int round = 0; round < 20; ++round) {
                QByteArray s(len, Qt::Uninitialized);
                for (char &c : s)
                    c = pool.at(qsizetype(rng() % pool.size()));
                SCOPED_TRACE(s.left(60).toStdString());
                ASSERT_EQ(encode(s, LineEnds::Text), referenceEncode(s, LineEnds::Text));
                ASSERT_EQ(encode(s, LineEnds::Binary), referenceEncode(s, LineEnds::Binary));
            }
        }
    }
    // Runs that end with a blank just where an eight-byte step would stop.
    for (int at = 60; at < 90; ++at) {
        QByteArray s(at, 'x');
        s[at - 1] = ' ';
        for (const QByteArray &tail : {QByteArray("\r\ny"), QByteArray("y"), QByteArray()}) {
            ASSERT_EQ(encode(s + tail), referenceEncode(s + tail, LineEnds::Text));
            ASSERT_EQ(encode(s + tail, LineEnds::Binary), referenceEncode(s + tail, LineEnds::Binary));
        }
    }
}

TEST(QuotedPrintableBody, BinaryLineEndsAreData)
{
    // UTF-16 text: its line ends are 00 0D 00 0A and must come back as such.
    EXPECT_EQ(encode(QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10), LineEnds::Binary), "=FE=FF=00a=00=0D=00=0A=00b");
    // In binary mode CR and LF are data and are escaped rather than turned into line ends.
    EXPECT_EQ(encode("a\r\nb", LineEnds::Binary), "a=0D=0Ab");
}

TEST(QuotedPrintableHeader, FormsOfTheEncodedWord)
{
    struct Case {
        int code;
        const char *in;
        const char *out;
    };
    // In Q form "?" is escaped as =3F only when the text is encoded anyway ("Why?" stays bare).
    // Code 4 writes even plain ASCII as a B word, while codes 0 and 25 leave it bare.
    const Case cases[] = {
        {0, "Offerta", "Offerta"},
        {0, "Caffè", "=?ISO-8859-1?Q?Caff=E8?="},
        {0, "Caffè e torta", "=?ISO-8859-1?Q?Caff=E8_e_torta?="},
        {0, "Perché?", "=?ISO-8859-1?Q?Perch=E9=3F?="},
        {0, "Why?", "Why?"},
        {0, "", ""},
        // Bare "_" and "=" would decode as a blank and as an escape.
        {0, "a_b = è", "=?ISO-8859-1?Q?a=5Fb_=3D_=E8?="},
        // What Latin-1 cannot hold goes out as "?".
        {0, "Prezzo 5 €", "=?ISO-8859-1?Q?Prezzo_5_=3F?="},
        {4, "Hello", "=?ISO-8859-5?B?SGVsbG8=?="},
        {4, "", ""},
        {24, "è", "=?UTF-8?Q?=C3=A8?="},
        {50, "5 €", "=?ISO-8859-15?Q?5_=A4?="},
        {36, "ไทย", "=?windows-874?B?5LfC?="},
        // UTF-16 is ASCII-based, yet a Q form of it would hold NUL bytes.
        {25, "Hello", "Hello"},
        {25, "è", "=?UTF-16?B?/v8A6A==?="},
    };
    for (const Case &c : cases)
        EXPECT_EQ(header(c.code, QString::fromUtf8(c.in)).toStdString(), c.out) << c.code << " " << c.in;
}

TEST(QuotedPrintableHeader, SeventyFiveCharactersIsOneWordStill)
{
    // "=?ISO-8859-1?Q?" and "?=" take 17 characters, "=E8" three.
    const QString fits = QStringLiteral("è") + QString(55, u'a');
    const QString over = fits + u'a';
    EXPECT_EQ(header(0, fits), QStringLiteral("=?ISO-8859-1?Q?=E8") + QString(55, u'a') + QStringLiteral("?="));
    EXPECT_EQ(header(0, fits).size(), 75);
    // Words are joined by CRLF and a blank, so splitting on that gives the words back.
    const QStringList words = header(0, over).split(QStringLiteral("\r\n "));
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words.at(0).size(), 75);
    EXPECT_EQ(words.at(1), QStringLiteral("=?ISO-8859-1?Q?a?="));
}

// Decodes one encoded word by itself, as RFC 2047 requires a reader can.
QString decodeAlone(const QString &word, const Charsets::TextConverter &conv)
{
    // An encoded word splits on "?" into five parts: "=", charset, form, text and "=".
    const QStringList parts = word.split(u'?');
    EXPECT_EQ(parts.size(), 5) << word.toStdString();
    QByteArray text = parts.value(3).toLatin1();
    QByteArray bytes;
    if (parts.value(2) == QLatin1String("Q")) {
        // In Q form "_" stands for a blank; it is replaced before the escapes are decoded.
        text.replace('_', ' ');
        bytes = QuotedPrintable::decode(text);
    } else {
        bytes = QByteArray::fromBase64(text);
    }
    return conv.toUnicode(bytes);
}

TEST(QuotedPrintableHeader, LongTextsSplitBetweenCharacters)
{
    struct Case {
        int code;
        QString text;
    };
    const Case cases[] = {
        {0, QStringLiteral("Offerta speciale: caffè, tè e cioccolata calda per tutto l'inverno, più sconti")},
        {24, QString(40, QChar(0xE8))},
        {24, QStringLiteral("😀").repeated(30)},
        {25, QStringLiteral("Caffè 😀 ").repeated(8)},
        {12, QStringLiteral("日本語のテキスト abc ").repeated(5)},
        {14, QStringLiteral("한국어 텍스트 ").repeated(6)},
        {17, QStringLiteral("简体中文测试 ").repeated(6)},
        {4, QStringLiteral("Привет, мир! ").repeated(6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const Charsets::TextConverter conv = Charsets::TextConverter::open(Charsets::rowForCode(c.code)->icuName);
        // Every text is long enough to need more than one word, and every word must decode alone.
        const QStringList words = header(c.code, c.text).split(QStringLiteral("\r\n "));
        EXPECT_GT(words.size(), 1);
        QString whole;
        for (const QString &w : words) {
            EXPECT_LE(w.size(), 75) << w.toStdString();
            EXPECT_FALSE(w.contains(u' '));
            const QString piece = decodeAlone(w, conv);
            // A cut inside a character would show as U+FFFD or a lone surrogate.
            EXPECT_FALSE(piece.contains(QChar(0xFFFD))) << w.toStdString();
            EXPECT_FALSE(piece.front().isLowSurrogate() || piece.back().isHighSurrogate());
            whole += piece;
        }
        // The pieces joined together must give the whole text, so nothing is lost or repeated at a
        // split.
        EXPECT_EQ(whole, c.text);
    }
}

} // namespace

namespace {

QString displayName(int code, const QString &text)
{
    const Charsets::Row *row = Charsets::rowForCode(code);
    return QuotedPrintable::DisplayName(text, QString::fromLatin1(row->charset),
                                        Charsets::TextConverter::open(row->icuName), row->asciiBased,
                                        row->asciiCompatible);
}

TEST(QuotedPrintableHeader, DisplayNameForms)
{
    struct Case {
        int code;
        QString name, expected;
    } cases[] = {
        {0, "Mario Rossi", "Mario Rossi"},
        {0, "O'Neil", "O'Neil"},
        {0, "Ma\"rio <x@evil.test>  \"Y", "\"Ma\\\"rio <x@evil.test>  \\\"Y\""},
        {0, "back\\slash", "\"back\\\\slash\""},
        {0, "Dr. Who", "\"Dr. Who\""},
        {0, "=?UTF-8?Q?x?=", "=?ISO-8859-1?Q?=3D=3FUTF-8=3FQ=3Fx=3F=3D?="},
        // Only letters, digits and !*+-/ stay bare in a word inside a phrase.
        {0, QString::fromUtf8("José <a@b>"), "=?ISO-8859-1?Q?Jos=E9?= \"<a@b>\""},
        {0, QString::fromUtf8("Né Là Rossi"), "=?ISO-8859-1?Q?N=E9_L=E0?= Rossi"},
        {4, "Mario", "Mario"},
        {4, QString::fromUtf8("Иван Petrov"), "=?ISO-8859-5?B?uNLQ3Q==?= Petrov"},
        {0, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(displayName(c.code, c.name).toStdString(), c.expected.toStdString());
}

// Unfolding (taking out every CRLF) gives the line back.
QString unfolded(QString s) { return s.remove(QStringLiteral("\r\n")); }

TEST(QuotedPrintableHeader, FoldingAtBlanks)
{
    QString words;
    for (int i = 0; words.size() < 5000; ++i)
        words += QStringLiteral("parola%1 ").arg(i);
    const QString longWord(2000, QLatin1Char('x'));
    struct Case {
        const char *what;
        QString line;
        bool fits;
        // 78 for lines of ordinary words. For a word that cannot be broken, the limit is its own
        // line: a blank followed by 200 "y"s gives 201.
        int longest; // the longest line folding may leave
    } cases[] = {
        {"short", "Subject: Offerta", true, 16},
        {"many words", "Subject: " + words.trimmed(), true, 78},
        {"a run of blanks stays whole on the next line", "Subject: " + QString(70, 'a') + "     " + QString(20, 'b'),
         true, 79},
        {"a word past 78 folds at the next blank", "Subject: a " + QString(200, 'y') + " z", true, 201},
        {"no fold between the name and the value", "Subject: " + QString(120, 'y'), true, 129},
        {"a word too long for any line", "Subject: a " + longWord + " z", false, 2001},
        {"folds already made are kept", "Subject: =?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=", true, 22},
    };
    for (const Case &c : cases) {
        // Starts at the opposite of the expected value, so the test shows FoldHeaderLine wrote it.
        bool fits = !c.fits;
        const QString folded = QuotedPrintable::FoldHeaderLine(c.line, &fits);
        EXPECT_EQ(fits, c.fits) << c.what;
        EXPECT_EQ(unfolded(folded), unfolded(c.line)) << c.what;
        int longest = 0;
        const QStringList lines = folded.split(QStringLiteral("\r\n"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            longest = qMax(longest, int(lines[i].size()));
            // No line may hold only blanks, or the next CRLF would end the header.
            EXPECT_FALSE(lines[i].trimmed().isEmpty()) << c.what << ": a line of blanks only";
            if (i > 0) {
                // Every line after the first begins with a blank, so readers join it to the line
                // before.
                EXPECT_TRUE(lines[i].startsWith(' ')) << c.what << ": a folded line starts with a blank";
            }
        }
        EXPECT_LE(longest, c.longest) << c.what;
    }
}

} // namespace
