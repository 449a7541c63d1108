#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

class Main;

// The small modal dialogs that name and delete presets and prefixes. Each
// answers through a property of Main, cleared when it opens.

class Dlg_NewAccount : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_NewAccount(Main &main, QObject *parent = nullptr);
    StaticText ST_Name{QStringLiteral("ST_Name"), this};
    TextField Ed_AccountName{QStringLiteral("Ed_AccountName"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

protected:
    void onOpen() override;

private:
    Main &m_main;
};

// A question with OK and Cancel whose answer is a flag of Main, false until
// OK is pressed.
class ConfirmDialog : public DialogModel {
    Q_OBJECT
public:
    ConfirmDialog(const QString &name, const QString &message, bool &answer, QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

protected:
    void onOpen() override { m_answer = false; }

private:
    bool &m_answer;
};

class Dlg_AlertDeleteAccount : public ConfirmDialog {
    Q_OBJECT
public:
    explicit Dlg_AlertDeleteAccount(Main &main, QObject *parent = nullptr);
};

// Asked when a new preset is given the name of one that exists already.
class Dlg_AlertReplaceAccount : public ConfirmDialog {
    Q_OBJECT
public:
    explicit Dlg_AlertReplaceAccount(Main &main, QObject *parent = nullptr);
};

class Dlg_NewPrefix : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_NewPrefix(Main &main, QObject *parent = nullptr);
    StaticText ST_PrefixName{QStringLiteral("ST_PrefixName"), this};
    TextField Ed_PrefixName{QStringLiteral("Ed_PrefixName"), this};
    StaticText ST_Prefix{QStringLiteral("ST_Prefix"), this};
    TextField Ed_Prefix{QStringLiteral("Ed_Prefix"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

protected:
    void onOpen() override;

private:
    Main &m_main;
};

class Dlg_SavePreset : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_SavePreset(Main &main, QObject *parent = nullptr);
    StaticText ST_Name{QStringLiteral("ST_Name"), this};
    TextField ED_PresetName{QStringLiteral("ED_PresetName"), this};
    PushButton PB_Save{QStringLiteral("PB_Save"), QStringLiteral("Registra"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // Typing: false (and nothing inserted) for the characters a preset name
    // may not hold: | & / and backslash. Pasted text loses them too.
    bool ED_PresetName_KeyDown(QChar key);
    static bool isRefused(QChar c);

protected:
    void onOpen() override;

private:
    Main &m_main;
};

class Dlg_AlertDeletePresets : public ConfirmDialog {
    Q_OBJECT
public:
    explicit Dlg_AlertDeletePresets(Main &main, QObject *parent = nullptr);
};

} // namespace qlm
