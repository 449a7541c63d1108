#pragma once

#include "content/StyledTextToHTML.h"
#include "platform/StyleRecord.h"

#include <QColor>
#include <QList>
#include <QString>

namespace qlm {
class StyledTextField;
}

// The run-list converter: styled text to HTML with lower-case tags and
// escaped text, without head and foot.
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

} // namespace qlm::StyledTextToHTML
