/*
 * Sets up two dialogs for reading delivery notices. The question shows the account's mailbox and a
 * "Leggi" button. The progress window has a bar that runs to 100.
 */
#include "document/Dlg_Bounces.h"

namespace qlm {

Dlg_Bounces::Dlg_Bounces(const QString &account, bool &answer, QObject *parent)
    : ConfirmDialog(QStringLiteral("Dlg_Bounces"),
                    QStringLiteral("Leggo le notifiche di mancato recapito arrivate alla casella dell'account e "
                                   "contrassegno come \"Failed\" i destinatari che non hanno ricevuto il messaggio."),
                    answer, parent)
{
    setTitle(QStringLiteral("Notifiche di mancato recapito"));
    ST_Account.setText(QStringLiteral("Casella: ") + account);
    PB_Ok.setCaption(QStringLiteral("Leggi"));
}

Dlg_BounceProgress::Dlg_BounceProgress(QObject *parent) : ProgressWindow(parent)
{
    setObjectName(QStringLiteral("Dlg_BounceProgress"));
    setTitle(QStringLiteral("Notifiche di mancato recapito"));
    ST_Message.setText(QStringLiteral("Leggo le notifiche di mancato recapito..."));
    ProgressBar1.setMaximum(100);
    // The button only sets cancelled. The code that reads the mailbox has to look at that flag for
    // the button to have any effect.
    connect(&PB_Cancel, &PushButton::action, this, [this] { cancelled = true; });
}

} // namespace qlm
