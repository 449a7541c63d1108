#include "recipients/ImportedText.h"
#include "recipients/VCard.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qlm;

namespace {

QString fixture(const char *name)
{
    QFile f(QStringLiteral(QLM_TEST_FIXTURES "/vcard/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return ImportedText::decode(f.readAll());
}

struct Expected {
    const char *surname;
    const char *firstName;
    const char *company;
    QStringList addresses;
};

void expectCards(const QList<VCard::Card> &cards, const QList<Expected> &expected, const char *what)
{
    ASSERT_EQ(cards.size(), expected.size()) << what;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(std::string(what) + " card " + std::to_string(i + 1));
        EXPECT_EQ(cards[i].surname, QString::fromUtf8(expected[i].surname));
        EXPECT_EQ(cards[i].firstName, QString::fromUtf8(expected[i].firstName));
        EXPECT_EQ(cards[i].company, QString::fromUtf8(expected[i].company));
        EXPECT_EQ(cards[i].addresses, expected[i].addresses);
    }
}

// What real address books write, version by version.
TEST(VCard, ReadsTheCardsAddressBooksWrite)
{
    const struct {
        const char *file;
        QList<Expected> cards;
    } cases[] = {
        // 8-bit Windows-1252 (not UTF-8), parameters on N and ORG.
        {"desktop-2.1-cp1252.vcf",
         {{"Sabà", "Pierluigi", "Enoteca di Forlì", {"p.saba@enotecaforli.example.it"}}}},
        // Quoted-printable UTF-8 with a soft line break inside N; a card
        // with no address at all, whose one name stays the family name.
        {"phone-2.1-qp.vcf",
         {{"Nèri", "Nicolò", "", {"nicolo.neri@example.it", "n.neri@studio-neri.example.com"}},
          {"D\u2019Amico", "Maria Luisa", "Caffè del Centro S.n.c.", {"marialuisa.damico@example.it"}},
          {"Idraulico", "", "", {}}}},
        // TYPE parameters, a grouped EMAIL, an escaped comma; a company card
        // whose N is empty takes its FN.
        {"addressbook-3.0.vcf",
         {{"Rossi", "Maria Grazia", "Studio Legale Rossi, Bianchi & Associati",
           {"maria.rossi@studiorossi.example.it", "mariagrazia@example.com", "mg.rossi@example.org"}},
          {"", "Tipografia Moderna", "Tipografia Moderna", {"ordini@tipografiamoderna.example.it"}}}},
        // A byte-order mark, an address folded over two lines, one that is
        // no address (kept: the import refuses it).
        {"webmail-3.0-folded.vcf",
         {{"De Santis", "Lucia", "Fotografia De Santis",
           {"lucia.desantis.fotografia.matrimoni.e.ritratti@example-studio.it", "lucia@localhost"}},
          {"Esposito", "Giovanni", "", {"g.esposito@example.net"}}}},
        // EMAIL without parameters, PREF=1, LF line ends, a card without N.
        {"server-4.0.vcf",
         {{"Fontaine", "Élise", "Fontaine Design", {"elise.fontaine@example.fr", "elise@fontaine-design.example"}},
          {"", "Ufficio Stampa Comune di Bologna", "", {"ufficiostampa@comune.bologna.example.it"}}}},
    };
    for (const auto &c : cases)
        expectCards(VCard::parse(fixture(c.file)), c.cards, c.file);
}

TEST(VCard, NamesAndValuesByTheRules)
{
    const struct {
        const char *text;
        QList<Expected> cards;
    } cases[] = {
        // Family name, given name and three more components.
        {"BEGIN:VCARD\rN:Verdi;Giuseppe;;;\rEMAIL;TYPE=HOME:g@verdi.it\rEND:VCARD\r",
         {{"Verdi", "Giuseppe", "", {"g@verdi.it"}}}},
        // A name in one piece is the first name.
        {"BEGIN:VCARD\rN:Giuseppe Verdi\rEMAIL:g@verdi.it\rEND:VCARD\r", {{"", "Giuseppe Verdi", "", {"g@verdi.it"}}}},
        // A family name alone, with its separator, stays the surname.
        {"BEGIN:VCARD\rN:Verdi;\rEMAIL:g@verdi.it\rEND:VCARD\r", {{"Verdi", "", "", {"g@verdi.it"}}}},
        // Escaped separators stay inside their component.
        {"BEGIN:VCARD\nN:Rossi\\;Bianchi;Anna\\,Maria\nORG:A\\;B;C\nEND:VCARD\n", {{"Rossi;Bianchi", "Anna,Maria", "A;B", {}}}},
        // Letter case and groups do not matter; the first N, FN and ORG count.
        {"begin:vcard\r\nitem2.n:Neri;Bruno\r\nN:Altro;Nome\r\nOrg:Uno\r\nORG:Due\r\nitem3.email;type=work:b@neri.it\r\n"
         "end:vcard\r\n",
         {{"Neri", "Bruno", "Uno", {"b@neri.it"}}}},
        // Quoted-printable in another charset, named by the card.
        {"BEGIN:VCARD\rN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Cant=F9;Nicol=F2\rEND:VCARD\r",
         {{"Cantù", "Nicolò", "", {}}}},
        // A quoted parameter may hold ":"; the value starts after it.
        {"BEGIN:VCARD\rEMAIL;LABEL=\"casa: estate\":anna@mare.it\rEND:VCARD\r", {{"", "", "", {"anna@mare.it"}}}},
        // The address is taken out of whatever the value holds.
        {"BEGIN:VCARD\rEMAIL;PREF=1:mailto:Anna <anna@mare.it>\rEND:VCARD\r", {{"", "", "", {"anna@mare.it"}}}},
        // Text outside BEGIN ... END is no card.
        {"EMAIL:fuori@carta.it\rBEGIN:VCARD\rEMAIL:dentro@carta.it\rEND:VCARD\rEMAIL:dopo@carta.it\r",
         {{"", "", "", {"dentro@carta.it"}}}},
        // A card left open ends at the next BEGIN or at the end of the text.
        {"BEGIN:VCARD\rN:Uno;A\rEMAIL:a@uno.it\rBEGIN:VCARD\rN:Due;B\rEMAIL:b@due.it\r",
         {{"Uno", "A", "", {"a@uno.it"}}, {"Due", "B", "", {"b@due.it"}}}},
    };
    for (const auto &c : cases)
        expectCards(VCard::parse(QString::fromUtf8(c.text)), c.cards, c.text);
}

// Whatever arrives, the reader ends, and what it gives are cards' values.
TEST(VCard, HostileInputEndsAndGivesNothingElse)
{
    QByteArray binary(70000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 256);
    const QByteArray longLine = "BEGIN:VCARD\r\nNOTE:" + QByteArray(10 * 1024 * 1024, 'x') + "\r\nEMAIL:a@b.it\r\nEND:VCARD";
    const QByteArray flood = "BEGIN:VCARD\r\nEMAIL:" + QByteArray(1024 * 1024, '@') + "\r\nEND:VCARD";
    const QByteArray folded = "BEGIN:VCARD\r\nNOTE:a" + QByteArray(1024 * 1024, '\n').replace("\n", "\r\n b") +
                              "\r\nEMAIL:c@d.it\r\nEND:VCARD";
    const struct {
        const char *what;
        QByteArray bytes;
        QStringList addresses;
    } cases[] = {
        {"binary", binary, {}},
        // A NUL is a control character, which the address rules blank.
        {"NUL bytes in a card", QByteArray("BEGIN:VCARD\r\nEMAIL:a\0b@c.it\r\nEND:VCARD", 38), {"b@c.it"}},
        {"invalid UTF-8", "BEGIN:VCARD\r\nN:\xC3(\xFF;x\r\nEMAIL:a@b.it\r\nEND:VCARD", {"a@b.it"}},
        {"a 10 MB line", longLine, {"a@b.it"}},
        {"a value of nothing but @", flood, {QString(1024 * 1024, QLatin1Char('@'))}},
        {"a million folds", folded, {"c@d.it"}},
        {"BEGIN with nothing after it", "BEGIN:VCARD", {}},
    };
    for (const auto &c : cases) {
        QStringList found;
        for (const VCard::Card &card : VCard::parse(ImportedText::decode(c.bytes)))
            found += card.addresses;
        EXPECT_EQ(found, c.addresses) << c.what;
    }
}

} // namespace
