/*
 * Covers List_ImportAddressFromText, which scans free text for addresses, guesses display names,
 * adds each accepted address as a checked recipient, and returns the refused ones as "address TAB
 * reason CR" lines. It also covers the paste-special menu that feeds the clipboard into that
 * import and opens an error report. Finally it covers the plain-text dialog and
 * List_ImportPlainAddresses, which take bare addresses with no names and no report.
 * DocumentFixture supplies doc, the document window under test. Preferences on main switch name
 * guessing, title-casing and the duplicate check.
 */
#include "document/Dlg_ImportErrors.h"
#include "document/Dlg_ImportPlainText.h"
#include "support/MainFixture.h"

#include <QFile>

namespace qlm::test {
namespace {

class FreeTextImport : public DocumentFixture {
protected:
    // Each row as "first name|surname|address|company".
    QStringList rows() const
    {
        // Flattens each recipient row to "first|surname|address|company", so one string comparison
        // checks four columns.
        QStringList out;
        const ListBox &l = doc->LB_AddrList;
        for (int r = 0; r < l.rowCount(); ++r)
            out << QStringList{l.cell(r, Dlg_Mail::ColFirstName), l.cell(r, Dlg_Mail::ColSurname),
                               l.cell(r, Dlg_Mail::ColEmail), l.cell(r, Dlg_Mail::ColCompany)}
                       .join(QLatin1Char('|'));
        return out;
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        // Writes raw bytes, not text, so a test can feed files in encodings other than UTF-8 and
        // binary files to the import.
        const QString path = home.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

// How a display name is guessed from the text around an address.
TEST_F(FreeTextImport, NamesAreGuessedFromTheTextAroundTheAddress)
{
    // Each line must yield exactly one row, matching the expected row. A bare address lends its
    // local part as a title-cased name, a "Surname, Name" form keeps only what follows the comma,
    // link text and decoded MIME words stand as names, and a tab-separated record fills first
    // name, surname, company and address in that order.
    const struct {
        const char *line;
        const char *row;
    } cases[] = {
        {"Mario Rossi <mario.rossi@example.it>", "Mario Rossi||mario.rossi@example.it|"},
        {"Rossi, Mario <mario.rossi@example.it>", "Mario||mario.rossi@example.it|"},
        {"From: Mario Rossi <mario.rossi@example.it>", "Mario Rossi||mario.rossi@example.it|"},
        {"anna.verdi@example.it (anna verdi)", "Anna Verdi||anna.verdi@example.it|"},
        {"\"Bianchi Luca\" luca.bianchi@example.com", "Bianchi Luca||luca.bianchi@example.com|"},
        {"<a href=\"mailto:info@negozio.example.it\">Negozio di Anna</a>", "Negozio Di Anna||info@negozio.example.it|"},
        {"<a href=\"mailto:x@y.it\"><font color=red>Offerte</font></a>", "Offerte||x@y.it|"},
        {"=?ISO-8859-1?Q?Nicol=F2_Cant=F9?= <nicolo@example.it>", "Nicolò Cantù||nicolo@example.it|"},
        // Words of a header's routing line are no names.
        {"for <posta@example.it>; Tue, 5 Mar 2024", "||posta@example.it|"},
        {"sandro@example.it", "Sandro||sandro@example.it|"},
        // A record: first name, surname, company, address, optional fields.
        {"anna\tbianchi\tAcme S.r.l.\tanna@acme.example.it\tMilano", "Anna|Bianchi|anna@acme.example.it|Acme S.r.l."},
        // A record whose address sits in another field; names equal to it go.
        {"\t\tluca@example.org", "||luca@example.org|"},
    };
    for (const auto &c : cases) {
        // The list is cleared before each case, so rows() holds only what this line produced, and
        // an empty return means no address was refused.
        doc->Recipient_RemoveAll();
        EXPECT_EQ(doc->List_ImportAddressFromText(QString::fromUtf8(c.line)), QString()) << c.line;
        EXPECT_EQ(rows(), QStringList{QString::fromUtf8(c.row)}) << c.line;
    }
    // The last case had no optional fields, so ColOpt1 is empty. The next record is added as row
    // 1, and its fifth and sixth fields land in ColOpt1 and the column after it.
    EXPECT_EQ(doc->LB_AddrList.cell(0, Dlg_Mail::ColOpt1), QString());
    doc->List_ImportAddressFromText(QStringLiteral("a\tb\tc\td@e.it\tMilano\tTorino"));
    EXPECT_EQ(doc->LB_AddrList.cell(1, Dlg_Mail::ColOpt1), "Milano");
    EXPECT_EQ(doc->LB_AddrList.cell(1, Dlg_Mail::ColOpt1 + 1), "Torino");
}

TEST_F(FreeTextImport, EveryAddressOfALineIsARecipientWithItsOwnName)
{
    // The lines end in CRLF, LF and CR, and every one of these separators must split lines. The
    // Received header line yields no row at all, and the last line has no address.
    const QString text = QStringLiteral(
        "To: Anna Bianchi <anna@example.it>, Bruno Neri <bruno@example.it>\r\n"
        "carla@example.it, dario@example.it; \"Elena\" <elena@example.it>\n"
        "Received: from mx.example.it by mail for <nessuno@example.it>\r"
        "nessun indirizzo qui\n");
    EXPECT_EQ(doc->List_ImportAddressFromText(text), QString());
    EXPECT_EQ(rows(), QStringList({"Anna Bianchi||anna@example.it|", "Bruno Neri||bruno@example.it|",
                                   "Carla||carla@example.it|", "Dario||dario@example.it|",
                                   "Elena||elena@example.it|"}));
    // Every added row is checked and counted in gCheckedRecipients, the status text follows that
    // count, and the import marks the document changed.
    EXPECT_EQ(doc->gCheckedRecipients, 5);
    EXPECT_EQ(doc->ST_UserCount.text(), "5 utenti nella Lista");
    EXPECT_TRUE(doc->DocHasChanged);
    for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
        EXPECT_TRUE(doc->LB_AddrList.cellCheck(r));

    // Without guessing, and without title-casing, names stay as they are.
    main->Prefs_ExtractRecipientName = 0;
    doc->List_ImportAddressFromText(QStringLiteral("Franco <franco@example.it>"));
    main->Prefs_ExtractRecipientName = 1;
    main->Prefs_Recipients_Titlecase = 0;
    doc->List_ImportAddressFromText(QStringLiteral("giulia rossi <giulia@example.it>"));
    // The first five rows come from the import above. With guessing off, the address gets no name
    // at all; with title-casing off, the guessed name keeps its lower case.
    EXPECT_EQ(rows().mid(5), QStringList({"||franco@example.it|", "giulia rossi||giulia@example.it|"}));
}

TEST_F(FreeTextImport, RefusedAddressesMakeTheErrorText)
{
    doc->List_ImportAddressFromText(QStringLiteral("anna@example.it"));
    const QString text = QStringLiteral("ANNA@example.it\rrotto@localhost, doppio@@example.it\rvero@example.it\r"
                                        "x\tx\tx\tnon-valido@\r");
    // The doubled "@" breaks into two fragments, each reported as faulty, and the reports keep the
    // order of the input.
    EXPECT_EQ(doc->List_ImportAddressFromText(text),
              "ANNA@example.it\tDuplicato\rrotto@localhost\tDifettoso\rdoppio@\tDifettoso\r@example.it\tDifettoso\r"
              "non-valido@\tDifettoso\r");
    EXPECT_EQ(rows().last(), "Vero||vero@example.it|");

    // With the check off, duplicates come in again and nobody hears of them.
    main->Prefs_Recipients_DupCheck = 0;
    EXPECT_EQ(doc->List_ImportAddressFromText(QStringLiteral("anna@example.it")), QString());
    // Three rows: the first anna, vero, and anna again.
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 3);

    // A whole line of garbage is reported, cut to a readable length.
    const QString garbage = QString(3 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("@y");
    const QString errors = doc->List_ImportAddressFromText(garbage);
    EXPECT_EQ(errors.size(), 256 + QStringLiteral("\u2026\tDifettoso\r").size());
    EXPECT_TRUE(errors.startsWith(QStringLiteral("xxxxxxxx")));
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 3);
}

TEST_F(FreeTextImport, HostileTextEndsAndAddsOnlyAddresses)
{
    QString binary;
    // 200000 characters drawn from the range below the surrogates give text with no structure,
    // which must still be scanned to the end.
    for (int i = 0; i < 200000; ++i)
        binary += QChar(char16_t((i * 7919) % 0xD7FF));
    const struct {
        const char *what;
        QString text;
        QStringList addresses;
    } cases[] = {
        {"binary", binary, {}},
        {"NUL characters", QString::fromUtf8("uno@\0example.it\0 due@example.it", 31), {"uno@example.it", "due@example.it"}},
        {"a 10 MB line of @", QString(10 * 1024 * 1024, QLatin1Char('@')), {}},
        {"@ between blanks", QString(1024 * 1024, QLatin1Char('@')).replace(QStringLiteral("@"), QStringLiteral("@ ")), {}},
        {"blanks around one address", QString(1024 * 1024, QLatin1Char(' ')) + QStringLiteral("tre@example.it") +
                                          QString(1024 * 1024, QLatin1Char(' ')),
         {"tre@example.it"}},
    };
    for (const auto &c : cases) {
        doc->Recipient_RemoveAll();
        // "@" alone is no address, so it is not reported either.
        const QString errors = doc->List_ImportAddressFromText(c.text);
        // Whatever else is reported, a bare "@" must not show up as a refused address.
        EXPECT_FALSE(errors.startsWith(QStringLiteral("@\t"))) << c.what;
        QStringList found;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            found << doc->LB_AddrList.cell(r, Dlg_Mail::ColEmail);
        EXPECT_EQ(found, c.addresses) << c.what;
    }
}

TEST_F(FreeTextImport, PasteSpecialImportsTheClipboardAndReportsItsErrors)
{
    presenter.clipboard = QStringLiteral("anna@example.it rotto@localhost");
    // The menu item is only handled once the recipients page is showing and EnableMenuItems has
    // run; Menu_Choose returns whether the item was handled.
    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    doc->EnableMenuItems();
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("EditPasteSpecial")));
    EXPECT_EQ(rows(), QStringList{"Anna||anna@example.it|"});
    // The refused address is not dropped silently: it goes to a Dlg_ImportErrors report that is a
    // child of main.
    auto *report = main->findChild<Dlg_ImportErrors *>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->LB_ImportErrors.cell(0, Dlg_ImportErrors::ColAddress), "rotto@localhost");
}

// The plain-text dialog: every address of the text, no names, no report.
TEST_F(FreeTextImport, PlainTextDialogTakesEveryAddressOfItsText)
{
    doc->List_ImportAddressFromText(QStringLiteral("doppio@example.it"));
    const QString cp1252 = file("firme.txt", "Cordiali saluti, Nicol\xF2 Cant\xF9 \x80 nicolo@example.it\r\n");
    // The length is given because the bytes contain NULs; the check inside the handler shows they
    // never reach the text field.
    const QString binary = file("immagine.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR png@example.it", 31));
    presenter.onDialog("Dlg_ImportPlainText", [&](DialogModel &d) {
        auto &dlg = static_cast<Dlg_ImportPlainText &>(d);
        dlg.ED_Text.setText(QStringLiteral("Scrivete a Info <info@example.com>, DOPPIO@example.it oppure "
                                           "rotto@localhost.\r"));
        // Dropped files are appended to the text. A path that does not exist is passed over
        // without stopping the drop.
        dlg.ED_Text_DropFiles({cp1252, binary, home.path() + "/nessuno.txt"});
        EXPECT_TRUE(dlg.ED_Text.text().contains(QStringLiteral("Nicolò Cantù € nicolo@example.it\r")));
        EXPECT_FALSE(dlg.ED_Text.text().contains(QChar(0)));
        EXPECT_FALSE(dlg.ProgressBar1.visible());
        dlg.PB_Import.push();
        EXPECT_FALSE(dlg.isOpen());
        // Three addresses are taken: info, nicolo and png. The duplicate and rotto@localhost do
        // not count.
        EXPECT_EQ(dlg.imported, 3);
        EXPECT_EQ(dlg.ST_Count.text(), QString()); // fewer than 25 addresses
    });
    doc->Menu_Choose(QStringLiteral("FileMenuImportPlainText"));
    ASSERT_TRUE(presenter.shownDialogs.contains("Dlg_ImportPlainText"));
    // The row that was already there keeps its name; the new rows have none.
    EXPECT_EQ(rows(), QStringList({"Doppio||doppio@example.it|", "||info@example.com|", "||nicolo@example.it|",
                                   "||png@example.it|"}));
    EXPECT_EQ(doc->ST_UserCount.text(), "4 utenti nella Lista");
    EXPECT_EQ(main->findChild<Dlg_ImportErrors *>(), nullptr);
}

TEST_F(FreeTextImport, PlainTextImportLeavesTheListsPendingChangesAlone)
{
    doc->CurrentAddressList = home.path() + "/Clienti";
    doc->Push_UpdateAddrList.setEnabled(true);
    doc->DocHasChanged = false;
    // Finding no address changes nothing: the list's pending-update button and the changed flag
    // are both left as they were.
    EXPECT_EQ(doc->List_ImportPlainAddresses(QStringLiteral("nessun indirizzo")), 0);
    EXPECT_TRUE(doc->Push_UpdateAddrList.enabled());
    EXPECT_FALSE(doc->DocHasChanged);

    QString many;
    for (int i = 0; i < 60; ++i)
        many += QStringLiteral("p%1@example.it ").arg(i);
    QList<int> counted;
    // The callback fires after every 25th address, so 60 addresses report 25 and 50 and nothing
    // for the final 10.
    EXPECT_EQ(doc->List_ImportPlainAddresses(many, [&](int j) { counted << j; }), 60);
    EXPECT_EQ(counted, QList<int>({25, 50}));
    EXPECT_TRUE(doc->DocHasChanged);
}

} // namespace
} // namespace qlm::test
