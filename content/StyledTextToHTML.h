#pragma once

#include <QString>

#include <span>

// Styled text to HTML: the run-list converter and its helpers. For now the
// escaping of run text; the converter itself joins this module later.
namespace qlm::StyledTextToHTML {

// One row of the escaping table: a character and what it becomes.
struct EscapeRow {
    char16_t character;
    const char *replacement;
};

// The 105 characters HTMLescape replaces, in the order the replacements are
// applied ("&" first, "<" and ">" before the row that writes "<>").
std::span<const EscapeRow> EscapeTable();

// The text with the table's characters replaced and every line end (CR, LF
// or CR LF) written as "<br>". Other characters pass unchanged.
QString HTMLescape(const QString &text);

} // namespace qlm::StyledTextToHTML
