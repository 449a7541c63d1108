#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

class Main;

// Asks the name of a new saved list. "Registra" takes the typed name; when
// a list of that name exists, Dlg_AlertListExists asks whether to replace it
// ("Annulla" there comes back here). "Annulla" leaves listName empty.
class Dlg_SaveList : public DialogModel {
    Q_OBJECT
public:
    Dlg_SaveList(Main &main, const QString &folder, const QString &lastName, QObject *parent = nullptr);
    StaticText ST_Name{QStringLiteral("ST_Name"), this};
    TextField Ed_ListName{QStringLiteral("Ed_ListName"), this};
    PushButton PB_Save{QStringLiteral("PB_Save"), QStringLiteral("Registra"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // The answer: the name, empty after cancelling, and whether the user
    // agreed to replace a list of that name.
    QString listName;
    bool replaceList = false;

    // Typing: false (and nothing inserted) for a character a list name may
    // not hold. Pasted text loses them too.
    bool Ed_ListName_KeyDown(QChar key);
    // ":" of the name rule, and "/", which would lead out of the lists folder.
    static bool isRefused(QChar c);

protected:
    void onOpen() override;

private:
    Main &m_main;
    QString m_folder;
    QString m_lastName;
};

// "Sostituisci" (replace = true) or "Annulla".
class Dlg_AlertListExists : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertListExists(const QString &name, QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PB_Replace{QStringLiteral("PB_Replace"), QStringLiteral("Sostituisci"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    bool replace = false;

protected:
    void onOpen() override { replace = false; }
};

// OK (confirmed = true) or "Annulla".
class Dlg_AlertDeleteList : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertDeleteList(QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    bool confirmed = false;

protected:
    void onOpen() override { confirmed = false; }
};

} // namespace qlm
