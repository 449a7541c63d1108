/*
 * Builds the small widgets the dialog views share: captions tied to a field and its control model,
 * named group boxes, wrapped notes, radio buttons bound to a RadioButton model, and a footer row
 * of buttons. Captions and radio buttons stay connected to their models by signals, so later
 * changes of state or value reach the widget. Groups, notes and footers are set up once and handed
 * back for the caller to place.
 */
#include "ui/dialogs/ViewKit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace qlm::ui {

namespace {
// The colon is chopped before trimming, so "Name:" gives "Name" while "Name: " keeps its colon.
QString withoutColon(QString text)
{
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}
} // namespace

QLabel *caption(const QString &text, Control &model, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Caption_") + model.name());
    label->setAccessibleName(withoutColon(text));
    label->setBuddy(field);
    field->setAccessibleName(withoutColon(text));
    // The lambda holds the model by reference and uses the label as its connection context, so it
    // stops firing once the label is destroyed, and the model must outlive the label.
    const auto follow = [&model, label] {
        label->setEnabled(model.enabled());
        label->setVisible(model.visible());
    };
    label->setEnabled(model.enabled());
    if (!model.visible())
        label->hide();
    QObject::connect(&model, &Control::enabledChanged, label, follow);
    QObject::connect(&model, &Control::visibleChanged, label, follow);
    return label;
}

void addFormRow(QFormLayout *form, const QString &text, Control &model, QWidget *field, QWidget *parent)
{
    form->addRow(caption(text, model, field, parent), field);
}

QGroupBox *group(const QString &title, const QString &name, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setAccessibleName(title);
    return box;
}

QLabel *note(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    return label;
}

void bind(RadioButton &radio, QRadioButton &button)
{
    bindCommon(radio, button);
    button.setAutoExclusive(false);
    if (!radio.caption().isEmpty())
        button.setAccessibleName(radio.caption());
    const auto show = [&radio, &button] {
        if (!radio.caption().isEmpty())
            button.setText(radio.caption());
        if (button.isChecked() != radio.value())
            button.setChecked(radio.value());
    };
    show();
    QObject::connect(&radio, &Control::changed, &button, show);
    // A radio button is chosen, never unchosen, by a click.
    QObject::connect(&button, &QRadioButton::clicked, &radio, [&radio, &button] {
        radio.setValue(true);
        // With auto-exclusivity off, a click on a checked button unchecks it; reading back the
        // model's value checks it again.
        button.setChecked(radio.value());
    });
}

QHBoxLayout *footer(std::initializer_list<QPushButton *> left, QPushButton *cancel, QPushButton *defaultButton)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *b : left) {
        // Only the default button may answer Enter, so every other button in the row loses
        // auto-default.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    if (cancel) {
        cancel->setAutoDefault(false);
        row->addWidget(cancel);
    }
    if (defaultButton) {
        defaultButton->setDefault(true);
        row->addWidget(defaultButton);
    }
    return row;
}

} // namespace qlm::ui
