#include "ui/DialogView.h"

#include "controls/PopupMenu.h"
#include "controls/StyledTextField.h"
#include "controls/WindowModel.h"
#include "ui/Bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qlm {

DialogView::DialogView(DialogModel &model, QWidget *parent) : QDialog(parent), m_model(&model)
{
    setObjectName(model.objectName());
    setWindowTitle(model.title());
    connect(&model, &WindowModel::titleChanged, this, &QWidget::setWindowTitle);

    auto *column = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QObject *child : model.children()) {
        if (auto *t = qobject_cast<StaticText *>(child)) {
            auto *w = new QLabel(this);
            w->setWordWrap(true);
            ui::bind(*t, *w);
            column->addWidget(w);
        } else if (auto *f = qobject_cast<StyledTextField *>(child)) {
            auto *w = new QPlainTextEdit(this);
            ui::bind(*f, *w);
            column->addWidget(w);
        } else if (auto *f = qobject_cast<TextField *>(child)) {
            auto *w = new QLineEdit(this);
            if (f->name().contains(QLatin1String("Password"), Qt::CaseInsensitive))
                w->setEchoMode(QLineEdit::Password);
            ui::bind(*f, *w);
            column->addWidget(w);
        } else if (auto *c = qobject_cast<CheckBox *>(child)) {
            auto *w = new QCheckBox(this);
            ui::bind(*c, *w);
            column->addWidget(w);
        } else if (auto *m = qobject_cast<PopupMenu *>(child)) {
            auto *w = new QComboBox(this);
            ui::bind(*m, *w);
            column->addWidget(w);
        } else if (auto *p = qobject_cast<ProgressBar *>(child)) {
            auto *w = new QProgressBar(this);
            ui::bind(*p, *w);
            column->addWidget(w);
        } else if (auto *b = qobject_cast<PushButton *>(child)) {
            auto *w = new QPushButton(this);
            w->setAutoDefault(false);
            ui::bind(*b, *w);
            buttons->addWidget(w);
        }
    }
    column->addStretch();
    column->addLayout(buttons);
    if (model.width > 0 && model.height > 0)
        resize(model.width, model.height);

    connect(&model, &DialogModel::closed, this, [this] { done(QDialog::Accepted); });
    connect(&model, &QObject::destroyed, this, [this] { done(QDialog::Rejected); });
}

void DialogView::reject()
{
    if (m_model && m_model->isOpen()) {
        auto *cancel = m_model->findChild<PushButton *>(QStringLiteral("PushCancel"), Qt::FindDirectChildrenOnly);
        if (cancel && cancel->visible() && cancel->enabled())
            cancel->push();
        if (m_model && m_model->isOpen())
            m_model->close();
        return;
    }
    QDialog::reject();
}

} // namespace qlm
