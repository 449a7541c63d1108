/*
 * Builds small modal dialogs that hand their answer back by writing a member of Main rather than
 * returning it. Each clears that member when it opens, sets it from its edit fields on OK or Save,
 * clears it again on Cancel, and then closes. A caller reads the member after the dialog ends and
 * finds it empty unless the user confirmed. ConfirmDialog works the same way with a bool held by
 * reference: onOpen sets it false and only OK sets it true. The account and preset alerts are
 * ConfirmDialogs bound to Main's Delete_Account, Replace_Account and Delete_Presets flags.
 */
#include "app/PresetDialogs.h"

#include "app/Main.h"

namespace qlm {

// m_main is a reference, so the Main passed in must outlive the dialog.
Dlg_NewAccount::Dlg_NewAccount(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_NewAccount"), parent), m_main(main)
{
    width = 320;
    height = 110;
    ST_Name.setText(QStringLiteral("Nome:"));
    connect(&PB_Ok, &PushButton::action, this, [this] {
        // The name is copied untrimmed, unlike in Dlg_SavePreset.
        m_main.NewAccountName = Ed_AccountName.text();
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_main.NewAccountName.clear();
        close();
    });
}

void Dlg_NewAccount::onOpen() { m_main.NewAccountName.clear(); }

ConfirmDialog::ConfirmDialog(const QString &name, const QString &message, bool &answer, QObject *parent)
    : DialogModel(name, parent), m_answer(answer)
{
    width = 360;
    height = 110;
    ST_Message.setText(message);
    connect(&PB_Ok, &PushButton::action, this, [this] {
        m_answer = true;
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_answer = false;
        close();
    });
}

Dlg_AlertDeleteAccount::Dlg_AlertDeleteAccount(Main &main, QObject *parent)
    : ConfirmDialog(QStringLiteral("Dlg_AlertDeleteAccount"),
                    QStringLiteral("Vuoi davvero cancellare l'Account selezionato?"), main.Delete_Account, parent)
{
}

Dlg_AlertReplaceAccount::Dlg_AlertReplaceAccount(Main &main, QObject *parent)
    : ConfirmDialog(QStringLiteral("Dlg_AlertReplaceAccount"),
                    QStringLiteral("Esiste già un account con questo nome. Vuoi sostituirlo?"), main.Replace_Account,
                    parent)
{
    PB_Ok.setCaption(QStringLiteral("Sostituisci"));
}

Dlg_NewPrefix::Dlg_NewPrefix(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_NewPrefix"), parent), m_main(main)
{
    width = 320;
    height = 140;
    ST_PrefixName.setText(QStringLiteral("Nome Prefisso:"));
    ST_Prefix.setText(QStringLiteral("Prefisso:"));
    // The prefix field opens holding "[]".
    Ed_Prefix.setText(QStringLiteral("[]"));
    connect(&PB_Ok, &PushButton::action, this, [this] {
        m_main.NewPrefixName = Ed_PrefixName.text();
        m_main.NewPrefix = Ed_Prefix.text();
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_main.NewPrefixName.clear();
        m_main.NewPrefix.clear();
        close();
    });
}

void Dlg_NewPrefix::onOpen()
{
    m_main.NewPrefixName.clear();
    m_main.NewPrefix.clear();
}

Dlg_SavePreset::Dlg_SavePreset(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_SavePreset"), parent), m_main(main)
{
    width = 320;
    height = 110;
    ST_Name.setText(QStringLiteral("Nome:"));
    // Every change, typed or pasted, is stripped of the refused characters and written back.
    connect(&ED_PresetName, &TextField::textChanged, this, [this] {
        QString t = ED_PresetName.text();
        t.removeIf(isRefused);
        ED_PresetName.setText(t);
    });
    connect(&PB_Save, &PushButton::action, this, [this] {
        // A name of spaces only comes back empty, just as on Cancel.
        m_main.PresetName = ED_PresetName.text().trimmed();
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_main.PresetName.clear();
        close();
    });
}

// The four characters refused in preset names are |, &, / and backslash.
bool Dlg_SavePreset::isRefused(QChar c)
{
    return c == QLatin1Char('|') || c == QLatin1Char('&') || c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool Dlg_SavePreset::ED_PresetName_KeyDown(QChar key)
{
    if (isRefused(key))
        return false;
    // An accepted key replaces the current selection, just as typing would.
    ED_PresetName.replaceSelection(QString(key));
    return true;
}

void Dlg_SavePreset::onOpen() { m_main.PresetName.clear(); }

Dlg_AlertDeletePresets::Dlg_AlertDeletePresets(Main &main, QObject *parent)
    : ConfirmDialog(QStringLiteral("Dlg_AlertDeletePresets"),
                    QStringLiteral("Vuoi davvero cancellare le opzioni selezionate?"), main.Delete_Presets, parent)
{
}

} // namespace qlm
