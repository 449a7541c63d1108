/*
 * Checks that a StyledTextField and a QTextEdit joined by ui::bindStyled agree in both directions:
 * text, style runs, caret and selection, and line alignment. Each table entry builds a fresh
 * Editor holding a three-run text, acts on the widget or on the model, then checks both sides. The
 * parameterized suite names each test after the entry's `what`. A last test checks that a document
 * window's style bar is shown only for the styled format and that its buttons style and align the
 * body.
 */
#include "controls/StyledTextField.h"
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/StyledTextEditor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

namespace qlm {
namespace {

TextStyle plain() { return {}; }

TextStyle boldRed()
{
    TextStyle s;
    s.font = QStringLiteral("DejaVu Serif");
    s.size = 18;
    s.color = QColor(200, 0, 0);
    s.bold = true;
    return s;
}

TextStyle italicUnderlined()
{
    TextStyle s;
    s.italic = true;
    s.underline = true;
    return s;
}

// "Caro " plain, "Mario" bold red serif 18 pt, then "\rSaluti" italic and underlined.
struct Editor {
    StyledTextField field{QStringLiteral("ED_Body")};
    QTextEdit edit;

    Editor()
    {
        // The runs start at 0, 5 and 10: "Caro " is 0–4, "Mario" is 5–9, and the third run begins
        // at the "\r" at 10, which the widget shows as a block break.
        field.setStyledText(QStringLiteral("Caro Mario\rSaluti"),
                            {{0, plain(), {}}, {5, boldRed(), {}}, {10, italicUnderlined(), {}}});
        ui::bindStyled(field, edit);
    }

    // The format of the character at position.
    QTextCharFormat formatAt(int position) const
    {
        QTextCursor c(edit.document());
        // QTextCursor::charFormat gives the format of the character before the cursor, so the
        // cursor goes one place past the character asked for.
        c.setPosition(position + 1);
        return c.charFormat();
    }

    bool shows(int position, const TextStyle &s) const
    {
        const QTextCharFormat f = formatAt(position);
        // Every attribute a TextStyle sets is compared. An empty font means the format must name
        // no family at all.
        return f.fontWeight() == (s.bold ? QFont::Bold : QFont::Normal) && f.fontItalic() == s.italic &&
               f.fontUnderline() == s.underline && f.fontPointSize() == s.size && f.foreground().color() == s.color &&
               (s.font.isEmpty() ? f.fontFamilies().toStringList().isEmpty()
                                 : f.fontFamilies().toStringList() == QStringList{s.font});
    }

    void select(int from, int to)
    {
        QTextCursor c = edit.textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
    }

    Qt::Alignment lineAlignment(int line) const
    {
        // The vertical bits are masked off so that only the horizontal alignment is compared.
        return edit.document()->findBlockByNumber(line).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    }

    // Lists where each of the model's runs starts, for comparing run layout after an edit.
    QList<int> runStarts() const
    {
        QList<int> starts;
        for (const StyleRun &r : field.styleRuns())
            starts << r.start;
        return starts;
    }
};

struct EditorCase {
    const char *what;
    std::function<void(Editor &)> act;
    std::function<void(Editor &)> check;
};

class StyledTextEditorTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(StyledTextEditorTest, WidgetAndModelAgree)
{
    Editor e;
    GetParam().act(e);
    GetParam().check(e);
}

// Each entry describes the state of both sides after its action. A failure on the model side only
// or on the widget side only points to the direction that broke.
const EditorCase editorCases[] = {
    {"RunsShowAsCharacterFormats", [](Editor &) {},
     [](Editor &e) {
         EXPECT_EQ(e.edit.toPlainText(), QStringLiteral("Caro Mario\nSaluti"));
         EXPECT_TRUE(e.shows(0, plain()));
         EXPECT_TRUE(e.shows(4, plain()));
         EXPECT_TRUE(e.shows(5, boldRed()));
         EXPECT_TRUE(e.shows(9, boldRed()));
         EXPECT_TRUE(e.shows(11, italicUnderlined()));
         EXPECT_TRUE(e.shows(16, italicUnderlined()));
     }},

    // Only the typed span reaches the model, so the runs on both sides survive.
    {"TypingInsideABoldRunStaysBold",
     [](Editor &e) {
         // Typing "XY" at position 7 lengthens the bold run by two, so the third run moves from 10
         // to 12 and the caret ends at 9.
         e.select(7, 7);
         QTest::keyClicks(&e.edit, QStringLiteral("XY"));
     },
     [](Editor &e) {
         EXPECT_EQ(e.field.text(), QStringLiteral("Caro MaXYrio\rSaluti"));
         EXPECT_EQ(e.runStarts(), (QList<int>{0, 5, 12}));
         EXPECT_EQ(e.field.styleAt(7), boldRed());
         EXPECT_TRUE(e.shows(7, boldRed()));
         EXPECT_TRUE(e.shows(8, boldRed()));
         EXPECT_TRUE(e.shows(4, plain()));
         EXPECT_TRUE(e.shows(13, italicUnderlined()));
         EXPECT_EQ(e.field.selStart(), 9);
         EXPECT_EQ(e.field.selLength(), 0);
     }},

    // At the start of a line the widget would lend the next character's
    // style; the model gives the one before, and the widget follows it.
    {"NewTextTakesTheModelsStyle",
     [](Editor &e) {
         // The plain run covers "ab" and the "\r" at 2. Typing at 3, the start of the second line,
         // takes the style of that "\r".
         e.field.setStyledText(QStringLiteral("ab\rBOLD"), {{0, plain(), {}}, {3, boldRed(), {}}});
         e.select(3, 3);
         QTest::keyClicks(&e.edit, QStringLiteral("x"));
     },
     [](Editor &e) {
         EXPECT_EQ(e.field.text(), QStringLiteral("ab\rxBOLD"));
         EXPECT_EQ(e.field.styleAt(3), plain());
         EXPECT_TRUE(e.shows(3, plain()));
         EXPECT_TRUE(e.shows(4, boldRed()));
     }},

    // Typing over a selection takes the first replaced character's style,
    // where the widget would take the one before the selection.
    {"TypingOverASelectionTakesItsFirstStyle",
     [](Editor &e) {
         // "Mar" (5–7) is replaced by one character, so the third run moves from 10 to 10 − 3 + 1
         // = 8.
         e.select(5, 8);
         QTest::keyClicks(&e.edit, QStringLiteral("Z"));
     },
     [](Editor &e) {
         EXPECT_EQ(e.field.text(), QStringLiteral("Caro Zio\rSaluti"));
         EXPECT_EQ(e.runStarts(), (QList<int>{0, 5, 8}));
         EXPECT_TRUE(e.shows(4, plain()));
         EXPECT_TRUE(e.shows(5, boldRed()));
         EXPECT_TRUE(e.shows(6, boldRed()));
     }},

    {"ToggleBoldOnTheSelection",
     [](Editor &e) {
         // Only "Caro" (0–3) turns bold. The space at 4 stays plain, and the widget keeps the
         // selection it had.
         e.select(0, 4);
         ui::toggleBold(e.field);
     },
     [](Editor &e) {
         EXPECT_TRUE(e.field.styleAt(0).bold);
         EXPECT_FALSE(e.field.styleAt(4).bold);
         EXPECT_TRUE(e.formatAt(0).fontWeight() == QFont::Bold);
         EXPECT_TRUE(e.formatAt(3).fontWeight() == QFont::Bold);
         EXPECT_TRUE(e.shows(4, plain()));
         EXPECT_EQ(e.edit.textCursor().selectionStart(), 0);
         EXPECT_EQ(e.edit.textCursor().selectionEnd(), 4);
         // After the second toggle the bold span merges back into the plain run, so the run starts
         // are again 0, 5 and 10.
         ui::toggleBold(e.field); // a bold start: the toggle clears
         EXPECT_TRUE(e.shows(0, plain()));
         EXPECT_EQ(e.runStarts(), (QList<int>{0, 5, 10}));
     }},

    // A selection starting plain and running into the bold run becomes all bold.
    {"ToggleFollowsTheFirstCharacter",
     [](Editor &e) {
         // The selection "o Ma" begins on a plain character, so the toggle turns it all bold. The
         // later commands act on the same selection, and characters 2 and 7 outside it keep their
         // styles.
         e.select(3, 7);
         ui::toggleBold(e.field);
         ui::setSize(e.field, 24);
         ui::setColor(e.field, QColor(0, 0, 255));
         ui::setFont(e.field, QStringLiteral("DejaVu Sans"));
     },
     [](Editor &e) {
         for (int p = 3; p < 7; ++p) {
             const QTextCharFormat f = e.formatAt(p);
             EXPECT_EQ(f.fontWeight(), QFont::Bold) << p;
             EXPECT_EQ(f.fontPointSize(), 24) << p;
             EXPECT_EQ(f.foreground().color(), QColor(0, 0, 255)) << p;
             EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")}) << p;
         }
         EXPECT_TRUE(e.shows(2, plain()));
         EXPECT_TRUE(e.shows(7, boldRed()));
     }},

    {"AlignmentFromTheModel", [](Editor &e) { e.field.setAlignment(1, StyledTextField::AlignCenter); },
     [](Editor &e) {
         EXPECT_EQ(e.lineAlignment(0), Qt::AlignLeft);
         EXPECT_EQ(e.lineAlignment(1), Qt::AlignHCenter);
     }},

    {"AlignmentCommandAndANewLine",
     [](Editor &e) {
         // The caret at 2 is on the first line, so that line is right-aligned. The Return at 10,
         // the end of that line, splits off a new line that takes the same alignment, and "Saluti"
         // moves to the third line.
         e.select(2, 2);
         ui::setAlignment(e.field, StyledTextField::AlignRight);
         e.select(10, 10);
         QTest::keyClick(&e.edit, Qt::Key_Return);
     },
     [](Editor &e) {
         EXPECT_EQ(e.field.alignments(), (QList<int>{3, 3, 0}));
         EXPECT_EQ(e.lineAlignment(0), Qt::AlignRight);
         EXPECT_EQ(e.lineAlignment(1), Qt::AlignRight);
         EXPECT_EQ(e.lineAlignment(2), Qt::AlignLeft);
     }},

    {"ModelTextRerendersAndKeepsTheCaret",
     [](Editor &e) {
         // Position 6 still lies within the new 12-character text, so the caret stays where it
         // was. The new text has no line break, so it becomes a single block with the default
         // alignment.
         e.select(6, 6);
         e.field.setStyledText(QStringLiteral("Gentile Anna"), {{0, italicUnderlined(), {}}, {8, boldRed(), {}}});
     },
     [](Editor &e) {
         EXPECT_EQ(e.edit.toPlainText(), QStringLiteral("Gentile Anna"));
         EXPECT_TRUE(e.shows(0, italicUnderlined()));
         EXPECT_TRUE(e.shows(8, boldRed()));
         EXPECT_EQ(e.edit.textCursor().position(), 6);
         EXPECT_EQ(e.edit.document()->blockCount(), 1);
         EXPECT_EQ(e.lineAlignment(0), Qt::AlignLeft);
     }},

    // Undoing typing in the widget takes the text back out of the model too.
    {"UndoTypingReachesTheModel",
     [](Editor &e) {
         e.select(7, 7);
         QTest::keyClicks(&e.edit, QStringLiteral("X"));
         e.edit.undo();
     },
     [](Editor &e) {
         EXPECT_EQ(e.field.text(), QStringLiteral("Caro Mario\rSaluti"));
         EXPECT_EQ(e.runStarts(), (QList<int>{0, 5, 10}));
         EXPECT_TRUE(e.shows(7, boldRed()));
     }},
};

// gtest accepts only letters, digits and underscores in test names, so every `what` is written in
// that form.
INSTANTIATE_TEST_SUITE_P(Cases, StyledTextEditorTest, ::testing::ValuesIn(editorCases),
                         [](const ::testing::TestParamInfo<EditorCase> &info) { return info.param.what; });

} // namespace

namespace test {
namespace {

class StyleBarTest : public MainFixture {};

// The bar belongs to the styled format, and its buttons style the body.
TEST_F(StyleBarTest, ShowsForTheStyledFormatAndStylesTheBody)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    ASSERT_NE(doc, nullptr);
    DocumentWindow window(*doc);
    window.show();
    QWidget *bar = window.styleBar();
    ASSERT_NE(bar, nullptr);
    // A new document does not use the styled format, so the bar starts hidden even though the
    // window is shown.
    EXPECT_FALSE(bar->isVisible());

    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    EXPECT_TRUE(bar->isVisible());
    doc->ED_Body.setText(QStringLiteral("Ciao a tutti"));
    doc->ED_Body.setSelection(0, 4);
    auto *bold = bar->findChild<QToolButton *>(QStringLiteral("Style_Bold"));
    auto *centre = bar->findChild<QToolButton *>(QStringLiteral("PushCenter"));
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(bold->accessibleName(), QStringLiteral("Grassetto"));
    bold->click();
    EXPECT_TRUE(doc->ED_Body.styleAt(0).bold);
    EXPECT_FALSE(doc->ED_Body.styleAt(4).bold);
    // The button's checked state follows the bold of the selection it has just styled.
    EXPECT_TRUE(bold->isChecked());
    centre->click();
    EXPECT_EQ(doc->ED_Body.alignment(0), StyledTextField::AlignCenter);
    EXPECT_TRUE(doc->DocHasChanged);

    // Switching back to the plain format must hide the bar again.
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatPlain);
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
} // namespace test
} // namespace qlm
