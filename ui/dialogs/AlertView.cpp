/*
 * Lays out an alert from its model's children. The kind's icon sits at the left. Texts, check
 * boxes and progress bars are stacked on the right in model order, and push buttons go at the
 * foot. The cancel button and one go-ahead button take the footer's fixed places, and any other
 * buttons go before them.
 */
#include "ui/dialogs/AlertView.h"

#include "controls/Control.h"
#include "ui/dialogs/ViewKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qlm {

namespace {

struct KindLook {
    QStyle::StandardPixmap pixmap;
    const char *accessibleName;
};

// Note, and any kind not listed, get the information icon.
KindLook lookOf(AlertView::Kind kind)
{
    switch (kind) {
    case AlertView::Kind::Question:
        return {QStyle::SP_MessageBoxQuestion, "Domanda"};
    case AlertView::Kind::Caution:
        return {QStyle::SP_MessageBoxWarning, "Attenzione"};
    case AlertView::Kind::Stop:
        return {QStyle::SP_MessageBoxCritical, "Errore"};
    case AlertView::Kind::Document:
        return {QStyle::SP_FileIcon, "Documento"};
    case AlertView::Kind::Note:
        break;
    }
    return {QStyle::SP_MessageBoxInformation, "Informazione"};
}

// Buttons that go ahead, most wanted first: the default of the alert.
const char *const kGoAhead[] = {"PB_Ok", "PushOK", "PB_Save", "PB_Update", "PushSearch", "PushButton1", "PushEdit"};

} // namespace

AlertView::Kind AlertView::kindNamed(const QString &icon)
{
    // Names are compared exactly. No name gives Question, and every unlisted name, "note"
    // included, gives Note.
    if (icon == QLatin1String("caution"))
        return Kind::Caution;
    if (icon == QLatin1String("stop"))
        return Kind::Stop;
    if (icon == QLatin1String("text-document"))
        return Kind::Document;
    return Kind::Note;
}

AlertView::AlertView(DialogModel &model, Kind kind, QWidget *parent)
    : DialogView(model, parent, OwnLayout{}), m_kind(kind)
{
    const KindLook look = lookOf(kind);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setAccessibleName(QString::fromUtf8(look.accessibleName));
    // The icon is drawn at the style's message-box icon size.
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(look.pixmap, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    QList<QPushButton *> buttons;
    QPushButton *cancel = nullptr;
    // The cancel model is kept out of the button list, so it never competes for go-ahead.
    PushButton *cancelModel = cancelButton(model);
    bool first = true;
    for (QObject *child : model.children()) {
        if (auto *t = qobject_cast<StaticText *>(child)) {
            auto *label = ui::bound<QLabel>(*t, this, t->text());
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The minimum width keeps a wrapped message from being squeezed into a narrow column.
            label->setMinimumWidth(360);
            // The first text is the message; what follows explains it.
            if (first) {
                QFont f = label->font();
                f.setBold(true);
                label->setFont(f);
            }
            first = false;
            texts->addWidget(label);
        } else if (auto *c = qobject_cast<CheckBox *>(child)) {
            texts->addWidget(ui::bound<QCheckBox>(*c, this));
        } else if (auto *p = qobject_cast<ProgressBar *>(child)) {
            texts->addWidget(ui::bound<QProgressBar>(*p, this, QStringLiteral("Avanzamento")));
        } else if (auto *b = qobject_cast<PushButton *>(child)) {
            auto *w = ui::bound<QPushButton>(*b, this);
            if (b == cancelModel)
                cancel = w;
            else
                buttons << w;
        }
    }
    texts->addStretch();

    QPushButton *goAhead = nullptr;
    // Names are tried in kGoAhead's order, so a PB_Ok wins over a PB_Save even when it comes later
    // among the children. With no match, the first non-cancel button is used.
    for (const char *name : kGoAhead) {
        for (QPushButton *b : buttons)
            if (!goAhead && b->objectName() == QLatin1String(name))
                goAhead = b;
    }
    if (!goAhead && !buttons.isEmpty())
        goAhead = buttons.first();
    // The chosen button leaves the list, so it is not added to the footer twice.
    buttons.removeOne(goAhead);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 12);
    column->setSpacing(18);
    column->addLayout(top, 1);
    // A progress window has no buttons, so it gets no footer.
    if (goAhead || cancel || !buttons.isEmpty()) {
        auto *row = ui::footer({}, cancel, goAhead);
        for (int i = 0; i < buttons.size(); ++i) {
            // The extra buttons do not become default when focused, so Enter stays with the
            // go-ahead button.
            buttons[i]->setAutoDefault(false);
            row->insertWidget(i, buttons[i]);
        }
        column->addLayout(row);
    }
    // The dialog is held at its layout's size hint and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace qlm
