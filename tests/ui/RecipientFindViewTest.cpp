// The window's paths to the list's finding, the selector pane and the
// recipient dialog, offscreen.
#include "document/Dlg_Recipients.h"
#include "recipients/Dlg_Find.h"
#include "support/MainFixture.h"
#include "ui/DialogView.h"
#include "ui/DocumentWindow.h"
#include "ui/dialogs/DialogViews.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace qlm::test {
namespace {

// Fills the document with Rows recipients, shows its window on the recipients page and keeps the
// table for the tests.
class RecipientFindViewTest : public DocumentFixture {
protected:
    // There are enough rows that row 350 starts out below the visible part of the table.
    static constexpr int Rows = 400;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        for (int i = 0; i < Rows; ++i) {
            const int row =
                doc->LB_AddrList.addFolder({QString(), QStringLiteral("Nome%1").arg(i), QStringLiteral("Cognome"),
                                            QStringLiteral("utente%1@example.org").arg(i)});
            // Every third row, those whose index is divisible by 3, gets a company: rows 0, 3 and
            // so on up to 399, 134 in all.
            doc->LB_AddrList.setCell(row, Dlg_Mail::ColCompany, i % 3 == 0 ? QStringLiteral("Rossi Spa") : QString());
        }
        window = std::make_unique<DocumentWindow>(*doc);
        window->resize(900, 500);
        window->show();
        // Waiting for exposure lets the geometry settle, so the visual rectangles and clicks below
        // are valid.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->pages()->setCurrentIndex(Dlg_Mail::PageRecipients);
        table = window->findChild<QTableView *>(QStringLiteral("LB_AddrList"));
        ASSERT_NE(table, nullptr);
    }

    // Finds a child by object name, recording a failure and returning null on a miss.
    template <class W> W *widget(const char *name) const
    {
        auto *w = window->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::unique_ptr<DocumentWindow> window;
    QTableView *table = nullptr;
};

// Ctrl+F asks for the text; the row found far down is selected, current
// and in sight, and find next is offered.
TEST_F(RecipientFindViewTest, CtrlFFindsARowAndBringsItIntoSight)
{
    // The presenter answers the find dialog by filling in the text and pushing OK.
    presenter.onDialog(QStringLiteral("Dlg_Find"), [](DialogModel &d) {
        auto &find = static_cast<Dlg_Find &>(d);
        // Upper-case text still finds the lower-case address, so the match ignores case.
        find.ED_Find.setText(QStringLiteral("UTENTE350@"));
        find.PB_Ok.push();
    });
    window->activateWindow();
    // Ctrl+F is delivered only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    // Exactly one find dialog was shown for the key press.
    ASSERT_EQ(presenter.shownDialogs, QStringList{QStringLiteral("Dlg_Find")});
    QCoreApplication::processEvents();

    EXPECT_EQ(table->currentIndex().row(), 350);
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 350);
    // The found cell's rectangle meets the viewport, so the table has scrolled to it.
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(table->currentIndex())));
    auto *next = widget<QAction>("EditFindNext");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isEnabled());

    // The toolbar's button is the same command.
    presenter.onDialog(QStringLiteral("Dlg_Find"), [](DialogModel &d) {
        auto &find = static_cast<Dlg_Find &>(d);
        // The text also matches rows 70 to 79, yet row 7 becomes current.
        find.ED_Find.setText(QStringLiteral("nome7"));
        find.PB_Ok.push();
    });
    // Pushing the toolbar item through the model runs the same find.
    doc->ToolbarItem_Find.push();
    QCoreApplication::processEvents();
    EXPECT_EQ(table->currentIndex().row(), 7);
}

// The pane opens with its triangle; choosing the company, typing the rule
// and pressing the button ticks exactly those rows, as the view shows.
TEST_F(RecipientFindViewTest, TheSelectorPaneTicksByTheCompany)
{
    auto *apply = widget<QPushButton>("Push_Selector");
    auto *triangle = widget<QToolButton>("DisclosureTriangle2");
    auto *field = widget<QComboBox>("Popup_SelectorName");
    auto *rule = widget<QLineEdit>("ED_SelectorRule");
    ASSERT_TRUE(apply && triangle && field && rule);
    // The apply button stays hidden until the triangle opens the pane.
    EXPECT_FALSE(apply->isVisible());
    triangle->click();
    EXPECT_TRUE(apply->isVisible());
    EXPECT_EQ(field->count(), 24);

    field->setFocus();
    // Two Down presses move the field menu from index 0 to 2, the company field.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(doc->Popup_SelectorName.listIndex(), 2);
    // The lower-case rule ticks the rows whose company is capitalised, so the rule ignores case.
    QTest::keyClicks(rule, QStringLiteral("rossi"));
    EXPECT_EQ(doc->ED_SelectorRule.text(), QStringLiteral("rossi"));
    apply->click();
    QCoreApplication::processEvents();

    int ticked = 0;
    for (int r = 0; r < Rows; ++r) {
        const bool on = table->model()->index(r, Dlg_Mail::ColSend).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        ticked += on ? 1 : 0;
        // A row must be ticked exactly when its index is divisible by 3.
        if (on != (r % 3 == 0))
            ADD_FAILURE() << "row " << r;
    }
    EXPECT_EQ(ticked, 134);
    // The count label shows the same 134.
    EXPECT_EQ(widget<QLabel>("ST_UserSelected")->text(), QStringLiteral("134 destinatari selezionati"));
}

// A double click on a row opens the recipient dialog on that row.
TEST_F(RecipientFindViewTest, DoubleClickOpensTheRecipientDialog)
{
    // Stays -1 if the dialog never opens.
    int dialogRow = -1;
    presenter.onDialog(QStringLiteral("Dlg_Recipients"), [&dialogRow](DialogModel &d) {
        auto &dlg = static_cast<Dlg_Recipients &>(d);
        dialogRow = dlg.row();
        // userEditCell changes the surname value as a user edit would, before OK is pushed.
        dlg.LB_Tags.userEditCell(Dlg_Recipients::RowSurname, Dlg_Recipients::ColValue, QStringLiteral("Nuovo"));
        dlg.PB_Ok.push();
    });
    const QRect cell = table->visualRect(table->model()->index(4, Dlg_Mail::ColFirstName));
    ASSERT_FALSE(cell.isEmpty());
    // A single click first makes row 4 current, just as a real double click begins with one click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dialogRow, 4);
    // OK writes the new surname back into row 4 of the table.
    EXPECT_EQ(table->model()->index(4, Dlg_Mail::ColSurname).data().toString(), QStringLiteral("Nuovo"));
}

// In the dialog's view the names refuse "<" as it is typed, the optional
// fields take it, and TAB goes on to the next value.
TEST_F(RecipientFindViewTest, TheRecipientDialogsKeys)
{
    // The dialog edits recipient row 0.
    Dlg_Recipients dlg(*doc, 0);
    dlg.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dlg));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto *list = view->findChild<QTableView *>(QStringLiteral("LB_Tags"));
    ASSERT_NE(list, nullptr);
    // Editors come and go as the current row moves, so only a visible one under the viewport
    // counts.
    const auto editor = [list]() -> QLineEdit * {
        for (QLineEdit *e : list->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 2000)); // the first value opens by itself
    editor()->selectAll();
    // Both angle brackets are dropped as they are typed, leaving the bare name.
    QTest::keyClicks(editor(), QStringLiteral("<Ada>"));
    // TAB commits the name and opens the surname's value.
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(dlg.LB_Tags.cell(Dlg_Recipients::RowFirstName, Dlg_Recipients::ColValue), QStringLiteral("Ada"));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(list->currentIndex().row(), Dlg_Recipients::RowSurname);

    // From the surname, the first press returns to the first name.
    QTest::keyClick(editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(editor(), Qt::Key_Backtab, Qt::ShiftModifier); // round to the last field
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(list->currentIndex().row(), Dlg_Recipients::RowCount - 1);
    // In this field the typed brackets stay in the value.
    QTest::keyClicks(editor(), QStringLiteral("<x>"));
    QTest::keyClick(editor(), Qt::Key_Return); // ends the edit, and only that
    EXPECT_EQ(dlg.LB_Tags.cell(Dlg_Recipients::RowCount - 1, Dlg_Recipients::ColValue), QStringLiteral("<x>"));
    // Return left the dialog open.
    EXPECT_TRUE(dlg.isOpen());
    // Cancel closes the dialog model.
    view->findChild<QPushButton *>(QStringLiteral("PB_Cancel"))->click();
    EXPECT_FALSE(dlg.isOpen());
}

} // namespace
} // namespace qlm::test
