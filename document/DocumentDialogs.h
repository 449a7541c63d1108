#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

class Main;

// The closing question: "Registra" 1, "Non registrare" 0, "Annulla" -1 in
// Main::SaveOnExit (-1 until a button is pressed, so a dismissed dialog cancels).
class Dlg_AlertSaveChanges : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertSaveChanges(Main &main, QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("Registra"), this};
    PushButton PushDoNotSave{QStringLiteral("PushDoNotSave"), QStringLiteral("Non registrare"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

protected:
    void onOpen() override;

private:
    Main &m_main;
};

// Whether the rows go back to the current saved list before closing:
// "Aggiorna" 1, "Ignora" 0, "Annulla" -1 in Main::SaveOnExit.
class Dlg_AlertUpdateListChanges : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertUpdateListChanges(Main &main, QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PB_Update{QStringLiteral("PB_Update"), QStringLiteral("Aggiorna"), this};
    PushButton PB_Ignore{QStringLiteral("PB_Ignore"), QStringLiteral("Ignora"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

protected:
    void onOpen() override;

private:
    Main &m_main;
};

class Dlg_AlertCantSaveFile : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertCantSaveFile(QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PushButton1{QStringLiteral("PushButton1"), QStringLiteral("OK"), this};
};

// An attachment of a document being read cannot be found: look for it
// ("Cerca...", search = true) or stop reading ("Annulla").
class Dlg_AlertAttachmentNotFound : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertAttachmentNotFound(const QString &message, QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PushSearch{QStringLiteral("PushSearch"), QStringLiteral("Cerca..."), this};
    PushButton PushCancel{QStringLiteral("PushCancel"), QStringLiteral("Annulla"), this};
    bool search = false;

protected:
    void onOpen() override { search = false; }
};

} // namespace qlm
