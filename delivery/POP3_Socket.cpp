/*
 * Runs, through socket signals rather than blocking calls, the POP3 login some servers want before
 * they take mail. Connect opens a plain or TLS-from-start QSslSocket, and onReadyRead logs what
 * arrives and hands POP_ReadBuffer to POP_ReadParse. POP_ReadParse takes one reply line and moves
 * POP_Stage from the greeting through USER and PASS, or a single APOP, to QUIT. Once the password
 * is accepted, a login the run started is reported to the handler, while one an SMTP socket
 * started reconnects that socket.
 */
#include "delivery/POP3_Socket.h"

#include "delivery/SMTP_Socket.h"
#include "delivery/cInterfaceHandler.h"

#include <QCryptographicHash>

namespace qlm {

namespace {
const QByteArray CRLF = "\r\n";
constexpr int StatusAlert = cInterfaceHandler::StatusAlert;
constexpr int StatusNormal = cInterfaceHandler::StatusNormal;
}

// m_fromRun is true exactly when no origin is given; it decides who is told when the login
// succeeds, and whether a failure ends the run.
POP3_Socket::POP3_Socket(cInterfaceHandler &handler, PopLogin login, SMTP_Socket *origin, QObject *parent)
    : QObject(parent), m_handler(handler), m_login(std::move(login)), m_origin(origin), m_fromRun(origin == nullptr)
{
}

POP3_Socket::~POP3_Socket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void POP3_Socket::setAddress(const QString &host, int port)
{
    m_host = host;
    m_port = port;
}

void POP3_Socket::Connect()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // A second Connect drops the old socket; deleteLater leaves the freeing to the event loop,
        // so a call made from one of its own signal handlers does not free it underneath.
        m_socket->deleteLater();
    }
    POP_ReadBuffer.clear();
    m_done = false;
    m_socket = new QSslSocket(this);
    m_socket->setSslConfiguration(mailTlsConfiguration(m_login.extraCAFile));
    connect(m_socket, &QSslSocket::readyRead, this, &POP3_Socket::onReadyRead);
    connect(m_socket, &QSslSocket::errorOccurred, this, &POP3_Socket::onError);
    if (m_login.sslIndex != 0) {
        // With TLS from the start, onConnected waits for the finished handshake instead of the
        // bare TCP connection.
        connect(m_socket, &QSslSocket::encrypted, this, &POP3_Socket::onConnected);
        m_socket->connectToHostEncrypted(m_host, quint16(m_port));
    } else {
        connect(m_socket, &QSslSocket::connected, this, &POP3_Socket::onConnected);
        m_socket->connectToHost(m_host, quint16(m_port));
    }
}

void POP3_Socket::Close()
{
    m_done = true;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void POP3_Socket::onConnected() { m_handler.Send_SetPOPConnected(true); }

void POP3_Socket::onReadyRead()
{
    if (!m_socket || m_done)
        return;
    POP_ReadBuffer += m_socket->readAll();
    // Every line cut at the log's limit, so a server that will not stop
    // talking does not fill the log.
    const qsizetype limit = SMTP_Socket::LoggedLine;
    QByteArray shown;
    // Walks the buffer line by line, each piece keeping its '\n'; with a limit of 4, "+OK ready"
    // and CRLF would be logged as "+OK " followed by the cut marker.
    for (qsizetype from = 0; from < POP_ReadBuffer.size();) {
        qsizetype end = POP_ReadBuffer.indexOf('\n', from);
        end = end < 0 ? POP_ReadBuffer.size() : end + 1;
        const qsizetype length = end - from;
        shown += POP_ReadBuffer.mid(from, qMin(length, limit));
        if (length > limit)
            shown += " [line cut]\r\n";
        from = end;
    }
    shown.replace("\r\n", "\r");
    m_handler.Send_LogConnection(QString::fromUtf8(shown), 0);
    // POP_ReadParse consumes at most the first complete reply; anything after it stays in the
    // buffer.
    POP_ReadParse();
}

// A server that does not speak POP3, or will not stop talking, ends the
// login like a connection error.
void POP3_Socket::protocolError(const QString &what, const QByteArray &line)
{
    QString head = QString::fromUtf8(line.left(60));
    // Control characters become '?' so the quoted reply stays on one log line; only the first 60
    // bytes are quoted, and "..." marks that more was cut.
    for (QChar &c : head)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    fail(QStringLiteral("Errore - Risposta non valida dal server POP3: ") + what,
         QStringLiteral("[POP3 ERROR] protocol error - %1: \"%2\"%3")
             .arg(what, head, line.size() > 60 ? QStringLiteral("...") : QString()));
}

void POP3_Socket::send(const QByteArray &command, const QString &logText)
{
    // The log gets logText, not the command, which is how the password is kept out of it.
    log(logText);
    if (m_socket)
        m_socket->write(command + CRLF);
}

void POP3_Socket::log(const QString &text) { m_handler.Send_LogConnection(text + QLatin1Char('\r'), 0); }

void POP3_Socket::status(const QString &text, int kind) { m_handler.Send_ShowStatusMsg(text, kind); }

QString POP3_Socket::CreateMD5Digest(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString POP3_Socket::APOPTimeStamp(const QString &greeting)
{
    const qsizetype open = greeting.indexOf(QLatin1Char('<'));
    if (open < 0)
        return QStringLiteral("<>");
    const qsizetype close = greeting.indexOf(QLatin1Char('>'), open + 1);
    // A greeting "+OK ready <1.2@host>" gives "<1.2@host>"; an unclosed "+OK <abc" gives "<abc>",
    // with the missing bracket added.
    return greeting.mid(open, close < 0 ? -1 : close - open + 1) + (close < 0 ? QStringLiteral(">") : QString());
}

void POP3_Socket::POP_ReadParse()
{
    const qsizetype end = POP_ReadBuffer.indexOf(CRLF);
    // Each command gets a one-line answer: more than a line's worth waiting
    // is a server that does not stop.
    if ((end < 0 ? POP_ReadBuffer.size() : end) > SMTP_Socket::MaxReplyLine)
        return protocolError(QStringLiteral("reply line too long"), POP_ReadBuffer);
    if (end < 0)
        return;
    const QString line = QString::fromUtf8(POP_ReadBuffer.left(end));
    const QString word = line.section(QLatin1Char(' '), 0, 0);
    // The user name goes on a command line: nothing of it may start another.
    const QString user = Send_Message::headerSafe(m_login.user);
    const QString password = Send_Message::headerSafe(m_login.password);

    if (word == QLatin1String("+OK")) {
        POP_ReadBuffer.remove(0, end + 2);
        switch (POP_Stage) {
        case StageGreeting:
            status(QStringLiteral("Connesso al server POP3..."), StatusNormal);
            if (m_login.apop) {
                // APOP carries the name and the digest in one command, so the stage jumps straight
                // to StagePass; the digest is taken over the time stamp followed by the password.
                POP_Stage = StagePass;
                const QString stamp = APOPTimeStamp(line);
                send("APOP " + user.toUtf8() + ' ' + CreateMD5Digest((stamp + password).toUtf8()).toLatin1(),
                     QStringLiteral("> APOP ") + user + QStringLiteral(" **********"));
            } else {
                POP_Stage = StageUser;
                send("USER " + user.toUtf8(), QStringLiteral("> USER ") + user);
            }
            break;
        case StageUser:
            status(QStringLiteral("Invio codice autenticazione..."), StatusNormal);
            POP_Stage = StagePass;
            send("PASS " + password.toUtf8(), QStringLiteral("> PASS ") + QString(password.size(), QLatin1Char('*')));
            break;
        case StagePass:
            // The stage becomes StageQuit before anyone is told, so a failure from here on no
            // longer ends the run; QUIT is written directly because its log line is already out.
            POP_Stage = StageQuit;
            log(QStringLiteral("> QUIT "));
            if (m_fromRun)
                m_handler.Send_POPLoggedIn();
            else if (m_origin)
                m_origin->Connect();
            if (m_socket)
                m_socket->write("QUIT" + CRLF);
            break;
        default:
            // This is the answer to QUIT; after a refused login the normal status is skipped, so
            // the alert stays shown.
            if (!m_refused)
                status(QStringLiteral("Disconnesso dal server POP3."), StatusNormal);
            m_handler.Send_SetPOPConnected(false);
            m_done = true;
            if (m_socket)
                m_socket->disconnectFromHost();
            break;
        }
        return;
    }
    if (word == QLatin1String("-ERR")) {
        POP_ReadBuffer.remove(0, end + 2);
        status(QStringLiteral("Error - ") + line, StatusAlert);
        // Any -ERR before QUIT counts as a refused login; QUIT is still sent, and the server's
        // answer to it ends in the default branch above.
        const bool loginRefused = POP_Stage != StageQuit;
        POP_Stage = StageQuit;
        send("QUIT", QStringLiteral("> QUIT "));
        if (loginRefused && m_fromRun && !m_refused) {
            // Nothing will be sent: the run ends here instead of waiting for a cancel.
            m_refused = true;
            m_handler.Send_RunFailed(QStringLiteral(" ~ Status: POP login refused."));
        }
        return;
    }
    protocolError(QStringLiteral("not a reply"), POP_ReadBuffer.left(end));
}

void POP3_Socket::onError(QAbstractSocket::SocketError error)
{
    const int code = int(error);
    fail(QStringLiteral("Errore - %1").arg(code),
         QStringLiteral("[POP3 ERROR] %1 - %2").arg(code).arg(m_socket ? m_socket->errorString() : QString()));
}

void POP3_Socket::fail(const QString &statusText, const QString &logText)
{
    // m_done makes every call after the first return at once.
    if (m_done)
        return;
    m_done = true;
    POP_ReadBuffer.clear();
    status(statusText, StatusAlert);
    log(logText);
    // Only a login the run started ends the run, and only before the password was accepted.
    if (m_fromRun && POP_Stage != StageQuit)
        m_handler.Send_RunFailed(QStringLiteral(" ~ Status: POP connection failed."));
    m_handler.Send_SetPOPConnected(false);
    if (m_socket)
        m_socket->abort();
}

} // namespace qlm
