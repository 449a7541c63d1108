/*
 * Tests reading vCard address books into contacts and groups, from a fixture folder, from single
 * files and from cards written on the fly. The helpers flatten a Book into strings: one per
 * contact with name, company and addresses, and one per group with its members, which are stored
 * as indices into contacts and shown by first name. The first test checks the contact order, the
 * group memberships and the lookups groupNamed and members on fixtures. The second builds cards in
 * a temporary folder to check how categories, group cards and member addresses join, and which
 * files count as cards.
 */
#include "recipients/AddressBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qlm;

namespace {

// The fixture path is built from the QLM_TEST_FIXTURES macro and the addressbook subfolder; the
// name may point to a folder of cards or to one file.
QString fixture(const char *name) { return QStringLiteral(QLM_TEST_FIXTURES "/addressbook/") + QLatin1String(name); }

// "first surname|company|addresses" per contact, "name: members" per group.
QStringList contactsOf(const AddressBook::Book &b)
{
    QStringList out;
    for (const AddressBook::Contact &c : b.contacts)
        out << c.firstName + QLatin1Char(' ') + c.surname + QLatin1Char('|') + c.company + QLatin1Char('|') +
                   c.addresses.join(QLatin1Char(','));
    return out;
}
QStringList groupsOf(const AddressBook::Book &b)
{
    QStringList out;
    for (const AddressBook::Group &g : b.groups) {
        QStringList members;
        // Each member is an index into b.contacts, so the contact's first name stands for it in
        // the expected strings.
        for (int m : g.members)
            members << b.contacts.at(m).firstName;
        out << g.name + QStringLiteral(": ") + members.join(QLatin1Char(','));
    }
    return out;
}

// The books real programs wrote: a folder of 3.0 and 4.0 cards, one card a
// file, with a 4.0 group card; and one file of several 3.0 cards.
TEST(AddressBook, ReadsTheBooksRealProgramsWrite)
{
    const AddressBook::Book folder = AddressBook::read(fixture("contacts"));
    EXPECT_EQ(contactsOf(folder),
              QStringList({"Pietro Sarti||pietro.sarti@example.net",
                           "Francesca Lo Iacono|Libreria Àncora|francesca.loiacono@example.it,"
                           "f.loiacono@libreria-ancora.example.it",
                           "Élodie Faure||elodie.faure@example.fr", "Anna Verdi|Studio Verdi|",
                           "Zoë Müller|Café Zürich GmbH|zoe.mueller@example.de,zoe@mueller-privat.example.de,"
                           "zm@example.ch",
                           "Mario Rossi|Rossi & Figli S.r.l.|mario.rossi@example.it,mario@rossi-casa.example.org",
                           "Giulia Rossi|Rossi & Figli S.r.l.|mario.rossi@example.it",
                           "Nicolò Bianchi-D'Angelo|Società Cooperativa Agricola «La Collina Fiorita» di "
                           "Montepulciano e dintorni|nicolo.bianchi@example.it",
                           "Luca Neri||luca.neri@example"}));
    // The group card comes before the cards it names and is no contact.
    EXPECT_EQ(groupsOf(folder), QStringList({"Gruppo di lettura: Pietro,Francesca", "Amici: Francesca,Élodie",
                                             "Clienti: Francesca,Anna,Mario,Giulia,Nicolò", "Fornitori: Zoë,Mario"}));
    EXPECT_TRUE(folder.unreadable.isEmpty());
    // The lookup ignores letter case: "CLIENTI" finds the group stored as "Clienti" at index 2,
    // and a name no group has gives -1.
    EXPECT_EQ(folder.groupNamed(QStringLiteral("CLIENTI")), 2);
    EXPECT_EQ(folder.groupNamed(QStringLiteral("Nessuno")), -1);
    // With -1, members gives every contact: 9, one for each entry in the contact list above.
    EXPECT_EQ(folder.members(-1).size(), 9);
    // Group 3 is "Fornitori", whose members Zoë and Mario sit at indices 4 and 5 of the contacts.
    EXPECT_EQ(folder.members(3), QList<int>({4, 5}));
    // Index 4 is past the four groups, and it gives an empty list rather than failing.
    EXPECT_TRUE(folder.members(4).isEmpty());

    // One book of the folder on its own.
    EXPECT_EQ(AddressBook::read(fixture("contacts/amici")).contacts.size(), 3);

    const AddressBook::Book file = AddressBook::read(fixture("esportazione-3.0.vcf"));
    EXPECT_EQ(contactsOf(file),
              QStringList({"Maria Grazia Rossi|Studio Legale Rossi, Bianchi & Associati|"
                           "maria.rossi@studiorossi.example.it,mariagrazia@example.com,mg.rossi@example.org",
                           "Jürgen Weiß|Bäckerei Weiß|juergen.weiss@baeckerei-weiss.example.de",
                           "Chiara Dell'Orto|Ristorante «Da Chiara» – Cucina tipica piemontese e vini delle Langhe "
                           "dal 1987|chiara.dellorto@example.it,Chiara.DellOrto@Example.IT",
                           "Paolo Ferri||paolo.ferri@example", "Ilaria Conti|Conti Srl|"}));
    // Jürgen's card puts him in two groups, so one contact can be a member of several groups.
    EXPECT_EQ(groupsOf(file), QStringList({"Clienti: Maria Grazia,Chiara,Ilaria", "Fornitori: Jürgen", "Estero: Jürgen"}));
}

// What the programs above did not write: groups named in another letter
// case or with an escaped comma, members by address, a book that is not there.
TEST(AddressBook, GroupsJoinByNameUidAndAddress)
{
    QTemporaryDir dir;
    // Parent folders are made first because the cards sit in subfolders a and b, so reading
    // dir.path() must descend into them.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The escaped comma keeps "Soci\, amici" as one category, and "clienti" is a second one.
    write("a/uno.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:AAA\r\nN:Uno;Ada\r\n"
                       "CATEGORIES:Soci\\, amici,clienti\r\nEMAIL;TYPE=work:ada@uno.it\r\nEND:VCARD\r\n");
    write("b/due.VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Due;Bea\r\nCATEGORIES:CLIENTI\r\n"
                       "EMAIL;TYPE=home:bea@due.it\r\nEND:VCARD\r\n");
    // The group card names Bea by her address in capitals and also names a UID that no card has;
    // the expected result lists only Bea, so addresses match regardless of case and the unknown
    // UID adds nobody.
    write("b/gruppo.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Soci\\, amici\r\n"
                          "MEMBER:mailto:BEA@due.it\r\nMEMBER:urn:uuid:zzz\r\nEND:VCARD\r\n");
    // This file holds a card but does not end in .vcf, so Cleo must not appear.
    write("b/note.txt", "BEGIN:VCARD\r\nN:Tre;Cleo\r\nEND:VCARD\r\n");
    const AddressBook::Book book = AddressBook::read(dir.path());
    // "clienti" keeps the spelling of the first card that used it, and Bea's "CLIENTI" joins that
    // group instead of starting another.
    EXPECT_EQ(groupsOf(book), QStringList({"Soci, amici: Ada,Bea", "clienti: Ada,Bea"}));
    EXPECT_EQ(book.contacts.size(), 2) << "only .vcf files are cards";

    // A path that does not exist gives an empty book, with the path listed in unreadable rather
    // than a failure.
    const AddressBook::Book missing = AddressBook::read(dir.filePath("altrove.vcf"));
    EXPECT_TRUE(missing.contacts.isEmpty());
    EXPECT_EQ(missing.unreadable, QStringList{dir.filePath("altrove.vcf")});
}

} // namespace
