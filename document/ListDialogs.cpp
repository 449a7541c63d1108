/*
 * Implements the dialogs for saving a named list. Dlg_SaveList reads the name; when a file of that
 * name already sits in the lists folder, it runs Dlg_AlertListExists modally before accepting.
 * Dlg_AlertDeleteList confirms a deletion. Each dialog writes its answer to public fields, which
 * the caller reads after the dialog closes.
 */
#include "document/ListDialogs.h"

#include "app/Main.h"

#include <QDir>
#include <QFileInfo>

namespace qlm {

Dlg_SaveList::Dlg_SaveList(Main &main, const QString &folder, const QString &lastName, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_SaveList"), parent), m_main(main), m_folder(folder), m_lastName(lastName)
{
    setTitle(QStringLiteral("Attenzione"));
    width = 320;
    height = 110;
    ST_Name.setText(QStringLiteral("Nome Lista:"));
    connect(&Ed_ListName, &TextField::textChanged, this, [this] {
        QString t = Ed_ListName.text();
        // The text is set back only when something was removed. setText raises textChanged again,
        // and that second pass finds nothing to strip, so it stops.
        if (t.removeIf(isRefused).size() != Ed_ListName.text().size())
            Ed_ListName.setText(t);
    });
    connect(&PB_Save, &PushButton::action, this, [this] {
        const QString name = Ed_ListName.text().trimmed();
        listName = name;
        // An empty or blank name closes the dialog just like Annulla, leaving listName empty.
        if (name.isEmpty()) {
            close();
            return;
        }
        if (QFileInfo::exists(QDir(m_folder).filePath(name))) {
            Dlg_AlertListExists ask(name);
            m_main.ShowDialog(ask, this, true);
            // Declining the replacement keeps this dialog open, so another name can be typed.
            if (!ask.replace)
                return;
            replaceList = true;
        }
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        listName.clear();
        close();
    });
}

bool Dlg_SaveList::isRefused(QChar c) { return c == QLatin1Char(':') || c == QLatin1Char('/'); }

bool Dlg_SaveList::Ed_ListName_KeyDown(QChar key)
{
    // A refused key is swallowed; any other key replaces the current selection.
    if (isRefused(key))
        return false;
    Ed_ListName.replaceSelection(QString(key));
    return true;
}

void Dlg_SaveList::onOpen()
{
    replaceList = false;
    listName.clear();
    Ed_ListName.setText(m_lastName);
    // The last name comes back fully selected, so typing replaces it.
    Ed_ListName.setSelection(0, int(m_lastName.size()));
}

Dlg_AlertListExists::Dlg_AlertListExists(const QString &name, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertListExists"), parent)
{
    setTitle(QStringLiteral("Attenzione"));
    ST_Message.setText(QStringLiteral("La Lista '%1' esiste già.").arg(name));
    connect(&PB_Replace, &PushButton::action, this, [this] {
        replace = true;
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        replace = false;
        close();
    });
}

Dlg_AlertDeleteList::Dlg_AlertDeleteList(QObject *parent) : DialogModel(QStringLiteral("Dlg_AlertDeleteList"), parent)
{
    setTitle(QStringLiteral("Attenzione"));
    ST_Message.setText(QStringLiteral("Vuoi davvero cancellare la Lista selezionata?"));
    connect(&PB_Ok, &PushButton::action, this, [this] {
        confirmed = true;
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        confirmed = false;
        close();
    });
}

} // namespace qlm
