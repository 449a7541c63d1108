/*
 * Builds a row of tool buttons for four text commands of a document window. Each button pushes a
 * PushButton model of the document and is enabled while that model is. The whole row hides while
 * the format popup selects the styled format.
 */
#include "ui/TextCommandsBar.h"

#include "document/Dlg_Mail.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace qlm::ui {

QWidget *buildTextCommandsBar(Dlg_Mail &d, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("TextCommandsBar"));
    bar->setAccessibleName(QStringLiteral("Impaginazione del testo"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);

    // One button's model, with its theme icon, label and tip; the strings are UTF-8.
    struct Command {
        PushButton &model;
        const char *icon, *text, *tip;
    };
    const Command commands[] = {
        {d.PushLeftJustify, "format-justify-left", "Avvolgi", "Avvolgi il testo a 72 caratteri"},
        {d.PushCenter, "format-justify-center", "Centra", "Centra le righe su 72 caratteri"},
        {d.PushRight, "format-justify-right", "A destra", "Allinea le righe a destra su 72 caratteri"},
        {d.PushJustify, "format-justify-fill", "Giustifica", "Giustifica le righe su 72 caratteri"},
    };
    for (const Command &c : commands) {
        auto *b = new QToolButton(bar);
        b->setObjectName(c.model.name());
        b->setIcon(QIcon::fromTheme(QLatin1String(c.icon)));
        b->setText(QString::fromUtf8(c.text));
        // When the theme lacks the icon, the button shows text only.
        b->setToolButtonStyle(b->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        b->setToolTip(QString::fromUtf8(c.tip));
        b->setAccessibleName(QString::fromUtf8(c.tip));
        b->setAutoRaise(true);
        PushButton &model = c.model;
        // A click goes to the model. The button's enabled state follows the model's and is also
        // set once here.
        QObject::connect(b, &QToolButton::clicked, &model, [&model] { model.push(); });
        const auto follow = [b, &model] { b->setEnabled(model.enabled()); };
        follow();
        QObject::connect(&model, &Control::enabledChanged, b, follow);
        h->addWidget(b);
    }
    h->addStretch();

    // The styled format has its own bar with these commands.
    const auto follow = [bar, &d] { bar->setVisible(d.PopupFormat.listIndex() != Dlg_Mail::FormatStyled); };
    follow();
    QObject::connect(&d.PopupFormat, &Control::changed, bar, follow);
    return bar;
}

} // namespace qlm::ui
