/*
 * Checks the table model that shows the document's recipient list to Qt views: how it reads cells
 * per role, which flags it gives, how edits and ticks pass back through the list's user-input
 * path, how each list change becomes a model signal, and how sorting is handed to the list. Each
 * test builds a Rig holding a five-row list with one detail line, the model over it, a Qt model
 * tester and a log of the model's signals as text lines. The tester reports faults as warnings,
 * which a message handler installed for every test collects, so TearDown fails any test in which
 * the model broke the rules of QAbstractItemModel.
 */
#include "ui/RecipientTableModel.h"

#include "controls/ListBox.h"
#include "document/Dlg_Mail.h"

#include <gtest/gtest.h>

#include <QIcon>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using qlm::Dlg_Mail;
using qlm::ListBox;
using qlm::RecipientTableModel;
using CellType = ListBox::CellType;

namespace {

// What the model tester finds wrong, collected instead of printed.
QStringList g_modelFaults;
// Saved so messages outside the model tester's category still reach the handler that was installed
// before.
QtMessageHandler g_previousHandler = nullptr;

// Only warnings and worse in the qt.modeltest category are kept; debug lines and every other
// message go on to the previous handler, if there was one.
void collectModelFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArrayView(context.category) == "qt.modeltest" && type != QtDebugMsg)
        g_modelFaults << message;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Converted to standard strings so gtest prints both sides of a failed comparison readably.
std::vector<std::string> str(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// Row numbers of the Rig's list as built: the detail line sits at 3, directly under Carla, and
// Dario is last at 4.
enum Row { Anna, Bruno, Carla, CarlaDetail, Dario };

// A list set up as the document sets up its recipients (27 columns, a check
// box column, rows with pictures and statuses, one expanded row with its
// detail line below it), the model over it, a model tester watching, and the
// model's change seen as readable lines.
struct Rig {
    Rig()
    {
        // Headings are given for the first five columns only; the rest read as empty strings.
        list.setColumnCount(Dlg_Mail::AddrListColumns);
        list.setHasHeading(true);
        list.setHeadings({"Invia", "Nome", "Cognome", "Indirizzo E-Mail", "Città"});
        list.setColumnType(Dlg_Mail::ColSend, CellType::CheckBox);
        addRecipient("Anna", "Rossi", "anna@example.it", true, Dlg_Mail::IconSent, "Sent");
        addRecipient("Bruno", "Verdi", "bruno@example.it", false, Dlg_Mail::IconRecipient, "");
        addRecipient("Carla", "Bianchi", "carla@example.it", true, Dlg_Mail::IconStop, "Failed");
        // Carla is marked expanded before her detail line is inserted at row 3, the state the
        // expand handler leaves.
        list.setExpanded(Carla, true);
        // The detail line as the document's expand handler makes it.
        QStringList detail(Dlg_Mail::AddrListColumns);
        detail[1] = "Alfa Srl";
        detail[Dlg_Mail::ColStatus] = "LOCKEDFORDELETION";
        list.insertRow(CarlaDetail, detail);
        // The normal cell type in the send column takes the check box away from the detail line,
        // and depth 1 marks it as a line under its recipient.
        list.setCellType(CarlaDetail, Dlg_Mail::ColSend, CellType::Normal);
        list.setRowDepth(CarlaDetail, 1);
        addRecipient("Dario", "Neri", "dario@example.it", true, Dlg_Mail::IconRecipient, "*");

        // The model is built after the list is filled, so the setup makes no model signals, and
        // record runs last so seen starts empty in every test.
        model = std::make_unique<RecipientTableModel>(list);
        // Warning mode makes the tester log its findings instead of stopping the program, which
        // lets collectModelFaults gather them.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        record();
    }

    void addRecipient(const QString &first, const QString &surname, const QString &address, bool ticked,
                      int picture, const QString &status)
    {
        QStringList cells(Dlg_Mail::AddrListColumns);
        cells[Dlg_Mail::ColFirstName] = first;
        cells[Dlg_Mail::ColSurname] = surname;
        cells[Dlg_Mail::ColEmail] = address;
        cells[Dlg_Mail::ColStatus] = status;
        // The index is read before addFolder appends, so it is the new row's number.
        const int row = list.rowCount();
        list.addFolder(cells);
        list.setCellCheck(row, ticked);
        list.setRowPicture(row, picture);
    }

    // Each signal becomes one line, for example a two-row insert after the fifth row as
    // "rowsInserted 5-6" and a change across the whole of row 1 with 27 columns as "dataChanged
    // 1,0-1,26".
    void record()
    {
        RecipientTableModel *m = model.get();
        // The outer lambda fixes the signal name for the inner one; names are string literals, so
        // the pointer stays valid.
        auto span = [this](const char *name) {
            return [this, name](const QModelIndex &, int first, int last) {
                seen << QStringLiteral("%1 %2-%3").arg(QLatin1String(name)).arg(first).arg(last);
            };
        };
        QObject::connect(m, &QAbstractItemModel::rowsInserted, span("rowsInserted"));
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, span("rowsRemoved"));
        QObject::connect(m, &QAbstractItemModel::columnsInserted, span("columnsInserted"));
        QObject::connect(m, &QAbstractItemModel::columnsRemoved, span("columnsRemoved"));
        QObject::connect(m, &QAbstractItemModel::dataChanged, [this](const QModelIndex &tl, const QModelIndex &br) {
            seen << QStringLiteral("dataChanged %1,%2-%3,%4")
                           .arg(tl.row())
                           .arg(tl.column())
                           .arg(br.row())
                           .arg(br.column());
        });
        QObject::connect(m, &QAbstractItemModel::headerDataChanged, [this](Qt::Orientation o, int first, int last) {
            seen << QStringLiteral("headerDataChanged %1 %2-%3")
                           .arg(QLatin1String(o == Qt::Horizontal ? "h" : "v"))
                           .arg(first)
                           .arg(last);
        });
        QObject::connect(m, &QAbstractItemModel::layoutChanged, [this] { seen << "layoutChanged"; });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { seen << "modelReset"; });
    }

    // Reads one column's display text through the model, row by row, so the order seen is the
    // view's.
    std::vector<std::string> column(int col) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, col).data().toString();
        return str(out);
    }

    // Declared first so it is destroyed last, after the tester and the model that refer to it.
    ListBox list{"LB_AddrList"};
    std::unique_ptr<RecipientTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList seen;
};

// Fails a test in which the model tester found the model inconsistent.
class RecipientTableModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Faults are cleared per test and the handler is installed before any Rig exists, so the
        // tester's checks at construction are caught too.
        g_modelFaults.clear();
        g_previousHandler = qInstallMessageHandler(collectModelFaults);
    }
    void TearDown() override
    {
        qInstallMessageHandler(g_previousHandler);
        // Any collected fault fails the test, with the messages printed.
        EXPECT_EQ(str(g_modelFaults), std::vector<std::string>{});
    }
};

// --- Reading

TEST_F(RecipientTableModelTest, ShapeAndHeadingsFollowTheList)
{
    Rig r;
    // Five rows: the four recipients plus Carla's detail line.
    EXPECT_EQ(r.model->rowCount(), 5);
    // Hidden columns (width 0) are still columns.
    EXPECT_EQ(r.model->columnCount(), Dlg_Mail::AddrListColumns);
    // The model is flat: a cell has no children.
    EXPECT_EQ(r.model->rowCount(r.model->index(0, 0)), 0);
    EXPECT_EQ(r.model->headerData(Dlg_Mail::ColEmail, Qt::Horizontal).toString(), "Indirizzo E-Mail");
    EXPECT_EQ(r.model->headerData(4, Qt::Horizontal).toString(), "Città");
    // The status column has no heading set, so it reads as an empty string, while one past the
    // last column gives no value at all.
    EXPECT_EQ(r.model->headerData(Dlg_Mail::ColStatus, Qt::Horizontal).toString(), "");
    EXPECT_FALSE(r.model->headerData(Dlg_Mail::AddrListColumns, Qt::Horizontal).isValid());
}

TEST_F(RecipientTableModelTest, DataPerRole)
{
    Rig r;
    const QVariant none;
    const QVariant grey = QColor(Qt::gray);
    struct Case {
        int row;
        int col;
        int role;
        QVariant expected;
    };
    const Case cases[] = {
        {Anna, Dlg_Mail::ColFirstName, Qt::DisplayRole, "Anna"},
        {Anna, Dlg_Mail::ColEmail, Qt::EditRole, "anna@example.it"},
        {Anna, Dlg_Mail::ColStatus, Qt::DisplayRole, "Sent"},
        {Dario, Dlg_Mail::ColStatus, Qt::DisplayRole, "*"},
        // The send column: ticks from the list, none on a detail line.
        {Anna, Dlg_Mail::ColSend, Qt::CheckStateRole, Qt::Checked},
        {Bruno, Dlg_Mail::ColSend, Qt::CheckStateRole, Qt::Unchecked},
        {CarlaDetail, Dlg_Mail::ColSend, Qt::CheckStateRole, none},
        {Anna, Dlg_Mail::ColFirstName, Qt::CheckStateRole, none},
        // Grey text across the whole row of a recipient already sent, only there.
        {Anna, Dlg_Mail::ColFirstName, Qt::ForegroundRole, grey},
        {Anna, Dlg_Mail::ColSend, Qt::ForegroundRole, grey},
        {Bruno, Dlg_Mail::ColFirstName, Qt::ForegroundRole, none},
        {Carla, Dlg_Mail::ColFirstName, Qt::ForegroundRole, none},
        {Dario, Dlg_Mail::ColFirstName, Qt::ForegroundRole, none},
        // A detail line shows its own cells as they are.
        {CarlaDetail, Dlg_Mail::ColFirstName, Qt::DisplayRole, "Alfa Srl"},
        {CarlaDetail, Dlg_Mail::ColStatus, Qt::DisplayRole, "LOCKEDFORDELETION"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col << " role " << c.role);
        // Each case reads one role through a fresh index; an unset role must come back as an empty
        // QVariant, not a default value.
        const QVariant got = r.model->index(c.row, c.col).data(c.role);
        EXPECT_EQ(got, c.expected) << got.toString().toStdString();
    }
    // The test program runs a widget application: a row's picture has its icon.
    EXPECT_FALSE(r.model->index(Anna, Dlg_Mail::ColSend).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(r.model->pictureIcon(Dlg_Mail::IconSent).isNull());
}

TEST_F(RecipientTableModelTest, FlagsSayWhatTheUserMayChange)
{
    Rig r;
    // Only Bruno's company cell becomes a text field, so Anna's company stays read-only in the
    // cases below.
    r.list.setCellType(Bruno, Dlg_Mail::ColCompany, CellType::TextField);
    struct Case {
        int row;
        int col;
        bool editable;
        bool checkable;
    };
    const Case cases[] = {
        {Anna, Dlg_Mail::ColSend, false, true},
        {Anna, Dlg_Mail::ColFirstName, true, false},
        {Anna, Dlg_Mail::ColEmail, true, false},
        {Anna, Dlg_Mail::ColStored, true, false},
        // Status and company are the program's, unless the list makes the cell a field.
        {Anna, Dlg_Mail::ColStatus, false, false},
        {Anna, Dlg_Mail::ColCompany, false, false},
        {Bruno, Dlg_Mail::ColCompany, true, false},
        // A detail line edits the two values it hands back, and has no check box.
        {CarlaDetail, Dlg_Mail::ColSend, false, false},
        {CarlaDetail, Dlg_Mail::ColFirstName, true, false},
        {CarlaDetail, Dlg_Mail::ColSurname, true, false},
        {CarlaDetail, Dlg_Mail::ColEmail, false, false},
    };
    // Each case is checked with the list enabled, then disabled; the second pass runs on the state
    // the first left.
    for (bool enabled : {true, false}) {
        r.list.setEnabled(enabled);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col << " enabled " << enabled);
            const Qt::ItemFlags f = r.model->index(c.row, c.col).flags();
            // Cells stay enabled and selectable even in a disabled list, so selection still works
            // during a run.
            EXPECT_TRUE(f & Qt::ItemIsEnabled);
            EXPECT_TRUE(f & Qt::ItemIsSelectable);
            // A disabled list (during a run) takes no input at all.
            EXPECT_EQ(bool(f & Qt::ItemIsEditable), enabled && c.editable);
            EXPECT_EQ(bool(f & Qt::ItemIsUserCheckable), enabled && c.checkable);
        }
    }
}

// --- Writing

TEST_F(RecipientTableModelTest, EditsAndTicksGoThroughTheListsUserInput)
{
    struct Case {
        const char *what;
        int row;
        int col;
        int role;
        QVariant value;
        bool enabled;
        bool accepted;
        bool action; // the list raised cellAction for the cell
        // Checked on the list after setData, whether or not the write was accepted.
        std::function<bool(const ListBox &)> after;
    };
    const Case cases[] = {
        {"edit an address", Bruno, Dlg_Mail::ColEmail, Qt::EditRole, "b@example.it", true, true, true,
         [](const ListBox &l) { return l.cell(Bruno, Dlg_Mail::ColEmail) == "b@example.it"; }},
        {"edit a detail line", CarlaDetail, Dlg_Mail::ColSurname, Qt::EditRole, "extra", true, true, true,
         [](const ListBox &l) { return l.cell(CarlaDetail, Dlg_Mail::ColSurname) == "extra"; }},
        {"tick", Bruno, Dlg_Mail::ColSend, Qt::CheckStateRole, QVariant::fromValue(Qt::Checked), true, true, true,
         [](const ListBox &l) { return l.cellCheck(Bruno); }},
        {"untick, the state as an int", Anna, Dlg_Mail::ColSend, Qt::CheckStateRole, int(Qt::Unchecked), true, true,
         true, [](const ListBox &l) { return !l.cellCheck(Anna); }},
        // Ticking a ticked box is no click: the list must not toggle it back.
        {"tick a ticked box", Anna, Dlg_Mail::ColSend, Qt::CheckStateRole, QVariant::fromValue(Qt::Checked), true,
         true, false, [](const ListBox &l) { return l.cellCheck(Anna); }},
        {"edit the status", Anna, Dlg_Mail::ColStatus, Qt::EditRole, "", true, false, false,
         [](const ListBox &l) { return l.cell(Anna, Dlg_Mail::ColStatus) == "Sent"; }},
        {"tick a detail line", CarlaDetail, Dlg_Mail::ColSend, Qt::CheckStateRole, QVariant::fromValue(Qt::Checked),
         true, false, false, [](const ListBox &l) { return !l.cellCheck(CarlaDetail); }},
        {"check state on a text cell", Bruno, Dlg_Mail::ColFirstName, Qt::CheckStateRole,
         QVariant::fromValue(Qt::Checked), true, false, false, [](const ListBox &l) { return !l.cellCheck(Bruno); }},
        {"edit during a run", Bruno, Dlg_Mail::ColEmail, Qt::EditRole, "x@example.it", false, false, false,
         [](const ListBox &l) { return l.cell(Bruno, Dlg_Mail::ColEmail) == "bruno@example.it"; }},
        {"tick during a run", Bruno, Dlg_Mail::ColSend, Qt::CheckStateRole, QVariant::fromValue(Qt::Checked), false,
         false, false, [](const ListBox &l) { return !l.cellCheck(Bruno); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Rig per case, so one case's edit or tick never feeds the next.
        Rig r;
        r.list.setEnabled(c.enabled);
        // The spy is on the list, not the model: an accepted write must come out as the list's
        // cellAction carrying row and column.
        QSignalSpy actions(&r.list, &ListBox::cellAction);
        // The return value tells the view whether the write was taken; a refused write must leave
        // the list and the signal log untouched.
        EXPECT_EQ(r.model->setData(r.model->index(c.row, c.col), c.value, c.role), c.accepted);
        EXPECT_TRUE(c.after(r.list));
        ASSERT_EQ(actions.size(), c.action ? 1 : 0);
        if (c.action) {
            EXPECT_EQ(actions[0][0].toInt(), c.row);
            EXPECT_EQ(actions[0][1].toInt(), c.col);
            // The view learns of the change through the list, like of any other.
            EXPECT_EQ(str(r.seen), str({QStringLiteral("dataChanged %1,0-%1,26").arg(c.row)}));
        } else {
            // Neither a refused write nor a tick that already matched may produce a model signal.
            EXPECT_EQ(str(r.seen), std::vector<std::string>{});
        }
    }
}

// A handler of the list's event may change the rows while the view's edit is
// still on the stack; the model follows.
TEST_F(RecipientTableModelTest, AnEditWhoseHandlerRemovesTheRow)
{
    Rig r;
    // The handler runs inside setData, so the row is gone before setData returns.
    QObject::connect(&r.list, &ListBox::cellAction, [&](int row, int) { r.list.removeRow(row); });
    // Dario's persistent index must move from row 4 to 3 when Bruno's row goes.
    const QPersistentModelIndex dario = r.model->index(Dario, 1);
    EXPECT_TRUE(r.model->setData(r.model->index(Bruno, Dlg_Mail::ColEmail), "", Qt::EditRole));
    // The change to Bruno's row is signalled first, then its removal, both before setData returns
    // true.
    EXPECT_EQ(str(r.seen), str({"dataChanged 1,0-1,26", "rowsRemoved 1-1"}));
    EXPECT_EQ(r.model->rowCount(), 4);
    EXPECT_EQ(dario.row(), Dario - 1);
    EXPECT_EQ(dario.data().toString(), "Dario");
}

// --- Following the list

TEST_F(RecipientTableModelTest, ListChangesReachTheViewAsModelSignals)
{
    struct Case {
        const char *what;
        std::function<void(ListBox &)> change;
        QStringList expected;
        int rows;
        int columns;
    };
    // Each case starts from a fresh Rig of five rows and 27 columns; rows and columns give the
    // shape after the change.
    const Case cases[] = {
        {"a recipient added", [](ListBox &l) { l.addRow({"", "Elio"}); }, {"rowsInserted 5-5"}, 6, 27},
        {"one inserted at the top", [](ListBox &l) { l.insertRow(0, {"", "Elio"}); }, {"rowsInserted 0-0"}, 6, 27},
        {"an import's batch",
         [](ListBox &l) {
             // Both batch rows share the four cells and differ only in the second flag; one batch
             // is announced as one insert, rows 5 to 6.
             ListBox::RowBatch batch;
             const QByteArrayView cells[] = {"", "Elio", "Gallo", "elio@example.it"};
             batch.add(cells, 4, {true, true, Dlg_Mail::IconRecipient});
             batch.add(cells, 4, {true, false, Dlg_Mail::IconRecipient});
             l.appendRows(batch);
         },
         {"rowsInserted 5-6"},
         7,
         27},
        {"rows removed", [](ListBox &l) { l.removeRows(0, 2); }, {"rowsRemoved 0-1"}, 3, 27},
        {"removal past the end is clamped", [](ListBox &l) { l.removeRows(3, 10); }, {"rowsRemoved 3-4"}, 3, 27},
        {"a collapse takes the detail line", [](ListBox &l) { l.setExpanded(Carla, false); },
         {"rowsRemoved 3-3", "dataChanged 2,0-2,26"}, 4, 27},
        // What a run does to a row it has sent.
        {"a run marks a row",
         [](ListBox &l) {
             // Status text and picture are two separate changes, each reported over the whole of
             // row 4.
             l.setCell(Dario, Dlg_Mail::ColStatus, "Sent");
             l.setRowPicture(Dario, Dlg_Mail::IconSent);
         },
         {"dataChanged 4,0-4,26", "dataChanged 4,0-4,26"}, 5, 27},
        {"a tick set by the program", [](ListBox &l) { l.setCellCheck(Bruno, true); }, {"dataChanged 1,0-1,26"}, 5,
         27},
        {"the list emptied", [](ListBox &l) { l.deleteAllRows(); }, {"modelReset"}, 0, 27},
        {"a heading renamed", [](ListBox &l) { l.setHeading(4, "Paese"); }, {"headerDataChanged h 0-26"}, 5, 27},
        {"columns added", [](ListBox &l) { l.setColumnCount(29); },
         {"columnsInserted 27-28", "headerDataChanged h 0-28"}, 5, 29},
        {"columns dropped", [](ListBox &l) { l.setColumnCount(4); },
         {"columnsRemoved 4-26", "headerDataChanged h 0-3"}, 5, 4},
        {"the list sorted by the program",
         [](ListBox &l) {
             // Setting the sorted column and direction makes no signal; only sort() rearranges the
             // rows, seen as one layout change.
             l.setSortedColumn(Dlg_Mail::ColSurname);
             l.setColumnSortDirection(Dlg_Mail::ColSurname, ListBox::SortDirection::Ascending);
             l.sort();
         },
         {"layoutChanged"}, 5, 27},
    };
    // Traced on the five-row Rig: removing rows 3 to 12 is announced as 3-4, a collapse removes
    // the detail line and then refreshes Carla's row, emptying the list resets the model, and a
    // new column count is followed by a heading change over every column left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        c.change(r.list);
        EXPECT_EQ(str(r.seen), str(c.expected));
        EXPECT_EQ(r.model->rowCount(), c.rows);
        EXPECT_EQ(r.model->columnCount(), c.columns);
        // What the model shows is what the list holds now.
        for (int row = 0; row < r.list.rowCount(); ++row) {
            EXPECT_EQ(r.model->index(row, Dlg_Mail::ColFirstName).data().toString(),
                      r.list.cell(row, Dlg_Mail::ColFirstName))
                << "row " << row;
        }
    }
}

// Indexes a view keeps (current cell, selection, open editor) move with the
// rows, across a sort too: never left on another recipient.
TEST_F(RecipientTableModelTest, KeptIndexesFollowTheRows)
{
    Rig r;
    // Kept on Dario's address cell to follow both row shifts and the sort below.
    const QPersistentModelIndex dario = r.model->index(Dario, Dlg_Mail::ColEmail);
    // Removing Anna moves Dario from 4 to 3; inserting Zeno at the top moves him back to 4.
    r.list.removeRow(Anna);
    EXPECT_EQ(dario.row(), Dario - 1);
    r.list.insertRow(0, {"", "Zeno"});
    EXPECT_EQ(dario.row(), Dario);
    EXPECT_EQ(dario.data().toString(), "dario@example.it");

    r.list.setSortedColumn(Dlg_Mail::ColFirstName);
    r.list.setColumnSortDirection(Dlg_Mail::ColFirstName, ListBox::SortDirection::Descending);
    // After the removal and insertion the rows are Zeno, Bruno, Carla, the detail line and Dario,
    // so row 3 is still the detail line.
    const QPersistentModelIndex detail = r.model->index(CarlaDetail, Dlg_Mail::ColFirstName);
    // Descending by first name orders Zeno, Dario, Carla, Bruno; the detail line moves with Carla
    // instead of sorting by its own "Alfa Srl".
    r.list.sort();
    // Zeno, Dario, Carla and her detail line, Bruno.
    EXPECT_EQ(dario.row(), 1);
    EXPECT_EQ(dario.column(), Dlg_Mail::ColEmail);
    EXPECT_EQ(dario.data().toString(), "dario@example.it");
    EXPECT_EQ(detail.row(), 3);
    EXPECT_EQ(detail.data().toString(), "Alfa Srl");
    // The row just above the detail line after the sort is still Carla.
    EXPECT_EQ(r.model->index(detail.row() - 1, Dlg_Mail::ColFirstName).data().toString(), "Carla");
}

// --- Sorting

TEST_F(RecipientTableModelTest, SortingEndsInTheOrderTheHeaderAsks)
{
    Rig r;
    // Counts the list's own sort event, which each accepted sort request must raise once.
    QSignalSpy sortEvents(&r.list, &ListBox::sortColumn);
    struct Step {
        int col;
        Qt::SortOrder order;
        std::vector<std::string> surnames;
    };
    // The detail line ("" here) stays under Carla Bianchi whatever the order.
    const Step steps[] = {
        {Dlg_Mail::ColSurname, Qt::AscendingOrder, {"Bianchi", "", "Neri", "Rossi", "Verdi"}},
        {Dlg_Mail::ColSurname, Qt::DescendingOrder, {"Verdi", "Rossi", "Neri", "Bianchi", ""}},
        // Asked twice for the same order, the list must not flip it.
        {Dlg_Mail::ColSurname, Qt::DescendingOrder, {"Verdi", "Rossi", "Neri", "Bianchi", ""}},
        {Dlg_Mail::ColEmail, Qt::DescendingOrder, {"Neri", "Bianchi", "", "Verdi", "Rossi"}},
        {Dlg_Mail::ColEmail, Qt::AscendingOrder, {"Rossi", "Verdi", "Bianchi", "", "Neri"}},
    };
    // i only labels steps in failure output.
    int i = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << i++);
        // Traced for step 4: addresses descending give dario, carla, bruno, anna, so surnames read
        // Neri, Bianchi, the detail line's empty surname, Verdi, Rossi.
        r.model->sort(s.col, s.order);
        EXPECT_EQ(r.column(Dlg_Mail::ColSurname), s.surnames);
        EXPECT_EQ(r.list.sortedColumn(), s.col);
        EXPECT_EQ(r.list.columnSortDirection(s.col), s.order == Qt::AscendingOrder
                                                          ? ListBox::SortDirection::Ascending
                                                          : ListBox::SortDirection::Descending);
    }
    // Each was a heading click for the list's handlers.
    EXPECT_EQ(sortEvents.size(), 5);
    // The last event names the address column, the column of the final step.
    EXPECT_EQ(sortEvents.last().at(0).toInt(), Dlg_Mail::ColEmail);

    // During a run the list takes no clicks.
    r.list.setEnabled(false);
    // The log is cleared so the check below sees only what the refused sort sent.
    r.seen.clear();
    r.model->sort(Dlg_Mail::ColSurname, Qt::AscendingOrder);
    EXPECT_EQ(sortEvents.size(), 5);
    // The refused sort leaves the sorted column at the address column, and the surname direction
    // stays descending as step 2 set it.
    EXPECT_EQ(r.list.sortedColumn(), Dlg_Mail::ColEmail);
    EXPECT_EQ(r.list.columnSortDirection(Dlg_Mail::ColSurname), ListBox::SortDirection::Descending);
    // No layout change is sent, so the view keeps its row order.
    EXPECT_EQ(str(r.seen), std::vector<std::string>{});
}

} // namespace
