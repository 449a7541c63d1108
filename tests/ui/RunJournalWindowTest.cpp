// Opening a document whose last run did not finish: the window tells how
// many statuses its journal gave back, shows them and counts as changed.
#include "delivery/RunJournal.h"
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QTableView>

namespace qlm::test {
namespace {

class RunJournalWindow : public MainFixture {};

TEST_F(RunJournalWindow, OpeningADocumentWithAJournalShowsWhatItRecovered)
{
    // The copy lives in the fixture's home, and it must exist before canonicalFilePath is asked
    // for, since Qt returns an empty path for a missing file and the journal name is derived from
    // that path.
    const QString file = QFileInfo(home.path() + QStringLiteral("/Offerta.qlm")).absoluteFilePath();
    ASSERT_TRUE(QFile::copy(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/document/seed-basic.qlm"), file));
    const QString journal =
        RunJournal::fileFor(main->Folder_ConnectionLogs, QFileInfo(file).canonicalFilePath());
    // The two tab-separated S lines under the header cover rows 0 and 1, which is why the alert
    // below counts 2 recipients and both rows read Sent.
    ASSERT_TRUE(writeFile(journal, RunJournal::header(QFileInfo(file).canonicalFilePath()) +
                                       "S\t0\tmario@example.org\nS\t1\tanna@example.org\n"));

    Dlg_Mail *doc = main->Document_Create(file, false);
    ASSERT_NE(doc, nullptr);
    // Exactly one alert is expected across creating the document and building its window, so
    // recovery must not warn twice.
    DocumentWindow window(*doc);

    ASSERT_EQ(presenter.alertMessages.size(), 1);
    EXPECT_EQ(presenter.alertMessages.first(),
              QStringLiteral("Il documento non conteneva l'esito dell'ultima spedizione: lo stato di 2 "
                             "destinatari è stato recuperato dal registro della spedizione. Registra il "
                             "documento per conservarlo."));
    const QAbstractItemModel *table = window.recipientTable()->model();
    ASSERT_EQ(table->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(table->index(r, Dlg_Mail::ColStatus).data().toString(), QStringLiteral("Sent")) << r;
    }
    // The recovered statuses exist only in memory until the document is saved, so both the
    // document flag and the window's modified mark are required.
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_TRUE(window.isWindowModified());
}

} // namespace
} // namespace qlm::test
