/*
 * Builds a plain Qt dialog from a dialog model and keeps the two in step. The public constructor
 * hands off to the OwnLayout constructor, which copies names and title and ends the dialog when
 * the model closes or is destroyed. It then lays out the model's direct children with buildForm
 * and takes the model's size. buildForm walks the children in order and binds each known control
 * to a new widget. reject sends Esc and the title bar's close through the model's Cancel button
 * before the model closes.
 */
#include "ui/DialogView.h"

#include "controls/PopupMenu.h"
#include "controls/StyledTextField.h"
#include "controls/WindowModel.h"
#include "ui/Bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qlm {

DialogView::DialogView(DialogModel &model, QWidget *parent) : DialogView(model, parent, OwnLayout{})
{
    // Only this constructor builds the form; a view of its own, built through OwnLayout, gets the
    // names and close handling without it.
    buildForm(model);
    // A zero or negative side keeps the size the layout asks for.
    if (model.width > 0 && model.height > 0)
        resize(model.width, model.height);
}

DialogView::DialogView(DialogModel &model, QWidget *parent, OwnLayout) : QDialog(parent), m_model(&model)
{
    setObjectName(model.objectName());
    setWindowTitle(model.title());
    setAccessibleName(model.title().isEmpty() ? model.objectName() : model.title());
    connect(&model, &WindowModel::titleChanged, this, &QWidget::setWindowTitle);
    // Closing counts as acceptance and destruction as rejection; done() ends a modal exec() with
    // that result.
    connect(&model, &DialogModel::closed, this, [this] { done(QDialog::Accepted); });
    connect(&model, &QObject::destroyed, this, [this] { done(QDialog::Rejected); });
}

void DialogView::buildForm(DialogModel &model)
{
    auto *column = new QVBoxLayout(this);
    // A null form means the next captioned field opens a new form below whatever the column holds
    // by then.
    QFormLayout *form = nullptr;
    auto *buttons = new QHBoxLayout;
    // The stretch comes first, so the buttons added later sit at the right.
    buttons->addStretch();
    // A static text followed by a field is that field's caption.
    QLabel *pendingCaption = nullptr;
    // A field claims a pending caption: the label leaves the column for a form row beside the
    // field, and the field takes its text as accessible name, so "Nome:" gives "Nome".
    const auto place = [&](QWidget *field) {
        if (pendingCaption) {
            if (!form) {
                form = new QFormLayout;
                form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
                column->addLayout(form);
            }
            // The label went into the column when it was read, so it must leave before the form
            // takes it.
            column->removeWidget(pendingCaption);
            pendingCaption->setWordWrap(false);
            pendingCaption->setBuddy(field);
            QString name = pendingCaption->text();
            if (name.endsWith(QLatin1Char(':')))
                name.chop(1);
            if (!name.isEmpty())
                field->setAccessibleName(name);
            form->addRow(pendingCaption, field);
            pendingCaption = nullptr;
        } else {
            // An uncaptioned field ends the current form, so rows below it start a new one.
            form = nullptr;
            column->addWidget(field);
        }
    };
    for (QObject *child : model.children()) {
        // A static text may caption the next field; continue skips the reset at the end so that
        // field can still claim it.
        if (auto *t = qobject_cast<StaticText *>(child)) {
            auto *w = new QLabel(this);
            w->setWordWrap(true);
            ui::bind(*t, *w);
            if (!t->text().isEmpty())
                w->setAccessibleName(t->text());
            form = nullptr;
            column->addWidget(w);
            pendingCaption = w;
            continue;
        }
        // The styled field is tested first because it is also a TextField and would otherwise get
        // a one-line edit.
        if (auto *f = qobject_cast<StyledTextField *>(child)) {
            auto *w = new QPlainTextEdit(this);
            ui::bind(*f, *w);
            place(w);
        } else if (auto *f = qobject_cast<TextField *>(child)) {
            auto *w = new QLineEdit(this);
            if (f->name().contains(QLatin1String("Password"), Qt::CaseInsensitive))
                w->setEchoMode(QLineEdit::Password);
            ui::bind(*f, *w);
            place(w);
        } else if (auto *c = qobject_cast<CheckBox *>(child)) {
            auto *w = new QCheckBox(this);
            ui::bind(*c, *w);
            place(w);
        } else if (auto *m = qobject_cast<PopupMenu *>(child)) {
            auto *w = new QComboBox(this);
            ui::bind(*m, *w);
            place(w);
        } else if (auto *p = qobject_cast<ProgressBar *>(child)) {
            auto *w = new QProgressBar(this);
            ui::bind(*p, *w);
            place(w);
        } else if (auto *b = qobject_cast<PushButton *>(child)) {
            auto *w = new QPushButton(this);
            // Enter in a field does not press a button just because it is auto-default.
            w->setAutoDefault(false);
            ui::bind(*b, *w);
            buttons->addWidget(w);
        } else {
            // A child of no known kind is skipped and leaves a pending caption in place.
            continue;
        }
        // A caption followed by a button, or by a field that took it, is no longer pending.
        pendingCaption = nullptr;
    }
    column->addStretch();
    column->addLayout(buttons);
}

PushButton *DialogView::cancelButton(DialogModel &model)
{
    // PB_Cancel is tried before PushCancel, among direct children only.
    for (const char *name : {"PB_Cancel", "PushCancel"})
        if (auto *b = model.findChild<PushButton *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            return b;
    return nullptr;
}

void DialogView::reject()
{
    // While the model is open, the close goes through the model. If Cancel is missing, hidden or
    // disabled, or if pressing it leaves the model open, the model is closed directly. The pointer
    // is checked again because the push may destroy the model.
    if (m_model && m_model->isOpen()) {
        PushButton *cancel = cancelButton(*m_model);
        if (cancel && cancel->visible() && cancel->enabled())
            cancel->push();
        if (m_model && m_model->isOpen())
            m_model->close();
        return;
    }
    // With the model gone or closed, this is the dialog's plain reject.
    QDialog::reject();
}

} // namespace qlm
