#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace qlm {

// The rows of a list that holds up to a million recipients. A row is kept in
// one compact allocation (the layout is described in RowStore.cpp) rather
// than a QString per cell, and empty cells cost nothing.
//
// Every row has cells for columns 0..MaxColumns-1 and a flags word whose
// bits mean whatever the owner makes them mean. Row and column indices must
// be valid: checking them is the owner's part.
class RowStore {
    struct Arena;

public:
    static constexpr int MaxColumns = 64;

    // One row, move-only: its non-empty cells in a single block, malloc'd or
    // carved out of an Arena. Only the store reads or writes its members.
    struct Row {
        char *bytes = nullptr;
        quint64 mask = 0; // bit c set: column c has a non-empty cell
        quint32 flags = 0;
        bool wide = false;    // two bytes a character rather than one
        bool inArena = false; // bytes belong to an Arena, not to the row

        Row() = default;
        Row(const Row &) = delete;
        Row &operator=(const Row &) = delete;
        Row(Row &&other) noexcept
            : bytes(std::exchange(other.bytes, nullptr)), mask(std::exchange(other.mask, 0)),
              flags(std::exchange(other.flags, 0)), wide(std::exchange(other.wide, false)),
              inArena(std::exchange(other.inArena, false))
        {
        }
        Row &operator=(Row &&other) noexcept
        {
            if (this != &other) {
                if (!inArena)
                    std::free(bytes);
                bytes = std::exchange(other.bytes, nullptr);
                mask = std::exchange(other.mask, 0);
                flags = std::exchange(other.flags, 0);
                wide = std::exchange(other.wide, false);
                inArena = std::exchange(other.inArena, false);
            }
            return *this;
        }
        ~Row()
        {
            if (!inArena)
                std::free(bytes);
        }
    };

    // Rows made from UTF-8 text, to be appended together.
    class Batch {
    public:
        // A row whose cell c is cells[c] (c < count; entries past MaxColumns
        // are dropped), decoded as QString::fromUtf8 would.
        void add(const QByteArrayView *cells, int count, quint32 flags);
        int size() const { return int(m_rows.size()); }
        bool isEmpty() const { return m_rows.empty(); }
        void reserve(int count) { m_rows.reserve(size_t(std::max(count, 0))); }

    private:
        friend class RowStore;
        std::vector<Row> m_rows;
        // Where the rows' bytes are carved from; the store the rows go to
        // shares it, and the batch goes on filling it.
        std::shared_ptr<Arena> m_arena;
    };

    RowStore();
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void reserve(int count);

    // count rows at index (0..size()), row i made of the cells rows[i]
    // (entries past MaxColumns are dropped), each with the given flags.
    void insert(int index, const QStringList *rows, int count, quint32 flags);
    // Moves the batch's rows to the end, leaving the batch empty.
    void append(Batch &batch);
    void erase(int first, int count);
    // Removes every row and gives the memory back.
    void clear();
    // Row i becomes the one at the index the i-th call of next() returns;
    // every index must come once.
    template <typename Next>
    void reorder(Next next)
    {
        std::vector<Row> moved;
        moved.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            moved.push_back(std::move(m_rows[size_t(next())]));
        m_rows.swap(moved);
    }

    quint32 flags(int row) const { return m_rows[size_t(row)].flags; }
    void setFlags(int row, quint32 flags) { m_rows[size_t(row)].flags = flags; }

    // Empty cells, most of a wide list, are answered without a call.
    QString cell(int row, int col) const
    {
        const Row &r = m_rows[size_t(row)];
        return (r.mask >> col) & 1 ? entry(r, col) : QString();
    }
    void setCell(int row, int col, const QString &text);
    // Whether the cell holds exactly text, compared without making a QString.
    bool cellEquals(int row, int col, QStringView text) const;
    // Columns 0..count-1, count <= MaxColumns.
    QStringList cells(int row, int count) const;
    // Appends cells 0..count-1 (count <= MaxColumns) to out as UTF-8, one
    // after the other; ends[c] receives the size of out once cell c is in.
    void appendUtf8(int row, int count, QByteArray &out, qsizetype *ends) const;
    // Appends the cells columns[0..n-1] to out as UTF-8, a TAB between two
    // of them; a TAB, CR or LF within a cell becomes a blank, so that each
    // stays one field of one line. A column out of range is an empty cell.
    void appendFieldsUtf8(int row, const int *columns, int n, QByteArray &out) const;
    // Appends the cell's text, case-folded as QString::toCaseFolded does it.
    void appendCaseFolded(int row, int col, std::vector<char16_t> &out) const;

private:
    // The text of the row's non-empty cell col.
    static QString entry(const Row &row, int col);

    std::vector<Row> m_rows;
    // The arenas the rows of batches keep their bytes in, given back once
    // the store is empty.
    std::vector<std::shared_ptr<Arena>> m_arenas;
};

} // namespace qlm
