/*
 * Covers the charset layer from three sides. It tests the table, the menu words that map to codes,
 * and the converters: their "?" for characters a set cannot hold, their UTF-8 surrogate checks, HZ
 * mode switching and long inputs. It then drives a document through its menu and SetEncoding,
 * including the case where a converter cannot be opened. Last, it checks which names
 * Main::ISODecode decodes by their own set. Before each document test the fixture puts the
 * document at code 0 with no pending change and no recorded dialogs, so each test sees only what
 * it does itself.
 */
#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"
#include "mime/Dlg_AlertEncodingInitFail.h"
#include "support/MainFixture.h"

#include <gtest/gtest.h>

using namespace qlm;

namespace {

// Fixture for the document tests. Each test starts from code 0 with DocHasChanged false and an
// empty dialog record.
class DocumentCharset : public qlm::test::DocumentFixture {
protected:
    // The base SetUp runs first, and only then are the document and the presenter reset.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        doc->SetEncoding(0);
        // Cleared after SetEncoding(0), so a change mark set by that call does not leak into tests
        // that check DocHasChanged.
        doc->DocHasChanged = false;
        presenter.shownDialogs.clear();
    }

    // Opens the character-set menu and picks the item with this text.
    void choose(const QString &itemText)
    {
        // A failed ASSERT here returns from choose only, not from the calling test, which then
        // goes on with the menu unchanged.
        ASSERT_TRUE(doc->ST_CurrentEncoding_MouseDown());
        // A negative index means no item has this exact text; the message names the missing text.
        const int index = doc->ContextualMenu1.indexOfText(itemText);
        ASSERT_GE(index, 0) << itemText.toStdString();
        // Setting the list index stands in for the user's pick, and it is what makes the document
        // switch sets.
        doc->ContextualMenu1.setListIndex(index);
    }

};

// The codes are not consecutive: 15 is absent, and ISO-8859-15 and EUC-JP have 50 and 60. Matching
// ignores case and reads only the first word, so "UTF-8 anything" and "utf-8" both give 24.
TEST(Charsets, MenuWordGivesCode)
{
    const std::pair<const char *, int> words[] = {
        {"ISO-8859-1", 0},   {"ISO-8859-2", 1},   {"ISO-8859-3", 2},   {"ISO-8859-4", 3},    {"ISO-8859-5", 4},
        {"ISO-8859-6", 5},   {"ISO-8859-7", 6},   {"ISO-8859-8", 7},   {"ISO-8859-9", 8},    {"ISO-8859-10", 9},
        {"ISO-8859-13", 10}, {"ISO-8859-14", 11}, {"ISO-8859-15", 50}, {"ISO-2022-JP", 12},  {"ISO-2022-CN", 13},
        {"ISO-2022-KR", 14}, {"EUC-CN", 16},      {"HZ-GB-2312", 17},  {"X-EUC-TW", 18},     {"Big5", 19},
        {"Shift-JIS", 21},   {"EUC-JP", 60},      {"US-ASCII", 23},    {"UTF-8", 24},        {"UTF-16", 25},
        {"Windows-1252", 27}, {"Windows-1250", 28}, {"Windows-1256", 29}, {"Windows-1257", 30}, {"Windows-1251", 31},
        {"Windows-1253", 32}, {"Windows-1255", 33}, {"Windows-1254", 34}, {"Windows-1258", 35}, {"Windows-874", 36},
    };
    // Each word is tried twice: once followed by a blank and more text, as in a menu item, and
    // once in lower case.
    for (const auto &[word, code] : words) {
        const QString w = QString::fromLatin1(word);
        EXPECT_EQ(Charsets::codeForMenuItem(w + QStringLiteral(" anything")), code) << word;
        EXPECT_EQ(Charsets::codeForMenuItem(w.toLower()), code) << word;
    }
    // Only the whole first word counts; anything else is code 0.
    for (const char *other : {"Nessuna", "", " UTF-8", "ISO-8859-1x", "UTF-8/x", "EUC-TW"})
        EXPECT_EQ(Charsets::codeForMenuItem(QString::fromLatin1(other)), 0) << other;
}

// Every row's icuName must open a valid converter, so no choice in the menu fails in normal use.
TEST(Charsets, EveryRowHasAConverter)
{
    for (const Charsets::Row &row : Charsets::table())
        EXPECT_TRUE(Charsets::TextConverter::open(row.icuName).isValid()) << row.icuName;
}

TEST(Charsets, UnrepresentableCharactersBecomeQuestionMarks)
{
    struct Case {
        const char *encoding;
        const char *text;
        QByteArray bytes;
    };
    // Each case gives the exact bytes expected, and each character a set lacks becomes one "?".
    const Case cases[] = {
        {"ISO-8859-1", "Caffè 5 €", "Caff\xE8 5 ?"},
        {"US-ASCII", "Caffè", "Caff?"},
        // One "?" per character, a surrogate pair included.
        {"ISO-8859-1", "a😀b", "a?b"},
        {"windows-1252", "5 € ✓", "5 \x80 ?"},
        {"ISO-8859-5", "Да ✓", "\xB4\xD0 ?"},
    };
    for (const Case &c : cases) {
        const Charsets::TextConverter conv = Charsets::TextConverter::open(c.encoding);
        EXPECT_EQ(conv.fromUnicode(QString::fromUtf8(c.text)), c.bytes) << c.encoding << " " << c.text;
    }
    // A lone surrogate is no character at all; it goes the same way.
    const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    // UTF-8 can hold every character, so only the unpaired surrogate turns into "?".
    EXPECT_EQ(Charsets::TextConverter::open("UTF-8").fromUnicode(broken), QByteArray("a?b"));
    // Stateful sets put the "?" in their ASCII state.
    const Charsets::TextConverter jis = Charsets::TextConverter::open("ISO-2022-JP");
    // The bytes of a stateful set depend on its escapes, so the test checks a round trip instead:
    // only the euro sign comes back as "?".
    EXPECT_EQ(jis.toUnicode(jis.fromUnicode(QStringLiteral("日本€"))), QStringLiteral("日本?"));
}

TEST(Charsets, Utf8FindsLoneSurrogatesAnywhere)
{
    // The UTF-8 path looks at four code units at a time: a surrogate in any
    // place of such a group, and a pair across two groups, must still be seen.
    const Charsets::TextConverter utf8 = Charsets::TextConverter::open("UTF-8");
    const QString pair = QStringLiteral("😀");
    // Eleven code units span two full groups of four plus three more. Every position is tried: a
    // pair placed at 3 or 7 straddles two groups, and at 10 it replaces the last unit, making the
    // text twelve long.
    for (int at = 0; at < 11; ++at) {
        for (const char16_t lone : {char16_t(0xD800), char16_t(0xDFFF)}) {
            // A fresh string is built for each case, so only one unit is ever a surrogate.
            QString text(11, u'x');
            text[at] = QChar(lone);
            QByteArray expected(11, 'x');
            expected[at] = '?';
            EXPECT_EQ(utf8.fromUnicode(text), expected) << at;
        }
        QString text(11, u'x');
        // A valid pair must pass through intact; its bytes must match what QString itself encodes.
        text.replace(at, 2, pair);
        EXPECT_EQ(utf8.fromUnicode(text), text.toUtf8()) << at;
    }
}

TEST(Charsets, HzTextStartsAndEndsInAscii)
{
    // As RFC 1843 readers want it: no "~}" outside GB mode, "~~" only in
    // ASCII, and back to ASCII at the end of every text.
    const std::pair<const char *, const char *> cases[] = {
        {"abc中", "abc~{VP~}"},
        {"中 中", "~{VP~} ~{VP~}"},
        {"a~b中~", "a~~b~{VP~}~~"},
        {"简体中文~测试", "~{<rLeVPND~}~~~{2bJT~}"},
        {"中\r\nabc", "~{VP~}\r\nabc"},
    };
    // Each case is checked in both directions, so the decoder must also accept the escapes the
    // encoder writes.
    const Charsets::TextConverter hz = Charsets::TextConverter::open("HZ");
    for (const auto &[text, bytes] : cases) {
        EXPECT_EQ(hz.fromUnicode(QString::fromUtf8(text)), QByteArray(bytes)) << text;
        EXPECT_EQ(hz.toUnicode(bytes), QString::fromUtf8(text)) << text;
    }
}

TEST(Charsets, LargeTextsStreamThrough)
{
    // Longer than the converter's working chunk, with a surrogate pair across
    // the chunk boundary.
    QString text = QString(65535, u'x') + QStringLiteral("😀") + QString(70000, QChar(0xE8));
    const Charsets::TextConverter utf8 = Charsets::TextConverter::open("UTF-8");
    EXPECT_EQ(utf8.fromUnicode(text), text.toUtf8());
    EXPECT_EQ(utf8.toUnicode(text.toUtf8()), text);
}

TEST_F(DocumentCharset, MenuListsEverySetWithItsSeparators)
{
    ASSERT_TRUE(doc->ST_CurrentEncoding_MouseDown());
    const PopupMenu &menu = doc->ContextualMenu1;
    QStringList items;
    for (int i = 0; i < menu.listCount(); ++i)
        items << (menu.isSeparator(i) ? QStringLiteral("-") : menu.text(i));
    // 35 table rows plus 4 separators give 39 items.
    EXPECT_EQ(items.size(), 39);
    EXPECT_EQ(items.first(), QStringLiteral("ISO-8859-1 Europe/America/Africa"));
    EXPECT_EQ(items.last(), QStringLiteral("Windows-874 DOS/Windows Thai"));
    // Each of these four items must be followed directly by a separator. indexOf returns -1 for a
    // missing item, and value(0) then gives the first item, which is not "-", so the check still
    // fails.
    for (const char *before : {"ISO-2022-KR Korean", "Big5 Chinese Traditional", "EUC-JP Japanese",
                               "UTF-16 Universal Alphabet (Unicode UTF16)"})
        EXPECT_EQ(items.value(items.indexOf(QString::fromLatin1(before)) + 1), QStringLiteral("-")) << before;
    // Opening the menu leaves nothing selected.
    EXPECT_EQ(menu.listIndex(), -1);

    // Opening it again does not stack up items or handlers.
    ASSERT_TRUE(doc->ST_CurrentEncoding_MouseDown());
    EXPECT_EQ(doc->ContextualMenu1.listCount(), 39);

    // With the label disabled, MouseDown reports false and no menu is opened.
    doc->ST_CurrentEncoding.setEnabled(false);
    EXPECT_FALSE(doc->ST_CurrentEncoding_MouseDown());
}

TEST_F(DocumentCharset, ChoosingFromTheMenuSetsTheDocument)
{
    struct Case {
        const char *item;
        int code;
        const char *charset;
        bool asciiBased;
    };
    // The charset label can differ from the menu word: "X-EUC-TW" becomes "EUC-TW", "Shift-JIS"
    // becomes "Shift_JIS", and "Windows-874" becomes "windows-874".
    const Case cases[] = {
        {"X-EUC-TW Chinese Taiwan", 18, "EUC-TW", false},
        {"Windows-874 DOS/Windows Thai", 36, "windows-874", false},
        {"ISO-8859-15 Europe (€)", 50, "ISO-8859-15", true},
        {"Shift-JIS Japanese", 21, "Shift_JIS", false},
        {"ISO-8859-1 Europe/America/Africa", 0, "ISO-8859-1", true},
    };
    for (const Case &c : cases) {
        // Reset before each pick, so every choice must set the change mark itself.
        doc->DocHasChanged = false;
        choose(QString::fromUtf8(c.item));
        EXPECT_EQ(doc->Prefs_CharEncoding, c.code) << c.item;
        EXPECT_EQ(doc->Prefs_CharSet, QString::fromLatin1(c.charset));
        EXPECT_EQ(doc->ST_CurrentEncoding.text(), QString::fromLatin1(c.charset));
        EXPECT_EQ(doc->Prefs_ASCIIbased, c.asciiBased);
        EXPECT_TRUE(doc->DocHasChanged);
    }
    // Every set picked here has a converter, so no alert is shown.
    EXPECT_TRUE(presenter.shownDialogs.isEmpty());
}

TEST_F(DocumentCharset, UnknownCodeKeepsTheSetInUse)
{
    doc->SetEncoding(4);
    // Code 15 has no row, so the call leaves code 4, its label and its converter in place.
    doc->SetEncoding(15); // not in the table
    EXPECT_EQ(doc->Prefs_CharEncoding, 4);
    EXPECT_EQ(doc->Prefs_CharSet, QStringLiteral("ISO-8859-5"));
    EXPECT_EQ(doc->ConvertString(QStringLiteral("Да")), QByteArray("\xB4\xD0"));
}

TEST_F(DocumentCharset, MissingConverterSendsUtf8LabelledSo)
{
    QString title;
    QString message;
    // The handler runs when the alert opens. It records its texts and presses OK, and the alert
    // must be closed after that.
    presenter.onDialog(QStringLiteral("Dlg_AlertEncodingInitFail"), [&](DialogModel &d) {
        auto &alert = static_cast<Dlg_AlertEncodingInitFail &>(d);
        title = alert.title();
        message = alert.ST_Message.text();
        alert.PushOK.push();
        EXPECT_FALSE(alert.isOpen());
    });
    {
        // The guard makes EUC-TW unavailable only until the end of this block, so the later
        // SetEncoding(4) opens its converter normally.
        Charsets::UnavailableForTest missing({"EUC-TW"});
        doc->SetEncoding(18);
    }
    EXPECT_EQ(presenter.shownDialogs, QStringList{QStringLiteral("Dlg_AlertEncodingInitFail")});
    EXPECT_EQ(title, QStringLiteral("Attenzione"));
    EXPECT_EQ(message, QString::fromUtf8("Si è verificato un errore durante l’apertura di TextConverter. "
                                         "Il messaggio non sarà codificato."));
    EXPECT_EQ(doc->ST_CurrentEncoding.text(), QStringLiteral("?????"));
    EXPECT_EQ(doc->Prefs_CharEncoding, 0);
    // The text goes out unconverted, so the headers must name UTF-8.
    EXPECT_EQ(doc->ConvertString(QStringLiteral("è")), QByteArray("\xC3\xA8"));
    // The header names UTF-8 to match the bytes, not the set of code 0.
    EXPECT_EQ(doc->IsoQuotedPrintableEncode(QStringLiteral("Caffè")), QStringLiteral("=?UTF-8?Q?Caff=C3=A8?="));
    EXPECT_EQ(doc->EncodeBodyText(QStringLiteral("è.")), QByteArray("=C3=A8=2E"));

    // The next choice that has a converter recovers.
    doc->SetEncoding(4);
    EXPECT_EQ(doc->Prefs_CharSet, QStringLiteral("ISO-8859-5"));
    EXPECT_EQ(doc->ST_CurrentEncoding.text(), QStringLiteral("ISO-8859-5"));
    // The recovery shows no second alert.
    EXPECT_EQ(presenter.shownDialogs.size(), 1);
}

TEST_F(DocumentCharset, BodyTextIsConvertedThenEncoded)
{
    // At code 0: è becomes =E8, the dot becomes =2E, and both a lone CR and a lone LF become CRLF.
    EXPECT_EQ(doc->EncodeBodyText(QStringLiteral("Caffè.\rCiao\n")), QByteArray("Caff=E8=2E\r\nCiao\r\n"));
    doc->SetEncoding(24);
    EXPECT_EQ(doc->EncodeBodyText(QStringLiteral("è")), QByteArray("=C3=A8"));
    // UTF-16: line ends become CRLF before conversion and travel escaped.
    doc->SetEncoding(25);
    // The BOM and the 16-bit units go out escaped, and the line end travels as the data units 00
    // 0D 00 0A.
    EXPECT_EQ(doc->EncodeBodyText(QStringLiteral("a\rb")), QByteArray("=FE=FF=00a=00=0D=00=0A=00b"));
}

TEST(MainISODecode, OnlyTheListedNamesAreDecoded)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *text;
    };
    // Listed names match without regard to case ("iso-8859-5", "us-ascii"). "Shift_JIS" is listed
    // but "Shift-JIS" is not. An empty name also takes the Mac Roman path.
    const Case cases[] = {
        {"ISO-8859-1", "Caff\xE8", "Caffè"},
        {"iso-8859-5", "\xB4\xD0", "Да"},
        {"ISO-8859-10", "\xBF", "ŋ"},
        {"GB2312", "\xD6\xD0\xCE\xC4", "中文"},
        {"X-EUC-TW", "\xC4\xE3", "中"},
        {"Shift_JIS", "\x93\xFA\x96\x7B", "日本"},
        {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B", "日本"},
        {"us-ascii", "abc", "abc"},
        // Not in the list: read as the old platform's text, Mac Roman.
        {"ISO-8859-15", "\xA4", "§"},
        {"UTF-8", "\xC3\xA8", "√®"},
        {"Shift-JIS", "\x93\xFA", "ì˙"},
        {"", "\x8E", "é"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Main::ISODecode(c.bytes, QString::fromLatin1(c.name)), QString::fromUtf8(c.text)) << c.name;
}

} // namespace
