#pragma once

#include "controls/ListBox.h"

#include <QByteArray>
#include <QStringView>

#include <array>
#include <string>
#include <string_view>

namespace qlm::RecipientSearch {

// Text as the comparisons that ignore letter case see it: every character
// case-folded, as QString's case-insensitive comparisons fold it.
void appendFolded(QStringView text, std::u16string &out);
std::u16string folded(QStringView text);

// Reads rows of a list one after the other, their cells case-folded, into
// buffers kept from row to row: a search through a million rows makes no
// string of its own per row or cell.
class FoldedRow {
public:
    explicit FoldedRow(const ListBox &list) : m_list(list) {}

    // Cells 0..columns-1 of the row; an invalid row reads as empty cells.
    void read(int row, int columns);
    // A cell of the row last read, valid until the next read; empty past
    // the columns read.
    std::u16string_view cell(int col) const;

private:
    const ListBox &m_list;
    QByteArray m_utf8;
    std::array<qsizetype, ListBox::MaxColumns> m_ends{};
    std::u16string m_text;
    std::array<size_t, ListBox::MaxColumns + 1> m_starts{};
    int m_columns = 0;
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
