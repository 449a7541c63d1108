// Proof that the servers the delivery tests talk to behave: the scripted fake
// and the real SMTP and POP3 servers, each driven by a bare socket.
#include "support/EventLoop.h"
#include "support/RealPopServer.h"
#include "support/RealSmtpServer.h"
#include "support/ScriptedServer.h"
#include "support/TestPki.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QSslSocket>

using namespace qlm::test;

namespace {

// A line-by-line client, plain or TLS, trusting only the given CAs.
class LineClient {
public:
    // The given list replaces the default CAs, so a client built with none trusts no CA for TLS.
    // readyRead keeps appending to in, so one line may arrive in several chunks.
    explicit LineClient(const QList<QSslCertificate> &cas = {})
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(cas);
        socket.setSslConfiguration(conf);
        QObject::connect(&socket, &QSslSocket::readyRead, [this] { in += socket.readAll(); });
        QObject::connect(&socket, &QSslSocket::disconnected, [this] { closed = true; });
    }

    // Returns true once the socket is connected (plain) or the handshake has finished (TLS).
    // Otherwise it returns false after 10000. A refused certificate never sets isEncrypted, so
    // that case waits the full time.
    bool connect(quint16 port, bool tls = false)
    {
        if (tls)
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        else
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return runUntil([&] { return tls ? socket.isEncrypted() : socket.state() == QAbstractSocket::ConnectedState; },
                        10000);
    }
    // STARTTLS/STLS: the handshake on the open connection.
    bool startTls()
    {
        socket.startClientEncryption();
        // Also stops waiting when the connection closes, so a failed handshake returns false
        // early. The trailing isEncrypted check turns that close into false.
        return runUntil([&] { return socket.isEncrypted() || closed; }, 10000) && socket.isEncrypted();
    }
    void send(const QByteArray &line) { socket.write(line + "\r\n"); }
    // The next line without CRLF; empty after 10 s of nothing.
    QByteArray line()
    {
        // On time-out it returns empty and leaves any partial line in the buffer.
        if (!runUntil([&] { return in.contains('\n'); }, 10000))
            return {};
        const qsizetype lf = in.indexOf('\n');
        // Example: with in = "250 ok\r\nX", lf is 6 and left() gives "250 ok\r", from which
        // chopped(1) gives "250 ok". A line ending in a bare LF loses nothing. The lf > 0 test
        // keeps at() from reading before the start when the line is empty.
        const QByteArray l = in.left(lf).chopped(lf > 0 && in.at(lf - 1) == '\r' ? 1 : 0);
        // Drops the line and its LF, so in = "250 ok\r\nX" leaves "X" for the next call.
        in.remove(0, lf + 1);
        return l;
    }
    // An SMTP reply, continuation lines included, joined by '|'.
    QByteArray reply()
    {
        QByteArray all, l;
        // Keeps reading while the fourth byte is '-', the SMTP continuation mark. So "250-first"
        // then "250 last" give "250-first|250 last". A line of three bytes or fewer, including the
        // empty one a time-out returns, ends the loop. A POP "+OK bye" also ends it, since its
        // fourth byte is a space.
        do {
            l = line();
            all += (all.isEmpty() ? "" : "|") + l;
        } while (l.size() > 3 && l.at(3) == '-');
        return all;
    }
    QByteArray command(const QByteArray &c)
    {
        send(c);
        return reply();
    }

    // Public so tests can write raw bytes or start a handshake directly. in holds received bytes
    // not yet returned by line(), and closed is set on disconnect.
    QSslSocket socket;
    QByteArray in;
    bool closed = false;
};

QByteArray plainAuth(const QByteArray &user, const QByteArray &password)
{
    // SASL PLAIN: base64 of an empty authorization identity, NUL, user, NUL, password.
    return "AUTH PLAIN " + (QByteArray(1, '\0') + user + '\0' + password).toBase64();
}

} // namespace

TEST(TestServers, ScriptedServerPlaysSplitRepliesCapturesDataAndDrops)
{
    ScriptedServer srv;
    // The greeting is split over two writes 40 ms apart, which the client must join into "220
    // hello". In source, "\\r\\n" is a literal backslash pair that the server sends as CRLF, since
    // the client reads two lines. "C~" matches a regular expression and records its group.
    // "accept-data" takes a message up to the lone dot, and "drop" closes the connection.
    srv.addConnection({"S- 220 hel", "wait 40", "S: lo", "C: EHLO me", "S: 250-first\\r\\n250 last",
                       "C~ ^MAIL FROM:<([^>]*)>$", "S: 250 ok", "C: DATA", "S: 354 go", "accept-data",
                       "S: 250 queued", "drop"});
    LineClient c;
    ASSERT_TRUE(c.connect(srv.port()));
    EXPECT_EQ(c.reply(), "220 hello");
    EXPECT_EQ(c.command("EHLO me"), "250-first|250 last");
    EXPECT_EQ(c.command("MAIL FROM:<a@b.example>"), "250 ok");
    EXPECT_EQ(c.command("DATA"), "354 go");
    // The body holds a dot-stuffed line. messages() must show it unstuffed, while rawMessages()
    // keeps the bytes as sent. Neither includes the terminating dot.
    c.socket.write("Subject: x\r\n\r\n..leading dot\r\n");
    EXPECT_EQ(c.command("."), "250 queued");
    ASSERT_TRUE(runUntil([&] { return srv.finished() && c.closed; }, 5000)) << srv.transcript().toStdString();
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    EXPECT_EQ(srv.captures(), QStringList{"a@b.example"});
    EXPECT_EQ(srv.messages(), QList<QByteArray>{"Subject: x\r\n\r\n.leading dot\r\n"});
    EXPECT_EQ(srv.rawMessages(), QList<QByteArray>{"Subject: x\r\n\r\n..leading dot\r\n"});
    // Only command lines are recorded: the message lines and the final "." are not.
    EXPECT_EQ(srv.received(), (QList<QByteArray>{"EHLO me", "MAIL FROM:<a@b.example>", "DATA"}));
}

// The fake must catch a client that strays, or tests built on it prove nothing.
TEST(TestServers, ScriptedServerFailsOnWhatTheScriptDidNotSay)
{
    // Each case sends bytes the script does not allow and names a fragment of the error the server
    // must report. They cover a different command, a line failing the pattern (the space after the
    // colon), a line ending in LF alone, a line after the last step, and a command sent in clear
    // where the handshake was due.
    struct Case {
        const char *name;
        QStringList script;
        QByteArray clientSends;
        const char *error;
    } cases[] = {
        {"wrong line", {"C: HELO a"}, "EHLO a\r\n", "expected \"HELO a\""},
        {"no match", {"C~ ^RCPT TO:<"}, "RCPT TO: <x@y>\r\n", "matching"},
        {"bare LF", {"C: QUIT"}, "QUIT\n", "bare LF"},
        {"after the end", {"C: QUIT"}, "QUIT\r\nNOOP\r\n", "after the end"},
        {"data before the handshake", {"C: STARTTLS", "tls"}, "STARTTLS\r\nEHLO a\r\n", "before the TLS handshake"},
    };
    TestPki pki;
    ASSERT_TRUE(pki.isValid()) << pki.error().toStdString();
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        ScriptedServer srv;
        // Every server gets an identity because the last case's script contains a "tls" step.
        srv.setTlsIdentity(pki.server().certificate, pki.server().key);
        srv.addConnection(t.script);
        LineClient c;
        ASSERT_TRUE(c.connect(srv.port()));
        c.socket.write(t.clientSends);
        ASSERT_TRUE(runUntil([&] { return !srv.errors().isEmpty(); }, 5000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.errors().join('\n').contains(QLatin1String(t.error))) << srv.transcript().toStdString();
        // A connection that raised an error never counts as used up. This holds even in the "after
        // the end" case, where every step was played.
        EXPECT_FALSE(srv.allScriptsUsed());
    }
    // A connection nobody wrote a script for.
    ScriptedServer srv;
    LineClient c;
    // A server with no queued script still accepts and counts the connection, yet reports its
    // scripts as not all used.
    c.socket.connectToHost(QStringLiteral("127.0.0.1"), srv.port());
    ASSERT_TRUE(runUntil([&] { return srv.connectionCount() == 1; }, 5000));
    EXPECT_FALSE(srv.allScriptsUsed());
}

// STARTTLS with the test CA trusted, then a second connection, with TLS from
// the start, that plays its own script.
TEST(TestServers, ScriptedServerStartTlsAndReconnect)
{
    TestPki pki;
    ASSERT_TRUE(pki.isValid()) << pki.error().toStdString();
    ScriptedServer srv;
    srv.setTlsIdentity(pki.server().certificate, pki.server().key);
    srv.addConnection({"S: 220 hi", "C: STARTTLS", "S: 220 go ahead", "tls", "C: EHLO me", "S: 250 secure", "close"});
    // Scripts are taken in connection order. The second script starts with "tls", so that
    // connection does its handshake before any greeting.
    srv.addConnection({"tls", "S: +OK again", "C: QUIT", "S: +OK bye"});
    {
        // The inner block destroys this client, and so closes its socket, before the second
        // connection is made.
        LineClient c(pki.caCertificates());
        ASSERT_TRUE(c.connect(srv.port()));
        EXPECT_EQ(c.reply(), "220 hi");
        EXPECT_EQ(c.command("STARTTLS"), "220 go ahead");
        ASSERT_TRUE(c.startTls()) << srv.transcript().toStdString();
        EXPECT_EQ(c.command("EHLO me"), "250 secure");
        EXPECT_TRUE(runUntil([&] { return c.closed; }, 5000));
    }
    LineClient c(pki.caCertificates());
    ASSERT_TRUE(c.connect(srv.port(), true)) << c.socket.errorString().toStdString();
    EXPECT_EQ(c.line(), "+OK again");
    EXPECT_EQ(c.command("QUIT"), "+OK bye");
    ASSERT_TRUE(runUntil([&] { return srv.finished(); }, 5000)) << srv.transcript().toStdString();
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    EXPECT_EQ(srv.connectionCount(), 2);
}

// The certificates made for negative tests are refused by a client that
// trusts the test CA, and "tls-rejected" sees it.
TEST(TestServers, ScriptedServerSeesTheClientRefuseABadCertificate)
{
    TestPki pki;
    ASSERT_TRUE(pki.isValid()) << pki.error().toStdString();
    // The client trusts the test CA, so it must refuse both identities. The "tls-rejected" step is
    // met only by that refusal, and the socket must end unencrypted.
    for (const TestPki::Identity *id : {&pki.untrusted(), &pki.wrongHost()}) {
        SCOPED_TRACE(id->certPath.toStdString());
        ScriptedServer srv;
        srv.setTlsIdentity(id->certificate, id->key);
        srv.addConnection({"tls-rejected"});
        LineClient c(pki.caCertificates());
        c.socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), srv.port());
        ASSERT_TRUE(runUntil([&] { return srv.finished(); }, 5000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
        EXPECT_FALSE(c.socket.isEncrypted());
    }
}

TEST(TestServers, RealSmtpServerTakesAMessageInClearAndUnderTls)
{
    for (const auto tls : {RealSmtpServer::Tls::None, RealSmtpServer::Tls::StartTls, RealSmtpServer::Tls::Implicit}) {
        SCOPED_TRACE(int(tls));
        RealSmtpServer smtp;
        QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw", .authRequired = true, .tls = tls});
        // When the server has no PKI, the client gets an empty CA list and so trusts no CA.
        LineClient c(smtp.pki() ? smtp.pki()->caCertificates() : QList<QSslCertificate>{});
        ASSERT_TRUE(c.connect(smtp.port(), tls == RealSmtpServer::Tls::Implicit)) << smtp.log().toStdString();
        EXPECT_TRUE(c.reply().startsWith("220 "));
        QByteArray ehlo = c.command("EHLO client.example");
        // In STARTTLS mode the first EHLO must offer STARTTLS. After the upgrade, EHLO is sent
        // again and its reply replaces the first, so the AUTH check reads the capabilities seen
        // under TLS.
        if (tls == RealSmtpServer::Tls::StartTls) {
            EXPECT_TRUE(ehlo.contains("STARTTLS")) << ehlo.constData();
            EXPECT_TRUE(c.command("STARTTLS").startsWith("220 "));
            ASSERT_TRUE(c.startTls()) << c.socket.errorString().toStdString();
            ehlo = c.command("EHLO client.example");
        }
        EXPECT_TRUE(ehlo.contains("AUTH CRAM-MD5 LOGIN PLAIN")) << ehlo.constData();
        // MAIL before AUTH gets 530, and a wrong password gets 535, before the right one is
        // accepted.
        EXPECT_TRUE(c.command("MAIL FROM:<a@sender.example>").startsWith("530 ")); // AUTH first
        EXPECT_TRUE(c.command(plainAuth("bob", "wrong")).startsWith("535 "));
        EXPECT_TRUE(c.command(plainAuth("bob", "pw")).startsWith("235 "));
        EXPECT_TRUE(c.command("MAIL FROM:<a@sender.example>").startsWith("250 "));
        EXPECT_TRUE(c.command("RCPT TO:<x@one.example>").startsWith("250 "));
        EXPECT_TRUE(c.command("RCPT TO:<y@two.example>").startsWith("250 "));
        EXPECT_TRUE(c.command("DATA").startsWith("354 "));
        // Message lines and the closing dot go in one write. The stored data is unstuffed: "..dot"
        // becomes ".dot", and the final "." is not kept.
        EXPECT_TRUE(c.command("Subject: t\r\n\r\n..dot\r\n.").startsWith("250 "));
        ASSERT_TRUE(smtp.waitForMessages(1, 10000)) << smtp.log().toStdString();
        const QList<ReceivedMail> got = smtp.messages();
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].from, "a@sender.example");
        EXPECT_EQ(got[0].to, (QList<QByteArray>{"x@one.example", "y@two.example"}));
        EXPECT_EQ(got[0].data, "Subject: t\r\n\r\n.dot\r\n");
        EXPECT_EQ(got[0].login, "bob");
        EXPECT_EQ(got[0].helo, "client.example");
        // Both StartTls and Implicit sessions must be recorded as TLS.
        EXPECT_EQ(got[0].tls, tls != RealSmtpServer::Tls::None);
    }
}

TEST(TestServers, RealPopServerChecksThePasswordAndServesTheMailbox)
{
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "pop3s" : "pop3");
        RealPopServer pop;
        QLM_START_OR_SKIP(pop, {.user = "alice", .password = "s3cret", .tls = tls});
        ASSERT_TRUE(pop.addMessage("Subject: one\r\n\r\nbody\r\n"));
        {
            // The wrong-password login always uses the plain port. Its block closes that
            // connection before the real login.
            LineClient wrong;
            ASSERT_TRUE(wrong.connect(pop.port()));
            EXPECT_TRUE(wrong.line().startsWith("+OK"));
            EXPECT_TRUE(wrong.command("USER alice").startsWith("+OK"));
            EXPECT_TRUE(wrong.command("PASS nope").startsWith("-ERR")) << pop.log().toStdString();
        }
        LineClient c(pop.pki() ? pop.pki()->caCertificates() : QList<QSslCertificate>{});
        // In TLS mode the real login goes to tlsPort with the handshake at connect.
        ASSERT_TRUE(c.connect(tls ? pop.tlsPort() : pop.port(), tls)) << pop.log().toStdString();
        EXPECT_TRUE(c.line().startsWith("+OK"));
        EXPECT_TRUE(c.command("USER alice").startsWith("+OK"));
        EXPECT_TRUE(c.command("PASS s3cret").startsWith("+OK")) << pop.log().toStdString();
        EXPECT_TRUE(c.command("STAT").startsWith("+OK 1 ")) << pop.log().toStdString();
        EXPECT_TRUE(c.command("DELE 1").startsWith("+OK"));
        EXPECT_TRUE(c.command("QUIT").startsWith("+OK"));
        // POP3 deletes marked messages only on QUIT, so the count is polled after it rather than
        // checked at once.
        EXPECT_TRUE(runUntil([&] { return pop.messageCount() == 0; }, 5000)) << pop.log().toStdString();
    }
}
