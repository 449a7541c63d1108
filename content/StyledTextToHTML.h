#pragma once

#include "platform/StyleRecord.h"

#include <QColor>
#include <QList>
#include <QString>

#include <span>

namespace qlm {
class StyledTextField;
}

// The run-list converter: styled text to HTML with lower-case tags and
// escaped text, without head and foot, and the helpers it is made of.
// cStyledtextToHTML is what callers use; it comes here for run lists.
namespace qlm::StyledTextToHTML {

QString ToHTML(const StyledTextField &field);
QString ToHTML(const QString &text, const QList<StyleRun> &runs);

// Same font name, size and colour, and unless ignoreStyles the same bold,
// italic and underline.
bool StyleRunsIdentical(const StyleRun &a, const StyleRun &b, bool ignoreStyles);
// Red, green and blue equal, as the HTML writes them.
bool ColorsEqual(const QColor &a, const QColor &b);
// Six upper-case hexadecimal digits RRGGBB.
QString ColorToString(const QColor &c);
// "0" + text unless the text has two characters.
QString hexPad(const QString &text);
// The HTML font size (1 to 7) for a size in points.
int PointsToHTMLSize(int points);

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
