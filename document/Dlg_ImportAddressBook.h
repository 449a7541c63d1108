#pragma once

#include "controls/Control.h"
#include "controls/PopupMenu.h"
#include "controls/WindowModel.h"
#include "recipients/AddressBook.h"

namespace qlm {

class Main;

// "Rubrica Indirizzi": which address book (a folder of vCard files or one
// file, remembered for the next time), which of its groups, and whether one
// address per contact is enough. The answer is Transfer_Int_Data (-2 the
// user cancelled, -1 every contact, else the index of a group in book()'s
// groups) and Transfer_Bool_Data (only the first address of each contact).
class Dlg_ImportAddressBook : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_ImportAddressBook(Main &main, QObject *parent = nullptr);

    StaticText ST_Book{QStringLiteral("ST_Book"), this};
    PushButton PB_Folder{QStringLiteral("PB_Folder"), QStringLiteral("Cartella..."), this};
    PushButton PB_File{QStringLiteral("PB_File"), QStringLiteral("Archivio vCard..."), this};
    StaticText ST_Group{QStringLiteral("ST_Group"), this};
    PopupMenu PopupMenu1{QStringLiteral("PopupMenu1"), this};
    StaticText ST_Contacts{QStringLiteral("ST_Contacts"), this};
    CheckBox CK_AllAddresses{QStringLiteral("CK_AllAddresses"), QStringLiteral("Un indirizzo email per ciascun contatto"),
                             this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("Importa"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    int Transfer_Int_Data = -2;
    bool Transfer_Bool_Data = false;

    const QString &path() const { return m_path; }
    const AddressBook::Book &book() const { return m_book; }

    // Reads the book at path and lists its groups. Opening reads the book
    // last chosen unless one was set before.
    void setPath(const QString &path);
    // "Tutti" (tag -1), a separator when there are two groups or more, then
    // the groups sorted by name (tag: their index); the first item chosen.
    void LoadGroups();
    // Ask for a folder, or for a file of cards; the choice is read and
    // remembered.
    void PB_Folder_Action();
    void PB_File_Action();
    void PB_Ok_Action();
    void PB_Cancel_Action();

    // The book last chosen, or the usual place of address books.
    static QString rememberedPath(const Main &main);
    static void rememberPath(const Main &main, const QString &path);

protected:
    void onOpen() override;

private:
    void choose(const QString &path);

    Main &m_main;
    QString m_path;
    AddressBook::Book m_book;
};

} // namespace qlm
