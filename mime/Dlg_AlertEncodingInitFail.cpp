/*
 * Dialog shown when no converter can be opened for the chosen character set; it warns, in Italian,
 * that the message will go out unencoded, and its OK button closes it.
 */
#include "mime/Dlg_AlertEncodingInitFail.h"

namespace qlm {

Dlg_AlertEncodingInitFail::Dlg_AlertEncodingInitFail(QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertEncodingInitFail"), parent)
{
    width = 420;
    height = 130;
    setTitle(QStringLiteral("Attenzione"));
    ST_Message.setText(QString::fromUtf8("Si è verificato un errore durante l’apertura di TextConverter. "
                                         "Il messaggio non sarà codificato."));
    connect(&PushOK, &PushButton::action, this, &DialogModel::close);
}

} // namespace qlm
