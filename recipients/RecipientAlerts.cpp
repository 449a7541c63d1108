/*
 * Builds the recipient questions: the base dialog sets its size and message and ties OK and Cancel
 * to the accepted flag, and each subclass supplies only its dialog name and Italian message text.
 */
#include "recipients/RecipientAlerts.h"

namespace qlm {

RecipientQuestion::RecipientQuestion(const QString &name, const QString &message, QObject *parent)
    : DialogModel(name, parent)
{
    width = 440;
    height = 150;
    ST_Message.setText(message);
    // Each button sets accepted before closing, so code that reads the flag after the dialog
    // closes sees that button's answer.
    connect(&PB_Ok, &PushButton::action, this, [this] {
        accepted = true;
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        accepted = false;
        close();
    });
}

Dlg_AlertNoListSelected::Dlg_AlertNoListSelected(QObject *parent)
    : RecipientQuestion(QStringLiteral("Dlg_AlertNoListSelected"),
                        QStringLiteral("Stai per aggiungere o modificare un destinatario nel documento attuale senza "
                                       "aver prima selezionato una lista. I cambiamenti verranno applicati solo a "
                                       "questo documento. Vuoi continuare?"),
                        parent)
{
}

// The address is put between the angle brackets by arg, exactly as given.
Dlg_AlertRecipientAlreadyExists::Dlg_AlertRecipientAlreadyExists(const QString &address, QObject *parent)
    : RecipientQuestion(QStringLiteral("Dlg_AlertRecipientAlreadyExists"),
                        QStringLiteral("L'indirizzo <%1> è già presente tra i destinatari. Sei sicuro di volerlo "
                                       "aggiungere di nuovo?")
                            .arg(address),
                        parent)
{
}

} // namespace qlm
