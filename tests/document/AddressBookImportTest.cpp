// "Da Rubrica Indirizzi...": the book, the group and the addresses chosen in
// its dialog, and the cards real programs wrote imported as files.
#include "document/Dlg_ImportAddressBook.h"
#include "document/Dlg_ImportErrors.h"
#include "recipients/AddressBook.h"
#include "support/MainFixture.h"

#include <QCoreApplication>
#include <QDir>

namespace qlm::test {
namespace {

// Helpers shared by the tests below. They turn a document's recipient list, the import-error
// dialogs left under the main window and a pop-up menu's entries into plain QStringLists, so each
// check compares whole lists.
class AddressBookImport : public DocumentFixture {
protected:
    static QString fixture(const char *name)
    {
        // QStringLiteral needs a literal, so QLM_TEST_FIXTURES is joined with "/addressbook/" at
        // compile time and name is appended as given, for example "contacts" or a .vcf path under
        // it.
        return QStringLiteral(QLM_TEST_FIXTURES "/addressbook/") + QLatin1String(name);
    }
    // "first|surname|address|company" per row.
    static QStringList rowsOf(const Dlg_Mail &d)
    {
        QStringList out;
        const ListBox &l = d.LB_AddrList;
        // Rows are read in display order, so the expected lists in the tests also fix the order in
        // which the import added them.
        for (int r = 0; r < l.rowCount(); ++r)
            out << QStringList{l.cell(r, Dlg_Mail::ColFirstName), l.cell(r, Dlg_Mail::ColSurname),
                               l.cell(r, Dlg_Mail::ColEmail), l.cell(r, Dlg_Mail::ColCompany)}
                       .join(QLatin1Char('|'));
        return out;
    }
    // The rows of the reports open now, "address|reason", and the reports closed.
    QStringList takeReported()
    {
        QStringList out;
        // Each import-error dialog under main has its rows read as column 0, a bar and column 1,
        // and is then deleted. A later call sees only reports opened since, so one test case's
        // reports do not carry into the next.
        for (auto *r : main->findChildren<Dlg_ImportErrors *>()) {
            for (int i = 0; i < r->LB_ImportErrors.rowCount(); ++i)
                out << r->LB_ImportErrors.cell(i, 0) + QLatin1Char('|') + r->LB_ImportErrors.cell(i, 1);
            delete r;
        }
        return out;
    }
    static QStringList itemsOf(const PopupMenu &p)
    {
        QStringList out;
        // A separator is written as "-" and any other row as text=tag, the tag being the row's
        // stored value. For example, "Tutti=-1" is the all-contacts entry and "Soci=0" is a group.
        for (int i = 0; i < p.listCount(); ++i)
            out << (p.isSeparator(i) ? QStringLiteral("-") : p.text(i) + QLatin1Char('=') + p.rowTag(i).toString());
        return out;
    }
};

// Every contact or one group, every address or the first: the rows, with
// the names and companies title-cased as the preferences say, and what is
// refused. The book is chosen once and remembered.
TEST_F(AddressBookImport, TheDialogsChoiceImportsGroupsAndAddresses)
{
    // Expected rows are in rowsOf's first|surname|address|company form. The long company shows the
    // title-casing of the default preferences ("Di", "E"), unlike the lower-case form
    // DuplicateCheckOffAndCancel sees with title-casing off.
    const QString mario = "Mario|Rossi|mario.rossi@example.it|Rossi & Figli S.r.l.";
    const QString marioHome = "Mario|Rossi|mario@rossi-casa.example.org|Rossi & Figli S.r.l.";
    const QString francesca = "Francesca|Lo Iacono|francesca.loiacono@example.it|Libreria Àncora";
    const QString francescaWork = "Francesca|Lo Iacono|f.loiacono@libreria-ancora.example.it|Libreria Àncora";
    const QString nicolo = "Nicolò|Bianchi-D'Angelo|nicolo.bianchi@example.it|Società Cooperativa Agricola «La "
                           "Collina Fiorita» Di Montepulciano E Dintorni";
    const QString zoe = "Zoë|Müller|zoe.mueller@example.de|Café Zürich Gmbh";
    // One case per choice made in the dialog: the group picked by its visible name, the value
    // written into CK_AllAddresses, and the rows and "address|reason" reports expected after the
    // import.
    const struct {
        const char *group;
        bool firstOnly;
        QStringList rows;
        QStringList reported;
    } cases[] = {
        {"Tutti",
         false,
         {"Pietro|Sarti|pietro.sarti@example.net|", francesca, francescaWork, "Élodie|Faure|elodie.faure@example.fr|", zoe,
          "Zoë|Müller|zoe@mueller-privat.example.de|Café Zürich Gmbh", "Zoë|Müller|zm@example.ch|Café Zürich Gmbh", mario,
          marioHome, nicolo},
         {"mario.rossi@example.it|Duplicato", "luca.neri@example|Difettoso"}},
        // A contact without address is reported only when one is asked for.
        {"Clienti", true, {francesca, mario, nicolo},
         {"Anna Verdi|Indirizzo E-Mail non trovato", "mario.rossi@example.it|Duplicato"}},
        {"Clienti", false, {francesca, francescaWork, mario, marioHome, nicolo}, {"mario.rossi@example.it|Duplicato"}},
        {"Fornitori", true, {zoe, mario}, {}},
        // The vCard 4.0 group card's members.
        {"Gruppo di lettura", false, {"Pietro|Sarti|pietro.sarti@example.net|", francesca, francescaWork}, {}},
    };
    // Only the first opening starts at AddressBook::defaultFolder() and switches to the fixture
    // folder through PB_Folder. Later cases rely on the dialog remembering that path, which the
    // check on opened confirms for every case.
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.firstOnly ? " first only" : " all addresses"));
        // Each case imports into a fresh window, so rows taken in by earlier cases cannot make
        // this case's addresses duplicates.
        Dlg_Mail *d = main->Document_NewWindow();
        QString opened;
        // The presenter calls this handler when the import dialog is shown, and the handler
        // answers it as a user would: choose the group, set the checkbox, press OK.
        presenter.onDialog("Dlg_ImportAddressBook", [&](DialogModel &model) {
            auto &dialog = static_cast<Dlg_ImportAddressBook &>(model);
            if (first) {
                EXPECT_EQ(dialog.path(), AddressBook::defaultFolder());
                presenter.folderAnswers.enqueue(fixture("contacts"));
                dialog.PB_Folder.push();
                first = false;
            }
            opened = dialog.path();
            // indexOfText finds the group by its text. The cases therefore need not know the
            // pop-up index, which differs from the group's tag, as the pop-up test shows.
            dialog.PopupMenu1.setListIndex(dialog.PopupMenu1.indexOfText(QString::fromUtf8(c.group)));
            dialog.CK_AllAddresses.setValue(c.firstOnly);
            dialog.PB_Ok.push();
        });
        // Starting on the message page lets the check below show that the import switches the
        // window to the recipients page.
        d->TabPanel1.setValue(Dlg_Mail::PageMessage);
        // If Menu_Choose returns false the case stops here, so the row checks never run against an
        // untouched list.
        ASSERT_TRUE(d->Menu_Choose(QStringLiteral("FileMenuImportAddressBook")));
        EXPECT_EQ(opened, fixture("contacts"));
        EXPECT_EQ(d->TabPanel1.value(), int(Dlg_Mail::PageRecipients));
        EXPECT_EQ(rowsOf(*d), c.rows);
        EXPECT_EQ(takeReported(), c.reported);
        // Every imported row is counted as checked. The document is marked changed only when at
        // least one row came in.
        EXPECT_EQ(d->gCheckedRecipients, c.rows.size());
        EXPECT_EQ(d->DocHasChanged, !c.rows.isEmpty());
        // The status line is back to its idle text once the import ends.
        EXPECT_EQ(d->StatusMessage.text(), "Inattivo...");
    }
}

// With the duplicate check off every address comes in again; cancelling
// imports and reports nothing.
TEST_F(AddressBookImport, DuplicateCheckOffAndCancel)
{
    // The book is read directly and List_ImportAddressBookContacts is called without the dialog,
    // after the duplicate check and title-casing are both turned off.
    const AddressBook::Book book = AddressBook::read(fixture("contacts"));
    main->Prefs_Recipients_DupCheck = 0;
    main->Prefs_Recipients_Titlecase = 0;
    const int group = book.groupNamed(QStringLiteral("Clienti"));
    // The returned string is the report, one "address\treason\r" line per refusal, and is empty
    // when nothing is refused. With the last argument true, the contact without an address is
    // reported, as in the dialog's first-only Clienti case.
    EXPECT_EQ(doc->List_ImportAddressBookContacts(book, group, false), "");
    EXPECT_EQ(doc->List_ImportAddressBookContacts(book, group, true),
              "Anna Verdi\tIndirizzo E-Mail non trovato\r");
    QStringList addresses;
    for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
        addresses << doc->LB_AddrList.cell(r, Dlg_Mail::ColEmail);
    // There are 4 copies because each of the two imports brings in both entries of this address
    // that the group holds. The dialog test reports the second entry as Duplicato when the check
    // is on.
    EXPECT_EQ(addresses.count("mario.rossi@example.it"), 4);
    // With Prefs_Recipients_Titlecase at 0, the last row's company keeps its lower-case "di" and
    // "e".
    EXPECT_EQ(doc->LB_AddrList.cell(doc->LB_AddrList.rowCount() - 1, Dlg_Mail::ColCompany),
              "Società Cooperativa Agricola «La Collina Fiorita» di Montepulciano e dintorni");

    const int rows = doc->LB_AddrList.rowCount();
    // The flag is cleared so the cancel below can show that it leaves the flag alone.
    doc->DocHasChanged = false;
    presenter.onDialog("Dlg_ImportAddressBook", [](DialogModel &model) {
        // After a cancel, Menu_Choose still returns true. No rows are added, the document is not
        // marked changed and no report dialog is left open.
        static_cast<Dlg_ImportAddressBook &>(model).PB_Cancel.push();
    });
    EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("FileMenuImportAddressBook")));
    EXPECT_EQ(doc->LB_AddrList.rowCount(), rows);
    EXPECT_FALSE(doc->DocHasChanged);
    EXPECT_TRUE(takeReported().isEmpty());
}

// The group pop-up: "Tutti", a separator only before two groups or more,
// the groups by name; a folder or a file chosen is read and remembered.
TEST_F(AddressBookImport, TheDialogListsTheGroupsOfTheBookChosen)
{
    // With no book in the default folder, the pop-up holds only Tutti and the status text says the
    // book does not exist. OK stays enabled while an entry is selected.
    Dlg_ImportAddressBook missing(*main);
    missing.open();
    EXPECT_EQ(itemsOf(missing.PopupMenu1), QStringList{"Tutti=-1"});
    EXPECT_TRUE(missing.PB_Ok.enabled());
    EXPECT_TRUE(missing.ST_Contacts.text().startsWith("La rubrica non esiste"));
    // Index -1 selects nothing, which disables PB_Ok. Pushing it anyway leaves Transfer_Int_Data
    // at -2, the same value a cancel gives.
    missing.PopupMenu1.setListIndex(-1);
    EXPECT_FALSE(missing.PB_Ok.enabled());
    missing.PB_Ok.push();
    EXPECT_EQ(missing.Transfer_Int_Data, -2);

    // A single card in a subfolder of the default folder makes a book of one contact and one
    // category. With only one group, no separator is inserted.
    ASSERT_TRUE(writeFile(AddressBook::defaultFolder() + "/personale/uno.vcf",
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Uno;Ada\r\nCATEGORIES:Soci\r\n"
                          "EMAIL;TYPE=home:ada@uno.it\r\nEND:VCARD\r\n"));
    Dlg_ImportAddressBook one(*main);
    one.open();
    EXPECT_EQ(itemsOf(one.PopupMenu1), QStringList({"Tutti=-1", "Soci=0"}));
    EXPECT_EQ(one.ST_Contacts.text(), "1 contatto, 1 gruppo");

    // folderAnswers queues what the folder chooser will return. Pushing PB_Folder then reads that
    // book and rebuilds the pop-up.
    presenter.folderAnswers.enqueue(fixture("contacts"));
    one.PB_Folder.push();
    // Groups are listed by name while their tags keep the book's own numbering. Index 3 is
    // therefore Clienti with tag 2, the value OK hands back below.
    EXPECT_EQ(itemsOf(one.PopupMenu1), QStringList({"Tutti=-1", "-", "Amici=1", "Clienti=2", "Fornitori=3",
                                                    "Gruppo di lettura=0"}));
    EXPECT_EQ(one.ST_Contacts.text(), "9 contatti, 4 gruppi");
    // Loading another book resets the selection to Tutti.
    EXPECT_EQ(one.PopupMenu1.listIndex(), 0);
    one.PopupMenu1.setListIndex(3);
    one.CK_AllAddresses.setValue(true);
    one.PB_Ok.push();
    // OK returns the selected tag and the checkbox state through Transfer_Int_Data and
    // Transfer_Bool_Data, and closes the dialog.
    EXPECT_EQ(one.Transfer_Int_Data, 2);
    EXPECT_TRUE(one.Transfer_Bool_Data);
    EXPECT_FALSE(one.isOpen());

    // A cancelled chooser changes nothing; a file of cards is a book too.
    Dlg_ImportAddressBook again(*main);
    // A new dialog opens on the path the previous one remembered.
    again.open();
    EXPECT_EQ(again.path(), fixture("contacts"));
    // No answer is queued, so the file chooser returns nothing and the path stays as it was.
    again.PB_File.push();
    EXPECT_EQ(again.path(), fixture("contacts"));
    presenter.openFileAnswers.enqueue(fixture("esportazione-3.0.vcf"));
    again.PB_File.push();
    // A single .vcf file is read as a whole book. Its categories are tagged 0 to 2 in their own
    // order and listed by name.
    EXPECT_EQ(itemsOf(again.PopupMenu1), QStringList({"Tutti=-1", "-", "Clienti=0", "Estero=2", "Fornitori=1"}));
    again.PB_Cancel.push();
    EXPECT_EQ(again.Transfer_Int_Data, -2);
    // The file chosen is remembered even though this dialog was cancelled.
    EXPECT_EQ(Dlg_ImportAddressBook::rememberedPath(*main), fixture("esportazione-3.0.vcf"));
}

// The cards real programs wrote, dropped as files: one row per address,
// names and companies with their accents, folded lines joined, a second
// address that differs only in letter case refused as a duplicate.
TEST_F(AddressBookImport, RealProgramsCardFilesImportAsVCards)
{
    // Each fixture file is dropped on the recipient list. One expected duplicate differs from an
    // earlier address only in letter case, and the group card with no addresses of its own yields
    // neither rows nor reports.
    const struct {
        const char *file;
        QStringList rows;
        QStringList reported;
    } cases[] = {
        {"esportazione-3.0.vcf",
         {"Maria Grazia|Rossi|maria.rossi@studiorossi.example.it|Studio Legale Rossi, Bianchi & Associati",
          "Maria Grazia|Rossi|mariagrazia@example.com|Studio Legale Rossi, Bianchi & Associati",
          "Maria Grazia|Rossi|mg.rossi@example.org|Studio Legale Rossi, Bianchi & Associati",
          "Jürgen|Weiß|juergen.weiss@baeckerei-weiss.example.de|Bäckerei Weiß",
          "Chiara|Dell'Orto|chiara.dellorto@example.it|Ristorante «Da Chiara» – Cucina Tipica Piemontese E Vini "
          "Delle Langhe Dal 1987"},
         {"Chiara.DellOrto@Example.IT|Duplicato", "paolo.ferri@example|Difettoso"}},
        {"contacts/ufficio/6lsjhoayqr6g5rtx6e839tniu492kua6tean.vcf",
         {"Zoë|Müller|zoe.mueller@example.de|Café Zürich Gmbh",
          "Zoë|Müller|zoe@mueller-privat.example.de|Café Zürich Gmbh", "Zoë|Müller|zm@example.ch|Café Zürich Gmbh"},
         {}},
        {"contacts/ufficio/u7wucxvitgbrghexkwo45mj2j7napw9oy6zt.vcf",
         {"Nicolò|Bianchi-D'Angelo|nicolo.bianchi@example.it|Società Cooperativa Agricola «La Collina Fiorita» Di "
          "Montepulciano E Dintorni"},
         {}},
        {"contacts/amici/opgavy2blb92mg9tct0oxu1k10ld8pd9bz3v.vcf",
         {"Francesca|Lo Iacono|francesca.loiacono@example.it|Libreria Àncora",
          "Francesca|Lo Iacono|f.loiacono@libreria-ancora.example.it|Libreria Àncora"},
         {}},
        {"contacts/amici/gruppo-di-lettura.vcf", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Dlg_Mail *d = main->Document_NewWindow();
        // Each file is dropped into a fresh window, so every case starts from an empty recipient
        // list.
        d->LB_AddrList_DropFiles({fixture(c.file)});
        EXPECT_EQ(rowsOf(*d), c.rows);
        EXPECT_EQ(takeReported(), c.reported);
    }
}

// The command is offered; the other contact programs stay in the menu
// bar and the toolbar's menu, unavailable, and say why.
TEST_F(AddressBookImport, OtherContactProgramsSayWhyTheyAreOff)
{
    // EnableMenuItems sets each command's enabled state and tooltip. The address-book import is
    // enabled and has no tooltip.
    doc->EnableMenuItems();
    EXPECT_TRUE(doc->Menus.isEnabled(QStringLiteral("FileMenuImportAddressBook")));
    EXPECT_TRUE(doc->Menus.command(QStringLiteral("FileMenuImportAddressBook")).toolTip.isEmpty());
    // The toolbar's import menu is built separately, so it is checked on its own to hold the same
    // commands, disabled.
    doc->Interface_BuildImportMenu();
    const Menu &toolbar = doc->ToolbarItem_ImportMenu;
    for (const char *name : {"FileMenuImportAppleMail", "FileMenuImportEntourage", "FileMenuImportNowContact"}) {
        SCOPED_TRACE(name);
        const MenuCommand &c = doc->Menus.command(QString::fromLatin1(name));
        EXPECT_FALSE(doc->Menus.isEnabled(c.name));
        // The tooltip must name the program (the caption less its first three and last three
        // characters) followed by " non è disponibile", and must point to the address-book
        // command.
        EXPECT_TRUE(c.toolTip.contains(c.caption.mid(3).chopped(3) + " non è disponibile")) << c.toolTip.toStdString();
        EXPECT_TRUE(c.toolTip.contains("Da Rubrica Indirizzi..."));
        bool found = false;
        // A command counts as found when any toolbar item's tag equals its name. Each such item
        // must be disabled.
        for (int i = 0; i < toolbar.count(); ++i) {
            if (toolbar.item(i).tag.toString() == c.name) {
                found = true;
                EXPECT_FALSE(toolbar.item(i).enabled);
            }
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
} // namespace qlm::test
