/*
 * Lets the user pick an address book, either a folder of vCard files or one vCard file, and then
 * one of its groups. The chosen path is stored in an INI file of its own in the preferences
 * folder. Each opening resets the answer to -2 and reads that stored path only when no path was
 * set before. setPath reads the book, writes a summary line and refills the group menu. "Importa"
 * then turns the chosen menu row's tag into Transfer_Int_Data.
 */
#include "document/Dlg_ImportAddressBook.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/FileTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <numeric>

namespace qlm {

namespace {

// The preferences file has no place for it, so the choice lives in a small
// settings file of its own beside it.
QString settingsFile(const Main &main) { return main.Folder_Prefs + QStringLiteral("/Rubrica.ini"); }

// QSettings reads the part before the slash as the INI section and the rest as the key.
const QString kPathKey = QStringLiteral("Rubrica/Percorso");

} // namespace

Dlg_ImportAddressBook::Dlg_ImportAddressBook(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_ImportAddressBook"), parent), m_main(main)
{
    setTitle(QStringLiteral("Rubrica Indirizzi"));
    width = 440;
    height = 220;
    ST_Group.setText(QStringLiteral("Gruppo:"));
    PB_Ok.setEnabled(false);
    // "Importa" is enabled only while the menu has a chosen row.
    connect(&PopupMenu1, &PopupMenu::change, this, [this] { PB_Ok.setEnabled(PopupMenu1.listIndex() >= 0); });
    connect(&PB_Folder, &PushButton::action, this, &Dlg_ImportAddressBook::PB_Folder_Action);
    connect(&PB_File, &PushButton::action, this, &Dlg_ImportAddressBook::PB_File_Action);
    connect(&PB_Ok, &PushButton::action, this, &Dlg_ImportAddressBook::PB_Ok_Action);
    connect(&PB_Cancel, &PushButton::action, this, &Dlg_ImportAddressBook::PB_Cancel_Action);
}

void Dlg_ImportAddressBook::onOpen()
{
    // The answer is reset on each opening, so the result of an earlier use does not carry over.
    Transfer_Int_Data = -2;
    // m_path survives closing, so a book already chosen is not read again on later openings.
    if (m_path.isEmpty())
        setPath(rememberedPath(m_main));
}

void Dlg_ImportAddressBook::setPath(const QString &path)
{
    m_path = path;
    m_book = AddressBook::read(path);
    ST_Book.setText(QStringLiteral("Rubrica: %1").arg(QDir::toNativeSeparators(path)));
    const qsizetype contacts = m_book.contacts.size();
    QString count;
    // A missing path takes precedence over any count. For example, 3 contacts and 1 group give "3
    // contatti, 1 gruppo", while 1 contact and no groups give "1 contatto, 0 gruppi".
    if (!QFileInfo::exists(path))
        count = QStringLiteral("La rubrica non esiste: scegli una cartella o un archivio vCard.");
    else if (contacts == 0)
        count = QStringLiteral("Nessun contatto");
    else
        count = (contacts == 1 ? QStringLiteral("1 contatto") : QStringLiteral("%1 contatti").arg(contacts)) +
                (m_book.groups.size() == 1 ? QStringLiteral(", 1 gruppo")
                                           : QStringLiteral(", %1 gruppi").arg(m_book.groups.size()));
    // The number of unreadable files is added in every case, even after the "does not exist"
    // message.
    if (!m_book.unreadable.isEmpty())
        count += QStringLiteral(" (%1 archivi illeggibili)").arg(m_book.unreadable.size());
    ST_Contacts.setText(count);
    LoadGroups();
}

void Dlg_ImportAddressBook::LoadGroups()
{
    // Indices are sorted rather than the groups, so each menu tag stays the group's position in
    // book().groups. Names are compared without case, and the stable sort keeps equal names in
    // book order. For example, groups "b" and "A" give the order [1, 0].
    QList<int> order(m_book.groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_book.groups.at(a).name.compare(m_book.groups.at(b).name, Qt::CaseInsensitive) < 0;
    });
    PopupMenu1.deleteAllRows();
    PopupMenu1.addRow(QStringLiteral("Tutti"), -1);
    // With a single group the menu is just "Tutti" and that group, with no separator.
    if (order.size() >= 2)
        PopupMenu1.addSeparator();
    for (int g : order)
        PopupMenu1.addRow(m_book.groups.at(g).name, g);
    PopupMenu1.setListIndex(0);
    // The button is set here directly, so it matches the rebuilt menu at once.
    PB_Ok.setEnabled(PopupMenu1.listIndex() >= 0);
}

void Dlg_ImportAddressBook::choose(const QString &path)
{
    // An empty path means the chooser was cancelled: nothing is stored and the book is not read
    // again.
    if (path.isEmpty())
        return;
    rememberPath(m_main, path);
    setPath(path);
}

void Dlg_ImportAddressBook::PB_Folder_Action()
{
    // The chooser starts in the current path when it is a folder, otherwise in the folder that
    // holds the current file.
    const QFileInfo now(m_path);
    choose(m_main.presenter().chooseFolder(QStringLiteral("Scegli la cartella della rubrica"),
                                           now.isDir() ? m_path : now.absolutePath()));
}

void Dlg_ImportAddressBook::PB_File_Action()
{
    choose(m_main.presenter().chooseOpenFile(QStringLiteral("Scegli un archivio vCard"), {FileTypes::All}));
}

void Dlg_ImportAddressBook::PB_Ok_Action()
{
    const int index = PopupMenu1.listIndex();
    // "Tutti" passes its tag of -1 straight through. With no chosen row the answer is -2, the same
    // as cancelling.
    Transfer_Int_Data = index < 0 ? -2 : PopupMenu1.rowTag(index).toInt();
    Transfer_Bool_Data = CK_AllAddresses.value();
    close();
}

void Dlg_ImportAddressBook::PB_Cancel_Action()
{
    Transfer_Int_Data = -2;
    close();
}

QString Dlg_ImportAddressBook::rememberedPath(const Main &main)
{
    // A missing or empty stored value falls back to AddressBook::defaultFolder().
    const QString path = QSettings(settingsFile(main), QSettings::IniFormat).value(kPathKey).toString();
    return path.isEmpty() ? AddressBook::defaultFolder() : path;
}

void Dlg_ImportAddressBook::rememberPath(const Main &main, const QString &path)
{
    QSettings settings(settingsFile(main), QSettings::IniFormat);
    settings.setValue(kPathKey, path);
}

} // namespace qlm
