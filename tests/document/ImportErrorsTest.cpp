/*
 * Exercises List_ImportErrors, which turns "address TAB reason" lines into rows of a
 * Dlg_ImportErrors report window parented to main, and the report's actions: saving, dragging rows
 * back, copying, tab navigation and printing. A last test exports the recipient list and reads it
 * back through List_Load. reports() looks at direct children only, so each report is counted once,
 * and rowsOf joins a report's first two columns with a bar.
 */
#include "document/Dlg_ImportErrors.h"
#include "recipients/ListFile.h"
#include "support/MainFixture.h"
#include "support/PdfText.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace qlm::test {
namespace {

class ImportErrors : public DocumentFixture {
protected:
    QList<Dlg_ImportErrors *> reports() const
    {
        // Reports are created as direct children of main, so this search finds every open report
        // and only those.
        return main->findChildren<Dlg_ImportErrors *>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QStringList rowsOf(const Dlg_ImportErrors &r)
    {
        QStringList out;
        for (int i = 0; i < r.LB_ImportErrors.rowCount(); ++i)
            out << r.LB_ImportErrors.cell(i, 0) + QLatin1Char('|') + r.LB_ImportErrors.cell(i, 1);
        return out;
    }
};

TEST_F(ImportErrors, EachImportOfTheUserGetsAReportOfItsOwn)
{
    // The entry with a blank address is dropped, and the trailing "\n\r" adds no row.
    doc->List_ImportErrors(QStringLiteral("a@b\tDifettoso\r  \tDifettoso\rc@d.it\tDuplicato\n\r"), true);
    doc->List_ImportErrors(QStringLiteral("e@f\tDifettoso\r\n"), false);
    ASSERT_EQ(reports().size(), 2);
    EXPECT_EQ(rowsOf(*reports()[0]), QStringList({"a@b|Difettoso", "c@d.it|Duplicato"}));
    EXPECT_EQ(rowsOf(*reports()[1]), QStringList({"e@f|Difettoso"}));
    const Dlg_ImportErrors &r = *reports()[0];
    EXPECT_TRUE(r.isOpen());
    // The report marks each row with the failure icon and selects the last row. Opening it beeps
    // once.
    EXPECT_EQ(r.LB_ImportErrors.rowPicture(0), int(Dlg_ImportErrors::IconKO));
    EXPECT_EQ(r.LB_ImportErrors.listIndex(), 1); // the last row
    EXPECT_FALSE(r.PB_Errors.visible());
    EXPECT_TRUE(r.PB_Print.enabled());
    EXPECT_EQ(presenter.beeps, 1); // clear beeps

    // Closing a report lets it go; nothing to report opens nothing.
    reports()[1]->PB_Close.push();
    // Closing schedules the window for deletion, so deferred deletes are flushed before the
    // windows are counted again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reports().size(), 1);
    // An empty error text opens no report, and with Prefs_CreateErrorReport at 0 even real errors
    // open none.
    doc->List_ImportErrors(QString(), true);
    main->Prefs_CreateErrorReport = 0;
    doc->List_ImportErrors(QStringLiteral("x@y\tDifettoso\r"), true);
    EXPECT_EQ(reports().size(), 1);
}

TEST_F(ImportErrors, ScriptedImportsShareOneReport)
{
    main->isAEVDriven = true;
    // With isAEVDriven set, false appends to the one shared report, while true below replaces its
    // rows.
    doc->List_ImportErrors(QStringLiteral("a@b\tDifettoso\r"), false);
    doc->List_ImportErrors(QStringLiteral("c@d\tDifettoso\r"), false);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(rowsOf(*reports()[0]), QStringList({"a@b|Difettoso", "c@d|Difettoso"}));
    doc->List_ImportErrors(QStringLiteral("e@f\tDuplicato\r"), true);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(rowsOf(*reports()[0]), QStringList({"e@f|Duplicato"}));

    // The user's own import still gets a window of its own.
    main->isAEVDriven = false;
    doc->List_ImportErrors(QStringLiteral("g@h\tDifettoso\r"), false);
    EXPECT_EQ(reports().size(), 2);
}

TEST_F(ImportErrors, SavedReportStartsWithItsHeaderLine)
{
    doc->List_ImportErrors(QStringLiteral("nicolò@x\tDifettoso\rc@d.it\tDuplicato\r"), true);
    Dlg_ImportErrors &r = *reports()[0];
    // A corrected address is saved as corrected.
    r.LB_ImportErrors.userEditCell(1, Dlg_ImportErrors::ColAddress, QStringLiteral("c@d.com"));
    const QString file = home.path() + "/Errori";
    // The old content is longer than the new report and the file is read-only. Reading back the
    // exact text shows the save still wrote it and left no tail of the old bytes.
    ASSERT_TRUE(writeFile(file, "vecchio contenuto, più lungo di quello nuovo"));
    QFile(file).setPermissions(QFileDevice::ReadOwner);

    presenter.saveFileAnswers.enqueue(file);
    EXPECT_TRUE(r.SaveResults());
    EXPECT_EQ(presenter.proposedSaveNames, QStringList{"Errori"});
    EXPECT_EQ(readFile(file), QString("Indirizzo E-Mail\tErrore\rnicolò@x\tDifettoso\rc@d.com\tDuplicato\r").toUtf8());

    // Cancelling the file dialog writes nothing.
    ASSERT_TRUE(writeFile(file, "x"));
    // No answer is queued, so the file dialog is cancelled, SaveResults returns false and the file
    // is untouched.
    EXPECT_FALSE(r.SaveResults());
    EXPECT_EQ(readFile(file), "x");
}

TEST_F(ImportErrors, RowsDraggedBackAreImportedAsFreeText)
{
    doc->List_ImportErrors(QStringLiteral("anna@example\tDifettoso\rluca@example.it\tDuplicato\r"
                                          "rosa@example\tDifettoso\r"),
                           true);
    Dlg_ImportErrors &r = *reports()[0];
    ListBox &l = r.LB_ImportErrors;
    l.userEditCell(0, 0, QStringLiteral("anna@example.it"));
    l.userEditCell(2, 0, QStringLiteral("rosa@example.it"));
    l.clearSelection();
    l.setSelected(2, true);
    // Row 0 is dragged while row 2 is selected, and the drag carries both, in row order. Each row
    // becomes a free-text record with two empty name fields before the corrected address, and the
    // reason is left out.
    const QString dragged = r.LB_ImportErrors_DragText(0);
    EXPECT_EQ(dragged, "\t\tanna@example.it\r\t\trosa@example.it\r");

    Dlg_Mail *other = main->Document_NewWindow();
    other->LB_AddrList_DropText(dragged);
    ASSERT_EQ(other->LB_AddrList.rowCount(), 2);
    EXPECT_EQ(other->LB_AddrList.cell(0, Dlg_Mail::ColEmail), "anna@example.it");
    // Records with empty name fields bring no guessed name into the receiving window.
    EXPECT_EQ(other->LB_AddrList.cell(0, Dlg_Mail::ColFirstName), QString());
    EXPECT_EQ(other->LB_AddrList.cell(1, Dlg_Mail::ColEmail), "rosa@example.it");

    // Copy puts the selected rows on the clipboard.
    l.setSelected(1, true);
    // Copy takes only the selected rows, 1 and 2, each with its reason and a newline after it.
    r.PB_Copy.push();
    EXPECT_EQ(presenter.clipboard, "luca@example.it\tDuplicato\nrosa@example.it\tDifettoso\n");
}

TEST_F(ImportErrors, TabWalksTheAddressesRoundAndRound)
{
    doc->List_ImportErrors(QStringLiteral("a@b\tDifettoso\rc@d\tDifettoso\re@f\tDifettoso\r"), true);
    Dlg_ImportErrors &r = *reports()[0];
    QList<int> edited;
    QObject::connect(&r.LB_ImportErrors, &ListBox::editCellRequested, &r, [&](int row, int col) {
        EXPECT_EQ(col, Dlg_ImportErrors::ColAddress);
        edited << row;
    });
    // Tab from row 1 edits row 2, and Tab from the last row wraps to row 0. Shift-Tab from row 0
    // wraps to the last row, and Shift-Tab from row 2 goes back to row 1.
    const std::pair<int, bool> keys[] = {{1, false}, {2, false}, {0, true}, {2, true}};
    for (const auto &[row, shift] : keys)
        EXPECT_TRUE(r.LB_ImportErrors_CellKeyDown(row, 0, QLatin1Char('\t'), shift));
    // Any other key is left unhandled.
    EXPECT_FALSE(r.LB_ImportErrors_CellKeyDown(0, 0, QLatin1Char('x'), false));
    EXPECT_EQ(edited, QList<int>({2, 0, 2, 1}));
}

// Export: every row, in the saved-list layout, under a proposed name.
// Print: the rows as they stand now, corrections included, under the title
// "Errori", each reason beside its address.
TEST_F(ImportErrors, PrintedReportListsItsRowsUnderItsTitle)
{
    main->Prefs_PrinterSettings = PageSetup::defaults().toString();
    doc->List_ImportErrors(QStringLiteral("nicolò@esempio\tDifettoso\rc@d.it\tDuplicato\r"), true);
    Dlg_ImportErrors &r = *reports()[0];
    r.LB_ImportErrors.userEditCell(0, Dlg_ImportErrors::ColAddress, QStringLiteral("nicolò@esempio.it"));
    const QString pdf = home.path() + "/errori.pdf";
    // The queued answer makes the printer dialog write to this PDF file. The second print below
    // has no answer, so its dialog counts as cancelled.
    presenter.printerAnswers.enqueue(pdf);
    r.PB_Print.push();
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QRegularExpression("^\\s*Errori", QRegularExpression::MultilineOption)))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QRegularExpression("nicolò@esempio.it +Difettoso"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QRegularExpression("c@d.it +Duplicato")));
    EXPECT_FALSE(pages[0].contains("Indirizzo E-Mail")) << "the rows only, as the list prints";
    EXPECT_FALSE(r.PrintResults()) << "printer dialog cancelled";
}

TEST_F(ImportErrors, ExportWritesEveryRowAsASavedList)
{
    // Tag_Opt[1] names the first optional column, which appears as "Città" after the address
    // column in the header line.
    doc->Tag_Opt[1] = QStringLiteral("Città");
    doc->List_ImportAddressFromText(QStringLiteral("Anna\tRossi\tAcme, S.r.l.\tanna@example.it\tTorino\r"
                                                   "Luca\t\t\tluca@example.org\r"));
    doc->LB_AddrList.setCellCheck(1, false);
    // The counter is lowered by hand so that it stays in step with the row that was unchecked
    // directly.
    --doc->gCheckedRecipients;
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QStringLiteral("Sent"));

    const QString file = home.path() + "/esportati.txt";
    // The first export gets an empty answer, which cancels it and leaves no file. The second one
    // proposes the list's base name instead of the document title.
    presenter.saveFileAnswers.enqueue(QString()); // cancelled
    presenter.saveFileAnswers.enqueue(file);
    doc->EnableMenuItems();
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("FileMenuExportRecipients")));
    EXPECT_FALSE(QFile::exists(file));
    doc->CurrentAddressList = main->Folder_Lists + QStringLiteral("/Clienti 2024");
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("FileMenuExportRecipients")));
    EXPECT_EQ(presenter.proposedSaveNames, QStringList({"senza titolo", "Clienti 2024"}));

    const QList<QByteArray> lines = readFile(file).split('\r');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Nome\tCognome\tAzienda\tIndirizzo E-Mail\tCittà\t"));
    // The company keeps its comma, and the row's "Sent" status is not written out.
    EXPECT_EQ(lines[1], "Anna\tRossi\tAcme, S.r.l.\tanna@example.it\tTorino" + QByteArray(20, '\t'));
    // The unchecked row carries an X in its last field, after 21 more tabs; the checked row above
    // leaves that field empty.
    EXPECT_EQ(lines[2], "Luca\t\t\tluca@example.org" + QByteArray(21, '\t') + "X");
    // Every line ends in CR, so splitting on it leaves an empty last part.
    EXPECT_EQ(lines[3], "");

    // Read back by the list reader, the rows are what they were.
    Dlg_Mail *other = main->Document_NewWindow();
    ASSERT_TRUE(other->List_Load(file, true));
    ASSERT_EQ(other->LB_AddrList.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c : {int(Dlg_Mail::ColSend), int(Dlg_Mail::ColFirstName), int(Dlg_Mail::ColSurname),
                      int(Dlg_Mail::ColEmail), int(Dlg_Mail::ColOpt1), int(Dlg_Mail::ColCompany)}) {
            // The listed columns, the unchecked state and gCheckedRecipients must all survive the
            // round trip through List_Load.
            EXPECT_EQ(other->LB_AddrList.cell(r, c), doc->LB_AddrList.cell(r, c)) << r << ',' << c;
        }
    EXPECT_FALSE(other->LB_AddrList.cellCheck(1));
    EXPECT_EQ(other->gCheckedRecipients, 1);
}

} // namespace
} // namespace qlm::test
