/*
 * Models a list or tree of rows whose cells live in m_store, which keeps one 32-bit flags word per
 * row for check, selection, expansion, folder, depth and picture. Per-cell types sit in a hash
 * keyed by row and column, and remapCellTypes rewrites it whenever rows are inserted, removed or
 * reordered. Row-range changes go through cellsTouched and selection changes through
 * selectionTouched. These emit at once, or while a Batch is alive they collect into one range and
 * one flag, emitted when the outermost Batch ends. m_selCount holds the number of selected rows
 * and is updated by the selection methods and the row removals.
 */
#include "controls/ListBox.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm {

namespace {

// What the flags word the store keeps with each row holds: the row's state.
constexpr quint32 FlagChecked = 1u << 0;
constexpr quint32 FlagSelected = 1u << 1;
constexpr quint32 FlagExpanded = 1u << 2;
constexpr quint32 FlagFolder = 1u << 3;
constexpr int DepthShift = 4;
// Depth takes bits 4 to 6, so it fits 0 to 7; the picture takes bit 8 and up.
constexpr quint32 DepthBits = 7u << DepthShift;
constexpr int PictureShift = 8;

// Requires col below MaxColumns, so the key splits back by division and remainder: row 2, col 3
// gives 2 × MaxColumns + 3.
quint64 cellKey(int row, int col) { return quint64(row) * ListBox::MaxColumns + quint64(col); }

// Moves the per-cell types along with their rows; newRow gives -1 for a
// row that is gone.
template <typename Map>
void remapCellTypes(QHash<quint64, quint8> &types, Map newRow)
{
    // Builds a fresh hash; an entry whose row maps to -1 is dropped.
    if (types.isEmpty())
        return;
    QHash<quint64, quint8> out;
    out.reserve(types.size());
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        const int r = newRow(int(it.key() / ListBox::MaxColumns));
        if (r >= 0)
            out.insert(cellKey(r, int(it.key() % ListBox::MaxColumns)), it.value());
    }
    types = std::move(out);
}

} // namespace

ListBox::ListBox(const QString &name, QObject *parent) : Control(name, parent)
{
    // Columns never hold Default; setColumnType stores Default as Normal.
    m_columnTypes.fill(quint8(CellType::Normal));
}

ListBox::~ListBox() = default;

// --- Columns

void ListBox::setColumnCount(int count)
{
    // The count must be at least 0 and below MaxColumns.
    if (count < 0 || count >= MaxColumns || count == m_columnCount)
        return;
    m_columnCount = count;
    emit columnsChanged();
    emit changed();
}

void ListBox::setHasHeading(bool on)
{
    if (m_hasHeading == on)
        return;
    m_hasHeading = on;
    emit columnsChanged();
    emit changed();
}

void ListBox::setHeading(int col, const QString &text)
{
    if (!validColumn(col) || heading(col) == text)
        return;
    // The heading and width lists grow only as far as needed, so they can be shorter than the
    // column count; the getters pad them with empty strings.
    if (m_headings.size() <= col)
        m_headings.resize(col + 1);
    m_headings[col] = text;
    emit columnsChanged();
    emit changed();
}

QStringList ListBox::headings() const
{
    QStringList list = m_headings.mid(0, m_columnCount);
    list.resize(m_columnCount);
    return list;
}

void ListBox::setHeadings(const QStringList &headings)
{
    // Always emits, even when the headings are unchanged.
    m_headings = headings.mid(0, MaxColumns);
    emit columnsChanged();
    emit changed();
}

void ListBox::setColumnWidth(int col, const QString &expr)
{
    const QString e = expr.trimmed();
    if (!validColumn(col) || columnWidth(col) == e)
        return;
    if (m_widths.size() <= col)
        m_widths.resize(col + 1);
    m_widths[col] = e;
    emit columnsChanged();
    emit changed();
}

QStringList ListBox::columnWidths() const
{
    QStringList list = m_widths.mid(0, m_columnCount);
    list.resize(m_columnCount);
    return list;
}

void ListBox::setColumnWidths(const QString &commaSeparated)
{
    m_widths.clear();
    // An empty or blank string clears every width; otherwise the pieces between commas are trimmed
    // and kept up to MaxColumns.
    if (!commaSeparated.trimmed().isEmpty()) {
        for (const QString &w : commaSeparated.split(u','))
            m_widths.append(w.trimmed());
        m_widths = m_widths.mid(0, MaxColumns);
    }
    emit columnsChanged();
    emit changed();
}

// An empty width or "n*" is a weight, where empty or a bare "*" means 1. "n%" is a share of
// totalWidth, and any other text is pixels; bad or non-positive values count as 0. Weighted
// columns share what the fixed ones leave. With total 300 and widths "100", "*", "2*", left is
// 200, so column 1 gets lround(66.7) = 67 and column 2 gets 200 - 67 = 133.
int ListBox::columnWidthPixels(int col, int totalWidth) const
{
    if (col < 0 || col >= m_columnCount)
        return 0;
    const double total = std::max(totalWidth, 0);
    std::array<double, MaxColumns> pixels{};
    std::array<double, MaxColumns> weights{};
    double fixed = 0;
    double allWeights = 0;
    for (int c = 0; c < m_columnCount; ++c) {
        const QString e = m_widths.value(c);
        bool ok = true;
        if (e.isEmpty() || e.endsWith(u'*')) {
            const QString w = e.chopped(e.isEmpty() ? 0 : 1).trimmed();
            weights[c] = w.isEmpty() ? 1.0 : w.toDouble(&ok);
            if (!ok || !(weights[c] > 0))
                weights[c] = 0;
            allWeights += weights[c];
        } else if (e.endsWith(u'%')) {
            pixels[c] = total * e.chopped(1).trimmed().toDouble(&ok) / 100.0;
        } else {
            pixels[c] = e.toDouble(&ok);
        }
        if (!ok || !(pixels[c] > 0))
            pixels[c] = 0;
        fixed += pixels[c];
    }
    // A weighted column whose weight came to 0 falls here too and gets 0 pixels.
    if (weights[col] == 0)
        return int(std::lround(pixels[col]));
    // Shares are rounded cumulatively so they add up to what is left exactly.
    const double left = std::max(0.0, total - std::round(fixed));
    double before = 0;
    for (int c = 0; c < col; ++c)
        before += weights[c];
    return int(std::lround(left * (before + weights[col]) / allWeights) - std::lround(left * before / allWeights));
}

ListBox::CellType ListBox::columnType(int col) const
{
    return validColumn(col) ? CellType(m_columnTypes[col]) : CellType::Default;
}

void ListBox::setColumnType(int col, CellType type)
{
    if (!validColumn(col) || int(type) < int(CellType::Default) || int(type) > int(CellType::TextArea))
        return;
    if (type == CellType::Default)
        type = CellType::Normal;
    if (m_columnTypes[col] == quint8(type))
        return;
    m_columnTypes[col] = quint8(type);
    emit columnsChanged();
    emit changed();
    // Cells without their own type follow the column, so every row is reported as changed.
    if (!m_store.isEmpty())
        cellsTouched(0, rowCount() - 1);
}

// --- Rows

void ListBox::reserveRows(int count) { m_store.reserve(count); }

int ListBox::insertRows(int index, const QStringList *rows, int count, quint32 flags)
{
    // A bad index gives -1 with no signal; a count of zero or less gives the index back, also with
    // no signal.
    if (index < 0 || index > rowCount())
        return -1;
    if (count <= 0)
        return index;
    emit rowsAboutToBeInserted(index, count);
    // When rows are appended at the end, no cell type sits at or after the index, so nothing is
    // remapped. Inserting 3 rows at index 2 moves a type at row 4 to row 7.
    if (index < rowCount())
        remapCellTypes(m_cellTypes, [&](int r) { return r < index ? r : r + count; });
    m_store.insert(index, rows, count, flags);
    emit rowsInserted(index, count);
    return index;
}

int ListBox::addRow(const QStringList &cells) { return insertRows(rowCount(), &cells, 1, 0); }

int ListBox::addFolder(const QStringList &cells) { return insertRows(rowCount(), &cells, 1, FlagFolder); }

int ListBox::insertRow(int index, const QStringList &cells) { return insertRows(index, &cells, 1, 0); }

int ListBox::appendRows(const QList<QStringList> &rows)
{
    return insertRows(rowCount(), rows.constData(), int(rows.size()), 0);
}

void ListBox::RowBatch::add(const QByteArrayView *cells, int count, const RowState &state)
{
    // A batched row can be a folder, ticked or given a picture; a picture outside 1 to MaxPicture
    // leaves none. Depth, selection and expansion start clear.
    quint32 flags = (state.folder ? FlagFolder : 0) | (state.checked ? FlagChecked : 0);
    if (state.picture > 0 && state.picture <= MaxPicture)
        flags |= quint32(state.picture) << PictureShift;
    m_batch.add(cells, count, flags);
}

int ListBox::appendRows(RowBatch &batch)
{
    // Batched rows only ever go at the end, so no cell types move.
    const int index = rowCount();
    const int count = batch.size();
    if (count == 0)
        return index;
    emit rowsAboutToBeInserted(index, count);
    m_store.append(batch.m_batch);
    emit rowsInserted(index, count);
    return index;
}

void ListBox::appendRowUtf8(int row, int count, QByteArray &out, qsizetype *ends) const
{
    count = std::clamp(count, 0, int(MaxColumns));
    // For a missing row every end offset is the current size of out, so all cells read as empty.
    if (!validRow(row)) {
        std::fill_n(ends, count, out.size());
        return;
    }
    m_store.appendUtf8(row, count, out, ends);
}

void ListBox::appendRowFields(int row, const int *columns, int n, QByteArray &out) const
{
    if (validRow(row)) {
        m_store.appendFieldsUtf8(row, columns, n, out);
        return;
    }
    // A missing row still yields n fields: n - 1 tabs with empty text between them.
    for (int k = 1; k < n; ++k)
        out.append('\t');
}

bool ListBox::cellEquals(int row, int col, QStringView text) const
{
    // A cell outside the list counts as empty text.
    if (!validRow(row) || !validColumn(col))
        return text.isEmpty();
    return m_store.cellEquals(row, col, text);
}

// Expects a valid range. Selected rows are counted before the erase and returned, so callers can
// decide whether to report a selection change.
int ListBox::eraseRows(int first, int count)
{
    int selectedGone = 0;
    for (int r = first; r < first + count; ++r)
        selectedGone += (m_store.flags(r) & FlagSelected) ? 1 : 0;
    emit rowsAboutToBeRemoved(first, count);
    m_store.erase(first, count);
    remapCellTypes(m_cellTypes, [&](int r) { return r < first ? r : r < first + count ? -1 : r - count; });
    m_selCount -= selectedGone;
    emit rowsRemoved(first, count);
    return selectedGone;
}

void ListBox::removeRows(int first, int count)
{
    if (!validRow(first) || count <= 0)
        return;
    // The count is clamped to the rows left: with 10 rows, removeRows(8, 5) erases 2.
    if (eraseRows(first, std::min(count, rowCount() - first)) > 0)
        selectionTouched();
}

void ListBox::deleteAllRows()
{
    if (m_store.isEmpty())
        return;
    const bool hadSelection = m_selCount > 0;
    // A reset is used here instead of a removal, and every cell type goes with the rows.
    emit modelAboutToBeReset();
    m_store.clear();
    m_cellTypes.clear();
    m_selCount = 0;
    emit modelReset();
    if (hadSelection)
        selectionTouched();
}

QString ListBox::cell(int row, int col) const
{
    if (!validRow(row) || !validColumn(col))
        return {};
    return m_store.cell(row, col);
}

void ListBox::setCell(int row, int col, const QString &text)
{
    if (!validRow(row) || !validColumn(col) || cellEquals(row, col, text))
        return;
    m_store.setCell(row, col, text);
    cellsTouched(row, row);
}

QStringList ListBox::rowCells(int row, int count) const
{
    // A negative count means the current column count; any count is capped at MaxColumns.
    if (count < 0)
        count = m_columnCount;
    count = std::min(count, int(MaxColumns));
    if (!validRow(row))
        return {};
    return m_store.cells(row, count);
}

// Expects a valid row. The bit is known to differ, so the XOR sets or clears exactly that bit.
// Returns whether anything changed.
bool ListBox::setFlag(int row, quint32 flag, bool on)
{
    const quint32 flags = m_store.flags(row);
    if (bool(flags & flag) == on)
        return false;
    m_store.setFlags(row, flags ^ flag);
    cellsTouched(row, row);
    return true;
}

bool ListBox::cellCheck(int row) const { return validRow(row) && (m_store.flags(row) & FlagChecked); }

void ListBox::setCellCheck(int row, bool on)
{
    if (validRow(row))
        setFlag(row, FlagChecked, on);
}

int ListBox::setCellChecks(int first, int last, const std::function<int(int row)> &wanted)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    int changedFirst = -1;
    int changedLast = -1;
    int changed = 0;
    for (int r = first; r <= last; ++r) {
        // Only 0 or 1 changes a row; any other answer leaves it as it is.
        const int want = wanted(r);
        if (want != 0 && want != 1)
            continue;
        const quint32 flags = m_store.flags(r);
        if (bool(flags & FlagChecked) == bool(want))
            continue;
        m_store.setFlags(r, flags ^ FlagChecked);
        if (changedFirst < 0)
            changedFirst = r;
        changedLast = r;
        ++changed;
    }
    // A single cellsChanged covers the first to last changed row and is emitted directly, even
    // inside a Batch.
    if (changed > 0)
        emit cellsChanged(changedFirst, changedLast);
    return changed;
}

int ListBox::rowPicture(int row) const
{
    return validRow(row) ? int(m_store.flags(row) >> PictureShift) : 0;
}

void ListBox::setRowPicture(int row, int picture)
{
    if (!validRow(row) || picture < 0 || picture > MaxPicture || rowPicture(row) == picture)
        return;
    const quint32 flags = m_store.flags(row);
    // The low 8 bits keep their state; only the picture bits are replaced.
    m_store.setFlags(row, (flags & ((1u << PictureShift) - 1)) | (quint32(picture) << PictureShift));
    cellsTouched(row, row);
}

int ListBox::rowDepth(int row) const
{
    return validRow(row) ? int((m_store.flags(row) & DepthBits) >> DepthShift) : 0;
}

void ListBox::setRowDepth(int row, int depth)
{
    if (!validRow(row) || depth < 0 || depth > MaxDepth || rowDepth(row) == depth)
        return;
    m_store.setFlags(row, (m_store.flags(row) & ~DepthBits) | (quint32(depth) << DepthShift));
    cellsTouched(row, row);
}

bool ListBox::hasChildren(int row) const { return validRow(row) && (m_store.flags(row) & FlagFolder); }

void ListBox::setHasChildren(int row, bool on)
{
    if (!validRow(row))
        return;
    // A row that stops being a folder cannot stay expanded; its detail rows
    // are the owner's to remove then.
    if (!on)
        m_store.setFlags(row, m_store.flags(row) & ~FlagExpanded);
    setFlag(row, FlagFolder, on);
}

bool ListBox::expanded(int row) const { return validRow(row) && (m_store.flags(row) & FlagExpanded); }

void ListBox::setExpanded(int row, bool on)
{
    // Only folder rows expand or collapse.
    if (!hasChildren(row) || expanded(row) == on)
        return;
    if (on) {
        // State first: the handler inserts the detail rows below an expanded row.
        setFlag(row, FlagExpanded, true);
        emit expandRow(row);
        return;
    }
    const int depth = rowDepth(row);
    // The detail rows are the following rows that are deeper than this row. With depths 0, 1, 2,
    // 1, 0, collapsing row 0 erases rows 1 to 3.
    int end = row + 1;
    while (end < rowCount() && rowDepth(end) > depth)
        ++end;
    const int selectedGone = end > row + 1 ? eraseRows(row + 1, end - row - 1) : 0;
    // The rows are gone before the flag clears and collapseRow is emitted.
    setFlag(row, FlagExpanded, false);
    emit collapseRow(row);
    if (selectedGone > 0)
        selectionTouched();
}

ListBox::CellType ListBox::cellType(int row, int col) const
{
    if (!validRow(row) || !validColumn(col))
        return CellType::Default;
    // Rows without an entry give Default, so the hash holds only overrides.
    return CellType(m_cellTypes.value(cellKey(row, col), quint8(CellType::Default)));
}

ListBox::CellType ListBox::effectiveCellType(int row, int col) const
{
    if (!validRow(row) || !validColumn(col))
        return CellType::Default;
    const CellType own = cellType(row, col);
    return own != CellType::Default ? own : columnType(col);
}

void ListBox::setCellType(int row, int col, CellType type)
{
    if (!validRow(row) || !validColumn(col) || int(type) < int(CellType::Default) ||
        int(type) > int(CellType::TextArea) || cellType(row, col) == type)
        return;
    // Setting Default removes the entry, which keeps the hash to overrides only.
    if (type == CellType::Default)
        m_cellTypes.remove(cellKey(row, col));
    else
        m_cellTypes.insert(cellKey(row, col), quint8(type));
    cellsTouched(row, row);
}

// --- Selection

void ListBox::setSelectionMode(SelectionMode mode)
{
    if (mode == m_selectionMode || int(mode) < int(SelectionMode::None) || int(mode) > int(SelectionMode::Multiple))
        return;
    m_selectionMode = mode;
    emit changed();
    // Switching to None clears the selection. Switching to Single with several rows selected keeps
    // the lowest selected row.
    if (mode == SelectionMode::None)
        clearSelection();
    else if (mode == SelectionMode::Single && m_selCount > 1)
        selectOnly(listIndex());
}

bool ListBox::selected(int row) const { return validRow(row) && (m_store.flags(row) & FlagSelected); }

// Expects a valid row. The scan is skipped when no other row can be selected; for example, when
// the row is the only one selected, nothing changes and the call returns false.
bool ListBox::selectOnly(int row)
{
    const bool wasSelected = m_store.flags(row) & FlagSelected;
    bool changedAny = !wasSelected;
    if (m_selCount > (wasSelected ? 1 : 0)) {
        for (int r = 0; r < rowCount(); ++r) {
            const quint32 flags = m_store.flags(r);
            if ((flags & FlagSelected) && r != row) {
                m_store.setFlags(r, flags & ~FlagSelected);
                changedAny = true;
            }
        }
    }
    m_store.setFlags(row, m_store.flags(row) | FlagSelected);
    m_selCount = 1;
    if (changedAny)
        selectionTouched();
    return changedAny;
}

void ListBox::setSelected(int row, bool on)
{
    if (!validRow(row) || selected(row) == on)
        return;
    if (on && m_selectionMode == SelectionMode::None)
        return;
    // In Single mode a select goes through selectOnly; a deselect falls through and simply toggles
    // the bit.
    if (on && m_selectionMode == SelectionMode::Single) {
        selectOnly(row);
        return;
    }
    m_store.setFlags(row, m_store.flags(row) ^ FlagSelected);
    m_selCount += on ? 1 : -1;
    selectionTouched();
}

// Returns the lowest selected row, or -1; the count lets an empty selection return without a scan.
int ListBox::listIndex() const
{
    if (m_selCount == 0)
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (m_store.flags(r) & FlagSelected)
            return r;
    }
    return -1;
}

void ListBox::setListIndex(int row)
{
    // -1 clears the selection. Any other invalid row, or mode None, changes nothing.
    if (row == -1)
        clearSelection();
    else if (validRow(row) && m_selectionMode != SelectionMode::None)
        selectOnly(row);
}

void ListBox::selectAll()
{
    // Only Multiple mode selects all rows.
    if (m_selectionMode != SelectionMode::Multiple || m_selCount == rowCount())
        return;
    for (int r = 0; r < rowCount(); ++r)
        m_store.setFlags(r, m_store.flags(r) | FlagSelected);
    m_selCount = rowCount();
    selectionTouched();
}

void ListBox::clearSelection()
{
    if (m_selCount == 0)
        return;
    for (int r = 0; r < rowCount(); ++r)
        m_store.setFlags(r, m_store.flags(r) & ~FlagSelected);
    m_selCount = 0;
    selectionTouched();
}

// --- Sorting

void ListBox::setSortedColumn(int col)
{
    // -1 means no sorted column.
    if ((col != -1 && !validColumn(col)) || col == m_sortedColumn)
        return;
    m_sortedColumn = col;
    emit changed();
}

ListBox::SortDirection ListBox::columnSortDirection(int col) const
{
    return validColumn(col) ? SortDirection(m_sortDirections[col]) : SortDirection::None;
}

void ListBox::setColumnSortDirection(int col, SortDirection dir)
{
    if (!validColumn(col) || int(dir) < -1 || int(dir) > 1 || columnSortDirection(col) == dir)
        return;
    m_sortDirections[col] = qint8(dir);
    emit changed();
}

void ListBox::sort()
{
    const int col = m_sortedColumn;
    const SortDirection dir = columnSortDirection(col);
    // Sorting needs a valid sorted column, a direction other than None, and at least two rows.
    if (!validColumn(col) || dir == SortDirection::None || rowCount() < 2)
        return;

    // A block is a top-level row and the detail rows under it; blocks move
    // as a whole. Keys are case-folded once into one arena, and the first
    // four code units are packed into an integer so that most comparisons
    // never touch the arena.
    struct Block {
        // The first four code units of the folded key, 16 bits each, with the first one highest
        // and missing units 0. "ab" packs as 0x0061006200000000, so comparing prefixes orders keys
        // by their first four units.
        quint64 prefix;
        qsizetype keyOffset;
        int keyLength;
        int first;
        int count;
    };
    std::vector<Block> blocks;
    std::vector<char16_t> keys;
    // A check-box column has no text: its rows sort by their ticks, unticked first.
    const bool byTick = columnType(col) == CellType::CheckBox;
    for (int r = 0; r < rowCount(); ++r) {
        // A deeper row joins the block before it; row 0 always starts a block, whatever its depth.
        if (r > 0 && rowDepth(r) > 0) {
            ++blocks.back().count;
            continue;
        }
        if (byTick) {
            // Ticked rows get prefix 1 and unticked rows 0, with empty keys, so rows with equal
            // ticks compare equal and keep their order.
            blocks.push_back({cellCheck(r) ? 1u : 0u, 0, 0, r, 1});
            continue;
        }
        const qsizetype offset = qsizetype(keys.size());
        m_store.appendCaseFolded(r, col, keys);
        const int length = int(qsizetype(keys.size()) - offset);
        quint64 prefix = 0;
        for (int k = 0; k < 4; ++k)
            prefix = (prefix << 16) | (k < length ? keys[size_t(offset + k)] : 0);
        blocks.push_back({prefix, offset, length, r, 1});
    }

    auto less = [&keys](const Block &a, const Block &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Only equal prefixes reach the full comparison of the case-folded keys in the arena.
        return std::u16string_view(keys.data() + a.keyOffset, size_t(a.keyLength)) <
               std::u16string_view(keys.data() + b.keyOffset, size_t(b.keyLength));
    };
    // The sort is stable in both directions, so equal blocks keep their old order even when
    // descending.
    if (dir == SortDirection::Ascending)
        std::stable_sort(blocks.begin(), blocks.end(), less);
    else
        std::stable_sort(blocks.begin(), blocks.end(), [&](const Block &a, const Block &b) { return less(b, a); });
    // The arena is freed before the store is rebuilt.
    std::vector<char16_t>().swap(keys);

    emit layoutAboutToBeChanged();
    // Maps each old row to its new position.
    std::vector<int> newIndex(static_cast<size_t>(rowCount()));
    // The rows in their new order: block after block, each block's rows as they were.
    auto block = blocks.cbegin();
    int next = block->first;
    int placed = 0;
    // The callback yields the old row indices in their new order, stepping to the next block once
    // the current one is used up.
    m_store.reorder([&] {
        if (next == block->first + block->count) {
            ++block;
            next = block->first;
        }
        newIndex[size_t(next)] = placed++;
        return next++;
    });
    remapCellTypes(m_cellTypes, [&](int r) { return newIndex[size_t(r)]; });
    // The old-to-new mapping is available only while layoutChanged is emitted, and is emptied
    // right after.
    m_sortMoves = std::move(newIndex);
    emit layoutChanged();
    std::vector<int>().swap(m_sortMoves);
}

// --- Many rows at once

ListBox::Batch::Batch(ListBox &list) : m_list(list) { ++m_list.m_batchDepth; }

ListBox::Batch::~Batch()
{
    // Batches nest; only the outermost one emits.
    if (--m_list.m_batchDepth > 0)
        return;
    ListBox &l = m_list;
    const int first = std::exchange(l.m_heldFirst, -1);
    const int last = std::exchange(l.m_heldLast, -1);
    const bool selection = std::exchange(l.m_heldChange, false);
    // The held range is clamped to the rows that still exist, since rows may have gone during the
    // batch; a range that starts past the end emits nothing.
    if (first >= 0 && first < l.rowCount())
        emit l.cellsChanged(first, std::min(last, l.rowCount() - 1));
    if (selection)
        emit l.change();
}

void ListBox::cellsTouched(int first, int last)
{
    if (m_batchDepth == 0) {
        emit cellsChanged(first, last);
        return;
    }
    // The held range only widens. Touching rows 5 and then 2 holds 2 to 5.
    m_heldFirst = m_heldFirst < 0 ? first : std::min(m_heldFirst, first);
    m_heldLast = std::max(m_heldLast, last);
}

void ListBox::selectionTouched()
{
    if (m_batchDepth == 0)
        emit change();
    else
        m_heldChange = true;
}

// Rows beyond the end of gone are kept. Kept rows are moved to the front, and the removed ones go
// to the tail and are erased. With 5 rows and gone = 0, 1, 0, 1, the order is 0, 2, 4, 1, 3, three
// rows are kept, and newIndex is 0, -1, 1, -1, 2.
int ListBox::removeMarkedRows(const std::vector<char> &gone)
{
    const int n = rowCount();
    std::vector<int> order;
    order.reserve(size_t(n));
    std::vector<int> newIndex(size_t(n), -1);
    int selectedGone = 0;
    for (int r = 0; r < n; ++r) {
        if (size_t(r) < gone.size() && gone[size_t(r)]) {
            selectedGone += (m_store.flags(r) & FlagSelected) ? 1 : 0;
            continue;
        }
        newIndex[size_t(r)] = int(order.size());
        order.push_back(r);
    }
    const int kept = int(order.size());
    if (kept == n)
        return 0;
    for (int r = 0; r < n; ++r) {
        if (newIndex[size_t(r)] < 0)
            order.push_back(r);
    }
    // Scattered rows go with one reset: a view told of each removal would
    // do as much work again per row.
    emit modelAboutToBeReset();
    size_t next = 0;
    m_store.reorder([&] { return order[next++]; });
    m_store.erase(kept, n - kept);
    remapCellTypes(m_cellTypes, [&](int r) { return newIndex[size_t(r)]; });
    m_selCount -= selectedGone;
    emit modelReset();
    if (selectedGone > 0)
        selectionTouched();
    return n - kept;
}

// --- User input

void ListBox::userToggleCheck(int row)
{
    if (!enabled() || !validRow(row))
        return;
    // A toggle is reported as an action on column 0.
    setFlag(row, FlagChecked, !cellCheck(row));
    emit cellAction(row, 0);
}

void ListBox::userEditCell(int row, int col, const QString &text)
{
    if (!enabled() || !validRow(row) || !validColumn(col))
        return;
    // The action is emitted even when the text was unchanged and setCell did nothing.
    setCell(row, col, text);
    emit cellAction(row, col);
}

void ListBox::userClickCell(int row, int col)
{
    if (enabled() && validRow(row) && validColumn(col))
        emit cellClick(row, col);
}

void ListBox::userSortColumn(int col)
{
    if (!enabled() || !validColumn(col))
        return;
    // sortColumn goes out before the direction changes. Clicking the sorted column flips its
    // direction. Clicking another column keeps its stored direction, or uses Ascending if it has
    // none.
    emit sortColumn(col);
    SortDirection dir = columnSortDirection(col);
    if (col == m_sortedColumn)
        dir = dir == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending;
    else if (dir == SortDirection::None)
        dir = SortDirection::Ascending;
    setColumnSortDirection(col, dir);
    setSortedColumn(col);
    sort();
}

// --- In-place editing

void ListBox::editCell(int row, int col)
{
    if (enabled() && validRow(row) && validColumn(col))
        emit editCellRequested(row, col);
}

void ListBox::userCellGotFocus(int row, int col)
{
    if (validRow(row) && validColumn(col))
        emit cellGotFocus(row, col);
}

void ListBox::scrollToRow(int row)
{
    // Only a valid row asks the view to scroll.
    if (validRow(row))
        emit scrollToRowRequested(row);
}

void ListBox::userCellLostFocus(int row, int col)
{
    // Sent even for a row gone meanwhile: whoever noted the focus must hear it left.
    if (validColumn(col))
        emit cellLostFocus(row, col);
}

} // namespace qlm
