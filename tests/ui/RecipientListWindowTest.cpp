/*
 * Drives a full document window as a user would, checking that the recipient table passes typed
 * cells, menu commands, keys, drops and drags through to the document's recipient list. The
 * fixture opens a new document, shows its window, switches to the recipients page and finds the
 * table by object name. Each test then acts on widgets found by object name and reads the result
 * back from the document's list, counters and address base. Edits go through the visible line-edit
 * editor, and the event queue is run after steps so the view commits edits and shows what the
 * program changed.
 */
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/RecipientTableView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace qlm::test {
namespace {

class RecipientListWindowTest : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        doc = main->Document_NewWindow();
        window = std::make_unique<DocumentWindow>(*doc);
        window->show();
        // Waiting for exposure gives the table real geometry, which visualRect, mouse presses and
        // focus in the tests depend on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The recipients page is selected so the table is on screen; editor() only accepts a
        // visible line edit.
        doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
        table = window->findChild<QTableView *>(QStringLiteral("LB_AddrList"));
        ASSERT_NE(table, nullptr);
    }

    // A closed editor can stay in the viewport, hidden, until it is deleted, so only a visible one
    // counts as the open cell; null when no cell is being edited.
    QLineEdit *editor() const
    {
        for (QLineEdit *e : table->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Types into the open cell and leaves it with TAB, as a user does.
    void typeAndTab(const QString &text)
    {
        QLineEdit *e = editor();
        ASSERT_NE(e, nullptr);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        // The view commits the edit only after the key event is done, so the queue is run before
        // the list is read.
        QCoreApplication::processEvents();
    }

    Dlg_Mail *doc = nullptr;
    std::unique_ptr<DocumentWindow> window;
    QTableView *table = nullptr;
};

TEST_F(RecipientListWindowTest, NewRecipientIsTypedCellByCell)
{
    // The duplicate-check preference is switched on before the recipient is added; the address
    // base check below runs with it set.
    main->Prefs_Recipients_DupCheck = 1;
    auto *command = window->findChild<QAction *>(QStringLiteral("ListNewRecipientMenu"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    // The command adds one empty row and opens its first-name cell, so the three typed cells below
    // fill first name, surname and address in turn.
    command->trigger();
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 1);
    typeAndTab(QStringLiteral("Mario"));
    typeAndTab(QStringLiteral("Rossi"));
    // The address is typed with spaces, angle brackets and a semicolon around it; the list must
    // keep only the bare address.
    typeAndTab(QStringLiteral(" <mario.rossi@example.it>; "));
    ListBox &l = doc->LB_AddrList;
    EXPECT_EQ(l.cell(0, Dlg_Mail::ColFirstName), QStringLiteral("Mario"));
    EXPECT_EQ(l.cell(0, Dlg_Mail::ColSurname), QStringLiteral("Rossi"));
    EXPECT_EQ(l.cell(0, Dlg_Mail::ColEmail), QStringLiteral("mario.rossi@example.it"));
    EXPECT_TRUE(l.cellCheck(0));
    // The address base key keeps the domain as typed but has the part before the @ in upper case.
    EXPECT_TRUE(doc->gAddressBase.hasKey(QStringLiteral("MARIO.ROSSI@example.it")));
    auto *count = window->findChild<QLabel *>(QStringLiteral("ST_UserCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("1 utenti nella Lista"));

    // The button adds the second; a wrong address is refused with a beep.
    auto *add = window->findChild<QPushButton *>(QStringLiteral("Push_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->accessibleName().isEmpty());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(l.rowCount(), 2);
    typeAndTab(QStringLiteral("Anna"));
    // An empty surname is passed over with TAB, leaving the cell empty.
    typeAndTab(QString());
    typeAndTab(QStringLiteral("anna@esempio"));
    // The refused address leaves the cell empty, and the presenter records exactly one beep.
    EXPECT_EQ(l.cell(1, Dlg_Mail::ColEmail), QString());
    EXPECT_EQ(presenter.beeps, 1);
}

TEST_F(RecipientListWindowTest, MenuKeysAndDropsReachTheList)
{
    for (const char *name : {"Anna", "Bruno", "Carla"}) {
        QStringList cells(Dlg_Mail::AddrListColumns);
        cells[Dlg_Mail::ColFirstName] = QString::fromLatin1(name);
        cells[Dlg_Mail::ColEmail] = QString::fromLatin1(name).toLower() + QStringLiteral("@example.it");
        // Only Bruno, row 1, gets the "Sent" status, which the menu's select-sent command later
        // picks out.
        cells[Dlg_Mail::ColStatus] = name[0] == 'B' ? QStringLiteral("Sent") : QString();
        doc->LB_AddrList.addFolder(cells);
    }
    QCoreApplication::processEvents();

    // Right click: the contextual menu; its "Seleziona inviati" selects Bruno.
    const QRect cell = table->visualRect(table->model()->index(0, Dlg_Mail::ColFirstName));
    // The event carries both the viewport position and its screen position, as a real right click
    // does.
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(table->viewport(), &click);
    auto *menu = window->findChild<QMenu *>(QStringLiteral("ContextualMenu3"));
    ASSERT_NE(menu, nullptr);
    auto *selectSent = menu->findChild<QAction *>(QStringLiteral("SelectSent"));
    ASSERT_NE(selectSent, nullptr);
    selectSent->trigger();
    // The menu is closed after its action runs so it does not stay open over the next steps.
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc->LB_AddrList.selected(1));
    EXPECT_EQ(doc->LB_AddrList.selCount(), 1);
    auto *remove = window->findChild<QPushButton *>(QStringLiteral("Push_Remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());

    // The Delete key asks, then removes.
    presenter.answerAlert(true);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 2);
    // Removing Bruno moves Carla up from row 2 to row 1.
    EXPECT_EQ(doc->LB_AddrList.cell(1, Dlg_Mail::ColFirstName), QStringLiteral("Carla"));

    // "+" shows the detail line, "-" hides it.
    table->setCurrentIndex(table->model()->index(0, Dlg_Mail::ColSurname));
    QTest::keyClick(table, Qt::Key_Plus);
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 3);
    QTest::keyClick(table, Qt::Key_Minus);
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 2);

    // Dropped text goes to the free-text import.
    QString dropped;
    // The comma expression records the dropped text and returns an empty string as the importer's
    // result.
    doc->List_DropImporters.freeText = [&](const QString &t) { return dropped = t, QString(); };
    QMimeData text;
    text.setText(QStringLiteral("Dario <dario@example.it>"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    // The drag must be accepted on entry before a drop on the viewport is taken.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &drop);
    EXPECT_EQ(dropped, QStringLiteral("Dario <dario@example.it>"));

    // A press on a selected row keeps the selection: the rows may be dragged.
    doc->LB_AddrList.selectAll();
    QCoreApplication::processEvents();
    const QPoint on = table->visualRect(table->model()->index(1, Dlg_Mail::ColEmail)).center();
    // The press lands on row 1, already selected, so the two-row selection must survive for a drag
    // to start.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, on);
    EXPECT_EQ(doc->LB_AddrList.selCount(), 2);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, on);

    // What a drag offers: the cards in the document's character set.
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColSurname, QStringLiteral("Città"));
    auto *view = qobject_cast<RecipientTableView *>(table);
    ASSERT_NE(view, nullptr);
    // The caller owns the returned mime data, so it goes into a unique_ptr.
    std::unique_ptr<QMimeData> offered(view->rowsMimeData());
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->text(), doc->LB_AddrList_DragText());
    // The text form is vCard lines ended by carriage returns, with the name field as surname, then
    // first name.
    EXPECT_TRUE(offered->text().startsWith(QStringLiteral("BEGIN:VCARD\rVERSION:3.0\rN:Città;Anna;;;\r")));
    // The vCard bytes are the document's conversion of the text, not the text's own encoding.
    EXPECT_EQ(offered->data(QStringLiteral("text/vcard")), doc->ConvertString(offered->text()));
    EXPECT_TRUE(offered->data(QStringLiteral("text/vcard")).contains("N:Citt\xe0;Anna"));
    doc->LB_AddrList.clearSelection();
    // With no row selected there is nothing to drag, and no mime data is made.
    EXPECT_EQ(std::unique_ptr<QMimeData>(view->rowsMimeData()), nullptr);
}

} // namespace
} // namespace qlm::test
