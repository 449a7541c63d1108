#pragma once

#include "controls/ListBox.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::RecipientSearch {

// Text as the comparisons that ignore letter case see it: every character
// case-folded, as QString's case-insensitive comparisons fold it.
std::u16string folded(QStringView text);

// Case-folded text built piece by piece in a buffer kept from row to row:
// a search through a million rows makes no string of its own per row.
class FoldedText {
public:
    void clear() { m_size = 0; }
    bool isEmpty() const { return m_size == 0; }
    void append(char16_t c)
    {
        *room(1) = c;
        ++m_size;
    }
    // UTF-8 as the list hands it over: whole sequences only.
    void appendUtf8(QByteArrayView utf8);
    std::u16string_view view() const { return {m_buffer.data(), m_size}; }

private:
    char16_t *room(size_t n)
    {
        if (m_buffer.size() < m_size + n)
            grow(n);
        return m_buffer.data() + m_size;
    }
    void grow(size_t n);

    std::vector<char16_t> m_buffer;
    size_t m_size = 0;
};

// Reads rows of a list one after the other into a buffer kept from row to
// row, the cells as UTF-8.
class RowCells {
public:
    explicit RowCells(const ListBox &list) : m_list(list) {}

    // Cells 0..columns-1 of the row; an invalid row reads as empty cells.
    void read(int row, int columns);
    // A cell of the row last read, valid until the next read; empty past
    // the columns read.
    QByteArrayView cell(int col) const;

private:
    const ListBox &m_list;
    QByteArray m_utf8;
    std::array<qsizetype, ListBox::MaxColumns> m_ends{};
    int m_columns = 0;
};

// Looks for one folded text in many, skipping ahead by what the text's
// characters allow rather than trying every position.
class Finder {
public:
    explicit Finder(std::u16string_view needle);
    bool foundIn(std::u16string_view text) const;

private:
    std::u16string m_needle;
    // How far a window may move on, by the low byte of its last character.
    std::array<quint32, 256> m_shift{};
};

// The selector's conditions, in the order of its menu.
enum class Condition {
    Contains,
    NotContains,
    Equals,
    NotEquals,
    StartsWith,
    EndsWith,
    Greater,
    Less,
    GreaterOrEqual,
    LessOrEqual
};
constexpr int ConditionCount = 10;

// Whether a folded text meets the condition against a folded rule. Order is
// that of the folded text, character by character: "10" comes before "9".
bool matches(Condition condition, std::u16string_view text, std::u16string_view rule);

} // namespace qlm::RecipientSearch
