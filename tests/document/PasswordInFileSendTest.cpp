// qlm send on a document that holds its password, on a machine with no
// keyring: the statuses are written back and the password stays.
#include "delivery/DeliverySupport.h"
#include "support/QlmProcess.h"
#include "support/RealSmtpServer.h"
#include "support/StartOrSkip.h"

using namespace qlm;
using namespace qlm::test;

namespace {

class PasswordInFile : public DeliveryFixture {
};

TEST_F(PasswordInFile, QlmSendKeepsItAndSaysSo)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw 9", .authRequired = true});
    addRows(2);
    doc->PopAuth.setListIndex(2);
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("bob");
    setServer(smtp.port());
    doc->Mailfile = home.path() + "/vecchio.qlm";
    ASSERT_TRUE(doc->Document_Save());
    // As an older version wrote it: the password in the file.
    QByteArray bytes = readFile(doc->Mailfile);
    ASSERT_TRUE(bytes.contains("\rPOPPassword\t\r"));
    bytes.replace("\rPOPPassword\t\r", "\rPOPPassword\tpw 9\r");
    ASSERT_TRUE(writeFile(doc->Mailfile, bytes));

    const QlmRun run = runQlm(home, {"send", doc->Mailfile});
    EXPECT_EQ(run.status, 0) << run.err.toStdString() << run.text().toStdString();
    ASSERT_TRUE(smtp.waitForMessages(2, 5000));
    EXPECT_TRUE(run.err.contains("no keyring took the password, so it stays written in " + doc->Mailfile))
        << run.err.toStdString();
    const QByteArray after = readFile(doc->Mailfile);
    EXPECT_TRUE(after.contains("\rPOPPassword\tpw 9\r"));
    EXPECT_EQ(after.count("\tSent\t"), 2) << "the statuses were written back";
}

} // namespace
