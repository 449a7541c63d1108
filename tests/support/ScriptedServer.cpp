/*
 * A fake local mail server for tests. The Listener passes each incoming socket descriptor to
 * ScriptedServer::accept, which parses the next added script into Steps and hands them to a new
 * Connection. A Connection plays its steps from socket signals, timers and TLS handshake results.
 * It buffers client bytes and stops whenever a step has to wait. Through friendship, every
 * connection writes into the server's shared transcript, error list and lists of received lines,
 * messages and captures. A failed step records an error and aborts the socket, so the test sees
 * the failure at once instead of waiting.
 */
#include "support/ScriptedServer.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>

#include <sys/socket.h>

namespace qlm::test {

namespace {

// Bad marks step text that did not parse; the error is reported only when the connection reaches
// that step.
enum class Kind { Send, Expect, ExpectRegex, Wait, AcceptData, Tls, TlsRejected, Close, Drop, Reset, Silence, Flood, Bad };

struct Step {
    Kind kind = Kind::Bad;
    QByteArray bytes; // what to send, or the expected line
    QRegularExpression regex;
    int ms = 0;
    QString source; // the step as written, for messages
};

// Returns -1 for a character that is not a hex digit, which makes unescape keep the text
// literally.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray unescape(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '\\' || i + 1 == in.size()) {
            out.append(c);
            continue;
        }
        const char e = in.at(++i);
        switch (e) {
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        case 't': out.append('\t'); break;
        case '\\': out.append('\\'); break;
        case 'x':
            if (i + 2 < in.size() && hexDigit(in.at(i + 1)) >= 0 && hexDigit(in.at(i + 2)) >= 0) {
                out.append(char(hexDigit(in.at(i + 1)) * 16 + hexDigit(in.at(i + 2))));
                i += 2;
                break;
            }
            [[fallthrough]];
        default: out.append('\\').append(e);
        }
    }
    return out;
}

// Keywords are matched on the trimmed text, while the prefixed steps use the raw text after one
// optional space. So "S: 250 ok" sends "250 ok\r\n" and "S:250" sends "250\r\n". Any text that
// matches nothing keeps Kind::Bad.
Step parse(const QString &text)
{
    Step s;
    s.source = text;
    auto rest = [&](int prefix) { return text.mid(text.size() > prefix && text.at(prefix) == QLatin1Char(' ') ? prefix + 1 : prefix); };
    const QString word = text.trimmed();
    if (text.startsWith(QLatin1String("S:"))) {
        s.kind = Kind::Send;
        s.bytes = unescape(rest(2)) + "\r\n";
    } else if (text.startsWith(QLatin1String("S-"))) {
        s.kind = Kind::Send;
        s.bytes = unescape(rest(2));
    } else if (text.startsWith(QLatin1String("C:"))) {
        s.kind = Kind::Expect;
        s.bytes = unescape(rest(2));
    } else if (text.startsWith(QLatin1String("C~"))) {
        s.regex = QRegularExpression(rest(2));
        // The regex is not unescaped. A pattern that does not compile becomes a Bad step rather
        // than a step that never matches.
        s.kind = s.regex.isValid() ? Kind::ExpectRegex : Kind::Bad;
    } else if (word.startsWith(QLatin1String("wait "))) {
        bool ok = false;
        s.ms = word.mid(5).trimmed().toInt(&ok);
        // "wait 250" gives 250 ms. A negative or non-numeric delay makes the step Bad.
        s.kind = ok && s.ms >= 0 ? Kind::Wait : Kind::Bad;
    } else if (word == QLatin1String("accept-data")) {
        s.kind = Kind::AcceptData;
    } else if (word == QLatin1String("tls")) {
        s.kind = Kind::Tls;
    } else if (word == QLatin1String("tls-rejected")) {
        s.kind = Kind::TlsRejected;
    } else if (word == QLatin1String("close")) {
        s.kind = Kind::Close;
    } else if (word == QLatin1String("drop")) {
        s.kind = Kind::Drop;
    } else if (word == QLatin1String("reset")) {
        s.kind = Kind::Reset;
    } else if (word == QLatin1String("silence")) {
        s.kind = Kind::Silence;
    } else if (text.startsWith(QLatin1String("flood "))) {
        s.kind = Kind::Flood;
        s.bytes = unescape(text.mid(6));
        // An empty flood text could never fill the 64 KiB block that startFlood builds, so it is
        // rejected here.
        if (s.bytes.isEmpty())
            s.kind = Kind::Bad;
    }
    return s;
}

// Wire bytes shown readably in the transcript.
QString shown(const QByteArray &bytes)
{
    // Every control byte other than CR and LF, and DEL, is shown as \xHH, so 0x1b appears as
    // "\x1b". Backslashes are doubled so that escapes stay unambiguous.
    QString out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\\')
            out += QLatin1String("\\\\");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QChar::fromLatin1(c); // 8-bit bytes shown as Latin-1: enough to see them
    }
    return out;
}

} // namespace

// Taking the raw descriptor in incomingConnection lets each Connection wrap it in its own
// QSslSocket, which a later "tls" step needs for the handshake.
class ScriptedServer::Listener : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> onConnection) : m_onConnection(std::move(onConnection)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_onConnection(descriptor); }

private:
    std::function<void(qintptr)> m_onConnection;
};

// One accepted connection playing its script. Runs steps until one has to
// wait for the client, a timer or a handshake.
class ScriptedServer::Connection : public QObject {
public:
    // Socket errors and certificate errors only matter during a handshake. A remote close is left
    // to the disconnected signal, because onClosed already handles it.
    Connection(ScriptedServer *server, int number, qintptr descriptor, QList<Step> steps)
        : m_server(server), m_number(number), m_steps(std::move(steps))
    {
        m_socket = new QSslSocket(this);
        m_socket->setSocketDescriptor(descriptor);
        QObject::connect(m_socket, &QSslSocket::readyRead, this, [this] { advance(); });
        QObject::connect(m_socket, &QSslSocket::disconnected, this, [this] { onClosed(); });
        QObject::connect(m_socket, &QSslSocket::encrypted, this, [this] { onEncrypted(); });
        QObject::connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (m_inHandshake && e != QAbstractSocket::RemoteHostClosedError)
                onHandshakeFailed(m_socket->errorString());
        });
        QObject::connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            if (m_inHandshake && !errors.isEmpty())
                onHandshakeFailed(errors.first().errorString());
        });
    }

    // The signals are cut first, so the disconnected signal raised by abort cannot call back into
    // a connection that is being destroyed.
    ~Connection() override
    {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }

    bool ended() const { return m_ended; }
    // A connection is ok only if it ended without a failed step.
    bool ok() const { return m_ended && !m_failed; }
    bool closed() const { return m_closed; }

    void start() { advance(); }

    // Runs steps while it can. Re-entry (a signal raised by a step) only asks
    // for another round.
    void advance()
    {
        // A step such as a synchronous disconnect can emit a signal that calls advance again.
        // Setting m_again defers that call to one more pass of the loop below, instead of running
        // steps inside a step.
        if (m_running) {
            m_again = true;
            return;
        }
        m_running = true;
        do {
            m_again = false;
            run();
        } while (m_again);
        m_running = false;
    }

private:
    // Socket bytes are not read during a handshake, because the TLS layer must consume them.
    // Nothing is read after a close either.
    void run()
    {
        if (!m_inHandshake && !m_closed)
            m_buffer += m_socket->readAll();
        // Once the script has ended, newly arrived lines are only checked as extras.
        if (m_ended) {
            afterEnd();
            return;
        }
        while (!m_ended && !m_waiting && !m_inHandshake) {
            if (m_pos == m_steps.size()) {
                finish();
                afterEnd();
                return;
            }
            const Step &step = m_steps.at(m_pos);
            switch (step.kind) {
            case Kind::Bad:
                fail(QStringLiteral("bad script step \"%1\"").arg(step.source));
                return;
            case Kind::Send:
                // Sending after the client has closed the connection is a script failure, not a
                // silent no-op.
                if (m_closed) {
                    fail(QStringLiteral("the connection is closed; cannot send \"%1\"").arg(shown(step.bytes)));
                    return;
                }
                m_socket->write(step.bytes);
                m_server->note(m_number, QStringLiteral("S: ") + shown(step.bytes));
                ++m_pos;
                break;
            case Kind::Expect:
            case Kind::ExpectRegex: {
                QByteArray line;
                // A false result means either that the line is not complete yet (the next
                // readyRead resumes) or that takeLine has already failed the connection.
                if (!takeLine(&line))
                    return;
                m_server->m_received.append(line);
                m_server->note(m_number, QStringLiteral("C: ") + shown(line));
                if (step.kind == Kind::Expect) {
                    if (line != step.bytes) {
                        fail(QStringLiteral("expected \"%1\"").arg(shown(step.bytes)));
                        return;
                    }
                } else {
                    const QRegularExpressionMatch m = step.regex.match(QString::fromUtf8(line));
                    if (!m.hasMatch()) {
                        fail(QStringLiteral("expected a line matching /%1/").arg(step.regex.pattern()));
                        return;
                    }
                    // With a capture group, only group 1 is kept. For example, "C~ ^MAIL
                    // FROM:<(.*)>" stores the address without the brackets; a pattern without
                    // groups stores the whole match.
                    m_server->m_captures.append(m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0));
                }
                ++m_pos;
                break;
            }
            case Kind::Wait:
                // The flag stops the step loop. Lines that arrive meanwhile are still appended to
                // m_buffer by run and are checked in order once the timer moves past this step.
                m_waiting = true;
                m_server->note(m_number, QStringLiteral("wait %1").arg(step.ms));
                QTimer::singleShot(step.ms, this, [this] {
                    m_waiting = false;
                    ++m_pos;
                    advance();
                });
                return;
            case Kind::AcceptData:
                if (!readData())
                    return;
                ++m_pos;
                break;
            case Kind::Tls:
            case Kind::TlsRejected:
                // The step index moves on only in onEncrypted or onHandshakeFailed.
                startTls(step.kind == Kind::TlsRejected);
                return;
            case Kind::Close:
                m_server->note(m_number, QStringLiteral("close"));
                ++m_pos;
                finish();
                // finish comes first because disconnectFromHost may emit disconnected at once.
                // onClosed would then find the script unfinished and report that the client closed
                // the connection.
                m_socket->disconnectFromHost();
                return;
            case Kind::Drop:
            case Kind::Reset:
                m_server->note(m_number, step.kind == Kind::Drop ? QStringLiteral("drop") : QStringLiteral("reset"));
                ++m_pos;
                m_silent = true; // what the client had sent already is dropped too
                finish();
                // Flushing before abort lets what was already written still go out, as a drop
                // requires.
                m_socket->flush();
                if (step.kind == Kind::Reset) {
                    // No lingering: the close sends RST, so the client's next
                    // write fails instead of reading an end of file.
                    const linger noLinger{1, 0};
                    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                                 sizeof noLinger);
                }
                m_socket->abort();
                return;
            case Kind::Silence:
                m_server->note(m_number, QStringLiteral("silence"));
                ++m_pos;
                // The connection stays open and unread. Setting m_silent makes afterEnd ignore
                // anything the client sends later.
                m_silent = true;
                finish();
                return;
            case Kind::Flood:
                m_server->note(m_number, QStringLiteral("flood ") + shown(step.bytes));
                ++m_pos;
                m_silent = true;
                finish();
                startFlood(step.bytes);
                return;
            }
        }
    }

    // Sends the text again and again while the client reads, a few blocks
    // ahead of it, until it closes the connection.
    void startFlood(const QByteArray &text)
    {
        // The text is repeated into one block of at least 64 KiB. A 10-byte text gives 6554
        // copies, which is 65540 bytes.
        while (m_flood.size() < 65536)
            m_flood += text;
        QObject::connect(m_socket, &QSslSocket::bytesWritten, this, [this] { flood(); });
        flood();
    }
    void flood()
    {
        // At most four blocks are kept queued. Each bytesWritten signal tops the queue up, so
        // sending keeps pace with the client's reading and does not grow memory without bound.
        while (!m_closed && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < 4 * 65536) {
            m_socket->write(m_flood);
            m_flooded += m_flood.size();
        }
    }

    // The next whole line from the client, without its CRLF. False when none
    // has arrived yet (or the line was bad: then the connection failed).
    bool takeLine(QByteArray *line)
    {
        const qsizetype lf = m_buffer.indexOf('\n');
        if (lf < 0) {
            // The client has closed the connection and no whole line is left, so the line this
            // step expects can never come.
            if (m_closed)
                fail(QStringLiteral("the client closed the connection; expected \"%1\"").arg(m_steps.at(m_pos).source));
            return false;
        }
        *line = m_buffer.left(lf + 1);
        m_buffer.remove(0, lf + 1);
        // The line is removed from the buffer before this check, so a bare-LF line is consumed
        // even when it fails.
        if (!line->endsWith("\r\n")) {
            fail(QStringLiteral("line ended by a bare LF: \"%1\"").arg(shown(*line)));
            return false;
        }
        line->chop(2);
        return true;
    }

    // Message lines up to the lone ".". False until it has come.
    bool readData()
    {
        QByteArray line;
        while (takeLine(&line)) {
            if (line == ".") {
                m_server->m_rawMessages.append(m_data);
                m_server->m_messages.append(m_plain);
                m_server->note(m_number, QStringLiteral("C: <message of %1 bytes in %2 lines>")
                                             .arg(m_data.size())
                                             .arg(m_data.count('\n')));
                m_server->note(m_number, QStringLiteral("C: ."));
                m_data.clear();
                m_plain.clear();
                return true;
            }
            m_data += line + "\r\n";
            m_plain += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
        }
        return false;
    }

    void startTls(bool expectRejection)
    {
        // Without a certificate and key the server cannot complete a handshake, so this step fails
        // straight away.
        if (m_server->m_certificate.isNull() || m_server->m_key.isNull()) {
            fail(QStringLiteral("no TLS identity: call setTlsIdentity()"));
            return;
        }
        // Whatever came after the STARTTLS line and before the handshake
        // would be taken as if it had been sent under TLS: a client must not.
        m_buffer += m_socket->readAll();
        if (!m_buffer.isEmpty()) {
            fail(QStringLiteral("the client sent \"%1\" before the TLS handshake").arg(shown(m_buffer)));
            return;
        }
        // From here, run stops reading the socket and the step loop pauses until a handshake
        // signal arrives.
        m_expectRejection = expectRejection;
        m_inHandshake = true;
        m_server->note(m_number, expectRejection ? QStringLiteral("tls (the client should refuse)") : QStringLiteral("tls"));
        m_socket->setLocalCertificate(m_server->m_certificate);
        m_socket->setPrivateKey(m_server->m_key);
        // The server never asks for a client certificate; only the client judges the server's
        // certificate.
        m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket->startServerEncryption();
    }

    void onEncrypted()
    {
        // After a failure, m_inHandshake is cleared, so a late encrypted signal is ignored.
        if (!m_inHandshake)
            return;
        m_inHandshake = false;
        if (m_expectRejection) {
            fail(QStringLiteral("the client accepted the certificate it should have refused"));
            return;
        }
        m_server->note(m_number, QStringLiteral("tls: %1").arg(m_socket->sessionCipher().protocolString()));
        ++m_pos;
        advance();
    }

    // When a rejection was expected, the client's failed handshake completes the step. The socket
    // is then aborted, because it has no usable session, and the remaining steps run.
    void onHandshakeFailed(const QString &why)
    {
        m_inHandshake = false;
        if (m_expectRejection) {
            m_server->note(m_number, QStringLiteral("tls refused by the client: ") + why);
            ++m_pos;
            m_socket->abort();
            advance();
            return;
        }
        fail(QStringLiteral("TLS handshake failed: ") + why);
    }

    // The guard makes sure that a second disconnected signal does nothing.
    void onClosed()
    {
        if (m_closed)
            return;
        m_closed = true;
        if (m_flooded > 0)
            m_server->note(m_number, QStringLiteral("flood: %1 bytes sent").arg(m_flooded));
        m_server->note(m_number, QStringLiteral("-- connection closed"));
        // A close during the handshake counts as a rejection by the client, so it completes a
        // "tls-rejected" step and fails a "tls" step.
        if (m_inHandshake) {
            // The client went away in the middle of the handshake.
            onHandshakeFailed(QStringLiteral("connection closed during the handshake"));
            return;
        }
        // Lines that came with the close are still to be checked.
        advance();
        // If the buffered lines left the script still needing something, and it is not merely
        // pausing, the close comes too early and is a failure.
        if (!m_ended && !m_waiting)
            fail(QStringLiteral("the client closed the connection; next step \"%1\"").arg(m_steps.at(m_pos).source));
    }

    // After the script: a silent connection ignores what comes; otherwise
    // any line is one the script did not expect.
    void afterEnd()
    {
        QByteArray line;
        while (!m_buffer.isEmpty()) {
            const qsizetype lf = m_buffer.indexOf('\n');
            if (lf < 0 && !m_closed)
                return;
            line = lf < 0 ? m_buffer : m_buffer.left(lf + 1);
            m_buffer.remove(0, line.size());
            if (line.endsWith("\r\n"))
                line.chop(2);
            m_server->m_received.append(line);
            m_server->note(m_number, QStringLiteral("C: ") + shown(line));
            if (!m_silent && !m_failed)
                m_server->error(m_number, QStringLiteral("a line after the end of the script: \"%1\"").arg(shown(line)));
        }
    }

    // The end note is written once, even if finish is reached twice.
    void finish()
    {
        if (!m_ended)
            m_server->note(m_number, QStringLiteral("-- end of script"));
        m_ended = true;
    }

    // The step number is 1-based. The buffer is cleared so afterEnd does not report what was left
    // unread as extra lines.
    void fail(const QString &message)
    {
        m_server->error(m_number, QStringLiteral("step %1: %2").arg(m_pos + 1).arg(message));
        m_failed = true;
        m_ended = true;
        m_inHandshake = false;
        m_buffer.clear();
        if (!m_closed)
            m_socket->abort();
    }

    ScriptedServer *m_server;
    int m_number;
    QList<Step> m_steps;
    QSslSocket *m_socket = nullptr;
    qsizetype m_pos = 0;
    QByteArray m_buffer;
    QByteArray m_data;
    QByteArray m_plain;
    bool m_running = false;
    bool m_again = false;
    bool m_waiting = false;
    bool m_inHandshake = false;
    bool m_expectRejection = false;
    bool m_silent = false;
    bool m_ended = false;
    bool m_failed = false;
    bool m_closed = false;
    QByteArray m_flood;
    qint64 m_flooded = 0;
};

// Port 0 lets the system choose a free port. A listening failure is recorded as an error, so
// allScriptsUsed can never return true.
ScriptedServer::ScriptedServer()
    : m_listener(std::make_unique<Listener>([this](qintptr d) { accept(d); }))
{
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        m_errors.append(QStringLiteral("cannot listen on 127.0.0.1: ") + m_listener->errorString());
}

ScriptedServer::~ScriptedServer()
{
    // Connections first: their sockets must not outlive the listener's loop.
    m_connections.clear();
}

void ScriptedServer::addConnection(const QStringList &script)
{
    m_scripts.append(script);
}

quint16 ScriptedServer::port() const
{
    return m_listener->serverPort();
}

void ScriptedServer::setTlsIdentity(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

void ScriptedServer::setImplicitTls(bool on)
{
    m_implicitTls = on;
}

// Connection numbers count refused connections too. With two scripts added, a third connection
// gets number 3 and is refused.
void ScriptedServer::accept(qintptr descriptor)
{
    const int number = int(m_connections.size()) + m_extraConnections + 1;
    if (m_connections.size() >= size_t(m_scripts.size())) {
        ++m_extraConnections;
        error(number, QStringLiteral("a connection with no script left for it"));
        // The refused socket is aborted and closes when it goes out of scope, so the client sees
        // an immediate disconnect.
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    QList<Step> steps;
    for (const QString &text : m_scripts.at(qsizetype(m_connections.size())))
        steps.append(parse(text));
    // Implicit TLS adds a "tls" step only when the script does not already start with a TLS step,
    // which avoids a double handshake.
    if (m_implicitTls && (steps.isEmpty() || (steps.first().kind != Kind::Tls && steps.first().kind != Kind::TlsRejected)))
        steps.prepend(parse(QStringLiteral("tls")));
    note(number, QStringLiteral("-- connection accepted"));
    // The connection is stored before start, so start's first steps find it already counted among
    // m_connections.
    m_connections.push_back(std::make_unique<Connection>(this, number, descriptor, std::move(steps)));
    m_connections.back()->start();
}

// Errors also go into the transcript, marked with "!!", so they keep their order among the other
// events.
void ScriptedServer::error(int connection, const QString &message)
{
    const QString line = QStringLiteral("[%1] ").arg(connection) + message;
    m_errors.append(line);
    m_transcript.append(QStringLiteral("[%1] !! ").arg(connection) + message);
}

// Each added script must have been taken by a connection that has ended. With one script added and
// no client connected yet, the result is false.
bool ScriptedServer::finished() const
{
    if (m_connections.size() < size_t(m_scripts.size()))
        return false;
    for (const auto &c : m_connections)
        if (!c->ended())
            return false;
    return true;
}

bool ScriptedServer::allScriptsUsed() const
{
    // Unlike finished, an error from any source makes this false, including a failed listen or a
    // refused extra connection.
    if (!finished() || !m_errors.isEmpty() || m_extraConnections > 0)
        return false;
    for (const auto &c : m_connections)
        if (!c->ok())
            return false;
    return true;
}

// True when no connection has been accepted yet.
bool ScriptedServer::allClosed() const
{
    for (const auto &c : m_connections)
        if (!c->closed())
            return false;
    return true;
}

// Refused connections are included in the count.
int ScriptedServer::connectionCount() const
{
    return int(m_connections.size()) + m_extraConnections;
}

} // namespace qlm::test
