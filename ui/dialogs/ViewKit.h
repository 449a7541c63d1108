#pragma once

#include "controls/Control.h"

#include <QString>

class QBoxLayout;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qlm::ui {

// The small pieces the dialog views are built of. Every widget they make
// carries an object name and an accessible name, as the views promise.

// A widget bound to its control model; an accessible name given here
// replaces the control's name.
template <class W, class M> W *bound(M &model, QWidget *parent, const QString &accessibleName = {});

// A caption the view adds for a field: named after the field, its buddy,
// greyed and hidden with the field's model; the field takes the caption's
// words as its accessible name.
QLabel *caption(const QString &text, Control &model, QWidget *field, QWidget *parent);
void addFormRow(QFormLayout *form, const QString &text, Control &model, QWidget *field, QWidget *parent);

QGroupBox *group(const QString &title, const QString &name, QWidget *parent);
QLabel *note(const QString &text, const QString &name, QWidget *parent);

// A radio button whose group the model keeps exclusive, so the widget's own
// exclusivity is off.
void bind(RadioButton &radio, QRadioButton &button);

// The foot of a dialog: extras on the left, then cancel and the default
// button on the right; the default button answers Enter.
QHBoxLayout *footer(std::initializer_list<QPushButton *> left, QPushButton *cancel, QPushButton *defaultButton);

} // namespace qlm::ui

#include "ui/Bindings.h"

template <class W, class M> W *qlm::ui::bound(M &model, QWidget *parent, const QString &accessibleName)
{
    auto *w = new W(parent);
    bind(model, *w);
    if (!accessibleName.isEmpty())
        w->setAccessibleName(accessibleName);
    return w;
}
