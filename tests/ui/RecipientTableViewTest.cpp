#include "support/MainFixture.h"
#include "ui/RecipientTableModel.h"
#include "ui/RecipientTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace qlm::test {
namespace {

enum Row { Anna, Bruno, Carla, CarlaDetail, Dario };

// A document with four recipients, Carla's detail line open under her, and
// its list shown in a view.
class RecipientTableViewTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ListBox &l = doc->LB_AddrList;
        add("Anna", "Rossi", "anna@example.it", true, "Sent");
        add("Bruno", "Verdi", "bruno@example.it", false, "");
        add("Carla", "Bianchi", "carla@example.it", true, "Failed");
        QStringList detail(Dlg_Mail::AddrListColumns);
        detail[Dlg_Mail::ColFirstName] = "Alfa Srl";
        detail[Dlg_Mail::ColStatus] = "LOCKEDFORDELETION";
        l.addRow(detail);
        l.setCellType(CarlaDetail, Dlg_Mail::ColSend, ListBox::CellType::Normal);
        add("Dario", "Neri", "dario@example.it", true, "");
        doc->gCheckedRecipients = 3;
        doc->Interface_UpdateListCounters();
        doc->DocHasChanged = false;

        view = std::make_unique<RecipientTableView>(*doc);
        view->resize(900, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void add(const QString &first, const QString &surname, const QString &address, bool ticked,
             const QString &status)
    {
        QStringList cells(Dlg_Mail::AddrListColumns);
        cells[Dlg_Mail::ColFirstName] = first;
        cells[Dlg_Mail::ColSurname] = surname;
        cells[Dlg_Mail::ColEmail] = address;
        cells[Dlg_Mail::ColStatus] = status;
        const int row = doc->LB_AddrList.addFolder(cells);
        doc->LB_AddrList.setCellCheck(row, ticked);
        doc->LB_AddrList.setRowPicture(row, status == "Sent" ? Dlg_Mail::IconSent : Dlg_Mail::IconRecipient);
    }

    QModelIndex at(int row, int col) const { return view->model()->index(row, col); }

    // The open editor; one just closed is hidden until it goes.
    QLineEdit *editor() const
    {
        for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Opens the cell's editor as a click on a selected row does.
    QLineEdit *openEditor(int row, int col)
    {
        view->setCurrentIndex(at(row, col));
        view->edit(at(row, col));
        return editor();
    }

    QList<int> viewRows() const
    {
        QList<int> rows;
        for (const QModelIndex &i : view->selectionModel()->selectedRows())
            rows.append(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QList<int> listRows() const
    {
        QList<int> rows;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            if (doc->LB_AddrList.selected(r))
                rows.append(r);
        return rows;
    }

    std::unique_ptr<RecipientTableView> view;
};

// An edit typed into a cell reaches the list and the document's events run
// around it; what the program writes into the list shows.
TEST_F(RecipientTableViewTest, EditingACellRunsTheDocumentsCellEvents)
{
    QLineEdit *e = openEditor(Bruno, Dlg_Mail::ColSurname);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "Verdi");
    EXPECT_EQ(e->selectedText(), "Verdi"); // typing replaces the whole cell
    EXPECT_TRUE(doc->AddrListCellFocused);
    EXPECT_EQ(doc->SelectedAddress, "bruno@example.it");

    QTest::keyClicks(e, "Gialli");
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view takes the edit once the key is done
    EXPECT_EQ(doc->LB_AddrList.cell(Bruno, Dlg_Mail::ColSurname), "Gialli");
    EXPECT_FALSE(doc->AddrListCellFocused);
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_EQ(doc->RecipientListSelectedRow, int(Bruno));
    EXPECT_EQ(doc->RecipientListSelectedColumn, int(Dlg_Mail::ColSurname));

    // A detail line hands its two values to its recipient.
    e = openEditor(CarlaDetail, Dlg_Mail::ColFirstName);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(doc->AddrListCellFocused); // no recipient's cell
    QTest::keyClicks(e, "Beta Spa");
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view takes the edit once the key is done
    EXPECT_EQ(doc->LB_AddrList.cell(Carla, Dlg_Mail::ColCompany), "Beta Spa");

    doc->LB_AddrList.setCell(Dario, Dlg_Mail::ColFirstName, "Davide");
    EXPECT_EQ(at(Dario, Dlg_Mail::ColFirstName).data().toString(), "Davide");
}

// The document's rule for TAB, cell by cell: columns 1 to 24 row after row,
// round from the last row to the first; Shift-TAB back, stopping at the start.
TEST_F(RecipientTableViewTest, TabRuleOfTheDocument)
{
    struct Case {
        int row, col;
        bool shift;
        int toRow, toCol;
    };
    const int last = Dario;
    const Case cases[] = {
        {Anna, 1, false, Anna, 2},      {Anna, 23, false, Anna, 24},  {Anna, 24, false, Bruno, 1},
        {last, 24, false, Anna, 1},     {Bruno, 5, true, Bruno, 4},   {Bruno, 1, true, Anna, 24},
        {Anna, 1, true, Anna, 1},       {Anna, 0, false, Anna, 1},
    };
    QSignalSpy opened(&doc->LB_AddrList, &ListBox::editCellRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col << (c.shift ? " shift" : ""));
        opened.clear();
        EXPECT_TRUE(doc->LB_AddrList_CellKeyDown(c.row, c.col, QLatin1Char('\t'), c.shift));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0][0].toInt(), c.toRow);
        EXPECT_EQ(opened[0][1].toInt(), c.toCol);
    }
    opened.clear();
    EXPECT_FALSE(doc->LB_AddrList_CellKeyDown(Anna, 1, QLatin1Char('a'), false));
    // During a run the list opens no editor.
    doc->LB_AddrList.setEnabled(false);
    doc->LB_AddrList_CellKeyDown(Anna, 1, QLatin1Char('\t'), false);
    EXPECT_TRUE(opened.isEmpty());
}

// In the view, TAB takes the typed text and opens the cell the document names.
TEST_F(RecipientTableViewTest, TabKeepsTheEditAndMovesTheEditor)
{
    QLineEdit *e = openEditor(Anna, Dlg_Mail::ColSurname);
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, "Russo");
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(doc->LB_AddrList.cell(Anna, Dlg_Mail::ColSurname), "Russo");
    EXPECT_EQ(view->currentIndex(), at(Anna, Dlg_Mail::ColEmail));
    e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->selectedText(), "anna@example.it");

    QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view->currentIndex(), at(Anna, Dlg_Mail::ColSurname));
    e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "Russo");
    // Left untouched, the address stays as it was.
    EXPECT_EQ(doc->LB_AddrList.cell(Anna, Dlg_Mail::ColEmail), "anna@example.it");

    // The stored value (column 24) has no room on screen: TAB passes it on
    // to the next row, Shift-TAB back.
    const int lastShown = Dlg_Mail::ColOpt1 + 19;
    ASSERT_NE(openEditor(Anna, lastShown), nullptr);
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(view->currentIndex(), at(Bruno, Dlg_Mail::ColFirstName));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view->currentIndex(), at(Anna, lastShown));
    ASSERT_NE(editor(), nullptr);
    // The program opening another cell takes the edit in progress.
    QTest::keyClicks(editor(), "x");
    doc->LB_AddrList.editCell(Carla, Dlg_Mail::ColFirstName);
    EXPECT_EQ(doc->LB_AddrList.cell(Anna, lastShown), "x");
    EXPECT_EQ(view->currentIndex(), at(Carla, Dlg_Mail::ColFirstName));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "Carla");
    // The detail line's address cannot be edited: TAB goes on to its next cell.
    ASSERT_NE(openEditor(CarlaDetail, Dlg_Mail::ColSurname), nullptr);
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(view->currentIndex(), at(Dario, Dlg_Mail::ColFirstName));
    ASSERT_NE(editor(), nullptr);
}

TEST_F(RecipientTableViewTest, SelectionIsTheListsBothWays)
{
    // The user's selection reaches the list at once.
    view->selectionModel()->select(at(Bruno, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(listRows(), QList<int>{Bruno});
    view->selectionModel()->select(at(Dario, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(listRows(), (QList<int>{Bruno, Dario}));
    // A range of rows reaches the list as one change.
    QSignalSpy changes(&doc->LB_AddrList, &ListBox::change);
    view->selectionModel()->select(QItemSelection(at(Anna, 0), at(CarlaDetail, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(listRows(), (QList<int>{Anna, Bruno, Carla, CarlaDetail}));
    view->selectAll();
    EXPECT_EQ(doc->LB_AddrList.selCount(), doc->LB_AddrList.rowCount());
    view->clearSelection();
    EXPECT_EQ(doc->LB_AddrList.selCount(), 0);

    // The program's selection shows once the current event is done.
    doc->LB_AddrList.setSelected(Anna, true);
    doc->LB_AddrList.setSelected(Carla, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewRows(), (QList<int>{Anna, Carla}));
    doc->LB_AddrList.setListIndex(Dario);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewRows(), QList<int>{Dario});

    // A sort by heading keeps the same recipient selected, in view and list.
    view->sortByColumn(Dlg_Mail::ColFirstName, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->LB_AddrList.cell(0, Dlg_Mail::ColFirstName), "Dario");
    EXPECT_EQ(listRows(), QList<int>{0});
    EXPECT_EQ(viewRows(), QList<int>{0});
}

// A tick clicked in the view goes to every selected row when its own row is
// selected, clears the statuses it touches and keeps the counter.
TEST_F(RecipientTableViewTest, TicksSpreadOverTheSelectionAndKeepTheCounter)
{
    struct Case {
        const char *what;
        QList<int> selected;
        int clicked;
        bool value;
        QList<bool> ticks; // Anna, Bruno, Carla, Dario afterwards
        int checked;
    };
    const Case cases[] = {
        {"untick one of two selected", {Anna, Carla}, Carla, false, {false, false, false, true}, 1},
        {"tick an unselected row", {Anna, Carla}, Bruno, true, {true, true, true, true}, 4},
        {"tick with the selection below", {Dario}, Bruno, true, {true, true, true, true}, 4},
        {"untick alone", {}, Dario, false, {true, false, true, false}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        view.reset();
        SetUp();
        for (int r : c.selected)
            view->selectionModel()->select(at(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(listRows(), c.selected);
        ASSERT_TRUE(view->model()->setData(at(c.clicked, 0), int(c.value ? Qt::Checked : Qt::Unchecked),
                                           Qt::CheckStateRole));
        QList<bool> ticks;
        for (int r : {Anna, Bruno, Carla, Dario})
            ticks.append(doc->LB_AddrList.cellCheck(r));
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(doc->gCheckedRecipients, c.checked);
        EXPECT_EQ(doc->ST_UserSelected.text(), QStringLiteral("%1 destinatari selezionati").arg(c.checked));
        EXPECT_EQ(doc->LB_AddrList.cell(c.clicked, Dlg_Mail::ColStatus), "");
        EXPECT_EQ(doc->LB_AddrList.rowPicture(c.clicked), int(Dlg_Mail::IconRecipient));
        EXPECT_TRUE(doc->DocHasChanged);
    }
}

TEST_F(RecipientTableViewTest, ColumnWidthsComeFromTheListAndADraggedOneGoesBack)
{
    EXPECT_EQ(view->columnWidth(Dlg_Mail::ColSend), 60);
    EXPECT_EQ(view->columnWidth(Dlg_Mail::ColEmail), 142);
    EXPECT_EQ(view->columnWidth(Dlg_Mail::ColOpt1), 180);
    for (int col : {int(Dlg_Mail::ColStored), int(Dlg_Mail::ColStatus), int(Dlg_Mail::ColCompany)})
        EXPECT_TRUE(view->isColumnHidden(col)) << col;

    view->horizontalHeader()->resizeSection(Dlg_Mail::ColEmail, 230);
    EXPECT_EQ(doc->LB_AddrList.columnWidth(Dlg_Mail::ColEmail), "230");
    EXPECT_EQ(doc->LB_AddrList.columnWidth(Dlg_Mail::ColSurname), "142");
    EXPECT_EQ(doc->ColumnWidths, doc->LB_AddrList.columnWidths().join(','));
    EXPECT_TRUE(doc->ColumnWidths.startsWith("60,142,142,230,180,"));

    // Widths the program sets later (a document read, the window activated) show.
    doc->LB_AddrList.setColumnWidths("60,100,0,142");
    EXPECT_EQ(view->columnWidth(Dlg_Mail::ColFirstName), 100);
    EXPECT_TRUE(view->isColumnHidden(Dlg_Mail::ColSurname));
    EXPECT_FALSE(view->isColumnHidden(Dlg_Mail::ColEmail));
}

} // namespace
} // namespace qlm::test
