/*
 * Drives a document window's vCard import through each of its ways in: dropped files, raw card
 * text, rows dragged from another window, and the file hook. It then checks the recipient rows and
 * the error reports the import leaves behind. The fixture flattens the recipient list and every
 * open Dlg_ImportErrors window into '|'-joined strings, so each test compares whole lists in one
 * assertion. Tests reset state between cases themselves: recipients are removed and open reports
 * deleted, because reported() reads every report under the main window.
 */
#include "document/Dlg_ImportErrors.h"
#include "support/MainFixture.h"

#include <QFile>

namespace qlm::test {
namespace {

class VCardImport : public DocumentFixture {
protected:
    // Each row as "first name|surname|address|company".
    QStringList rows(const Dlg_Mail &d) const
    {
        QStringList out;
        const ListBox &l = d.LB_AddrList;
        for (int r = 0; r < l.rowCount(); ++r)
            out << QStringList{l.cell(r, Dlg_Mail::ColFirstName), l.cell(r, Dlg_Mail::ColSurname),
                               l.cell(r, Dlg_Mail::ColEmail), l.cell(r, Dlg_Mail::ColCompany)}
                       .join(QLatin1Char('|'));
        return out;
    }
    // Shorthand for the fixture's own document; the overload taking a Dlg_Mail serves a second
    // window.
    QStringList rows() const { return rows(*doc); }

    // The rows of the error reports open now, as "address|reason".
    QStringList reported() const
    {
        QStringList out;
        // findChildren searches under the main window, so reports from every document are
        // gathered, and a report left from an earlier case is read again unless deleted.
        for (auto *r : main->findChildren<Dlg_ImportErrors *>())
            for (int i = 0; i < r->LB_ImportErrors.rowCount(); ++i)
                out << r->LB_ImportErrors.cell(i, 0) + QLatin1Char('|') + r->LB_ImportErrors.cell(i, 1);
        return out;
    }

    // QLM_TEST_FIXTURES is a string literal macro, joined to the folder name at compile time.
    static QString fixture(const char *name) { return QStringLiteral(QLM_TEST_FIXTURES "/vcard/") + QLatin1String(name); }
};

// What each real card gives under the import's rules: names cleaned and
// title-cased (the preferences' defaults), one row per address.
TEST_F(VCardImport, DroppedCardFilesGiveOneRowPerAddress)
{
    // Each case lists the rows expected in list order and the failures reported as
    // "address|reason".
    const struct {
        const char *file;
        QStringList rows;
        QStringList errors;
    } cases[] = {
        {"desktop-2.1-cp1252.vcf", {"Pierluigi|Sabà|p.saba@enotecaforli.example.it|Enoteca Di Forlì"}, {}},
        {"phone-2.1-qp.vcf",
         {"Nicolò|Nèri|nicolo.neri@example.it|", "Nicolò|Nèri|n.neri@studio-neri.example.com|",
          "Maria Luisa|D\u2019Amico|marialuisa.damico@example.it|Caffè Del Centro S.n.c."},
         {}},
        {"addressbook-3.0.vcf",
         {"Maria Grazia|Rossi|maria.rossi@studiorossi.example.it|Studio Legale Rossi, Bianchi & Associati",
          "Maria Grazia|Rossi|mariagrazia@example.com|Studio Legale Rossi, Bianchi & Associati",
          "Maria Grazia|Rossi|mg.rossi@example.org|Studio Legale Rossi, Bianchi & Associati",
          "Tipografia Moderna||ordini@tipografiamoderna.example.it|Tipografia Moderna"},
         {}},
        {"webmail-3.0-folded.vcf",
         {"Lucia|De Santis|lucia.desantis.fotografia.matrimoni.e.ritratti@example-studio.it|Fotografia De Santis",
          "Giovanni|Esposito|g.esposito@example.net|"},
         {"lucia@localhost|Difettoso"}},
        // Written by a real address-book program: vCard 2 with no VERSION line, CR LF, UTF-8.
        {"abook-2.1.vcf",
         {"Giulia|Conti|giulia.conti@example.it|", "Giulia|Conti|g.conti@studio.example|",
          "Niccolò|Ferrè|niccolo.ferre@example.it|"},
         {}},
        {"server-4.0.vcf",
         {"Élise|Fontaine|elise.fontaine@example.fr|Fontaine Design",
          "Élise|Fontaine|elise@fontaine-design.example|Fontaine Design",
          "Ufficio Stampa Comune Di Bologna||ufficiostampa@comune.bologna.example.it|"},
         {}},
    };
    for (const auto &c : cases) {
        doc->Recipient_RemoveAll();
        // Reports from the previous case are deleted so reported() sees only this file's failures.
        for (auto *r : main->findChildren<Dlg_ImportErrors *>())
            delete r;
        // A card with several addresses gives one row for each, with its name and company
        // repeated, as the three 'Maria Grazia|Rossi' rows show.
        doc->LB_AddrList_DropFiles({fixture(c.file)});
        EXPECT_EQ(rows(), c.rows) << c.file;
        EXPECT_EQ(reported(), c.errors) << c.file;
        // Every imported row is expected to be counted as checked.
        EXPECT_EQ(doc->gCheckedRecipients, c.rows.size()) << c.file;
        // The selection is expected to rest on the last row added.
        EXPECT_EQ(doc->LB_AddrList.listIndex(), doc->LB_AddrList.rowCount() - 1) << c.file;
        EXPECT_EQ(doc->StatusMessage.text(), "Inattivo...") << c.file;
    }
}

TEST_F(VCardImport, DuplicatesFollowTheDuplicateCheck)
{
    // Lines end in a bare CR; the second address differs from the first only in case, and the
    // third has no domain.
    const QString card = QStringLiteral("BEGIN:VCARD\rN:Neri;Bruno\rEMAIL;TYPE=WORK:bruno@example.it\r"
                                        "EMAIL;TYPE=HOME:BRUNO@example.it\rEMAIL:bruno@\rEND:VCARD\r");
    // The result lists each refused address with a tab, its reason and a CR: the upper-case copy
    // counts as a duplicate, so the check ignores case, and 'bruno@' is refused as malformed.
    EXPECT_EQ(doc->List_ImportVCFData(card, QString()), "BRUNO@example.it\tDuplicato\rbruno@\tDifettoso\r");
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 1);
    EXPECT_EQ(doc->StatusMessage.text(), "Inattivo...");

    // With the check off, the index starts afresh and nothing is a duplicate.
    main->Prefs_Recipients_DupCheck = 0;
    // The second import adds both well-formed addresses, even the one already listed: 1 row from
    // before + 2 = 3. The malformed one is still refused.
    EXPECT_EQ(doc->List_ImportVCFData(card, QString()), "bruno@\tDifettoso\r");
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 3);
}

TEST_F(VCardImport, NamesKeepTheirCaseWithoutTitleCasing)
{
    // With title casing off, the lower-case given name stays 'antonín'.
    main->Prefs_Recipients_Titlecase = 0;
    // A charset of the card's own naming, decoded by its converter.
    doc->List_ImportVCFData(QStringLiteral("BEGIN:VCARD\rN;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:"
                                           "Dvo=F8=E1k;anton=EDn\rORG:acme <s.r.l.>\rEMAIL:a@b.cz\rEND:VCARD\r"),
                            QStringLiteral("/tmp/rubrica.vcf"));
    // The company loses its angle brackets; the double space in the expected value shows that the
    // '<' leaves a space where it stood.
    EXPECT_EQ(rows(), QStringList{"antonín|Dvořák|a@b.cz|acme  s.r.l."});
}

// Rows dragged out of one document are cards another document reads back.
TEST_F(VCardImport, DraggedRowsComeBackAsTheSameRecipients)
{
    // The names and company hold commas and '&', which must come through the drag text unchanged.
    const QStringList people{"Anna|Rossi, Bianchi|anna@example.it|Caffè, Bar & Tabacchi",
                             "Luca||luca@example.org|"};
    for (const QString &p : people) {
        const QStringList f = p.split(QLatin1Char('|'));
        // The cells given start at the first column: an empty cell, then first name, surname and
        // address. The company is set separately.
        const int r = doc->LB_AddrList.addFolder({QString(), f[0], f[1], f[2]});
        doc->LB_AddrList.setCell(r, Dlg_Mail::ColCompany, f[3]);
        doc->LB_AddrList.setSelected(r, true);
    }
    Dlg_Mail *other = main->Document_NewWindow();
    // Title casing is switched off so the names come back exactly as written.
    main->Prefs_Recipients_Titlecase = 0;
    other->LB_AddrList_DropText(doc->LB_AddrList_DragText());
    EXPECT_EQ(rows(*other), people);
}

TEST_F(VCardImport, AFileIsACardFileByNameOrByItsFirstLine)
{
    const QString card = QStringLiteral("BEGIN:VCARD\r\nN:Verdi;Ada\r\nEMAIL:ada@example.it\r\nEND:VCARD\r\n");
    // The .txt name alone would not mark a card; its BEGIN:VCARD first line does.
    ASSERT_TRUE(writeFile(home.path() + "/contatto.txt", card.toUtf8()));
    // A .VCF name on binary content is expected to give neither rows nor an error report.
    ASSERT_TRUE(writeFile(home.path() + "/binario.VCF", QByteArray("\x00\xFF\x40\x00@@\xC3", 7).repeated(5000)));
    doc->LB_AddrList_DropFiles({home.path() + "/contatto.txt", home.path() + "/binario.VCF"});
    EXPECT_EQ(rows(), QStringList{"Ada|Verdi|ada@example.it|"});
    EXPECT_EQ(reported(), QStringList());

    // Through the hook, as the command line reaches it.
    EXPECT_EQ(doc->List_DropImporters.vCardFile(home.path() + "/nessuno.vcf"), QString());
    EXPECT_EQ(doc->StatusMessage.text(), "Il documento \"nessuno.vcf\" non può essere letto.");
}

} // namespace
} // namespace qlm::test
