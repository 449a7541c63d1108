// qlm send: a real delivery from the command line, statuses written back,
// the exit status telling whether everyone got the message.
#include "delivery/DeliverySupport.h"
#include "support/QlmProcess.h"
#include "support/RealSmtpServer.h"
#include "support/StartOrSkip.h"

using namespace qlm;
using namespace qlm::test;

namespace {

class QlmSend : public DeliveryFixture {
protected:
    QString saveDocument()
    {
        doc->Mailfile = home.path() + "/campagna.qlm";
        EXPECT_TRUE(doc->Document_Save());
        return doc->Mailfile;
    }
    QStringList statusesIn(const QString &file)
    {
        Dlg_Mail *d = main->Document_NewWindow();
        d->Mailfile = file;
        EXPECT_TRUE(d->Document_Load());
        QStringList out;
        for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
            out << d->LB_AddrList.cell(r, Dlg_Mail::ColStatus);
        return out;
    }
};

TEST_F(QlmSend, SendsWritesBackAndTellsWhatIsLeft)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw 9", .authRequired = true});
    addRows(6);
    addRow("Senza", "nobody@example.org");
    setConnections(2);
    doc->PopAuth.setListIndex(2);
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("bob");
    doc->ED_POPPassword.setText("pw 9"); // goes to the keyring, which qlm cannot reach here
    setServer(smtp.port());
    const QString file = saveDocument();
    writeFile(home.path() + "/pw.txt", "pw 9\n");

    // Without the password the server refuses: nothing is marked.
    QlmRun run = runQlm(home, {"send", file});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_EQ(smtp.messages().size(), 0);

    run = runQlm(home, {"send", file, "--password-file", home.path() + "/pw.txt"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString() << run.text().toStdString();
    EXPECT_TRUE(run.text().contains("Inviati: 7")) << run.text().toStdString();
    ASSERT_TRUE(smtp.waitForMessages(7, 5000));
    EXPECT_EQ(statusesIn(file), QStringList(7, "Sent"));

    // Everything went already: nothing left to send is a refusal.
    run = runQlm(home, {"send", file, "--password-file", home.path() + "/pw.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Errore - nessun destinatario!")) << run.err.toStdString();

    // A test run goes to the sender, marks nothing and says so in JSON.
    run = runQlm(home, {"send", file, "--test", "--json", "--password-file", home.path() + "/pw.txt"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.text().startsWith("{\"client\":\"qlm\"")) << run.text().toStdString();
    ASSERT_TRUE(smtp.waitForMessages(8, 5000));
    EXPECT_EQ(smtp.messages().last().to, QList<QByteArray>{"info@bianchi.example"});
    EXPECT_EQ(runQlm(home, {"send"}).status, 2);
}

} // namespace
