#pragma once

#include <QColor>
#include <QString>

class QTextEdit;

namespace qlm {
class StyledTextField;
}

namespace qlm::ui {

// Binds a styled field to a rich-text widget: the widget shows the field's
// runs as character formats and its line alignments as paragraph alignments,
// and keeps its caret when the field changes. Typing reaches the field as the
// plain binding's edits do, so the runs around an edit keep their styles and
// new text takes the style the field gives it. The widget takes no style of
// its own: styles come from the field, through the commands below.
void bindStyled(StyledTextField &field, QTextEdit &edit);

// The style bar's commands; they act on the field's selection. A toggle sets
// the property on the whole selection unless its first character has it
// already, in which case it clears it.
enum class StyleCommand { Bold, Italic, Underline };
void toggleStyle(StyledTextField &field, StyleCommand command);
inline void toggleBold(StyledTextField &field) { toggleStyle(field, StyleCommand::Bold); }
inline void toggleItalic(StyledTextField &field) { toggleStyle(field, StyleCommand::Italic); }
inline void toggleUnderline(StyledTextField &field) { toggleStyle(field, StyleCommand::Underline); }
void setFont(StyledTextField &field, const QString &family);
void setSize(StyledTextField &field, int points);
void setColor(StyledTextField &field, const QColor &color);
// 0 or 1 left, 2 centre, 3 right, on every line the selection touches.
void setAlignment(StyledTextField &field, int value);

} // namespace qlm::ui
