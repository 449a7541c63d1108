// The body's format commands from the Format menu: rewrap, centre, right
// and justify on plain text, paragraph alignment on styled text, and the
// conversion to plain text with its undo step.
#include "support/MainFixture.h"

namespace qlm::test {
namespace {

class TextCommandsTest : public DocumentFixture {
protected:
    // Sets the format before the text, then shows the message page, focuses the body and refreshes
    // the menus, so the format commands are enabled when they are chosen.
    void body(const QString &text, int format)
    {
        doc->PopupFormat.setListIndex(format);
        doc->ED_Body.setText(text);
        doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
        doc->Interface_Focus(doc->ED_Body);
        doc->EnableMenuItems();
    }
    bool choose(const char *command) { return doc->Menu_Choose(QLatin1String(command)); }
};

// Word i is the letter 'a' + i % 26, repeated 1 + i % 7 times: for example, i = 0 gives "a", i = 6
// gives "ggggggg" and i = 7 gives "h".
QString words(int count)
{
    QStringList w;
    for (int i = 0; i < count; ++i)
        w << QString(1 + i % 7, QChar('a' + i % 26));
    return w.join(' ');
}

TEST_F(TextCommandsTest, PlainTextIsRewrappedAndLaidOutOnTheSelectionOrTheWholeBody)
{
    const QString ten = QStringLiteral("dieci car.");
    // Sixteen words are 59 letters plus 15 spaces, 74 characters, cut here to 65.
    const QString sixtyFive = words(16).left(65); // 65 characters, 16 words
    ASSERT_EQ(sixtyFive.size(), 65);
    const struct {
        const char *command;
        QString text;
        int selStart, selLength; // 0, 0: the whole body
        QString result;
    } cases[] = {
        {"FormatRewrapText", "una\rdue\rtre", 0, 0, "una due tre"},
        {"FormatCentertext", ten, 0, 0, QString(31, ' ') + ten},
        {"FormatRightjustifytext", ten, 0, 0, QString(62, ' ') + ten},
        {"FormatJustifyText", sixtyFive, 0, 0, QString()}, // 72 wide, checked below
        // Only the selected second paragraph changes.
        {"FormatCentertext", "primo\r\r" + ten + "\r\rultimo", 7, 10, "primo\r\r" + QString(31, ' ') + ten + "\r\rultimo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        body(c.text, Dlg_Mail::FormatPlain);
        doc->ED_Body.setSelection(c.selStart, c.selLength);
        doc->DocHasChanged = false;
        doc->EnableMenuItems();
        ASSERT_TRUE(choose(c.command));
        const QString result = doc->ED_Body.text();
        // An empty result marks the justify case, whose spacing is not fixed: the line must be 72
        // wide and hold the same letters.
        if (c.result.isEmpty()) {
            EXPECT_EQ(result.size(), 72) << result.toStdString();
            EXPECT_EQ(QString(result).remove(' '), QString(sixtyFive).remove(' '));
        } else {
            EXPECT_EQ(result, c.result);
        }
        // The selection covers what the command wrote.
        EXPECT_EQ(doc->ED_Body.selStart(), c.selStart);
        // The selection covers the result minus the unselected text. In the whole-body cases
        // nothing is unselected. In the last case 15 characters are unselected, so 56 - 15 = 41.
        EXPECT_EQ(doc->ED_Body.selLength(), result.size() - (c.text.size() - (c.selLength ? c.selLength : c.text.size())));
        EXPECT_TRUE(doc->DocHasChanged);
    }
}

// In the styled format left, centre and right are paragraph alignments;
// the text stays, and a rewrap keeps each word's style.
TEST_F(TextCommandsTest, StyledTextIsAlignedNotMoved)
{
    const QString text = QStringLiteral("Titolo\rsecondo paragrafo\rterzo");
    body(text, Dlg_Mail::FormatStyled);
    doc->ED_Body.setSelection(0, 3);
    ASSERT_TRUE(choose("FormatCentertext"));
    EXPECT_EQ(doc->ED_Body.text(), text);
    // Alignment 2 is centre and 0 the default. A selection inside the first paragraph aligns only
    // that paragraph.
    EXPECT_EQ(doc->ED_Body.alignments(), (QList<int>{2, 0, 0}));

    doc->ED_Body.setSelection(0, 0); // no selection: every paragraph
    ASSERT_TRUE(choose("FormatRightjustifytext"));
    EXPECT_EQ(doc->ED_Body.alignments(), (QList<int>{3, 3, 3}));
    // Position 8 lies inside "secondo" (7 characters come before it). Rewrapping that paragraph
    // sets its alignment back to 0 and leaves the text as it was.
    doc->ED_Body.setSelection(8, 3);
    ASSERT_TRUE(choose("FormatRewrapText"));
    EXPECT_EQ(doc->ED_Body.alignments(), (QList<int>{3, 0, 3}));
    EXPECT_EQ(doc->ED_Body.text(), text);

    // Justify rewraps in every format; the bold word stays bold.
    doc->ED_Body.setText(QStringLiteral("uno\rdue   tre\rquattro"));
    // In "uno\rdue   tre" the word "tre" starts at 10; after justifying into "uno due tre quattro"
    // it spans 8 to 10, which is what the loop checks.
    doc->ED_Body.changeStyle(10, 3, [](TextStyle &s) { s.bold = true; }); // "tre"
    doc->ED_Body.setSelection(0, 0);
    ASSERT_TRUE(choose("FormatJustifyText"));
    EXPECT_EQ(doc->ED_Body.text(), "uno due tre quattro");
    for (int i = 0; i < doc->ED_Body.text().size(); ++i)
        EXPECT_EQ(doc->ED_Body.styleAt(i).bold, i >= 8 && i < 11) << i;
}

TEST_F(TextCommandsTest, MakePlainTextDropsTheStylesAndUndoBringsThemBack)
{
    // The font and size in the preferences give the style that the plain text takes.
    main->Prefs_CharType = QStringLiteral("Monospace");
    main->Prefs_CharSize = 13;
    body(QStringLiteral("Grassetto e normale"), Dlg_Mail::FormatStyled);
    doc->ED_Body.changeStyle(0, 9, [](TextStyle &s) {
        s.bold = true;
        s.color = Qt::red;
        s.size = 20;
    });
    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    // The command is disabled on the recipients page.
    EXPECT_FALSE(doc->Menus.command("FormatMenuMakePlainText").enabled) << "the first page only";
    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    doc->Interface_Focus(doc->ED_Body);
    ASSERT_TRUE(choose("FormatMenuMakePlainText"));

    EXPECT_EQ(doc->PopupFormat.listIndex(), Dlg_Mail::FormatPlain);
    // After the conversion, one style run covers the whole body, in the preferences' font and size
    // and in black.
    ASSERT_EQ(doc->ED_Body.styleRuns().size(), 1);
    const TextStyle plain = doc->ED_Body.styleAt(0);
    EXPECT_EQ(plain.font, "Monospace");
    EXPECT_EQ(plain.size, 13);
    EXPECT_EQ(plain.color, QColor(Qt::black));
    EXPECT_FALSE(plain.bold);
    EXPECT_TRUE(doc->Undo_Available);
    EXPECT_TRUE(doc->Menus.command("EditUndo").enabled);

    ASSERT_TRUE(choose("EditUndo"));
    EXPECT_TRUE(doc->ED_Body.styleAt(0).bold);
    EXPECT_EQ(doc->ED_Body.styleAt(0).size, 20);
    EXPECT_FALSE(doc->ED_Body.styleAt(12).bold);
}

} // namespace
} // namespace qlm::test
