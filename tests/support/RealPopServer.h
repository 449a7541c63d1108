#pragma once

#include "support/StartOrSkip.h"
#include "support/TestPki.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qlm::test {

// How the real POP3 server is set up.
struct PopServerOptions {
    QString user = QStringLiteral("alice");
    QString password = QStringLiteral("secret");
    // Also TLS: STLS on port() and TLS from the start on tlsPort(), with the
    // server's own TestPki "server" certificate.
    bool tls = false;
};

// A real POP3 server (Debian's dovecot) on 127.0.0.1 with a configuration,
// run folder, ports and log of its own in a temporary folder; the system's
// dovecot, if any, is not touched. One user, from a password file; USER/PASS,
// APOP, AUTH PLAIN/LOGIN/CRAM-MD5 work in clear on the loopback. Runs as the
// current user; as root the login and internal processes use Debian's
// dovenull and dovecot accounts (dovecot refuses root there), and the mail
// files belong to the dovecot account. Stopped when the object goes.
//
//   RealPopServer pop;
//   QLM_START_OR_SKIP(pop, {.user = "alice", .password = "pw"});
//   pop.addMessage("Subject: hi\r\n\r\nbody\r\n");
//   ... client talks to 127.0.0.1:pop.port() ...
//   EXPECT_EQ(pop.messageCount(), 0) << pop.log();
class RealPopServer {
public:
    using Options = PopServerOptions;

    RealPopServer() = default;
    ~RealPopServer() { stop(); }
    RealPopServer(const RealPopServer &) = delete;
    RealPopServer &operator=(const RealPopServer &) = delete;

    // Starts dovecot and waits until it greets. False with error() set when it
    // could not; unavailable() tells a missing package from a fault.
    bool start(const Options &options = {});
    void stop();

    bool unavailable() const { return m_unavailable; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    // The certificates when tls is on (null otherwise).
    const TestPki *pki() const { return m_pki.get(); }

    // Puts a message (raw bytes, CRLF or LF lines) into the user's mailbox.
    bool addMessage(const QByteArray &raw);
    // Messages in the mailbox now (after a session's DELE and QUIT: fewer).
    int messageCount() const;
    // The dovecot log file so far.
    QString log() const;

private:
    bool launch(const Options &options);
    bool writeConfig(const Options &options);
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString maildir() const;

    QTemporaryDir m_dir;
    std::unique_ptr<TestPki> m_pki;
    std::unique_ptr<QProcess> m_process;
    QString m_user;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    int m_mailUid = -1; // owner of the mail files, -1: the current user
    int m_mailGid = -1;
    int m_serial = 0;
    bool m_unavailable = false;
    QString m_error;
};

} // namespace qlm::test
