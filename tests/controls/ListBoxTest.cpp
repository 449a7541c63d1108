/*
 * Tests ListBox, a list model of text rows with up to MaxColumns cells each. Each row also carries
 * state (selection, check, picture, depth, folder and expanded flags), and cells and columns carry
 * cell types; column headings, width expressions and sorting are covered too. Rows are filled from
 * QStrings or in bulk from UTF-8 bytes through RowBatch, and read back as QStrings or appended as
 * UTF-8 by appendRowUtf8. QSignalSpy watches the model signals to check that each operation raises
 * them once, and only when something changed. The helpers turn QString lists into std::string
 * vectors so a failing comparison prints readably.
 */
#include "controls/ListBox.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using qlm::ListBox;
using CellType = ListBox::CellType;
using SortDirection = ListBox::SortDirection;
using SelectionMode = ListBox::SelectionMode;

namespace {

// Readable failure output: gtest cannot print QString.
std::vector<std::string> str(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// Reads one column of every row, top to bottom, in printable form.
std::vector<std::string> column(const ListBox &lb, int col)
{
    QStringList out;
    for (int r = 0; r < lb.rowCount(); ++r)
        out << lb.cell(r, col);
    return str(out);
}

// Collects the argument at index from every emission, in order; for rowsInserted and rowsRemoved
// index 0 is the first row and index 1 the count, as the expectations below show.
QList<int> args(const QSignalSpy &spy, int index = 0)
{
    QList<int> out;
    for (const QList<QVariant> &call : spy)
        out << call.at(index).toInt();
    return out;
}

} // namespace

// --- Cell storage

TEST(ListBoxCells, RoundTripsEveryKindOfText)
{
    // One long cell stays within Latin-1 and the other starts with a character above it; both pass
    // 65535 characters, the largest value 16 bits hold.
    const QString longNarrow = QString(70000, u'x') + u'é';
    const QString longWide = u'Ł' + QString(70001, u'z');
    const QList<QStringList> rows = {
        {},
        {"", "Anna", "", "Rossi", ""},
        {"Zoë", "Müller", "ß", QString(1, QChar(0xFF))},
        {"Łukasz", "Dvořák", QString::fromUtf8("😀 grin"), QString(1, QChar(0x100))},
        {longNarrow, "after a long cell"},
        {"before", longWide, "after"},
        {QString(65534, u'a'), QString(65535, u'b'), QString(65536, u'c')},
        {"plain", "日本語", "", QString::fromUtf8("nul\0inside", 10)},
    };
    // The rows include an empty row, empty cells, characters up to 0xFF and above it, a surrogate
    // pair, an embedded NUL, and lengths on either side of 65535.
    ListBox lb;
    for (const QStringList &cells : rows)
        lb.addRow(cells);
    // Read back after all rows exist, so rows that overwrite each other show up.
    ASSERT_EQ(lb.rowCount(), rows.size());
    for (int r = 0; r < lb.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const QStringList &cells = rows[r];
        EXPECT_EQ(str(lb.rowCells(r, int(cells.size()))), str(cells));
        for (int c = 0; c < cells.size(); ++c)
            EXPECT_EQ(lb.cell(r, c), cells[c]) << "column " << c;
        // A column past the row's last cell, and the last column of all, read as empty.
        EXPECT_TRUE(lb.cell(r, int(cells.size())).isEmpty());
        EXPECT_TRUE(lb.cell(r, ListBox::MaxColumns - 1).isEmpty());
    }
}

// The byte paths for large lists must read and write exactly what the
// QString paths do, whatever the bytes.
TEST(ListBoxCells, Utf8PathsAgreeWithTheQStringPaths)
{
    // Cases cover valid UTF-8 within and beyond Latin-1, byte runs that are not valid UTF-8, a
    // BOM, a long run and an embedded NUL; the expected cells are whatever QString::fromUtf8 makes
    // of each.
    const QByteArray cases[] = {
        "",
        "plain ascii",
        "Zo\xc3\xab M\xc3\xbcller \xc3\x9f \xc3\xbf \xc2\x80", // Latin-1 as UTF-8
        "\xc5\x81ukasz \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",   // wider than Latin-1
        "\xff",
        "cut \xc3",
        "\xc3\x28 bad continuation",
        "\xc0\xaf overlong",
        "\xef\xbb\xbf",
        "\xef\xbb\xbf" "after a BOM",
        QByteArray(70000, 'x') + "\xc3\xa9",
        QByteArray("nul\0inside", 10),
        "tab\tand\rline\nends",
    };
    ListBox lb;
    // The existing row puts the batch rows at 1 onward, so the reads below use r + 1.
    lb.addRow({"before"});
    ListBox::RowBatch batch;
    QList<QByteArrayView> all;
    for (const QByteArray &c : cases)
        all.append(c);
    // One row per case behind a Latin-1 cell, one row of them all, one of
    // Latin-1 cases only.
    QList<QList<QByteArrayView>> rows;
    for (const QByteArray &c : cases)
        rows.append({"M\xc3\xbcller", {}, c});
    rows.append(all);
    rows.append({cases[1], cases[2], cases[10], cases[11]});
    for (const QList<QByteArrayView> &cells : rows)
        batch.add(cells.constData(), int(cells.size()), {});
    EXPECT_EQ(batch.size(), rows.size());
    // appendRows returns 1 and leaves the batch empty.
    EXPECT_EQ(lb.appendRows(batch), 1);
    EXPECT_TRUE(batch.isEmpty());

    ASSERT_EQ(lb.rowCount(), rows.size() + 1);
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const QList<QByteArrayView> &bytes = rows[r];
        QStringList expected;
        for (QByteArrayView b : bytes)
            expected << QString::fromUtf8(b);
        EXPECT_EQ(str(lb.rowCells(r + 1, int(bytes.size()))), str(expected));

        QByteArray out = "kept";
        // One end more than the row has cells, so the last column must add no bytes.
        std::vector<qsizetype> ends(bytes.size() + 1);
        // appendRowUtf8 appends to out and stores each column's end as an offset from the start of
        // out, so the first column begins after the 4 bytes of "kept".
        lb.appendRowUtf8(r + 1, int(ends.size()), out, ends.data());
        qsizetype start = 4;
        for (int c = 0; c < int(ends.size()); ++c) {
            const QByteArray want = c < bytes.size() ? expected[c].toUtf8() : QByteArray();
            EXPECT_EQ(out.mid(start, ends[c] - start), want) << "column " << c;
            start = ends[c];
        }
        EXPECT_EQ(out.size(), start);
        EXPECT_TRUE(out.startsWith("kept"));
    }
}

TEST(ListBoxCells, Utf8OutputOfRowsMadeFromQStrings)
{
    // A lone surrogate 0xD800 must come out just as toUtf8 writes it; the 300 é characters make a
    // long cell outside ASCII.
    const QStringList cells = {"", "Anna", "Dvo\u0159\u00e1k", QString(1, QChar(0xD800)), "\u00ff", QString(300, u'\u00e9')};
    ListBox lb;
    lb.addRow(cells);
    lb.addRow({"Zo\u00eb", "", "narrow"});
    for (int r = 0; r < 2; ++r) {
        // Asked for 8 columns, rowCells returns empty strings past the stored ones, and the UTF-8
        // output must give them empty spans.
        const QStringList want = lb.rowCells(r, 8);
        QByteArray out;
        std::array<qsizetype, 8> ends{};
        lb.appendRowUtf8(r, 8, out, ends.data());
        qsizetype start = 0;
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(out.mid(start, ends[c] - start), want[c].toUtf8()) << r << "/" << c;
            start = ends[c];
        }
    }
    // Only the columns asked for, and nothing for a row that is not there.
    QByteArray out;
    std::array<qsizetype, 3> ends{};
    // Columns 0 and 1 of row 0 are "" and "Anna", so out becomes "Anna".
    lb.appendRowUtf8(0, 2, out, ends.data());
    EXPECT_EQ(out, "Anna");
    ends.fill(-1);
    // Row 2 does not exist: out stays as it is and each end is set to its current size, 4, over
    // the -1 fill.
    lb.appendRowUtf8(2, 3, out, ends.data());
    EXPECT_EQ(out, "Anna");
    EXPECT_EQ(ends, (std::array<qsizetype, 3>{4, 4, 4}));
}

TEST(ListBoxCells, CellEqualsComparesWithoutAQString)
{
    ListBox lb;
    lb.addRow({"", "Sent", "\u00e9t\u00e9"});
    lb.addRow({"", "Sent", "\u01e9t\u00e9"}); // wide row
    struct Case {
        int row, col;
        const char16_t *text;
        bool equal;
    };
    // A missing row (5) or a column past the last (MaxColumns) reads as empty, so only the empty
    // text matches there; case matters and a prefix is not equal.
    const Case cases[] = {
        {0, 1, u"Sent", true},      {0, 1, u"sent", false},       {0, 1, u"Sen", false},
        {0, 1, u"Sentx", false},    {0, 0, u"", true},            {0, 0, u"x", false},
        {0, 2, u"\u00e9t\u00e9", true}, {0, 2, u"\u01e9t\u00e9", false}, {1, 2, u"\u01e9t\u00e9", true},
        {1, 2, u"\u00e9t\u00e9", false}, {1, 1, u"Sent", true},        {5, 1, u"", true},
        {5, 1, u"Sent", false},     {0, ListBox::MaxColumns, u"", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lb.cellEquals(c.row, c.col, QStringView(c.text)), c.equal)
            << c.row << "/" << c.col << " " << QString::fromUtf16(c.text).toStdString();
}

TEST(ListBoxCells, SetCellAgreesWithAPlainListModel)
{
    // Edits hop between narrow and wide rows, short and long cells, empty and
    // non-empty, low and high columns; after each the whole row must match.
    const QStringList texts = {"", "a", "Rossi", "Zoë", "Łódź", QString::fromUtf8("𝄞"), QString(66000, u'q'), "x"};
    const int cols[] = {0, 1, 5, 27, 63, 2};
    ListBox lb;
    lb.addRow({"left", "alone"});
    lb.addRow({"neighbour", "row", "Ω"});
    QStringList model(ListBox::MaxColumns);
    model[0] = "left";
    model[1] = "alone";
    quint32 seed = 7;
    for (int step = 0; step < 200; ++step) {
        // A linear congruential step with 32-bit unsigned wraparound; bits from 8 up pick the
        // column and from 16 up the text, so the 200 steps are the same on every run.
        seed = seed * 1103515245u + 12345u;
        const int col = cols[(seed >> 8) % std::size(cols)];
        const QString &text = texts[int((seed >> 16) % texts.size())];
        SCOPED_TRACE(step);
        QSignalSpy changedSpy(&lb, &ListBox::cellsChanged);
        lb.setCell(0, col, text);
        // cellsChanged is raised once when the text differs from what the cell held, and not at
        // all when it is the same.
        EXPECT_EQ(changedSpy.size(), model[col] == text ? 0 : 1);
        model[col] = text;
        ASSERT_EQ(str(lb.rowCells(0, ListBox::MaxColumns)), str(model));
    }
    // The neighbouring row must be untouched after 200 edits of row 0.
    EXPECT_EQ(str(lb.rowCells(1, 4)), str({"neighbour", "row", "Ω", ""}));
}

TEST(ListBoxCells, ValueBeyondTheLastVisibleColumnIsKept)
{
    ListBox lb;
    lb.setColumnCount(27);
    QStringList cells(28);
    cells[1] = "Anna";
    cells[27] = "detail text";
    const int r = lb.addRow(cells);
    // Column 27 lies past the 27 visible columns, 0 to 26, yet is stored and read back.
    EXPECT_EQ(lb.cell(r, 27), "detail text");
    // Without a count rowCells returns columnCount() cells, 27 here; a count of 28 reaches the
    // extra one.
    EXPECT_EQ(lb.rowCells(r).size(), 27);
    EXPECT_EQ(lb.rowCells(r, 28).last(), "detail text");

    lb.setCell(r, 27, "changed");
    lb.setCell(r, ListBox::MaxColumns - 1, "last");
    lb.setCell(r, ListBox::MaxColumns, "ignored");
    EXPECT_EQ(lb.cell(r, 27), "changed");
    EXPECT_EQ(lb.cell(r, ListBox::MaxColumns - 1), "last");
    EXPECT_EQ(lb.cell(r, 1), "Anna");
    // Asking for more columns than exist is capped at MaxColumns.
    EXPECT_EQ(lb.rowCells(r, 1000).size(), ListBox::MaxColumns);

    // The column count itself must leave room for that extra cell.
    lb.setColumnCount(ListBox::MaxColumns);
    // A count of MaxColumns is refused and the previous 27 stays.
    EXPECT_EQ(lb.columnCount(), 27);
    lb.setColumnCount(ListBox::MaxColumns - 1);
    EXPECT_EQ(lb.columnCount(), ListBox::MaxColumns - 1);
}

// --- Rows

TEST(ListBoxRows, InsertAndRemoveMoveRowStateAlong)
{
    ListBox lb;
    lb.setSelectionMode(SelectionMode::Multiple);
    for (const char *name : {"A", "B", "C", "D", "E"})
        lb.addRow({"", name});
    lb.setSelected(1, true);
    lb.setSelected(3, true);
    lb.setCellCheck(2, true);
    lb.setRowPicture(2, 42);
    lb.setCellType(3, 2, CellType::TextField);

    QSignalSpy inserted(&lb, &ListBox::rowsInserted);
    QSignalSpy removed(&lb, &ListBox::rowsRemoved);
    QSignalSpy change(&lb, &ListBox::change);

    // Inserting at 1 moves every row from 1 on down by one, with its selection, check, picture and
    // cell type: selections 1 and 3 become 2 and 4.
    EXPECT_EQ(lb.insertRow(1, {"", "X"}), 1);
    EXPECT_EQ(column(lb, 1), str({"A", "X", "B", "C", "D", "E"}));
    // rowsInserted carries the first row and the count, (1, 1) here.
    EXPECT_EQ(args(inserted), QList<int>{1});
    EXPECT_EQ(args(inserted, 1), QList<int>{1});
    EXPECT_TRUE(lb.selected(2) && lb.selected(4));
    EXPECT_TRUE(lb.cellCheck(3));
    EXPECT_EQ(lb.rowPicture(3), 42);
    EXPECT_EQ(lb.cellType(4, 2), CellType::TextField);
    EXPECT_EQ(lb.cellType(3, 2), CellType::Default);
    EXPECT_EQ(lb.selCount(), 2);
    // listIndex reads as the first selected row, 2.
    EXPECT_EQ(lb.listIndex(), 2);

    lb.removeRow(2); // B, selected
    EXPECT_EQ(column(lb, 1), str({"A", "X", "C", "D", "E"}));
    EXPECT_EQ(args(removed), QList<int>{2});
    EXPECT_EQ(lb.selCount(), 1);
    // With B gone the first selected row is D, now at 3.
    EXPECT_EQ(lb.listIndex(), 3);
    EXPECT_EQ(change.size(), 1);
    EXPECT_EQ(lb.cellType(3, 2), CellType::TextField);

    lb.removeRows(3, 100); // D and E: clamped, the cell type goes with D
    EXPECT_EQ(column(lb, 1), str({"A", "X", "C"}));
    // The counts of the two removals: 1 for B, then 2, because 100 rows from row 3 are cut to the
    // 2 that exist.
    EXPECT_EQ(args(removed, 1), (QList<int>{1, 2}));
    EXPECT_EQ(lb.selCount(), 0);
    EXPECT_EQ(lb.listIndex(), -1);
    EXPECT_EQ(change.size(), 2);
    lb.addRow({"", "F"});
    // F lands at row 3, where D had its TextField type, and starts as Default because the type
    // left with D.
    EXPECT_EQ(lb.cellType(3, 2), CellType::Default);

    // Removing unselected rows is no selection change.
    lb.removeRow(0);
    EXPECT_EQ(change.size(), 2);

    // Appending at rowCount() is allowed, further out is not.
    const int before = int(inserted.size());
    const int end = lb.rowCount();
    // An index beyond rowCount() or below 0 returns -1 and raises no rowsInserted.
    EXPECT_EQ(lb.insertRow(end, {"", "G"}), end);
    EXPECT_EQ(lb.insertRow(lb.rowCount() + 1, {"", "H"}), -1);
    EXPECT_EQ(lb.insertRow(-1, {"", "H"}), -1);
    EXPECT_EQ(inserted.size(), before + 1);
}

TEST(ListBoxRows, BulkAppendAndDeleteAllRaiseOneSignalEach)
{
    ListBox lb;
    lb.setSelectionMode(SelectionMode::Multiple);
    lb.addRow({"first"});
    QList<QStringList> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append({QString::number(i), i % 2 ? "odd" : ""});

    QSignalSpy inserted(&lb, &ListBox::rowsInserted);
    QSignalSpy reset(&lb, &ListBox::modelReset);
    QSignalSpy change(&lb, &ListBox::change);
    // A list of 1000 rows goes in with one rowsInserted, first row 1 and count 1000.
    EXPECT_EQ(lb.appendRows(rows), 1);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0], (QList<QVariant>{1, 1000}));
    EXPECT_EQ(lb.cell(1000, 0), "999");
    EXPECT_EQ(lb.cell(1000, 1), "odd");
    EXPECT_EQ(lb.cell(999, 1), "");

    lb.selectAll();
    lb.deleteAllRows();
    EXPECT_EQ(lb.rowCount(), 0);
    EXPECT_EQ(lb.selCount(), 0);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(change.size(), 2); // selectAll, then the reset dropping it
    lb.deleteAllRows();
    // Nothing is left to delete, so no second reset is raised.
    EXPECT_EQ(reset.size(), 1);
}

TEST(ListBoxRows, BatchAppendSetsRowStateWithOneSignalPair)
{
    ListBox lb;
    lb.addRow({"first", "typed"});
    lb.setCellType(0, 1, CellType::TextField);
    QSignalSpy aboutToInsert(&lb, &ListBox::rowsAboutToBeInserted);
    QSignalSpy inserted(&lb, &ListBox::rowsInserted);
    QSignalSpy changed(&lb, &ListBox::cellsChanged);

    ListBox::RowBatch batch;
    // An empty batch still returns 1 but raises no signal.
    EXPECT_EQ(lb.appendRows(batch), 1);
    EXPECT_EQ(inserted.size(), 0) << "an empty batch changes nothing";

    std::vector<QByteArrayView> many(ListBox::MaxColumns + 3, "x");
    const QByteArrayView one[] = {"a"};
    // The row state sets the children flag, the check and the picture; a picture above MaxPicture
    // is dropped to 0, and cells beyond MaxColumns are cut off.
    batch.add(one, 1, {true, true, 3});
    batch.add(one, 1, {false, false, ListBox::MaxPicture + 1});
    batch.add(many.data(), int(many.size()), {false, true, ListBox::MaxPicture});
    EXPECT_EQ(lb.appendRows(batch), 1);

    ASSERT_EQ(lb.rowCount(), 4);
    // One rowsAboutToBeInserted and one rowsInserted cover all three rows, and no cellsChanged is
    // raised.
    EXPECT_EQ(args(aboutToInsert, 1), QList<int>{3});
    EXPECT_EQ(inserted[0], (QList<QVariant>{1, 3}));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(lb.hasChildren(1));
    EXPECT_TRUE(lb.cellCheck(1));
    EXPECT_EQ(lb.rowPicture(1), 3);
    EXPECT_FALSE(lb.hasChildren(2));
    EXPECT_FALSE(lb.cellCheck(2));
    EXPECT_EQ(lb.rowPicture(2), 0) << "a picture out of range is ignored";
    EXPECT_EQ(lb.rowPicture(3), ListBox::MaxPicture);
    EXPECT_EQ(lb.rowCells(3, ListBox::MaxColumns), QStringList(ListBox::MaxColumns, "x"));
    EXPECT_EQ(lb.cellType(0, 1), CellType::TextField) << "appending keeps the cell types above";
    EXPECT_EQ(lb.cellType(1, 1), CellType::Default);
}

// Batch rows share large blocks of memory with each other and with the list
// they go to: edits, moves, removals and a batch that outlives its list must
// each keep every cell intact (the sanitizer build sees any stray access).
TEST(ListBoxRows, BatchRowsKeepTheirCellsThroughEditsAndTheListsLife)
{
    // Cells of every length up to 40 bytes, enough rows to fill several blocks.
    auto cellsOf = [](int r) {
        // Row r has a first cell of r % 41 copies of one letter (0 to 40 characters), a "Riga r"
        // cell, an empty cell, and r % 9 è characters before r.
        return QStringList{QString(r % 41, QChar(u'a' + r % 26)), QStringLiteral("Riga %1").arg(r),
                           QString(), QStringLiteral("\u00e8").repeated(r % 9) + QString::number(r)};
    };
    ListBox::RowBatch batch;
    auto addRows = [&](int from, int to) {
        for (int r = from; r < to; ++r) {
            const QStringList cells = cellsOf(r);
            std::array<QByteArray, 4> bytes;
            std::array<QByteArrayView, 4> views;
            for (size_t c = 0; c < 4; ++c) {
                bytes[c] = cells[int(c)].toUtf8();
                views[c] = bytes[c];
            }
            // bytes and views end with this iteration, so the batch must hold what it needs from
            // them before the next one starts.
            batch.add(views.data(), 4, {});
        }
    };
    auto expectRows = [&](const ListBox &lb, const std::vector<int> &rows) {
        ASSERT_EQ(lb.rowCount(), int(rows.size()));
        for (int i = 0; i < lb.rowCount(); ++i)
            ASSERT_EQ(str(lb.rowCells(i, 4)), str(cellsOf(rows[size_t(i)]))) << "row " << i;
    };
    std::vector<int> all(6000);
    for (int r = 0; r < 6000; ++r)
        all[size_t(r)] = r;

    ListBox second;
    {
        ListBox lb;
        addRows(0, 3000);
        // Two batches of 3000 rows go into the same list; the batch is empty again after each
        // appendRows.
        lb.appendRows(batch);
        addRows(3000, 6000);
        lb.appendRows(batch);
        expectRows(lb, all);

        lb.setCell(10, 1, QStringLiteral("cambiata"));
        lb.setCell(11, 0, QString());
        EXPECT_EQ(lb.cell(10, 1), "cambiata");
        EXPECT_EQ(lb.cell(11, 0), "");
        EXPECT_EQ(lb.cell(11, 1), "Riga 11");
        // Removing the two edited rows also drops indices 10 and 11 from the expected order.
        lb.removeRows(10, 2);
        std::vector<int> left = all;
        left.erase(left.begin() + 10, left.begin() + 12);
        expectRows(lb, left);

        // Sorted, each row still holds its own cells.
        lb.setSortedColumn(0);
        lb.setColumnSortDirection(0, SortDirection::Descending);
        lb.sort();
        std::vector<int> sorted;
        for (int i = 0; i < lb.rowCount(); ++i)
            sorted.push_back(lb.cell(i, 1).mid(5).toInt());
        // The order must have changed, yet sorting the numbers gives back the same rows, so the
        // sort only moved rows and lost none.
        EXPECT_NE(sorted, left);
        expectRows(lb, sorted);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, left);

        // Emptied, the list lets go; the batch goes on with its rows.
        lb.removeRows(0, lb.rowCount());
        addRows(0, 100);
        lb.appendRows(batch);
        addRows(100, 200);
        // lb emptied the batch, so second receives only rows 100 to 199.
        second.appendRows(batch);
        expectRows(lb, std::vector<int>(all.begin(), all.begin() + 100));
        lb.deleteAllRows();
        addRows(200, 300);
        // This last batch goes into lb just before lb is destroyed at the closing brace.
        lb.appendRows(batch);
    }
    // second must still read its rows after lb has been destroyed.
    expectRows(second, std::vector<int>(all.begin() + 100, all.begin() + 200));
    second.setCell(0, 3, QStringLiteral("nuova"));
    EXPECT_EQ(second.cell(0, 3), "nuova");
    EXPECT_EQ(second.cell(1, 1), "Riga 101");
}

// --- Selection

TEST(ListBoxSelection, ModesLimitWhatCanBeSelected)
{
    ListBox lb;
    for (int i = 0; i < 5; ++i)
        lb.addRow({QString::number(i)});
    QSignalSpy change(&lb, &ListBox::change);

    // Single (the default): selecting moves the selection.
    lb.setSelected(1, true);
    // In Single mode selecting row 3 unselects row 1.
    lb.setSelected(3, true);
    EXPECT_FALSE(lb.selected(1));
    EXPECT_EQ(lb.selCount(), 1);
    EXPECT_EQ(lb.listIndex(), 3);
    // selectAll does nothing in Single mode, so change stays at the two raised by the selects.
    lb.selectAll();
    EXPECT_EQ(lb.selCount(), 1);
    EXPECT_EQ(change.size(), 2);

    // Multiple: going back to single keeps only the first selected row.
    lb.setSelectionMode(SelectionMode::Multiple);
    lb.setSelected(4, true);
    lb.setSelected(0, true);
    // Rows 0, 3 and 4 are selected, row 3 being carried over from Single mode.
    EXPECT_EQ(lb.selCount(), 3);
    lb.setSelectionMode(SelectionMode::Single);
    EXPECT_EQ(lb.selCount(), 1);
    EXPECT_EQ(lb.listIndex(), 0);
    EXPECT_FALSE(lb.selected(4));

    // None: nothing can be selected and going there clears the selection.
    lb.setSelectionMode(SelectionMode::None);
    EXPECT_EQ(lb.selCount(), 0);
    // In None mode both selecting and setting the list index are ignored.
    lb.setSelected(2, true);
    lb.setListIndex(2);
    EXPECT_EQ(lb.listIndex(), -1);
}

TEST(ListBoxSelection, EachOperationRaisesChangeOnceAndOnlyOnChange)
{
    ListBox lb;
    lb.setSelectionMode(SelectionMode::Multiple);
    for (int i = 0; i < 300; ++i)
        lb.addRow({QString::number(i)});
    QSignalSpy change(&lb, &ListBox::change);

    struct Step {
        const char *what;
        std::function<void()> op;
        int selCount;
        int listIndex;
        int changes; // raised by this step
    };
    // listIndex follows the lowest selected row: 0 after select all, 7 once row 7 joins 150, and
    // 150 again when 7 is dropped. setListIndex selects that row alone, ignores an index past the
    // last row, and clears the selection with -1.
    const Step steps[] = {
        {"select all", [&] { lb.selectAll(); }, 300, 0, 1},
        {"select all again", [&] { lb.selectAll(); }, 300, 0, 0},
        {"list index", [&] { lb.setListIndex(150); }, 1, 150, 1},
        {"same list index", [&] { lb.setListIndex(150); }, 1, 150, 0},
        {"add a row", [&] { lb.setSelected(7, true); }, 2, 7, 1},
        {"already selected", [&] { lb.setSelected(7, true); }, 2, 7, 0},
        {"drop one", [&] { lb.setSelected(7, false); }, 1, 150, 1},
        {"bad list index", [&] { lb.setListIndex(300); }, 1, 150, 0},
        {"clear by -1", [&] { lb.setListIndex(-1); }, 0, -1, 1},
        {"clear when empty", [&] { lb.clearSelection(); }, 0, -1, 0},
        {"last row", [&] { lb.setListIndex(299); }, 1, 299, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        change.clear();
        s.op();
        EXPECT_EQ(lb.selCount(), s.selCount);
        EXPECT_EQ(lb.listIndex(), s.listIndex);
        EXPECT_EQ(change.size(), s.changes);
    }
}

// --- Folders and detail rows

TEST(ListBoxTree, ExpandAsksForDetailRowsAndCollapseRemovesThem)
{
    ListBox lb;
    lb.setSelectionMode(SelectionMode::Multiple);
    lb.addFolder({"", "Anna"});
    lb.addFolder({"", "Bruno"});
    lb.addRow({"", "plain"});
    // The owner's handler, as a document's list expand event would do.
    QObject::connect(&lb, &ListBox::expandRow, &lb, [&lb](int row) {
        // The row is already marked expanded when expandRow is raised.
        EXPECT_TRUE(lb.expanded(row));
        // Inserting at row + 1 from 2 down to 1 leaves the details in the order 1, 2 beneath their
        // folder.
        for (int i = 2; i >= 1; --i) {
            lb.insertRow(row + 1, {"", lb.cell(row, 1) + " detail " + QString::number(i)});
            lb.setRowDepth(row + 1, 1);
        }
    });
    QSignalSpy expandSpy(&lb, &ListBox::expandRow);
    QSignalSpy collapseSpy(&lb, &ListBox::collapseRow);
    QSignalSpy change(&lb, &ListBox::change);

    // Bruno is expanded first, so Anna's details, inserted above, push Bruno's rows down by two.
    lb.setExpanded(1, true);
    lb.setExpanded(0, true);
    EXPECT_EQ(column(lb, 1), str({"Anna", "Anna detail 1", "Anna detail 2", "Bruno", "Bruno detail 1",
                                  "Bruno detail 2", "plain"}));
    EXPECT_EQ(args(expandSpy), (QList<int>{1, 0}));
    lb.setExpanded(0, true); // already expanded
    lb.setExpanded(6, true); // not a folder
    // Neither call raised expandRow: Anna was already expanded and row 6 is no folder.
    EXPECT_EQ(expandSpy.size(), 2);
    EXPECT_FALSE(lb.expanded(6));

    lb.setSelected(2, true);
    lb.setSelected(4, true);
    // Collapsing Anna removes her details, selected row 2 included; Bruno detail 1, selected at 4,
    // moves up to 2.
    lb.setExpanded(0, false);
    EXPECT_EQ(column(lb, 1), str({"Anna", "Bruno", "Bruno detail 1", "Bruno detail 2", "plain"}));
    EXPECT_EQ(args(collapseSpy), QList<int>{0});
    EXPECT_FALSE(lb.expanded(0));
    EXPECT_EQ(lb.selCount(), 1);
    EXPECT_TRUE(lb.selected(2));
    // Three changes: the two selects and the collapse that dropped a selected row.
    EXPECT_EQ(change.size(), 3);

    // Collapsing stops at the next row of the same depth.
    lb.setExpanded(1, false);
    EXPECT_EQ(column(lb, 1), str({"Anna", "Bruno", "plain"}));
    // Collapsing Bruno removes his selected detail row, emptying the selection.
    EXPECT_EQ(lb.selCount(), 0);
}

// --- Sorting

TEST(ListBoxSort, IgnoresCaseAndKeepsEqualRowsInOrder)
{
    struct Case {
        const char *what;
        SortDirection dir;
        QStringList keys;
        QStringList expectedTags; // tags are the keys' original positions
    };
    // Keys compare with case folded. Ascending gives "" (tag 6), the three alices in their
    // original order 1, 2, 5, then bob 0, 3 and carol 4; descending reverses the groups but not
    // the order within a group. A shorter prefix goes first: Ross, ROSSELLA, rossi, rossi,
    // Rossini.
    const Case cases[] = {
        {"ascending", SortDirection::Ascending,
         {"bob", "Alice", "alice", "Bob", "carol", "ALICE", ""},
         {"6", "1", "2", "5", "0", "3", "4"}},
        {"descending keeps equal rows in order too", SortDirection::Descending,
         {"bob", "Alice", "alice", "Bob", "carol", "ALICE", ""},
         {"4", "0", "3", "1", "2", "5", "6"}},
        {"accents and wide rows fold too", SortDirection::Ascending,
         {"ŁUKASZ", "Émile", "łukasz", "ÉMILE", "émile"},
         {"1", "3", "4", "0", "2"}},
        {"prefix ties decided by the rest", SortDirection::Ascending,
         {"Rossini", "rossi", "ROSSELLA", "Ross", "rossi"},
         {"3", "2", "1", "4", "0"}},
        {"nothing to sort", SortDirection::None, {"b", "a"}, {"0", "1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListBox lb;
        for (int i = 0; i < c.keys.size(); ++i)
            lb.addRow({c.keys[i], QString::number(i)});
        lb.setSortedColumn(0);
        lb.setColumnSortDirection(0, c.dir);
        lb.sort();
        EXPECT_EQ(column(lb, 1), str(c.expectedTags));
    }
}

TEST(ListBoxSort, DetailRowsAndRowStateFollowTheirRow)
{
    ListBox lb;
    lb.setSelectionMode(SelectionMode::Multiple);
    // Detail texts that would sort elsewhere on their own.
    lb.addFolder({"", "Zeno"});
    lb.addRow({"", "via Roma 1"});
    lb.setRowDepth(1, 1);
    lb.addRow({"", "Bologna"});
    lb.setRowDepth(2, 1);
    lb.addRow({"", "Mario"});
    lb.addFolder({"", "anna"});
    lb.addRow({"", "zip 40100"});
    lb.setRowDepth(5, 1);
    lb.setSelected(3, true);
    lb.setCellCheck(0, true);
    lb.setCellType(2, 1, CellType::TextArea);

    QSignalSpy aboutToChange(&lb, &ListBox::layoutAboutToBeChanged);
    QSignalSpy layout(&lb, &ListBox::layoutChanged);
    lb.setSortedColumn(1);
    lb.setColumnSortDirection(1, SortDirection::Ascending);
    // Top-level rows sort by column 1 without regard to case (anna, Mario, Zeno), and each folder
    // carries its depth-1 rows along in their own order.
    lb.sort();
    EXPECT_EQ(column(lb, 1), str({"anna", "zip 40100", "Mario", "Zeno", "via Roma 1", "Bologna"}));
    EXPECT_EQ(aboutToChange.size(), 1);
    EXPECT_EQ(layout.size(), 1);
    // Mario, selected at row 3, is now row 2; Zeno's check and folder flag are at row 3, and
    // Bologna's TextArea type is at row 5.
    EXPECT_EQ(lb.listIndex(), 2);
    EXPECT_EQ(lb.selCount(), 1);
    EXPECT_TRUE(lb.cellCheck(3));
    EXPECT_TRUE(lb.hasChildren(3));
    EXPECT_EQ(lb.rowDepth(4), 1);
    EXPECT_EQ(lb.cellType(5, 1), CellType::TextArea);
    EXPECT_EQ(lb.cellType(2, 1), CellType::Default);
}

TEST(ListBoxSort, HeaderClickRaisesSortColumnFirstThenFlipsDirection)
{
    ListBox lb;
    for (const char *name : {"b", "c", "a"})
        lb.addRow({name, QString(name).toUpper()});
    QStringList seenBeforeSorting;
    // sortColumn is raised before the rows are sorted, so the handler reads row 0 as it was: b, a,
    // C, a.
    QObject::connect(&lb, &ListBox::sortColumn, &lb, [&](int col) { seenBeforeSorting << lb.cell(0, col); });

    struct Click {
        int col;
        SortDirection dir;
        QStringList order;
    };
    const Click clicks[] = {
        {0, SortDirection::Ascending, {"a", "b", "c"}},
        {0, SortDirection::Descending, {"c", "b", "a"}},
        {1, SortDirection::Ascending, {"a", "b", "c"}},
        {0, SortDirection::Descending, {"c", "b", "a"}}, // column 0 remembers its direction
    };
    // A first click on a column sorts ascending, another click on the sorted column flips it, and
    // coming back to a column reuses the direction it last had.
    for (const Click &c : clicks) {
        lb.userSortColumn(c.col);
        EXPECT_EQ(lb.sortedColumn(), c.col);
        EXPECT_EQ(lb.columnSortDirection(c.col), c.dir);
        EXPECT_EQ(column(lb, 0), str(c.order));
    }
    EXPECT_EQ(str(seenBeforeSorting), str({"b", "a", "C", "a"}));

    lb.setEnabled(false);
    // A disabled list ignores the header click, so neither a sort nor a signal follows.
    lb.userSortColumn(1);
    EXPECT_EQ(lb.sortedColumn(), 0);
    EXPECT_EQ(seenBeforeSorting.size(), 4);
}

// --- Cell types and user events

TEST(ListBoxCellTypes, CellOverridesItsColumn)
{
    ListBox lb;
    lb.addRow({"a"});
    lb.addRow({"b"});
    lb.setColumnType(0, CellType::CheckBox);
    lb.setColumnType(2, CellType::Default); // same as Normal
    lb.setCellType(1, 0, CellType::TextField);
    lb.setCellType(1, 3, CellType::TextArea);
    lb.setCellType(1, 4, CellType(9)); // not a type

    struct Case {
        int row, col;
        CellType own, shown;
    };
    // A cell's own type overrides its column's type; Default falls back to the column type, and a
    // Default column shows as Normal.
    const Case cases[] = {
        {0, 0, CellType::Default, CellType::CheckBox}, {1, 0, CellType::TextField, CellType::TextField},
        {0, 2, CellType::Default, CellType::Normal},   {1, 3, CellType::TextArea, CellType::TextArea},
        {1, 4, CellType::Default, CellType::Normal},   {0, 3, CellType::Default, CellType::Normal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        EXPECT_EQ(lb.cellType(c.row, c.col), c.own);
        EXPECT_EQ(lb.effectiveCellType(c.row, c.col), c.shown);
    }
    EXPECT_EQ(lb.columnType(2), CellType::Normal);
    lb.setCellType(1, 0, CellType::Default);
    // Resetting the cell to Default lets the column's CheckBox show again.
    EXPECT_EQ(lb.effectiveCellType(1, 0), CellType::CheckBox);
}

TEST(ListBoxEvents, OnlyUserInputRaisesCellEvents)
{
    ListBox lb;
    lb.addRow({"", "Anna"});
    QSignalSpy action(&lb, &ListBox::cellAction);
    QSignalSpy click(&lb, &ListBox::cellClick);
    QSignalSpy cells(&lb, &ListBox::cellsChanged);

    lb.setCellCheck(0, true);
    lb.setCell(0, 1, "Anna Maria");
    EXPECT_EQ(action.size(), 0);
    // Programmatic edits raise cellsChanged only, never cellAction.
    EXPECT_EQ(cells.size(), 2);

    lb.userToggleCheck(0);
    EXPECT_FALSE(lb.cellCheck(0));
    lb.userEditCell(0, 3, "edited");
    EXPECT_EQ(lb.cell(0, 3), "edited");
    // A toggle is reported as cellAction on column 0, an edit as cellAction on its own column, and
    // a plain click as cellClick.
    lb.userClickCell(0, 2);
    ASSERT_EQ(action.size(), 2);
    EXPECT_EQ(action[0], (QList<QVariant>{0, 0}));
    EXPECT_EQ(action[1], (QList<QVariant>{0, 3}));
    EXPECT_EQ(click.size(), 1);
    EXPECT_EQ(click[0], (QList<QVariant>{0, 2}));

    // A disabled list takes no input at all.
    lb.setEnabled(false);
    lb.userToggleCheck(0);
    lb.userEditCell(0, 3, "again");
    lb.userClickCell(0, 2);
    EXPECT_FALSE(lb.cellCheck(0));
    EXPECT_EQ(lb.cell(0, 3), "edited");
    EXPECT_EQ(action.size(), 2);
    EXPECT_EQ(click.size(), 1);
}

TEST(ListBoxRows, PictureAndDepthStayWithinTheirRange)
{
    ListBox lb;
    lb.addRow({"only"});
    const struct {
        int value;
        int picture, depth; // expected after setting value
    } cases[] = {{3, 3, 3}, {ListBox::MaxDepth, ListBox::MaxDepth, ListBox::MaxDepth}, {ListBox::MaxDepth + 1, ListBox::MaxDepth + 1, ListBox::MaxDepth},
                 {ListBox::MaxPicture, ListBox::MaxPicture, ListBox::MaxDepth}, {ListBox::MaxPicture + 1, ListBox::MaxPicture, ListBox::MaxDepth},
                 {-1, ListBox::MaxPicture, ListBox::MaxDepth}, {0, 0, 0}};
    // A value out of range leaves the old one: MaxDepth + 1 keeps the depth at MaxDepth while the
    // picture takes it, MaxPicture + 1 keeps MaxPicture, and -1 changes neither; 0 resets both.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        lb.setRowPicture(0, c.value);
        lb.setRowDepth(0, c.value);
        EXPECT_EQ(lb.rowPicture(0), c.picture);
        EXPECT_EQ(lb.rowDepth(0), c.depth);
        // The state shares a word with the flags: neither may disturb the other.
        EXPECT_FALSE(lb.cellCheck(0) || lb.selected(0) || lb.hasChildren(0));
    }
    lb.setCellCheck(0, true);
    lb.setRowPicture(0, ListBox::MaxPicture);
    EXPECT_TRUE(lb.cellCheck(0));
    // Neither the check nor the cell text is disturbed by setting the picture.
    EXPECT_EQ(lb.cell(0, 0), "only");
}

// --- Columns

TEST(ListBoxColumns, WidthExpressionsResolveToPixels)
{
    struct Case {
        int columns;
        const char *widths;
        int total;
        QList<int> pixels;
    };
    // Percentages are of the total and rounded, so 50% of 301 is 151. Fixed and percentage widths
    // come first, and star weights share what is left: "100, *, 2*" on 400 splits 300 as 1:2. A
    // remainder below zero gives 0, and blanks around entries are ignored, so 12.5% of 200 is 25.
    const Case cases[] = {
        {7, "30,70%,20%,0,0,0,0", 500, {30, 350, 100, 0, 0, 0, 0}},
        {3, "100, *, 2*", 400, {100, 100, 200}},
        {3, "50%,*,*", 301, {151, 75, 75}},
        {3, "100", 300, {100, 100, 100}}, // unset widths share what is left
        {3, "300,50%,*", 400, {300, 200, 0}}, // too wide: the share is 0, not negative
        {3, "300,*,abc", 200, {300, 0, 0}},
        {2, " 12.5% , 10 ", 200, {25, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.widths);
        ListBox lb;
        lb.setColumnCount(c.columns);
        lb.setColumnWidths(c.widths);
        QList<int> pixels;
        for (int col = 0; col < c.columns; ++col)
            pixels << lb.columnWidthPixels(col, c.total);
        EXPECT_EQ(pixels, c.pixels);
        // A column past the count has width 0.
        EXPECT_EQ(lb.columnWidthPixels(c.columns, c.total), 0);
    }
}

TEST(ListBoxColumns, PropertiesFollowTheColumnCount)
{
    ListBox lb;
    lb.setColumnWidths("30,70%");
    lb.setHeadings({"", "Name", "Email"});
    // Raising the count to 4 gives the headings and widths lists a fourth entry, empty until set.
    lb.setColumnCount(4);
    lb.setHeading(3, "Status");
    lb.setColumnWidth(2, " 20% ");
    EXPECT_EQ(str(lb.headings()), str({"", "Name", "Email", "Status"}));
    EXPECT_EQ(str(lb.columnWidths()), str({"30", "70%", "20%", ""}));
    // Lowering the count hides the later headings from headings().
    lb.setColumnCount(2);
    EXPECT_EQ(str(lb.headings()), str({"", "Name"}));
    EXPECT_EQ(lb.heading(3), "Status"); // kept for when the column comes back
}

// --- Bounds

TEST(ListBoxBounds, OutOfRangeIndicesReadEmptyAndWriteNothing)
{
    ListBox lb;
    lb.setSelectionMode(SelectionMode::Multiple);
    lb.addFolder({"a", "b"});
    lb.addRow({"c"});
    QSignalSpy cells(&lb, &ListBox::cellsChanged);
    QSignalSpy removed(&lb, &ListBox::rowsRemoved);
    QSignalSpy change(&lb, &ListBox::change);
    QSignalSpy events(&lb, &ListBox::cellAction);
    QSignalSpy changed(&lb, &ListBox::changed);

    // Row indices just outside the two rows and at the int extremes.
    const int badRows[] = {-1, 2, INT_MIN, INT_MAX};
    const int badCols[] = {-1, ListBox::MaxColumns, INT_MAX};
    for (int r : badRows) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(lb.cell(r, 0).isEmpty());
        EXPECT_TRUE(lb.rowCells(r).isEmpty());
        EXPECT_FALSE(lb.cellCheck(r) || lb.selected(r) || lb.expanded(r) || lb.hasChildren(r));
        EXPECT_EQ(lb.rowPicture(r) + lb.rowDepth(r), 0);
        EXPECT_EQ(lb.cellType(r, 0), CellType::Default);
        lb.setCell(r, 0, "x");
        lb.setCellCheck(r, true);
        lb.setSelected(r, true);
        lb.setRowPicture(r, 1);
        lb.setRowDepth(r, 1);
        lb.setExpanded(r, true);
        lb.setHasChildren(r, true);
        lb.setCellType(r, 0, CellType::TextField);
        // -1 is a valid list index that clears the selection, so -2 is passed as the bad index
        // there.
        lb.setListIndex(r == -1 ? -2 : r);
        lb.removeRow(r);
        lb.removeRows(r, 2);
        lb.userToggleCheck(r);
        lb.userEditCell(r, 0, "x");
        lb.userClickCell(r, 0);
    }
    for (int c : badCols) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(lb.cell(0, c).isEmpty());
        EXPECT_EQ(lb.cellType(0, c), CellType::Default);
        EXPECT_EQ(lb.columnSortDirection(c), SortDirection::None);
        EXPECT_EQ(lb.columnWidthPixels(c, 500), 0);
        lb.setCell(0, c, "x");
        lb.setCellType(0, c, CellType::TextField);
        lb.setColumnType(c, CellType::TextField);
        lb.setHeading(c, "x");
        lb.setColumnWidth(c, "5");
        lb.setColumnSortDirection(c, SortDirection::Ascending);
        lb.setSortedColumn(c);
        lb.userEditCell(0, c, "x");
        lb.userSortColumn(c);
    }
    lb.removeRows(0, 0);
    lb.removeRows(0, -5);
    // No call above raised any signal, both rows keep their cells, and no column became sorted.
    EXPECT_EQ(cells.size() + removed.size() + change.size() + events.size() + changed.size(), 0);
    EXPECT_EQ(lb.rowCount(), 2);
    EXPECT_EQ(str(lb.rowCells(0, 3)), str({"a", "b", ""}));
    EXPECT_EQ(lb.sortedColumn(), -1);
}
