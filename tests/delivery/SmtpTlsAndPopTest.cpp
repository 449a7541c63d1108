// Transport security of the SMTP connection and the POP login before SMTP,
// against the scripted server.
#include "delivery/DeliverySupport.h"
#include "delivery/POP3_Socket.h"
#include "support/ScriptedServer.h"
#include "support/TestPki.h"

using namespace qlm;
using namespace qlm::test;

namespace {

// Fixture for SMTP sessions against one scripted server that presents the test PKI's server
// identity. Each test starts with a single recipient row, and the client is pointed at that
// server's port.
class SecureSession : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        // Stops the test before any TLS setup when the test PKI could not be built, and prints its
        // error, since every TLS step below needs its certificates.
        ASSERT_TRUE(pki.isValid()) << pki.error().toStdString();
        srv.setTlsIdentity(pki.server().certificate, pki.server().key);
        // Pointing the extra CA file at the test CA lets the client verify the scripted server's
        // certificate. Without it every handshake here would be refused.
        main->Prefs_ExtraCAFile = pki.caPath();
        addRow("Mario", "mario@example.org");
        setServer(srv.port());
    }
    // Waits up to 3000 for the server to finish, then requires that every queued script was played
    // to its end. On failure it prints the transcript and the client log, with each CR turned into
    // LF so log lines read one per line.
    void expectScriptsUsed()
    {
        EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString() << "\n--- log ---\n"
                                          << log().replace('\r', '\n').toStdString();
    }
    TestPki pki;
    ScriptedServer srv;
};

TEST_F(SecureSession, StartTlsBeforeCredentialsAndAfterA530)
{
    // Offered in the EHLO reply (among other lines): upgrade, greet again, then AUTH.
    doc->PopAuth.setListIndex(2);
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("u");
    doc->ED_POPPassword.setText("p");
    // The "S-" step writes its text as is. Its embedded CRLFs make one write carry the whole
    // multi-line EHLO reply. After the "tls" step the client must send EHLO again before AUTH.
    QStringList script{"S: 220 a", "C: EHLO client.test", "S- 250-a\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n",
                       "C: STARTTLS", "S: 220 go ahead", "tls", "C: EHLO client.test", "S: 250 AUTH PLAIN",
                       "C: AUTH PLAIN AHUAcA==", "S: 235 ok"};
    script << oneMessage("mario@example.org", true);
    srv.addConnection(script);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(status(0), "Sent");
    EXPECT_TRUE(log().contains(" ~ Status: TLS started"));

    // A 530 asking for STARTTLS in a session without authentication: upgrade and start over.
    doc->PopAuth.setListIndex(0);
    // Empties the row's status cell so that the "Sent" check after the second run reflects only
    // that run.
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
    // The 530 comes in reply to MAIL FROM. The script then expects STARTTLS at once, a handshake,
    // a fresh EHLO and the whole message transaction again.
    QStringList second{"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                       "S: 530 5.7.0 Must issue a STARTTLS command first", "C: STARTTLS", "S: 220 go", "tls",
                       "C: EHLO client.test", "S: 250 a"};
    second << oneMessage("mario@example.org", true);
    srv.addConnection(second);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(status(0), "Sent");
}

TEST_F(SecureSession, TlsFromTheStartWaitsForTheGreeting)
{
    srv.setImplicitTls(true);
    doc->Popup_SMTPSSL.setListIndex(5);
    // "wait 200" holds back the greeting after the implicit handshake. The last check compares log
    // positions to show EHLO was written only after "220 a" arrived.
    QStringList script{"wait 200", "S: 220 a", "C: EHLO client.test", "S: 250 a"};
    script << oneMessage("mario@example.org", true);
    srv.addConnection(script);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(status(0), "Sent");
    EXPECT_LT(log().indexOf("220 a"), log().indexOf("> EHLO")) << "spoke before the server's greeting";
}

TEST_F(SecureSession, AServerThatCannotBeVerifiedGetsNothing)
{
    // Case binds a reference to an identity owned by the fixture's pki, so the array is only valid
    // while the fixture lives.
    struct Case {
        const char *what;
        bool trustCa;
        const TestPki::Identity &identity;
    };
    // The labels name how verification should fail. In the last case the certificate is the valid
    // server one, but the client's extra CA file is emptied.
    const Case cases[] = {{"self-signed", true, pki.untrusted()},
                          {"other host", true, pki.wrongHost()},
                          {"private CA not trusted", false, pki.server()}};
    srv.setImplicitTls(true);
    doc->Popup_SMTPSSL.setListIndex(2); // "SSL v2": still TLS 1.2 or later, verified
    for (const Case &c : cases) {
        // A fresh server per case keeps each script and transcript separate. Its only step,
        // "tls-rejected", is met only if the client aborts the handshake.
        ScriptedServer bad;
        bad.setTlsIdentity(c.identity.certificate, c.identity.key);
        bad.setImplicitTls(true);
        bad.addConnection({"tls-rejected"});
        setServer(bad.port());
        main->Prefs_ExtraCAFile = c.trustCa ? pki.caPath() : QString();
        // send() still reports success. The refusal shows up afterwards in the log, the status
        // line and the untouched row status.
        ASSERT_TRUE(send()) << c.what;
        EXPECT_TRUE(runUntil([&] { return bad.finished(); }, 3000)) << c.what;
        EXPECT_TRUE(bad.allScriptsUsed()) << c.what << bad.transcript().toStdString();
        EXPECT_TRUE(log().contains("*** TLS ERROR - ")) << c.what;
        EXPECT_TRUE(doc->StatusMessage.text().startsWith("Errore - Connessione sicura non verificata: ")) << c.what;
        EXPECT_EQ(status(0), "") << c.what;
        EXPECT_EQ(doc->SendRetries, 1000) << c.what;
    }
}

class PopLogin : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        addRow("Mario", "mario@example.org");
        setServer(smtp.port());
        doc->ED_POPHostAddress.setText("127.0.0.1:" + QString::number(pop.port()));
    }
    ScriptedServer pop;
    ScriptedServer smtp;
};

TEST_F(PopLogin, ApopThenTheMessage)
{
    // RFC 1939's example: the digest covers the time stamp and the password.
    doc->PopAuth.setListIndex(3);
    doc->ED_POPAccountID.setText("mrose");
    doc->ED_POPPassword.setText("tanstaaf");
    // The APOP line must match byte for byte, so the digest the client computes from the
    // greeting's time stamp is checked exactly.
    pop.addConnection({"S: +OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>",
                       "C: APOP mrose c4c9334bac560ecc979e58001b3e22fb", "S: +OK maildrop has 1 message", "C: QUIT",
                       "S: +OK bye"});
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    script << oneMessage("mario@example.org", true);
    smtp.addConnection(script);
    ASSERT_TRUE(send());
    // Both servers must finish, so the POP session has to end with QUIT before or while the SMTP
    // session runs.
    EXPECT_TRUE(runUntil([&] { return pop.finished() && smtp.finished(); }, 3000));
    EXPECT_TRUE(pop.allScriptsUsed()) << pop.transcript().toStdString();
    EXPECT_TRUE(smtp.allScriptsUsed()) << smtp.transcript().toStdString();
    EXPECT_EQ(status(0), "Sent");
    // The log masks the digest with asterisks, and the password text must appear nowhere in it.
    EXPECT_TRUE(log().contains("> APOP mrose **********\r"));
    EXPECT_FALSE(log().contains("tanstaaf"));
    // A greeting without an angle-bracketed stamp yields "<>" rather than an empty string.
    EXPECT_EQ(POP3_Socket::APOPTimeStamp("+OK hello"), "<>");
}

TEST_F(PopLogin, RepliesOfTheStatusAlone)
{
    // "+OK" without text is a whole reply at every step.
    doc->PopAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("segreto1");
    pop.addConnection({"S: +OK", "C: USER utente", "S: +OK", "C: PASS segreto1", "S: +OK", "C: QUIT", "S: +OK"});
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    script << oneMessage("mario@example.org", true);
    smtp.addConnection(script);
    ASSERT_TRUE(send());
    EXPECT_TRUE(runUntil([&] { return pop.finished() && smtp.finished(); }, 3000));
    EXPECT_TRUE(pop.allScriptsUsed()) << pop.transcript().toStdString();
    EXPECT_TRUE(smtp.allScriptsUsed()) << smtp.transcript().toStdString();
    EXPECT_EQ(status(0), "Sent");
}

TEST_F(PopLogin, ARefusedLoginEndsTheRunWithTheServersLine)
{
    doc->PopAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("segreto1");
    // The reply to USER arrives in two writes 50 ms apart, the first without a line end. The
    // client must wait for the CRLF before sending PASS. After the -ERR the script still expects
    // QUIT.
    pop.addConnection({"S: +OK ready", "C: USER utente", "S- +OK ", "wait 50", "S- send the password\r\n",
                       "C: PASS segreto1", "S: -ERR [AUTH] invalid password", "C: QUIT", "S: +OK bye"});
    ASSERT_TRUE(send());
    EXPECT_TRUE(runUntil([&] { return pop.finished(); }, 3000));
    EXPECT_TRUE(pop.allScriptsUsed()) << pop.transcript().toStdString();
    // Gives the client time to open an SMTP connection if it wrongly went on, so the zero count
    // that follows means something.
    runFor(100);
    EXPECT_EQ(smtp.connectionCount(), 0);
    EXPECT_FALSE(doc->isRunning());
    EXPECT_EQ(doc->PushSendCancel.caption(), "Invia");
    // The status line is "Error - " followed by the server's whole refusal line.
    EXPECT_EQ(doc->StatusMessage.text(), "Error - -ERR [AUTH] invalid password");
    EXPECT_TRUE(log().contains("> PASS ********\r"));
    EXPECT_FALSE(log().contains("segreto1"));
    EXPECT_FALSE(doc->POP_Connected);
}

} // namespace
