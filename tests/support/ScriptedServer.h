#pragma once

#include "support/EventLoop.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <memory>
#include <vector>

namespace qlm::test {

// A fake mail server on 127.0.0.1 and an ephemeral port that plays scripts,
// for protocol cases a real server will not produce on demand. It runs in the
// test's own event loop and never blocks, so the client under test can share
// the thread. Each accepted connection plays the next script added; a
// connection without a script is an error.
//
// Script steps (one string each):
//   "S: text"      send text and CRLF
//   "S- text"      send text as it is, no CRLF (with "wait" between two of
//                  them a reply arrives in pieces)
//   "C: text"      the client's next line must be exactly text (no CRLF)
//   "C~ regex"     the client's next line must match the regular expression
//                  (QRegularExpression, not anchored unless written so); the
//                  first capture group, or the whole match, goes to captures()
//   "wait 250"     pause for 250 ms (client lines meanwhile are kept in order)
//   "accept-data"  read message lines up to the lone "." and keep the message
//   "tls"          TLS handshake as server on the open connection (STARTTLS,
//                  or as the first step: implicit TLS); the script goes on
//                  once the handshake is done
//   "tls-rejected" start TLS and expect the client to refuse the server's
//                  certificate: the step is done when the client gives up
//                  the handshake, an error if the handshake succeeds
//   "close"        close the connection after what was sent has gone out
//   "drop"         close abruptly (what was sent so far is still flushed)
//   "reset"        the same with a TCP reset: the client's next write fails
//   "silence"      say and read nothing more; the connection stays open so
//                  the client's time-out can be tested (ends the script)
//   "flood text"   send text again and again, without end, until the
//                  client closes the connection (ends the script)
// In "S:", "S-" and "C:" texts, \r \n \t \\ and \xHH stand for those bytes.
// Lines from the client must end with CRLF; a bare LF is an error. Data the
// client sends after STARTTLS but before the handshake is an error too.
//
// A step that does not match records an error (kept in errors() and the
// transcript) and drops that connection at once, so a test does not wait.
// After the end of a script the connection stays open until the client
// closes it; a line it sends then is an error.
//
//   ScriptedServer srv;
//   srv.addConnection({"S: 220 hello", "C~ ^EHLO ", "S: 250 ok", "C: QUIT", "S: 221 bye"});
//   ... client connects to 127.0.0.1:srv.port() ...
//   ASSERT_TRUE(runUntil([&] { return srv.finished(); }, 5000)) << srv.transcript();
//   EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript();
class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    // The script of the next connection (connections take them in order).
    void addConnection(const QStringList &script);

    quint16 port() const;

    // Certificate and key used by "tls" steps.
    void setTlsIdentity(const QSslCertificate &certificate, const QSslKey &key);
    // Every script that does not begin with a TLS step gets "tls" first: the
    // server speaks TLS from the start (smtps, pop3s).
    void setImplicitTls(bool on);

    // Every script added has been played to its end or stopped on an error.
    bool finished() const;
    // Every script added was played to its end, with no error and no
    // connection beyond the scripts.
    bool allScriptsUsed() const;
    // Every connection accepted so far has been closed (by either side).
    bool allClosed() const;
    int connectionCount() const;

    QStringList errors() const { return m_errors; }
    // Everything that happened, in order, one line each, numbered by connection.
    QString transcript() const { return m_transcript.join(QLatin1Char('\n')); }
    // Each message read by "accept-data": dot-stuffing undone, CRLFs kept,
    // without the final "." line.
    QList<QByteArray> messages() const { return m_messages; }
    // The same as they were on the wire (dot-stuffing kept).
    QList<QByteArray> rawMessages() const { return m_rawMessages; }
    // Every line the client sent, without CRLF (message lines not included).
    QList<QByteArray> received() const { return m_received; }
    // What the "C~" steps captured, in order.
    QStringList captures() const { return m_captures; }

private:
    class Listener;
    class Connection;
    friend class Connection;

    void accept(qintptr descriptor);
    void note(int connection, const QString &line) { m_transcript.append(QStringLiteral("[%1] ").arg(connection) + line); }
    void error(int connection, const QString &message);

    std::unique_ptr<Listener> m_listener;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QList<QStringList> m_scripts;
    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_implicitTls = false;
    int m_extraConnections = 0;

    QStringList m_errors;
    QStringList m_transcript;
    QList<QByteArray> m_messages;
    QList<QByteArray> m_rawMessages;
    QList<QByteArray> m_received;
    QStringList m_captures;
};

} // namespace qlm::test
