// The window's views of this area: the preview page, the text-command bar
// of the plain formats and the rename dialog, offscreen.
#include "content/Dlg_RenameTags.h"
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/dialogs/DialogViews.h"
#include "ui/DialogView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace qlm::test {
namespace {

// MainFixture opens no document, so each test makes its own with Document_NewWindow.
class PreviewPageViewTest : public MainFixture {};

TEST_F(PreviewPageViewTest, ThePreviewPageStepsHoversAndOpens)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    // With CheckCustom on, the preview shows one recipient at a time and can be stepped.
    doc->CheckCustom.setValue(true);
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatTextAndHTML);
    doc->ED_Subject.setText(QStringLiteral("Per [Nome]"));
    // The body's lines end in carriage returns; the middle line is the address hovered over below,
    // and the last is an HTML part.
    doc->ED_Body.setText(QStringLiteral("Ciao [Nome]\rhttp://example.org/x\r<HTML><BODY>[Nome]</BODY></HTML>"));
    for (const char *name : {"Anna", "Carla"}) {
        const int row = doc->LB_AddrList.addFolder({"", name, "", QString::fromLatin1(name) + "@example.org"});
        // Both rows are ticked, so the preview has two steps.
        doc->LB_AddrList.setCellCheck(row, true);
    }
    DocumentWindow window(*doc);
    window.resize(900, 600);
    window.show();
    // The page is switched through the model, and processEvents lets the view update before the
    // checks.
    doc->TabPanel1.setValue(Dlg_Mail::PagePreview);
    QApplication::processEvents();

    auto *preview = window.findChild<QTextEdit *>(QStringLiteral("ED_preview"));
    auto *forward = window.findChild<QToolButton *>(QStringLiteral("forwardButton"));
    auto *back = window.findChild<QToolButton *>(QStringLiteral("backButton"));
    auto *step = window.findChild<QLabel *>(QStringLiteral("CurrentStep"));
    auto *wrap = window.findChild<QCheckBox *>(QStringLiteral("CB_72Chars"));
    auto *browser = window.findChild<QToolButton *>(QStringLiteral("PreviewBrowserButton"));
    // Every control needs an accessible name and must be visible on the page.
    for (QWidget *w : std::initializer_list<QWidget *>{preview, forward, back, step, wrap, browser}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
        EXPECT_TRUE(w->isVisible()) << qPrintable(w->objectName());
    }
    EXPECT_TRUE(preview->isReadOnly());
    EXPECT_TRUE(preview->toPlainText().contains("Ciao Anna"));
    // On the first step back is off; forward moves to step 2, the last, where forward turns off.
    EXPECT_FALSE(back->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(step->text(), "2");
    EXPECT_TRUE(preview->toPlainText().contains("Ciao Carla"));
    EXPECT_FALSE(forward->isEnabled());
    // Bold labels and the blue, underlined address reach the widget.
    QTextCursor c(preview->document());
    // The character at position 3, near the start of the text, must be bold.
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);

    // The mouse over the address selects it; a click opens it.
    const int at = int(preview->toPlainText().indexOf(QStringLiteral("http://example.org/x")));
    ASSERT_GT(at, 0);
    QTextCursor onAddress(preview->document());
    // Four characters into the address puts the cursor inside it; the point is shifted two pixels
    // right so that it lies on a character.
    onAddress.setPosition(at + 4);
    const QPoint point = preview->cursorRect(onAddress).center() + QPoint(2, 0);
    QTest::mouseMove(preview->viewport(), point);
    QApplication::processEvents();
    EXPECT_EQ(preview->textCursor().selectedText(), "http://example.org/x");
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, point);
    // The presenter records each address it is asked to open.
    EXPECT_EQ(presenter.openedUrls, QStringList{"http://example.org/x"});

    // The browser menu shows the default browser, which writes and opens the page.
    QMenu *menu = browser->menu();
    ASSERT_NE(menu, nullptr);
    // The menu offers one entry, the default browser, and triggering it opens one file through the
    // presenter.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Browser web di default");
    menu->actions().first()->trigger();
    ASSERT_EQ(presenter.openedFiles.size(), 1);

    // Personalised sending off: no stepping.
    doc->CheckCustom.setValue(false);
    // Leaving the preview page and coming back rebuilds it with stepping off, which hides the step
    // controls.
    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    doc->TabPanel1.setValue(Dlg_Mail::PagePreview);
    EXPECT_FALSE(forward->isVisible());
    EXPECT_FALSE(step->isVisible());
}

TEST_F(PreviewPageViewTest, ThePlainFormatsHaveTheTextCommandsBar)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    // A new document starts in a plain format, so the text-command bar shows and the style bar is
    // hidden.
    window.show();
    auto *bar = window.findChild<QWidget *>(QStringLiteral("TextCommandsBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(window.styleBar()->isVisible());
    for (QToolButton *b : bar->findChildren<QToolButton *>())
        EXPECT_FALSE(b->accessibleName().isEmpty()) << qPrintable(b->objectName());

    doc->ED_Body.setText(QStringLiteral("dieci car."));
    auto *centre = bar->findChild<QToolButton *>(QStringLiteral("PushCenter"));
    ASSERT_NE(centre, nullptr);
    centre->click();
    // Centring prepends 31 spaces to the 10-character line.
    EXPECT_EQ(doc->ED_Body.text(), QString(31, ' ') + "dieci car.");
    auto *justify = bar->findChild<QToolButton *>(QStringLiteral("PushJustify"));
    ASSERT_NE(justify, nullptr);
    EXPECT_TRUE(justify->isEnabled());

    // The styled format swaps the bars, and the style bar has its own justify button.
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(window.styleBar()->isVisible());
    EXPECT_NE(window.styleBar()->findChild<QToolButton *>(QStringLiteral("PushJustify")), nullptr);
}

TEST_F(PreviewPageViewTest, TheRenameDialogEditsNameAfterName)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    Dlg_RenameTags dialog(*doc);
    dialog.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog));
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->windowTitle(), "Rinomina Tag");
    auto *table = view->findChild<QTableView *>(QStringLiteral("LB_Tags"));
    ASSERT_NE(table, nullptr);
    // Column 1 holds the editable value.
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "Valore");

    // The first name opens ready to be typed over; TAB goes to the next.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Row 0 shows Tag_Opt[1], so dialog row n maps to Tag_Opt[n + 1].
    EXPECT_EQ(editor->selectedText(), doc->Tag_Opt[1]);
    editor->setText(QStringLiteral("Città"));
    // TAB commits the edit to the cell and moves focus to the next row's editor; processEvents
    // lets the focus change happen.
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(dialog.LB_Tags.cell(0, 1), "Città");
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), doc->Tag_Opt[2]);
    // Shift+Backtab returns to row 0, which shows the committed name.
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Città");

    // OK copies the names into the document's Tag_Opt.
    view->findChild<QPushButton *>(QStringLiteral("PB_Ok"))->click();
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(doc->Tag_Opt[1], "Città");
}

} // namespace
} // namespace qlm::test
