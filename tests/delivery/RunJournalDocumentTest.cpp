// A document's run journal: the server's answers written down as they come,
// taken back when the document opens after a run that did not finish, and
// gone once the file holds them.
#include "delivery/DeliverySupport.h"
#include "delivery/Dlg_Mail_handler.h"
#include "support/ScriptedServer.h"

#include <QFile>

namespace qlm::test {
namespace {

// Fixture for documents whose journal is tied to a saved file. A document only gets a journal path
// once it has a Mailfile (see the last test), so most tests call saveWithRows first.
class RunJournalDocument : public DeliveryFixture {
protected:
    // Adds three unsent rows, gives the document a path inside the temporary home and saves it. It
    // returns that path, which is the path the journal header names and the path that reopening
    // uses.
    QString saveWithRows()
    {
        addRow("Mario", "mario@example.org");
        addRow("Luisa", "luisa@example.org");
        addRow("Anna", "anna@example.org");
        doc->Mailfile = home.path() + QStringLiteral("/campagna.qlm");
        EXPECT_TRUE(doc->Document_Save());
        return doc->Mailfile;
    }
    // Writes a journal by hand, as a crash would leave it: the header for file followed by raw
    // entry lines. The lines may end in a cut line with no newline.
    void writeJournal(const QString &file, const QByteArray &lines)
    {
        ASSERT_TRUE(writeFile(doc->Journal_File(), RunJournal::header(file) + lines));
    }
    // Reads the status cell of every row in the given window. The window may be one opened by
    // Document_Create rather than the fixture's doc.
    QStringList statusesOf(Dlg_Mail *d) const
    {
        QStringList out;
        for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
            out << d->LB_AddrList.cell(r, Dlg_Mail::ColStatus);
        return out;
    }
};

// The journal gets one entry per answered message, in send order. The run's end leaves the journal
// in place, and the next save deletes it.
TEST_F(RunJournalDocument, TheServersAnswersAreWrittenAsTheyComeAndGoWithTheSave)
{
    ScriptedServer srv;
    const QString file = saveWithRows();
    setServer(srv.port());
    QStringList script{"S: 220 a", "C~ ^EHLO ", "S: 250 a"};
    script << oneMessage("mario@example.org");
    // The second recipient is refused with 550 and the client sends RSET. So that row is journaled
    // as Failed while the same session goes on to the third message.
    script << QStringList{"C: MAIL FROM:<info@bianchi.example>", "S: 250 ok", "C: RCPT TO:<luisa@example.org>",
                          "S: 550 5.1.1 unknown user", "C: RSET", "S: 250 ok"};
    script << oneMessage("anna@example.org", true);
    srv.addConnection(script);

    const QString journal = doc->Journal_File();
    // The journal lives in the program's connection-logs folder, not beside the document.
    EXPECT_TRUE(journal.startsWith(main->Folder_ConnectionLogs + QLatin1Char('/')));
    ASSERT_TRUE(send());
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    const RunJournal::Contents c = RunJournal::read(journal);
    EXPECT_EQ(c.documentPath, file);
    // Each entry holds a status, the row index at the time of sending and the address.
    EXPECT_EQ(c.entries, (QList<RunJournal::Entry>{{RunJournal::Status::Sent, 0, "mario@example.org"},
                                                   {RunJournal::Status::Failed, 1, "luisa@example.org"},
                                                   {RunJournal::Status::Sent, 2, "anna@example.org"}}));
    // The run's end leaves it while only the window holds the statuses.
    EXPECT_TRUE(QFile::exists(journal));
    // Saving writes the statuses into the file itself, so the journal has nothing left to add and
    // goes.
    ASSERT_TRUE(doc->Document_Save());
    EXPECT_FALSE(QFile::exists(journal));
}

// The journal disagrees with the saved list, and opening must map its entries back onto rows by
// address.
TEST_F(RunJournalDocument, OpeningTakesBackWhatAnUnfinishedRunLeft)
{
    const QString file = saveWithRows();
    // Luisa's row moved to where Anna was; Anna's address left the list.
    writeJournal(file, "S\t0\tmario@example.org\nF\t2\tluisa@example.org\nS\t1\tnobody@example.org\nS\t2\tann");
    const QString journal = doc->Journal_File();
    // The fixture's window is deleted and nulled so that only the reopened window holds the
    // document.
    delete doc;
    doc = nullptr;

    Dlg_Mail *d = main->Document_Create(file, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(statusesOf(d), (QStringList{"Sent", "Failed", ""}));
    EXPECT_EQ(d->LB_AddrList.rowPicture(0), Dlg_Mail::IconSent);
    EXPECT_EQ(d->LB_AddrList.rowPicture(1), Dlg_Mail::IconStop);
    // Counts rows marked (2), not journal lines (four, one cut and one unmatched).
    EXPECT_EQ(d->Journal_Recovered, 2);
    // Recovered statuses live only in the window until saved, so the document counts as changed.
    EXPECT_TRUE(d->DocHasChanged);
    ASSERT_EQ(presenter.alertMessages.size(), 1);
    EXPECT_TRUE(presenter.alertMessages.first().contains("di 2 destinatari")) << presenter.alertMessages.first().toStdString();
    EXPECT_TRUE(QFile::exists(journal)); // until the statuses are saved

    ASSERT_TRUE(d->Document_Save());
    EXPECT_FALSE(QFile::exists(journal));
    delete d;
    // After the save the statuses come from the file itself. There is no journal, no change and no
    // second alert.
    d = main->Document_Create(file, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(statusesOf(d), (QStringList{"Sent", "Failed", ""}));
    EXPECT_FALSE(d->DocHasChanged);
    EXPECT_EQ(presenter.alertMessages.size(), 1);
}

// The journal only repeats the saved Sent status. Loading marks nothing and raises no alert, and
// it still deletes the journal.
TEST_F(RunJournalDocument, AJournalTheFileAlreadyHoldsGoesQuietly)
{
    addRow("Mario", "mario@example.org", "Sent");
    doc->Mailfile = home.path() + QStringLiteral("/campagna.qlm");
    ASSERT_TRUE(doc->Document_Save());
    writeJournal(doc->Mailfile, "S\t0\tmario@example.org\n");
    const QString journal = doc->Journal_File();
    ASSERT_TRUE(doc->Document_Load());
    EXPECT_EQ(doc->Journal_Recovered, 0);
    EXPECT_FALSE(doc->DocHasChanged);
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(presenter.alertMessages.isEmpty());
}

// Without a Mailfile there is no journal path. A sent message still marks its row, but nothing is
// written anywhere.
TEST_F(RunJournalDocument, ADocumentWithoutAFileKeepsNoJournal)
{
    addRow("Mario", "mario@example.org");
    EXPECT_TRUE(doc->Journal_File().isEmpty());
    // Reports row 0 as sent straight through the interface handler, with no server involved.
    doc->InterfaceHandler->Send_MessageSent(0, false);
    EXPECT_EQ(status(0), "Sent");
    EXPECT_TRUE(doc->Journal.file().isEmpty());
}

} // namespace
} // namespace qlm::test
