/*
 * Builds the small dialogs that ask for a name. NameView puts each caption beside a line edit in a
 * form, with Cancel and the go-ahead button in the footer. makeNameView chooses the rows and
 * buttons from the model's concrete type. For the preset dialog it also attaches a validator that
 * strips refused characters. It returns null for any other model.
 */
#include "ui/dialogs/NameView.h"

#include "app/PresetDialogs.h"
#include "ui/dialogs/ViewKit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace qlm {

namespace {

// Drops the characters a preset name may not hold as they are typed or
// pasted, so the caret stays where the user put it.
class PresetNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        // Walking backwards keeps a removal from shifting characters that are still unchecked. For
        // example, with "ab!" and the caret at 3, removing a refused "!" gives "ab" with the caret
        // at 2.
        for (int i = int(input.size()) - 1; i >= 0; --i) {
            if (Dlg_SavePreset::isRefused(input.at(i))) {
                input.remove(i, 1);
                if (i < pos)
                    --pos;
            }
        }
        // The input is always Acceptable, because the refused characters are already gone.
        return Acceptable;
    }
};

QString withoutColon(QString text)
{
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

} // namespace

NameView::NameView(DialogModel &model, const QList<Row> &rows, PushButton &goAhead, PushButton &cancel,
                   QWidget *parent)
    : DialogView(model, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    for (const Row &r : rows) {
        auto *field = ui::bound<QLineEdit>(*r.field, this);
        // The caption and the accessible name drop a trailing colon.
        auto *label = ui::bound<QLabel>(*r.caption, this, withoutColon(r.caption->text()));
        label->setBuddy(field);
        field->setAccessibleName(withoutColon(r.caption->text()));
        // Each field is at least 240 px wide.
        field->setMinimumWidth(240);
        form->addRow(label, field);
    }
    column->addLayout(form);
    column->addSpacing(8);
    column->addStretch();
    column->addLayout(ui::footer({}, ui::bound<QPushButton>(cancel, this), ui::bound<QPushButton>(goAhead, this)));
    // The layout will not let the window shrink below what the rows need.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // The width is at least the model's stored width. The height is just what the layout asks for.
    resize(qMax(model.width, sizeHint().width()), sizeHint().height());
}

DialogView *makeNameView(DialogModel &model, QWidget *parent)
{
    if (auto *d = qobject_cast<Dlg_NewAccount *>(&model))
        return new NameView(model, {{&d->ST_Name, &d->Ed_AccountName}}, d->PB_Ok, d->PB_Cancel, parent);
    if (auto *d = qobject_cast<Dlg_NewPrefix *>(&model))
        return new NameView(model, {{&d->ST_PrefixName, &d->Ed_PrefixName}, {&d->ST_Prefix, &d->Ed_Prefix}}, d->PB_Ok,
                            d->PB_Cancel, parent);
    if (auto *d = qobject_cast<Dlg_SavePreset *>(&model)) {
        auto *view = new NameView(model, {{&d->ST_Name, &d->ED_PresetName}}, d->PB_Save, d->PB_Cancel, parent);
        // The line edit is found by the preset field's name.
        if (auto *edit = view->findChild<QLineEdit *>(d->ED_PresetName.name()))
            edit->setValidator(new PresetNameValidator(edit));
        return view;
    }
    // Any other model gets no view, so callers must check for null.
    return nullptr;
}

} // namespace qlm
