/*
 * Talks POP3 through one blocking call after another, over a QSslSocket it owns. open connects,
 * reads the greeting and logs in; list, retrieve, remove and quit each go through command, which
 * writes one line, reads the status line with readLine and accepts only "+OK". Multi-line answers
 * come from readMultiLine. Both readers share m_buffer, so bytes that arrive past one answer wait
 * there for the next. fail records the reason, logs it and aborts the socket.
 */
#include "delivery/PopMailbox.h"

#include "delivery/POP3_Socket.h"
#include "delivery/SMTP_Socket.h"
#include "mime/Send_Message.h"

#include <QSslSocket>

namespace qlm {

namespace {
// A status line longer than this is no POP3 server talking.
constexpr qint64 MaxStatusLine = 4096;
} // namespace

PopMailbox::PopMailbox(PopMailboxAccount account) : m_account(std::move(account)) {}

PopMailbox::~PopMailbox()
{
    if (m_socket)
        m_socket->abort();
}

// Returns false so callers can end with return fail(...); the abort ends the session without QUIT.
bool PopMailbox::fail(const QString &why)
{
    m_error = why;
    if (log)
        log(QStringLiteral("[POP3 ERROR] ") + why);
    if (m_socket)
        m_socket->abort();
    return false;
}

std::optional<QByteArray> PopMailbox::readLine(qint64 limit)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_buffer.left(end + 1);
            m_buffer.remove(0, end + 1);
            return line;
        }
        // The limit is checked only while no '\n' is buffered, and the line returned keeps its
        // '\n' and any '\r'.
        if (m_buffer.size() > limit) {
            fail(QStringLiteral("Risposta non valida dal server POP3: riga troppo lunga"));
            return std::nullopt;
        }
        // Waits only when the socket holds nothing unread; a wait that runs out while still
        // connected is reported as a silent server, and otherwise as a broken connection.
        if (!m_socket || (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_account.timeoutMs))) {
            fail(m_socket && m_socket->state() == QAbstractSocket::ConnectedState
                     ? QStringLiteral("Il server POP3 non risponde")
                     : QStringLiteral("Connessione al server POP3 interrotta"));
            return std::nullopt;
        }
        m_buffer += m_socket->readAll();
    }
}

std::optional<QByteArray> PopMailbox::readMultiLine(qint64 limit)
{
    QByteArray out;
    // Reads in big pieces: lines are taken out of the buffer by position, so
    // a long message costs one pass.
    qsizetype at = 0;
    for (;;) {
        // at is where scanning resumes; consumed lines leave the buffer only when more data is
        // needed or the end is found, so the buffer is not shifted once per line.
        const qsizetype end = m_buffer.indexOf('\n', at);
        if (end < 0) {
            m_buffer.remove(0, at);
            at = 0;
            // The limit counts the text kept so far plus what is buffered, so an oversized message
            // fails before it is read whole.
            if (out.size() + m_buffer.size() > limit) {
                fail(QStringLiteral("Messaggio troppo grande"));
                return std::nullopt;
            }
            if (!m_socket || (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_account.timeoutMs))) {
                fail(QStringLiteral("Connessione al server POP3 interrotta durante la lettura"));
                return std::nullopt;
            }
            m_buffer += m_socket->readAll();
            continue;
        }
        QByteArrayView line = QByteArrayView(m_buffer).sliced(at, end + 1 - at);
        at = end + 1;
        // The '\n' is cut and then any '\r', so lines that arrive with a bare LF also come out
        // with CRLF.
        QByteArrayView bare = line.chopped(1);
        if (bare.endsWith('\r'))
            bare.chop(1);
        if (bare == ".") {
            m_buffer.remove(0, at);
            return out;
        }
        // Dot-unstuffing turns "..foo" into ".foo"; a lone "." ended the answer above, and the
        // bytes after it stay buffered.
        if (bare.startsWith('.'))
            bare = bare.sliced(1);
        out += bare;
        out += "\r\n";
    }
}

// Callers must have checked m_socket, which is used here without a test. A "-ERR" sets m_error but
// keeps the connection open; only a failed write or read aborts it.
bool PopMailbox::command(const QByteArray &line, const QString &shown, QByteArray *reply)
{
    if (log)
        log(QStringLiteral("> ") + shown);
    if (m_socket->write(line + "\r\n") < 0)
        return fail(QStringLiteral("Connessione al server POP3 interrotta"));
    const std::optional<QByteArray> answer = readLine(MaxStatusLine);
    if (!answer)
        return false;
    const QByteArray text = answer->trimmed();
    if (log)
        log(QString::fromUtf8(text.left(200)));
    if (reply)
        *reply = text;
    if (text.startsWith("+OK"))
        return true;
    m_error = QStringLiteral("Il server POP3 risponde: ") + QString::fromUtf8(text.left(200));
    return false;
}

bool PopMailbox::open()
{
    m_socket = std::make_unique<QSslSocket>();
    m_socket->setSslConfiguration(mailTlsConfiguration(m_account.extraCAFile));
    if (log)
        log(QStringLiteral("--> Connecting socket with %1:%2").arg(m_account.host).arg(m_account.port));
    if (m_account.tls) {
        m_socket->connectToHostEncrypted(m_account.host, quint16(m_account.port));
        if (!m_socket->waitForEncrypted(m_account.timeoutMs)) {
            const QList<QSslError> errors = m_socket->sslHandshakeErrors();
            // A handshake error, such as a rejected certificate, is reported instead of the
            // generic socket error.
            return fail(errors.isEmpty() ? QStringLiteral("Connessione sicura al server POP3 non riuscita: ") +
                                               m_socket->errorString()
                                         : QStringLiteral("Il certificato del server POP3 non è valido: ") +
                                               errors.first().errorString());
        }
    } else {
        m_socket->connectToHost(m_account.host, quint16(m_account.port));
        if (!m_socket->waitForConnected(m_account.timeoutMs))
            return fail(QStringLiteral("Server POP3 non raggiungibile: ") + m_socket->errorString());
    }
    const std::optional<QByteArray> greeting = readLine(MaxStatusLine);
    if (!greeting)
        return false;
    if (log)
        log(QString::fromUtf8(greeting->trimmed().left(200)));
    if (!greeting->startsWith("+OK"))
        return fail(QStringLiteral("Il server POP3 rifiuta la connessione: ") +
                    QString::fromUtf8(greeting->trimmed().left(200)));

    // Nothing of the name or password may start another command.
    const QString user = Send_Message::headerSafe(m_account.user);
    const QString password = Send_Message::headerSafe(m_account.password);
    bool in = false;
    if (m_account.apop) {
        const QString stamp = POP3_Socket::APOPTimeStamp(QString::fromUtf8(*greeting));
        in = command("APOP " + user.toUtf8() + ' ' +
                         POP3_Socket::CreateMD5Digest((stamp + password).toUtf8()).toLatin1(),
                     QStringLiteral("APOP ") + user + QStringLiteral(" **********"));
    } else {
        in = command("USER " + user.toUtf8(), QStringLiteral("USER ") + user) &&
             command("PASS " + password.toUtf8(), QStringLiteral("PASS ") + QString(password.size(), QLatin1Char('*')));
    }
    // A refused login leaves the socket connected, so it is aborted here with the server's answer
    // kept in the message; a broken connection was already reported by the read.
    if (!in) {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            return fail(QStringLiteral("Accesso alla casella POP3 rifiutato: ") + m_error);
        return false;
    }
    return true;
}

std::optional<QList<PopMailbox::Item>> PopMailbox::list()
{
    if (!m_socket || !command("LIST", QStringLiteral("LIST")))
        return std::nullopt;
    // The listing may take up to 4096 * 1024 = 4,194,304 bytes.
    const std::optional<QByteArray> body = readMultiLine(MaxStatusLine * 1024);
    if (!body)
        return std::nullopt;
    QList<Item> items;
    // A line "1 120" gives message 1 of 120 bytes; lines that do not parse, such as the empty
    // piece after the last '\n', are skipped.
    for (const QByteArray &line : body->split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        bool okNumber = false, okSize = false;
        Item item;
        item.number = words.value(0).toInt(&okNumber);
        item.size = words.value(1).toLongLong(&okSize);
        if (okNumber && okSize && item.number > 0)
            items.append(item);
    }
    return items;
}

std::optional<QByteArray> PopMailbox::retrieve(int number)
{
    if (!m_socket || !command("RETR " + QByteArray::number(number), QStringLiteral("RETR %1").arg(number)))
        return std::nullopt;
    // A message over MaxMessageSize fails inside readMultiLine, which aborts the socket and so
    // ends the session.
    return readMultiLine(MaxMessageSize);
}

bool PopMailbox::remove(int number)
{
    return m_socket && command("DELE " + QByteArray::number(number), QStringLiteral("DELE %1").arg(number));
}

bool PopMailbox::quit()
{
    if (!m_socket)
        return false;
    const bool ok = command("QUIT", QStringLiteral("QUIT"));
    // The socket is closed whatever the answer; the result says only whether QUIT got +OK.
    m_socket->disconnectFromHost();
    return ok;
}

} // namespace qlm
