#pragma once

#include "controls/Control.h"
#include "controls/RowStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace qlm {

// A multi-column list model. It holds up to a million recipients, so its rows
// live in a RowStore, one compact allocation a row rather than a QString per
// cell, and empty cells cost nothing.
//
// Cells exist for columns 0..MaxColumns-1 whatever columnCount says: lists
// keep a per-row value past their last visible column.
//
// Row and cell changes are reported through the fine-grained signals meant
// for a table view adapter (rowsInserted, cellsChanged, ...), not through
// changed(), which covers the control-level properties only. Out-of-range
// indices never fail: reads give empty values, writes are ignored.
class ListBox : public Control {
    Q_OBJECT
public:
    static constexpr int MaxColumns = RowStore::MaxColumns;
    static constexpr int MaxDepth = 7;
    static constexpr int MaxPicture = 0xFFFFFF;

    enum class CellType { Default = 0, Normal = 1, CheckBox = 2, TextField = 3, TextArea = 4 };
    enum class SortDirection { Descending = -1, None = 0, Ascending = 1 };
    enum class SelectionMode { None = 0, Single = 1, Multiple = 2 };

    explicit ListBox(const QString &name = {}, QObject *parent = nullptr);
    ~ListBox() override;

    // --- Columns. A column index is valid in 0..MaxColumns-1.
    int columnCount() const { return m_columnCount; }
    // 0..MaxColumns-1, so one cell past the last column always exists.
    void setColumnCount(int count);

    bool hasHeading() const { return m_hasHeading; }
    void setHasHeading(bool on);
    QString heading(int col) const { return m_headings.value(col); }
    void setHeading(int col, const QString &text);
    // One entry per column (columnCount of them).
    QStringList headings() const;
    void setHeadings(const QStringList &headings);

    // Width expressions: "60" pixels, "25%" of the list's width, "0" hidden,
    // "*", "2*" or empty for a weighted share of what the others leave.
    QString columnWidth(int col) const { return m_widths.value(col); }
    void setColumnWidth(int col, const QString &expr);
    QStringList columnWidths() const;
    void setColumnWidths(const QString &commaSeparated);
    int columnWidthPixels(int col, int totalWidth) const;

    // The type every cell of the column has unless overridden; Default means Normal.
    CellType columnType(int col) const;
    void setColumnType(int col, CellType type);

    // --- Rows.
    int rowCount() const { return m_store.size(); }
    void reserveRows(int count);
    // Cells for columns 0.. (extra entries past MaxColumns are dropped).
    // Return the new row's index.
    int addRow(const QStringList &cells = {});
    int addFolder(const QStringList &cells = {});
    // index == rowCount() appends; any other out-of-range index gives -1.
    int insertRow(int index, const QStringList &cells = {});
    // Bulk append with one pair of insert signals. Returns the first new index.
    int appendRows(const QList<QStringList> &rows);
    void removeRow(int row) { removeRows(row, 1); }
    void removeRows(int first, int count);
    void deleteAllRows();

    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    // Columns 0..count-1; count < 0 means columnCount().
    QStringList rowCells(int row, int count = -1) const;

    // --- Bulk paths for lists of a million rows, with no QString per cell.
    // The state a row is appended with.
    struct RowState {
        bool folder = false;
        bool checked = false;
        int picture = 0;
    };
    // Rows made from UTF-8 text, to be appended together.
    class RowBatch {
    public:
        // A row whose cell c is cells[c] (c < count; entries past MaxColumns
        // are dropped), decoded as QString::fromUtf8 would, with its state
        // already set.
        void add(const QByteArrayView *cells, int count, const RowState &state);
        int size() const { return m_batch.size(); }
        bool isEmpty() const { return m_batch.isEmpty(); }
        void reserve(int count) { m_batch.reserve(count); }

    private:
        friend class ListBox;
        RowStore::Batch m_batch;
    };
    // Appends the batch's rows with one pair of insert signals and no
    // cellsChanged, and empties the batch. Returns the first new index.
    int appendRows(RowBatch &batch);
    // Appends cells 0..count-1 of the row to out as UTF-8, one after the
    // other; ends[c] receives the size of out once cell c is in. An invalid
    // row appends nothing.
    void appendRowUtf8(int row, int count, QByteArray &out, qsizetype *ends) const;
    // Appends the row's cells columns[0..n-1] to out as UTF-8, TAB-separated,
    // with every TAB, CR and LF within a cell a blank. An invalid row gives
    // empty cells.
    void appendRowFields(int row, const int *columns, int n, QByteArray &out) const;
    // Whether the cell holds exactly text, compared without making a QString.
    bool cellEquals(int row, int col, QStringView text) const;

    // The check box in column 0.
    bool cellCheck(int row) const;
    void setCellCheck(int row, bool on);
    // The check boxes of rows first..last as wanted(row) says: 1 ticked, 0
    // not, anything else as it is. One cellsChanged covers the rows that
    // changed, so a million ticks reach a view once. Returns how many changed.
    int setCellChecks(int first, int last, const std::function<int(int row)> &wanted);

    // Icon id, 0 for none; ids above MaxPicture are ignored.
    int rowPicture(int row) const;
    void setRowPicture(int row, int picture);

    // Detail rows have depth > 0 and belong to the nearest row above with a
    // smaller depth.
    int rowDepth(int row) const;
    void setRowDepth(int row, int depth);
    bool hasChildren(int row) const;
    void setHasChildren(int row, bool on);
    bool expanded(int row) const;
    // Expanding a folder raises expandRow, whose handler inserts the detail
    // rows; collapsing removes them and raises collapseRow.
    void setExpanded(int row, bool on);

    // The cell's own type, Default when it follows its column.
    CellType cellType(int row, int col) const;
    // What a view shows: the cell's own type, else the column's, else Normal.
    CellType effectiveCellType(int row, int col) const;
    void setCellType(int row, int col, CellType type);

    // --- Selection. Every change raises change() once.
    SelectionMode selectionMode() const { return m_selectionMode; }
    void setSelectionMode(SelectionMode mode);
    bool selected(int row) const;
    void setSelected(int row, bool on);
    int selCount() const { return m_selCount; }
    // First selected row or -1.
    int listIndex() const;
    // Selects only that row; -1 clears the selection.
    void setListIndex(int row);
    void selectAll();
    void clearSelection();

    // --- Sorting.
    int sortedColumn() const { return m_sortedColumn; }
    void setSortedColumn(int col);
    SortDirection columnSortDirection(int col) const;
    void setColumnSortDirection(int col, SortDirection dir);
    // Stable, ignoring letter case, by sortedColumn in its direction (a
    // check-box column by its ticks); detail rows stay under their parent.
    void sort();

    // --- What a view calls on user input. Ignored while disabled.
    void userToggleCheck(int row);
    void userEditCell(int row, int col, const QString &text);
    void userClickCell(int row, int col);
    // A header click: raises sortColumn, flips the direction if the column
    // was already the sorted one (else keeps its direction, ascending if none),
    // then sorts.
    void userSortColumn(int col);

    // --- In-place editing. The program asks a view to open a cell's editor;
    // the view says when an editor opens (cellGotFocus) and closes
    // (cellLostFocus). Requests on a disabled list or a bad cell are dropped.
    void editCell(int row, int col);
    void userCellGotFocus(int row, int col);
    void userCellLostFocus(int row, int col);
    // Asks a view to bring the row into sight and make it its current row.
    void scrollToRow(int row);

    // --- Many rows at once. While a Batch lives the list holds back
    // cellsChanged and change(); as the outermost one ends it raises one
    // cellsChanged over the rows touched and one change() if the selection
    // moved, so a walk over a million rows raises two signals, not millions.
    class Batch {
    public:
        explicit Batch(ListBox &list);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ListBox &m_list;
    };
    // Removes the rows whose entry in gone is non-zero (rows past its end
    // stay) with one model reset. Returns how many went.
    int removeMarkedRows(const std::vector<char> &gone);

    // While layoutChanged of a sort is being raised: the new index of every
    // row by its old index, so a view can keep its place. Empty otherwise.
    const std::vector<int> &sortMoves() const { return m_sortMoves; }

signals:
    void rowsAboutToBeInserted(int first, int count);
    void rowsInserted(int first, int count);
    void rowsAboutToBeRemoved(int first, int count);
    void rowsRemoved(int first, int count);
    void cellsChanged(int firstRow, int lastRow);
    void layoutAboutToBeChanged();
    void layoutChanged();
    void modelAboutToBeReset();
    void modelReset();
    void columnsChanged();

    void cellAction(int row, int col);
    void cellClick(int row, int col);
    void expandRow(int row);
    void collapseRow(int row);
    void change();
    void sortColumn(int col);
    void editCellRequested(int row, int col);
    void cellGotFocus(int row, int col);
    void cellLostFocus(int row, int col);
    void scrollToRowRequested(int row);

private:
    bool validRow(int row) const { return row >= 0 && row < m_store.size(); }
    static bool validColumn(int col) { return col >= 0 && col < MaxColumns; }
    bool setFlag(int row, quint32 flag, bool on);
    int insertRows(int index, const QStringList *rows, int count, quint32 flags);
    // Returns how many selected rows went with them.
    int eraseRows(int first, int count);
    // Selects row and nothing else; returns whether anything changed.
    bool selectOnly(int row);

    void cellsTouched(int first, int last);
    void selectionTouched();

    RowStore m_store;
    int m_batchDepth = 0;
    int m_heldFirst = -1;
    int m_heldLast = -1;
    bool m_heldChange = false;
    int m_columnCount = 1;
    bool m_hasHeading = false;
    QStringList m_headings;
    QStringList m_widths;
    std::array<quint8, MaxColumns> m_columnTypes{};
    std::array<qint8, MaxColumns> m_sortDirections{};
    // Sparse per-cell overrides keyed by row * MaxColumns + col.
    QHash<quint64, quint8> m_cellTypes;
    SelectionMode m_selectionMode = SelectionMode::Single;
    std::vector<int> m_sortMoves;
    int m_selCount = 0;
    int m_sortedColumn = -1;
};

} // namespace qlm
