#pragma once

#include "controls/Control.h"
#include "controls/PopupMenu.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace qlm::ui {

// Each bind() ties one control model to one widget for as long as both live.
// What the user does reaches the model (and raises its events); what the
// model changes shows at once. The widget takes the control's name as its
// object name and, until the view gives it a better one, as its accessible
// name. Enabled and visible always follow the model.
void bindCommon(Control &control, QWidget &widget);

void bind(TextField &field, QLineEdit &edit);
// Multi-line text, plain for now. The model ends its lines with CR, the
// widget with LF; the two map one character to one, so positions agree. An
// edit of a StyledTextField replaces only the text typed over, so the runs
// around it keep their styles. Text appended to the field is appended to the
// widget alone, so a long log costs no more per line than a short one.
void bind(TextField &field, QPlainTextEdit &edit);
void bind(TextField &field, QTextEdit &edit);
// An empty caption leaves the text the view gave (a button with an icon,
// a box whose words stand beside it).
void bind(CheckBox &box, QCheckBox &check);
void bind(PopupMenu &menu, QComboBox &combo);
void bind(PushButton &button, QPushButton &push);
// The model's black is the palette's normal text colour, so a dark theme
// keeps a readable label; any other colour is shown as it is.
void bind(StaticText &text, QLabel &label);
void bind(ProgressBar &bar, QProgressBar &progress);
// The view adds the pages; the binding names them and keeps the page in step.
void bind(TabPanel &panel, QTabWidget &tabs);

// Pieces of the multi-line binding, for a view that binds a text field its
// own way. The field learns when the widget has the keyboard focus:
void watchFocus(TextField &field, QWidget &widget);
// The selections of field and widget follow each other; neither moves the
// other while *busy.
void followSelection(TextField &field, QTextEdit &edit, const std::shared_ptr<bool> &busy);
// Gives the field the widget's new text as one edit of the span that differs
// (see above). Where the texts leave it open, the edit ends at the widget's
// caret when one is given. Says where the new text went, in the field's positions.
struct TypedSpan {
    int start = 0;
    int length = 0;
    bool changed = false;
};
TypedSpan takeTypedText(TextField &field, const QString &widgetText, int caret = -1);

// Model text in the widget's line ends and back.
QString toWidgetText(const QString &modelText);
QString toModelText(const QString &widgetText);

} // namespace qlm::ui
