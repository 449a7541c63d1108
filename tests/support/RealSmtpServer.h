#pragma once

#include "support/StartOrSkip.h"
#include "support/TestPki.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qlm::test {

// One message as the real server took it.
struct ReceivedMail {
    QByteArray from;         // envelope sender (MAIL FROM), without <>
    QList<QByteArray> to;    // envelope recipients (RCPT TO), in order
    QByteArray data;         // the message bytes, dot-stuffing undone, CRLFs kept
    QStringList mailOptions; // MAIL FROM parameters, e.g. "SIZE=1234", "BODY=8BITMIME"
    QString login;           // the user that authenticated, empty if none
    bool tls = false;        // the session was encrypted
    QString helo;            // what the client said in EHLO/HELO
};

enum class SmtpServerTls {
    None,             // plain SMTP only
    StartTls,         // STARTTLS offered
    StartTlsRequired, // STARTTLS offered, and nothing but EHLO/NOOP/QUIT before it
    Implicit,         // TLS from the first byte (smtps)
};

// How the real SMTP server is set up (all fields have defaults, so a
// designated initializer list can name just the ones a test needs).
struct SmtpServerOptions {
    QString user = {};            // empty: AUTH is offered but nothing passes
    QString password = {};
    bool authRequired = false;    // MAIL refused before AUTH
    bool authRequiresTls = false; // AUTH offered and allowed only after STARTTLS
    SmtpServerTls tls = SmtpServerTls::None;
    qint64 sizeLimit = 0;         // SIZE limit in bytes, 0 for the default (32 MiB)
    // Certificate and key; empty: the server's own TestPki "server" identity.
    QString certPath = {};
    QString keyPath = {};
    // RCPT refused with 550 (relaying denied) until the session has
    // authenticated; MAIL and the rest are taken without AUTH.
    bool refuseRelayUnauthenticated = false;
    bool pipelining = false; // PIPELINING offered in the EHLO reply
};

// A real SMTP server (Debian's aiosmtpd, through tests/support/smtp_server.py)
// on 127.0.0.1 and a port the system picks, stopped when the object goes.
// It offers AUTH PLAIN, LOGIN and CRAM-MD5 and accepts only the configured
// user and password.
//
//   RealSmtpServer smtp;
//   QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw"});
//   ... client sends to 127.0.0.1:smtp.port() ...
//   ASSERT_TRUE(smtp.waitForMessages(1, 10000)) << smtp.log();
//   EXPECT_EQ(smtp.messages().first().to, QList<QByteArray>{"x@example.org"});
class RealSmtpServer {
public:
    using Tls = SmtpServerTls;
    using Options = SmtpServerOptions;

    RealSmtpServer() = default;
    ~RealSmtpServer() { stop(); }
    RealSmtpServer(const RealSmtpServer &) = delete;
    RealSmtpServer &operator=(const RealSmtpServer &) = delete;

    // Starts the server and waits until it listens. False with error() set
    // when it could not; unavailable() tells a missing package from a fault.
    bool start(const Options &options = {});
    void stop();

    bool unavailable() const { return m_unavailable; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // The certificates the server uses when TLS is on and no files were
    // given (null otherwise): caCertificates() is what a client should trust.
    const TestPki *pki() const { return m_pki.get(); }

    // Messages accepted so far, in order.
    QList<ReceivedMail> messages() const;
    // Runs the event loop until at least n messages have come or ms passed.
    bool waitForMessages(int n, int ms) const;
    // What the server wrote on its standard error so far.
    QString log() const;

private:
    QString messageDir() const;
    QString logPath() const;

    QTemporaryDir m_dir;
    std::unique_ptr<TestPki> m_pki;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    bool m_unavailable = false;
    QString m_error;
};

} // namespace qlm::test
