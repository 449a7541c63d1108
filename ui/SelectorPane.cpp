/*
 * Builds the one-line selector pane from the document's models: a disclosure button, three combo
 * boxes, a value field and an apply button. Each control is bound to its model through bind, so
 * its contents and visibility follow the model; the disclosure button alone is wired by hand, both
 * ways, to DisclosureTriangle2. Pressing Return in the value field applies the selection, as the
 * button does.
 */
#include "ui/SelectorPane.h"

#include "document/Dlg_Mail.h"
#include "ui/Bindings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace qlm::ui {

namespace {

// Creates a W under parent, binds it to model and names it for accessibility; the widget belongs
// to parent.
template <class W, class M> W *boundNamed(M &model, QWidget *parent, const QString &accessibleName)
{
    auto *w = new W(parent);
    bind(model, *w);
    w->setAccessibleName(accessibleName);
    return w;
}

} // namespace

QWidget *buildSelectorPane(Dlg_Mail &d, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("SelectorPane"));
    pane->setAccessibleName(QStringLiteral("Selezione per campo"));
    auto *line = new QHBoxLayout(pane);
    line->setContentsMargins(0, 0, 0, 0);

    auto *triangle = new QToolButton(pane);
    triangle->setObjectName(d.DisclosureTriangle2.name());
    triangle->setAccessibleName(QStringLiteral("Mostra la selezione per campo"));
    triangle->setText(d.DisclosureTriangle2.caption());
    triangle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    triangle->setAutoRaise(true);
    triangle->setCheckable(true);
    // Reads the model's value each time it runs, so it serves both for the first state and for
    // later changes.
    const auto showTriangle = [&d, triangle] {
        const bool open = d.DisclosureTriangle2.value();
        triangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // Without the blocker, setChecked would emit toggled and write the value straight back
        // into the model.
        const QSignalBlocker quiet(triangle);
        triangle->setChecked(open);
    };
    showTriangle();
    // The triangle is the receiver, so the connection ends when the button is destroyed; d is held
    // by reference and must outlive the pane.
    QObject::connect(&d.DisclosureTriangle2, &CheckBox::action, triangle, showTriangle);
    QObject::connect(triangle, &QToolButton::toggled, triangle,
                     [&d](bool open) { d.DisclosureTriangle2.setValue(open); });
    line->addWidget(triangle);

    // The controls show and hide with the model, so the line takes no room
    // while the pane is closed.
    line->addWidget(boundNamed<QComboBox>(d.Popup_SelectorType, pane, QStringLiteral("Azione")));
    auto *field = boundNamed<QComboBox>(d.Popup_SelectorName, pane, QStringLiteral("Campo"));
    // The field names differ in length, so the box grows to the longest one instead of cutting it.
    field->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    line->addWidget(field);
    line->addWidget(boundNamed<QComboBox>(d.Popup_SelectorCondition, pane, QStringLiteral("Condizione")));
    auto *rule = boundNamed<QLineEdit>(d.ED_SelectorRule, pane, QStringLiteral("Valore"));
    rule->setPlaceholderText(QStringLiteral("valore"));
    // Stretch 1 gives the value field the width the fixed-size controls leave.
    line->addWidget(rule, 1);
    // Return does what a click on the apply button does.
    QObject::connect(rule, &QLineEdit::returnPressed, pane, [&d] { d.Push_Selector.push(); });
    auto *apply = boundNamed<QPushButton>(d.Push_Selector, pane, QStringLiteral("Applica la selezione"));
    apply->setToolTip(QStringLiteral("Con Maiusc o Ctrl premuto le spunte già messe restano"));
    line->addWidget(apply);
    line->addStretch();
    return pane;
}

} // namespace qlm::ui
