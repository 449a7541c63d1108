// "Stampa...": what each page prints, the page setup asked once and kept,
// and the print-outs read back from the PDF files they make.
#include "support/MainFixture.h"
#include "support/PdfText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace qlm::test {
namespace {

class PrintCommand : public DocumentFixture {
protected:
    // The next printer dialog prints to a new PDF file; its path.
    QString printToPdf()
    {
        // Each call queues a new numbered file, stampa1.pdf, stampa2.pdf and so on, so every print
        // is read from its own PDF.
        const QString file = dir.filePath(QStringLiteral("stampa%1.pdf").arg(++printed));
        presenter.printerAnswers.enqueue(file);
        return file;
    }
    void addRecipient(const QString &first, const QString &last, const QString &email)
    {
        // A full row of 28 cells with only the name and address columns filled.
        QStringList cells(28);
        cells[Dlg_Mail::ColFirstName] = first;
        cells[Dlg_Mail::ColSurname] = last;
        cells[Dlg_Mail::ColEmail] = email;
        doc->LB_AddrList.addRow(cells);
    }
    QTemporaryDir dir;
    int printed = 0;
};

TEST_F(PrintCommand, EachPagePrintsWhatItShows)
{
    // A stored page setup keeps the page-setup dialog from opening.
    main->Prefs_PrinterSettings = PageSetup::defaults().toString();
    doc->ED_Body.setText(QStringLiteral("Caro cliente,\recco il listino di primavera."));
    addRecipient("Mario", "Rossi", "mario.rossi@example.it");
    // A log line gives the delivery page something to print.
    doc->Log_Connection(QStringLiteral(" ~ Status: Finished.\r"), 0);
    struct Case {
        int page;
        const char *expected; // nullptr: nothing is printed, no dialog shows
    };
    const Case cases[] = {
        {Dlg_Mail::PageMessage, "ecco il listino di primavera."},
        {Dlg_Mail::PageRecipients, "mario.rossi@example.it"},
        {Dlg_Mail::PageOptions, nullptr},
        {Dlg_Mail::PageDelivery, "~ Status: Finished."},
    };
    for (const Case &c : cases) {
        doc->TabPanel1.setValue(c.page);
        // The number of printer dialogs so far, to tell whether this case opened one.
        const int dialogs = int(presenter.printerSetups.size());
        const QString pdf = printToPdf();
        EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("FilePrint"))) << c.page;
        if (!c.expected) {
            // The options page opens no printer dialog and makes no file.
            EXPECT_EQ(presenter.printerSetups.size(), dialogs) << "the options page asks nothing";
            EXPECT_FALSE(QFile::exists(pdf));
            // The unused answer is dropped so it is not taken by the next case's dialog.
            presenter.printerAnswers.clear();
            continue;
        }
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), 1) << c.page;
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(c.expected))) << c.page << pages[0].toStdString();
    }
    // The toolbar's button is the same command.
    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    // EnableMenuItems refreshes the toolbar button for the current page.
    doc->EnableMenuItems();
    EXPECT_TRUE(doc->ToolbarItem_Print.enabled());
    const QString pdf = printToPdf();
    doc->ToolbarItem_Print.push();
    EXPECT_EQ(pdfPages(pdf).size(), 1);
}

// Without a stored page setup the page-setup dialog comes first and its
// answer is kept in the preferences; a cancelled one leaves the defaults.
TEST_F(PrintCommand, PageSetupIsAskedOnceAndKept)
{
    ASSERT_TRUE(main->Prefs_PrinterSettings.isEmpty());
    doc->ED_Body.setText(QStringLiteral("Testo"));

    // A null answer cancels the page-setup dialog.
    presenter.pageSetupAnswer = QString(); // cancelled
    printToPdf();
    doc->Mail_Print();
    EXPECT_TRUE(main->Prefs_PrinterSettings.isEmpty());
    // The printer dialog still opens, given the empty default setup.
    EXPECT_EQ(presenter.printerSetups.value(0), "") << "the printer dialog follows with the default setup";

    PageSetup landscape = PageSetup::defaults();
    landscape.layout.setOrientation(QPageLayout::Landscape);
    presenter.pageSetupAnswer = landscape.toString();
    const QString pdf = printToPdf();
    doc->Mail_Print();
    EXPECT_EQ(main->Prefs_PrinterSettings, landscape.toString());
    EXPECT_EQ(presenter.printerSetups.value(1), landscape.toString());
    const QByteArray prefs = readFile(prefsFile(QStringLiteral("Preferences")));
    // The preferences file stores the setup as "PrinterSettings=\t" followed by the setup string
    // in base64 and a newline.
    EXPECT_TRUE(prefs.contains("PrinterSettings=\t" + landscape.toString().toUtf8().toBase64() + "\n"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    // pdfinfo gives page sizes in points; A4 is 595 x 842, so 842 x 595 is A4 turned on its side.
    EXPECT_TRUE(info.readAllStandardOutput().contains("842 x 595")) << "landscape A4";

    // Stored, it is not asked again; a cancelled printer dialog prints nothing.
    presenter.pageSetupAnswer = PageSetup::defaults().toString();
    // No page-setup dialog opens although an answer is queued, and with no printer answer queued
    // the printer dialog is cancelled, so nothing prints and no status is shown.
    doc->Mail_Print();
    EXPECT_EQ(main->Prefs_PrinterSettings, landscape.toString());
    EXPECT_EQ(presenter.printerSetups.size(), 3);
    EXPECT_TRUE(doc->StatusMessage.text().isEmpty());

    // A file that cannot be written is said so.
    presenter.printerAnswers.enqueue(dir.filePath(QStringLiteral("no-folder/stampa.pdf")));
    doc->Mail_Print();
    EXPECT_EQ(doc->StatusMessage.text(),
              "Stampa non riuscita: la stampante o il file scelto non accettano la stampa.");
}

TEST_F(PrintCommand, AListOfManyRowsRunsOnNumberedPagesUnderOneBand)
{
    main->Prefs_PrinterSettings = PageSetup::defaults().toString();
    for (int i = 1; i <= 80; ++i)
        addRecipient(QStringLiteral("Nome%1").arg(i), QStringLiteral("Cognome%1").arg(i),
                     QStringLiteral("persona%1@example.it").arg(i));
    // The counter text set here is printed in the band on the first page.
    doc->List_UpdateCounters();
    // With no Mailfile the band shows the window title.
    doc->setTitle(QStringLiteral("Senza titolo 3"));
    const QString pdf = printToPdf();
    doc->List_Print();

    const QStringList pages = pdfPages(pdf);
    // 37 rows on the first page and 39 on the second make 76, leaving 4 of the 80 for a third
    // page.
    ASSERT_EQ(pages.size(), 3); // 37 rows under the band, 39 on a page after it
    EXPECT_TRUE(pages[0].contains("Senza titolo 3")) << "a document without file: its window title";
    EXPECT_TRUE(pages[0].contains(doc->ST_UserCount.text()));
    for (int p = 1; p < 3; ++p) {
        EXPECT_FALSE(pages[p].contains("Senza titolo 3")) << p;
    }
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("- Pagina %1 -").arg(p + 1))) << p;
    }
    const QString all = pages.join(QString());
    for (int i = 1; i <= 80; ++i) {
        // Columns are padded with blanks, so the pattern allows one or more between fields.
        const QRegularExpression row(QStringLiteral("Nome%1 +Cognome%1 +persona%1@example.it").arg(i));
        EXPECT_TRUE(all.contains(row)) << i;
    }
    // Row 37 closes the first page and row 38 opens the second.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Nome37 ")));
    EXPECT_TRUE(pages[1].contains(QRegularExpression("Nome38 ")));
}

// What the import-error report calls: its rows under the title "Errori".
TEST_F(PrintCommand, APlainTextPrintsUnderItsTitle)
{
    main->Prefs_PrinterSettings = PageSetup::defaults().toString();
    const QString pdf = printToPdf();
    EXPECT_TRUE(main->Print_PlainText(QStringLiteral("Errori"),
                                      QStringLiteral("mario@example\tDifettoso\rmario@example.it\tDuplicato\r")));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Errori"));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("mario@example +Difettoso")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("mario@example.it +Duplicato")));
    // No printer answer is queued this time, so the dialog is cancelled and false is returned.
    EXPECT_FALSE(main->Print_PlainText(QStringLiteral("Errori"), QStringLiteral("x\ty\r"))) << "printer dialog cancelled";
}

// A long text: every page headed by the document's name and its number;
// the printer dialog's page range picks the pages.
TEST_F(PrintCommand, ALongTextPrintsTheRangeAsked)
{
    main->Prefs_PrinterSettings = PageSetup::defaults().toString();
    QString body;
    for (int i = 1; i <= 150; ++i)
        body += QStringLiteral("Riga numero %1 del messaggio\r").arg(i);
    doc->ED_Body.setText(body);
    // The file name heads every page in place of the window title.
    doc->Mailfile = dir.filePath(QStringLiteral("Listino.qlm"));

    const QString all = printToPdf();
    doc->Print(doc->ED_Body);
    const QStringList pages = pdfPages(all);
    ASSERT_GE(pages.size(), 3);
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains("Listino.qlm")) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Pagina %1").arg(p + 1))) << p;
    }
    EXPECT_TRUE(pages.join(QString()).contains("Riga numero 150 del messaggio"));

    // The range 2 to 2 asks the printer dialog for the second page only.
    presenter.printFromPage = 2;
    presenter.printToPage = 2;
    const QString second = printToPdf();
    doc->Print(doc->ED_Body);
    const QStringList range = pdfPages(second);
    ASSERT_EQ(range.size(), 1);
    EXPECT_TRUE(range[0].contains("Pagina 2"));
    // The single printed page matches page 2 of the whole print, header and number included.
    EXPECT_EQ(range[0], pages[1]) << "the second page as it prints in the whole";
}

// The styled body prints with its own fonts: a bold run stays bold.
TEST_F(PrintCommand, TheStyledBodyKeepsItsStyles)
{
    main->Prefs_PrinterSettings = PageSetup::defaults().toString();
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    doc->SMTP_HTML = Dlg_Mail::FormatStyled;
    doc->ED_Body.setText(QStringLiteral("Offerta speciale"));
    // The first seven characters, "Offerta", become bold and 24 points.
    doc->ED_Body.changeStyle(0, 7, [](TextStyle &s) {
        s.bold = true;
        s.size = 24;
    });
    const QString pdf = printToPdf();
    doc->Print(doc->ED_Body);
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(list.contains("Bold")) << list.toStdString();
    // Text extraction may give the "ff" ligature U+FB00, so the pattern accepts either form.
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(QRegularExpression("O(ff|\\x{FB00})erta +speciale"))) << pdfPages(pdf).value(0).toStdString();
}

} // namespace
} // namespace qlm::test
