/*
 * Holds the document's alert dialogs. Two of them write the user's answer into Main::SaveOnExit
 * and reset it to -1 on each open. The attachment alert reports through its own search flag, and
 * the save-failure alert only closes.
 */
#include "document/DocumentDialogs.h"

#include "app/Main.h"
#include "controls/Presenter.h"

namespace qlm {

namespace {
// Wires a button to an answer in Main::SaveOnExit and closes the dialog.
void answer(DialogModel *dlg, PushButton &button, int &target, int value)
{
    // target is captured by reference, so the int must outlive the dialog; the value is stored
    // before close.
    QObject::connect(&button, &PushButton::action, dlg, [dlg, &target, value] {
        target = value;
        dlg->close();
    });
}
} // namespace

Dlg_AlertSaveChanges::Dlg_AlertSaveChanges(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertSaveChanges"), parent), m_main(main)
{
    setTitle(QStringLiteral("Attenzione"));
    ST_Message.setText(QStringLiteral("Registro i cambiamenti al documento attuale prima di chiudere?"));
    answer(this, PB_Ok, m_main.SaveOnExit, 1);
    answer(this, PushDoNotSave, m_main.SaveOnExit, 0);
    answer(this, PB_Cancel, m_main.SaveOnExit, -1);
}

void Dlg_AlertSaveChanges::onOpen()
{
    // This reset on each open makes a dialog closed without a button read as cancel.
    m_main.SaveOnExit = -1;
    m_main.presenter().beep();
}

Dlg_AlertUpdateListChanges::Dlg_AlertUpdateListChanges(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertUpdateListChanges"), parent), m_main(main)
{
    setTitle(QStringLiteral("Attenzione"));
    ST_Message.setText(
        QStringLiteral("Aggiorno la lista attuale dei destinatari con gli ultimi cambiamenti prima di chiudere?"));
    answer(this, PB_Update, m_main.SaveOnExit, 1);
    answer(this, PB_Ignore, m_main.SaveOnExit, 0);
    answer(this, PB_Cancel, m_main.SaveOnExit, -1);
}

// This does the same reset as the save question, but without the beep.
void Dlg_AlertUpdateListChanges::onOpen() { m_main.SaveOnExit = -1; }

Dlg_AlertCantSaveFile::Dlg_AlertCantSaveFile(QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertCantSaveFile"), parent)
{
    setTitle(QStringLiteral("Errore"));
    ST_Message.setText(QStringLiteral(
        "Si è verificato un errore durante la registrazione del documento. Forse è protetto."));
    connect(&PushButton1, &PushButton::action, this, &DialogModel::close);
}

Dlg_AlertAttachmentNotFound::Dlg_AlertAttachmentNotFound(const QString &message, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertAttachmentNotFound"), parent)
{
    setTitle(QStringLiteral("Attenzione"));
    ST_Message.setText(message);
    // Any other way of closing leaves search false, because onOpen resets it.
    connect(&PushSearch, &PushButton::action, this, [this] {
        search = true;
        close();
    });
    connect(&PushCancel, &PushButton::action, this, [this] {
        search = false;
        close();
    });
}

} // namespace qlm
