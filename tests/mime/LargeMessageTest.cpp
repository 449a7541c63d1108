// Messages at the edges of size, sent by whole runs: a header the server
// could never take is refused before the run, and a message of tens of
// megabytes goes through a real server without stalling.
#include "delivery/DeliverySupport.h"
#include "mime/SendMessageSupport.h"
#include "support/RealSmtpServer.h"
#include "support/StartOrSkip.h"

#include <QCryptographicHash>

using namespace qlm;
using namespace qlm::test;

namespace {

class LargeMessage : public DeliveryFixture {};

TEST_F(LargeMessage, SubjectWordTooLongIsRefusedBeforeTheRun)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {});
    addRows(2);
    setServer(smtp.port());
    doc->ED_Subject.setText("Offerta " + QString(2000, 'x'));
    doc->Mail_Send(Dlg_Mail::ModeRun, true);
    EXPECT_TRUE(log().contains("*** ERROR") && log().contains("Subject")) << log().toStdString();
    EXPECT_EQ(statuses(), QStringList(2, ""));
    EXPECT_FALSE(smtp.waitForMessages(1, 300));
}

// Ten megabytes of attachment and ten of merged text: every chunk is written
// as the server takes it, and the message arrives whole, once.
TEST_F(LargeMessage, TensOfMegabytesGoThroughARealServer)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {.sizeLimit = 64 * 1024 * 1024});
    main->Prefs_SMTPTimeOut = 10000;
    QTemporaryDir dir;
    const QByteArray bytes = binaryBytes(10 * 1024 * 1024);
    ASSERT_TRUE(doc->Attachment_AddToList(makeFile(dir, "grande.bin", bytes)));
    const int row = addRow("Mario", "mario@example.org");
    QString field;
    for (int i = 0; field.size() < 10 * 1024 * 1024; ++i)
        field += QStringLiteral("riga %1 del campo unito\r").arg(i);
    doc->LB_AddrList.setCell(row, Dlg_Mail::ColCompany, field);
    doc->ED_Body.setText(QStringLiteral("Caro [Nome],\r[Azienda]\rfine."));
    setServer(smtp.port());

    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 600000)) << log().right(3000).toStdString();
    ASSERT_TRUE(smtp.waitForMessages(1, 10000)) << smtp.log().toStdString();
    EXPECT_EQ(statuses(), QStringList{"Sent"});
    EXPECT_FALSE(log().contains("timed out", Qt::CaseInsensitive)) << log().right(3000).toStdString();
    // A stall shows as a time-out and a new session, even when the next one
    // gets the message through.
    EXPECT_FALSE(log().contains("TIME-OUT")) << log().right(3000).toStdString();
    EXPECT_FALSE(log().contains("Reconnecting")) << log().right(3000).toStdString();
    const QList<ReceivedMail> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1);
    const QByteArray &data = mails.first().data;
    EXPECT_GT(data.size(), 20 * 1024 * 1024);
    EXPECT_TRUE(data.contains("riga 0 del campo unito\r\n"));
    const QByteArray last = QStringLiteral("riga %1 del campo unito").arg(field.count('\r') - 1).toLatin1();
    EXPECT_TRUE(data.contains(last + "\r\n")) << "the merged field arrives whole";
    EXPECT_TRUE(data.contains("\r\nfine=2E\r\n"));
    const qsizetype head = data.indexOf("filename=\"grande.bin\"\r\n\r\n");
    ASSERT_GT(head, 0);
    const qsizetype from = head + 25;
    const QByteArray encoded = data.mid(from, data.indexOf("\r\n\r\n", from) - from);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(encoded).replace("\r\n", "")), bytes);
}

} // namespace
