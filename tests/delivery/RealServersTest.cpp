// Whole runs against real servers from Debian: aiosmtpd for SMTP (every
// authentication, STARTTLS and TLS from the start) and dovecot for the POP
// login before SMTP. Every message is read back.
#include "delivery/DeliverySupport.h"
#include "support/RealPopServer.h"
#include "support/RealSmtpServer.h"
#include "support/StartOrSkip.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace qlm;
using namespace qlm::test;

namespace {

// Fixture for whole runs against the real servers. SetUp raises the SMTP timeout preference to
// 10000 after the base setup, so this value overrides whatever the base fixture set.
class RealServers : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        main->Prefs_SMTPTimeOut = 10000;
    }

    // Every ticked row got exactly one message, to its own address, merged.
    void expectEachOnce(const RealSmtpServer &smtp, int rows)
    {
        // A duplicate address is caught by the set. An ASSERT_EQ that fails here ends only this
        // helper, not the calling test.
        const QList<ReceivedMail> mails = smtp.messages();
        // The count is checked first, so a missing or extra message shows the server's log.
        ASSERT_EQ(mails.size(), rows) << smtp.log().toStdString();
        QSet<QByteArray> seen;
        for (const ReceivedMail &m : mails) {
            ASSERT_EQ(m.to.size(), 1);
            const QByteArray to = m.to.first();
            EXPECT_FALSE(seen.contains(to)) << "twice: " << to.toStdString();
            seen.insert(to);
            const int n = QString::fromLatin1(to).section('@', 0, 0).mid(1).toInt();
            EXPECT_TRUE(m.data.contains("Subject: Offerta per N" + QByteArray::number(n) + "\r\n")) << to.toStdString();
            EXPECT_TRUE(m.data.contains("To: N" + QByteArray::number(n) + " <" + to + ">\r\n")) << to.toStdString();
            EXPECT_TRUE(m.data.contains("Caro N" + QByteArray::number(n) + ",")) << to.toStdString();
            EXPECT_EQ(m.from, "info@bianchi.example");
        }
        // QStringList(rows, "Sent") is a list of rows copies of Sent, one per row in list order.
        EXPECT_EQ(statuses(), QStringList(rows, "Sent"));
    }
};

// 300 rows go over five connections. The server wants authentication, and only after STARTTLS, so
// every received message must show TLS and the login bob.
TEST_F(RealServers, HundredsOverSeveralConnectionsWithStartTls)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw-123", .authRequired = true, .authRequiresTls = true,
                             .tls = SmtpServerTls::StartTls});
    // Points the client's extra CA preference at the CA file of the server's test PKI.
    main->Prefs_ExtraCAFile = smtp.pki()->caPath();
    addRows(300);
    setConnections(5);
    doc->PopAuth.setListIndex(2);
    // Mechanism index 1 is the one the next test's case table labels PLAIN.
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("bob");
    doc->ED_POPPassword.setText("pw-123");
    setServer(smtp.port(), "localhost");
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 120000)) << log().toStdString();
    // Waits up to 10000 for the server to hold all 300 messages before counting them.
    ASSERT_TRUE(smtp.waitForMessages(300, 10000));
    expectEachOnce(smtp, 300);
    for (const ReceivedMail &m : smtp.messages()) {
        EXPECT_TRUE(m.tls);
        EXPECT_EQ(m.login, "bob");
    }
    EXPECT_EQ(doc->Report_ConnectionStreamsCount, 5);
    // Read as sent/errors/total: 300 sent, no errors, 300 recipients.
    EXPECT_EQ(doc->DeliveryStatus, "300/0/300");
}

TEST_F(RealServers, EveryAuthenticationAndTlsFromTheStart)
{
    // A password longer than a block: CRAM-MD5 hashes the key first.
    const QString longPassword = QString(70, 'k') + "!";
    struct Case {
        const char *what;
        int mechanism;
        SmtpServerTls tls;
        int sslIndex;
        QString password;
    };
    // mechanism is the index in the ESMTP authentication menu and sslIndex the index in the SMTP
    // SSL menu: 0 with no TLS, 5 for TLS from the start.
    const Case cases[] = {
        {"LOGIN in clear", 0, SmtpServerTls::None, 0, "pw"},
        {"CRAM-MD5, long key", 2, SmtpServerTls::None, 0, longPassword},
        {"PLAIN over TLS from the start", 1, SmtpServerTls::Implicit, 5, "pw"},
    };
    for (const Case &c : cases) {
        RealSmtpServer smtp;
        QLM_START_OR_SKIP(smtp, {.user = "bob", .password = c.password, .authRequired = true, .tls = c.tls});
        // Without TLS the server has no PKI, so the CA preference is cleared rather than left over
        // from the previous case.
        main->Prefs_ExtraCAFile = smtp.pki() ? smtp.pki()->caPath() : QString();
        // Each case has a new server, and expectEachOnce counts only what that server received, so
        // the list restarts with 12 fresh rows.
        doc->LB_AddrList.deleteAllRows();
        addRows(12);
        setConnections(2);
        doc->PopAuth.setListIndex(2);
        doc->Popup_ESMTPAuth.setListIndex(c.mechanism);
        doc->Popup_SMTPSSL.setListIndex(c.sslIndex);
        doc->ED_POPAccountID.setText("bob");
        doc->ED_POPPassword.setText(c.password);
        setServer(smtp.port(), "localhost");
        ASSERT_TRUE(send(Dlg_Mail::ModeRun, 20000)) << c.what << log().replace('\r', '\n').toStdString() << smtp.log().toStdString();
        ASSERT_TRUE(smtp.waitForMessages(12, 10000)) << c.what << smtp.log().toStdString();
        expectEachOnce(smtp, 12);
        // No case's password may appear literally anywhere in the log.
        EXPECT_FALSE(log().contains(c.password)) << c.what;
    }
}

TEST_F(RealServers, EveryConnectionRefusedRelayingAuthenticates)
{
    // No authentication chosen, but credentials at hand: each connection that
    // meets the refusal switches to authentication in its own session, also
    // after another one has switched the run already.
    RealSmtpServer smtp;
    // Relay is refused until the client authenticates, though authentication is not required up
    // front.
    QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw-123", .refuseRelayUnauthenticated = true});
    addRows(7);
    setConnections(2);
    doc->PopAuth.setListIndex(0);
    doc->Popup_ESMTPAuth.setListIndex(0);
    doc->ED_POPAccountID.setText("bob");
    doc->ED_POPPassword.setText("pw-123");
    setServer(smtp.port());
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 30000)) << log().toStdString();
    ASSERT_TRUE(smtp.waitForMessages(7, 10000)) << log().replace('\r', '\n').toStdString();
    expectEachOnce(smtp, 7);
    for (const ReceivedMail &m : smtp.messages())
        EXPECT_EQ(m.login, "bob");
    // No connection gave up on its recipients after meeting the refusal.
    EXPECT_FALSE(log().contains("giving up")) << log().replace('\r', '\n').toStdString();
}

TEST_F(RealServers, PipelinedSessionsDeliverEveryMessageOnce)
{
    // The server offers pipelining and relays only after authentication:
    // each connection meets the refusal inside its first group, switches,
    // and sends every later transaction as one group. Then messages of
    // several recipients each.
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw-123", .refuseRelayUnauthenticated = true,
                             .pipelining = true});
    // Few enough rows for the log field to keep every line (it keeps 500).
    addRows(24);
    setConnections(3);
    doc->ED_POPAccountID.setText("bob");
    doc->ED_POPPassword.setText("pw-123");
    setServer(smtp.port());
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 60000)) << log().toStdString();
    ASSERT_TRUE(smtp.waitForMessages(24, 10000)) << log().replace('\r', '\n').toStdString();
    expectEachOnce(smtp, 24);
    for (const ReceivedMail &m : smtp.messages())
        EXPECT_EQ(m.login, "bob");
    // A group's commands are logged together, before their replies.
    const QRegularExpression together(QStringLiteral("> MAIL FROM:<info@bianchi\\.example>\r[^\r]*> RCPT TO:<"));
    EXPECT_TRUE(log().contains(together)) << log().replace('\r', '\n').toStdString();
    EXPECT_FALSE(log().contains("giving up"));

    // The second part uses the same server: 30 rows, two connections, a group size of 4, so each
    // message carries several recipients.
    doc->LB_AddrList.deleteAllRows();
    addRows(30);
    setConnections(2);
    doc->CheckCustom.setValue(false);
    setGroup(4);
    doc->PopAuth.setListIndex(2);
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 60000)) << log().toStdString();
    EXPECT_EQ(statuses(), QStringList(30, "Sent"));
    QList<QByteArray> to;
    // mid(24) skips the first part's messages. The To lists of the rest are joined and sorted,
    // since connections finish in any order, and must hold r1 to r30 exactly once each.
    for (const ReceivedMail &m : smtp.messages().mid(24))
        to += m.to;
    std::sort(to.begin(), to.end());
    QList<QByteArray> expected;
    for (int i = 1; i <= 30; ++i)
        expected << "r" + QByteArray::number(i) + "@example.org";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(to, expected);
}

TEST_F(RealServers, PopBeforeSmtp)
{
    RealPopServer pop;
    QLM_START_OR_SKIP(pop, {.user = "alice", .password = "s3cret!"});
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {});
    addRows(10);
    setConnections(2);
    doc->PopAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("alice");
    doc->ED_POPPassword.setText("s3cret!");
    // The POP host is given as address and port joined by a colon.
    doc->ED_POPHostAddress.setText("127.0.0.1:" + QString::number(pop.port()));
    setServer(smtp.port());
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 60000)) << log().toStdString();
    ASSERT_TRUE(smtp.waitForMessages(10, 10000));
    expectEachOnce(smtp, 10);
    // The PASS command is logged with the password replaced by asterisks, and the password appears
    // nowhere else.
    EXPECT_TRUE(log().contains("> PASS *******\r"));
    EXPECT_FALSE(log().contains("s3cret!"));
}

} // namespace
