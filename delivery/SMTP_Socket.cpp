#include "delivery/SMTP_Socket.h"

#include "delivery/POP3_Socket.h"
#include "delivery/Send_Report.h"
#include "delivery/cInterfaceHandler.h"
#include "content/MailRules.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QSslConfiguration>

#include <algorithm>
#include <utility>

namespace qlm {

namespace {

const QByteArray CRLF = "\r\n";

// A value that goes on a command line: no CR or LF from data.
QString commandSafe(const QString &value) { return Send_Message::headerSafe(value); }

// The run's "*" locks on the list rows, through the run's interface.
class HandlerLocks : public RecipientCursor::Locks {
public:
    explicit HandlerLocks(cInterfaceHandler &handler) : m_handler(handler) {}
    bool isLocked(int row) const override { return m_handler.Send_isRecipientLocked(row); }
    void lock(int row) override { m_handler.Send_LockRecipient(row); }

private:
    cInterfaceHandler &m_handler;
};

} // namespace

SMTP_Socket::SMTP_Socket(cInterfaceHandler &handler, std::shared_ptr<const cBulkSettings> settings,
                         std::shared_ptr<const cMessage> message, Send_Message::MergeFunction merge, int num,
                         int start, const QStringList &lines, int sslIndex, QObject *parent)
    : QObject(parent), m_handler(handler), m_settings(std::move(settings)), m_message(std::move(message)),
      m_merge(std::move(merge)), m_sslIndex(sslIndex), m_cursor(lines, start)
{
    Num = num;

    m_timeOut.setSingleShot(true);
    connect(&m_timeOut, &QTimer::timeout, this, &SMTP_Socket::TimeOut_Action);
    m_sendTimer.setSingleShot(true);
    connect(&m_sendTimer, &QTimer::timeout, this, [this] {
        DataSent = true;
        TimeOut_Reset();
        resumeWriter();
    });
    m_interval.setSingleShot(true);
    connect(&m_interval, &QTimer::timeout, this, &SMTP_Socket::Interval_Action);
    m_intervalStatus.setInterval(1000);
    connect(&m_intervalStatus, &QTimer::timeout, this, &SMTP_Socket::IntervalStatus_Tick);

    m_timeOutPeriod = m_settings->TimeOut;
    TimeOut_Reset();
}

SMTP_Socket::~SMTP_Socket()
{
    stopUsingSocket();
    m_timeOut.stop();
    m_interval.stop();
    m_intervalStatus.stop();
    m_sendTimer.stop();
    m_writer.reset();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QSslConfiguration mailTlsConfiguration(const QString &extraCAFile)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Every secure choice of the menus means TLS 1.2 or later.
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCAFile.isEmpty())
        conf.addCaCertificates(extraCAFile, QSsl::Pem);
    return conf;
}

void SMTP_Socket::setAddress(const QString &host, int port)
{
    m_host = host;
    m_port = port;
}

// ---------------------------------------------------------------------------
// Connecting

void SMTP_Socket::Connect()
{
    if (isFinished())
        return;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_failurePending = false;
    m_readBuffer.clear();
    m_replyLines.clear();
    m_capabilities.clear();
    m_ehloPending = false;
    m_unanswered.clear();
    m_held.clear();
    m_tlsFailure.clear();
    Status_StartTLS_Sent = false;
    m_rsetPending = false;
    m_confirmedSince = 0;
    m_sessionAuthenticated = false;
    m_relayFallbackTried = false;
    m_repliesAwaited = 1; // the greeting
    m_loggedLineLength = 0;
    m_loggedLineCut = false;
    m_condition = hasDropped() ? Condition::Reconnecting : Condition::Connecting;
    DataSent = false;
    SMTP_stage = StageNone;
    // A fresh session resumes at the first line whose message was not confirmed.
    m_cursor.restart();

    m_socket = new QSslSocket(this);
    m_socket->setSslConfiguration(mailTlsConfiguration(m_settings->ExtraCAFile));

    connect(m_socket, &QSslSocket::connected, this, &SMTP_Socket::onConnected);
    connect(m_socket, &QSslSocket::encrypted, this, &SMTP_Socket::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &SMTP_Socket::onReadyRead);
    connect(m_socket, &QSslSocket::errorOccurred, this, &SMTP_Socket::onError);
    connect(m_socket, &QSslSocket::disconnected, this, &SMTP_Socket::onDisconnected);
    connect(m_socket, &QSslSocket::bytesWritten, this, &SMTP_Socket::onBytesWritten);
    connect(m_socket, &QSslSocket::sslErrors, this, &SMTP_Socket::onSslErrors);

    if (m_sslIndex != 0) {
        m_tls = Tls::Handshake;
        m_socket->connectToHostEncrypted(m_host, quint16(m_port));
    } else {
        m_tls = Tls::Plain;
        m_socket->connectToHost(m_host, quint16(m_port));
    }
}

void SMTP_Socket::Close()
{
    stopUsingSocket();
    m_timeOut.stop();
    m_interval.stop();
    m_intervalStatus.stop();
    m_sendTimer.stop();
    if (m_socket)
        m_socket->abort();
    releaseWriter();
}

// The socket's events no longer count. A lost session stays lost and an
// end stays the end.
void SMTP_Socket::stopUsingSocket()
{
    switch (m_condition) {
    case Condition::Finished:
    case Condition::Dropped:
        break;
    case Condition::Reconnecting:
        m_condition = Condition::Dropped;
        break;
    default:
        m_condition = Condition::Closing;
        break;
    }
}

bool SMTP_Socket::isClosing() const
{
    return m_condition == Condition::Closing || m_condition == Condition::Dropped || m_condition == Condition::Finished;
}

void SMTP_Socket::onConnected()
{
    // Commands and message pieces are small writes that each wait for the
    // last: without this every one would wait for the server's delayed ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_tls == Tls::Handshake)
        return; // connected once the handshake is done
    becameConnected(QStringLiteral(" ~ Status: Connected"));
}

void SMTP_Socket::becameConnected(const QString &logText)
{
    // An end already reached stays: nothing uses this connection again.
    if (!isFinished())
        m_condition = Condition::Open;
    m_failure.clear();
    TimeOut_Reset();
    Log_Connection(logText);
}

void SMTP_Socket::onEncrypted()
{
    if (m_tls == Tls::Handshake) {
        m_tls = Tls::Secure;
        becameConnected(QStringLiteral(" ~ Status: Connected (TLS)"));
        // The greeting waits for the server's 220, as on a plain connection.
        return;
    }
    if (m_tls == Tls::Upgrading) {
        m_tls = Tls::Secure;
        TimeOut_Reset();
        Log_Connection(QStringLiteral(" ~ Status: TLS started"));
        // A new session on the secure channel: greeting, authentication and
        // the first line not yet confirmed.
        m_capabilities.clear();
        SMTP_stage = StageNone;
        m_cursor.restart();
        SMTP_SendCommand_HELO();
    }
}

void SMTP_Socket::onSslErrors(const QList<QSslError> &errors)
{
    QStringList reasons;
    for (const QSslError &e : errors)
        reasons << e.errorString();
    m_tlsFailure = reasons.join(QStringLiteral("; "));
}

bool SMTP_Socket::isOpen() const
{
    // A failure met by writeNow() counts once it is handled, as it did when
    // the event loop wrote the bytes.
    return m_socket && !isClosing() && !hasDropped() &&
           (m_socket->state() == QAbstractSocket::ConnectedState || m_failurePending);
}

// ---------------------------------------------------------------------------
// Receiving

void SMTP_Socket::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray block = m_socket->readAll();
    if (isClosing())
        return;
    // The server is talking: a loss before this is over.
    if (m_condition == Condition::Reconnecting)
        m_condition = Condition::Connecting;
    if (m_handler.Send_isDeliveryDone()) {
        m_readBuffer.clear();
        return;
    }
    m_readBuffer += block;
    logReceived(block);
    m_timeOutPeriod = m_settings->TimeOut;
    if (isConnected())
        TimeOut_Reset();
    SMTP_ReadParse();
}

// The block as received, CR LF shown as the platform line end; a line longer
// than LoggedLine is cut there, with a mark and the line end. A block of more
// lines than a reply may have comes from a server that will not stop: the
// log shows that many.
void SMTP_Socket::logReceived(const QByteArray &block)
{
    QByteArray shown;
    qsizetype from = 0;
    for (int lines = 0; from < block.size(); ++lines) {
        if (lines == MaxReplyLines) {
            shown += "[" + QByteArray::number(block.count('\n') - lines) + " more lines not shown]\r";
            m_loggedLineLength = 0;
            m_loggedLineCut = false;
            break;
        }
        const qsizetype lf = block.indexOf('\n', from);
        QByteArrayView part(block.constData() + from, (lf < 0 ? block.size() : lf) - from);
        const bool crlf = lf >= 0 && part.endsWith('\r');
        if (crlf)
            part.chop(1);
        const qsizetype room = qMax<qsizetype>(0, LoggedLine - m_loggedLineLength);
        shown.append(part.first(qMin(room, part.size())));
        m_loggedLineLength += part.size();
        if (part.size() > room && !m_loggedLineCut) {
            // Nothing more of this line will show: its entry ends here.
            m_loggedLineCut = true;
            shown += " [line cut]\r";
        } else if (lf >= 0 && !m_loggedLineCut) {
            shown += crlf ? '\r' : '\n';
        }
        if (lf < 0)
            break;
        m_loggedLineLength = 0;
        m_loggedLineCut = false;
        from = lf + 1;
    }
    if (!shown.isEmpty())
        m_handler.Send_LogConnection(QString::fromUtf8(shown), Num);
}

void SMTP_Socket::SMTP_ReadParse()
{
    // Every whole line is taken as it comes. Replies to a pipelined group are
    // answered one by one, in order; otherwise the last complete reply is
    // acted on.
    QList<SmtpReply> replies;
    qsizetype from = 0;
    for (qsizetype lf; (lf = m_readBuffer.indexOf('\n', from)) >= 0; from = lf + 1) {
        QByteArray line = m_readBuffer.mid(from, lf - from);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > MaxReplyLine)
            return protocolError(QStringLiteral("reply line too long"), line);
        const SmtpReply::LineKind kind = SmtpReply::lineKind(line);
        if (kind == SmtpReply::LineKind::NotAReply)
            return protocolError(QStringLiteral("not a reply"), line);
        m_replyLines << QString::fromUtf8(line);
        if (kind == SmtpReply::LineKind::More) {
            if (m_replyLines.size() >= MaxReplyLines)
                return protocolError(QStringLiteral("reply of more than %1 lines").arg(MaxReplyLines), line);
            continue;
        }
        // One reply for each command of a group still unanswered, and after
        // them only the last one counts.
        SmtpReply reply = SmtpReply::of(std::move(m_replyLines));
        m_replyLines.clear();
        // A reply nothing asked for is a server that does not wait for the
        // client, or will not stop.
        if (m_repliesAwaited == 0)
            return protocolError(QStringLiteral("reply without a command"), line);
        --m_repliesAwaited;
        if (replies.size() <= qsizetype(m_unanswered.size()))
            replies << std::move(reply);
        else
            replies.last() = std::move(reply);
    }
    m_readBuffer.remove(0, from);
    if (m_readBuffer.size() > MaxReplyLine)
        return protocolError(QStringLiteral("reply line too long"), m_readBuffer);
    const QSslSocket *socket = m_socket;
    for (qsizetype i = 0; i < replies.size(); ++i) {
        if (!m_unanswered.empty())
            answer(replies.at(i));
        else if (i == replies.size() - 1)
            act(replies.at(i));
        // The rest of the block belonged to a session that has ended.
        if (m_socket != socket || isClosing())
            break;
    }
}

// A server that does not speak SMTP, or will not stop talking: the
// connection ends at once and counts against its reconnections.
void SMTP_Socket::protocolError(const QString &what, const QByteArray &line)
{
    QString head = QString::fromUtf8(line.left(60));
    for (QChar &c : head)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    const QString more = line.size() > 60 ? QStringLiteral("...") : QString();
    m_readBuffer.clear(); // the line may be this very buffer
    m_replyLines.clear();
    Log_Connection(QStringLiteral("*** SMTP PROTOCOL ERROR - %1: \"%2\"%3").arg(what, head, more));
    status(QStringLiteral("Errore - Risposta non valida dal server SMTP: ") + what, cInterfaceHandler::StatusAlert);
    m_failure = QStringLiteral("risposta non valida dal server SMTP (") + what + QLatin1Char(')');
    if (SMTP_stage == StageData && m_dataTerminated)
        noteUnknownFate();
    m_condition = Condition::Dropped; // a writer still at work ends as on a drop, its recipients unsent
    if (m_socket)
        m_socket->abort();
    releaseWriter();
    ++Retries;
    if (Retries > m_settings->Retries) {
        giveUp();
        return;
    }
    TimeOut_Reset();
    Log_Connection(QStringLiteral("--> Reconnecting attempt %1 of %2").arg(Retries).arg(m_settings->Retries));
    // Not from inside the socket's own signal.
    QTimer::singleShot(0, this, [this] { restartSession(true); });
}

namespace {
// Replies that show a status and end the connection (fatal) or refuse the
// current recipient (error dispatch), and nothing else.
struct PlainReply {
    int code;
    const char *status;
    bool fatal;
};
constexpr PlainReply kPlainReplies[] = {
    {421, "Error - Service not available.", true},
    {450, "Error - Mailbox unavailable.", false},
    {451, "Error - Error in processing.", false},
    {502, "Error - Command not implemented.", true},
    {504, "Error - Command parameter not implemented.", true},
    {551, "Error - User not local; please try <forward-path>.", false},
    {552, "Error - Exceeded storage allocation.", false},
    {554, "Error - Transaction failed.", false},
    {555, "Error - Transaction failed.", false},
    {556, "Error - Transaction failed.", false},
    {571, "Error - Relaying denied.", false},
};
} // namespace

void SMTP_Socket::act(const SmtpReply &reply)
{
    const int code = reply.code;
    const QString &line = reply.lastLine();
    const bool ehloReply = std::exchange(m_ehloPending, false) && SMTP_stage == StageEhlo;
    if (ehloReply && code == 250)
        m_capabilities = reply.keywords();
    const int alert = cInterfaceHandler::StatusAlert;
    if (Status_StartTLS_Sent && code != 220) {
        // Never go on in clear after the server took back its offer.
        Status_StartTLS_Sent = false;
        status(QStringLiteral("Errore - Il server ha rifiutato la connessione sicura (STARTTLS)."), alert);
        Log_Connection(QStringLiteral(" ~ Status: STARTTLS refused (") + line + QLatin1Char(')'));
        SMTP_FatalError();
        return;
    }
    if (m_rsetPending) {
        m_rsetPending = false;
        if (code >= 200 && code < 300) {
            mailFrom();
            return;
        }
    }
    // A server that knows no EHLO: HELO, and a session without extensions.
    // In a session that authenticates, a 500 to a later step does the same.
    if (SMTP_stage == StageEhlo &&
        ((ehloReply && code == 502) || (code == 500 && (ehloReply || m_settings->Account_Authentication == 2)))) {
        status(code == 500 ? QStringLiteral("Error - Syntax error - Command unrecognized.")
                           : QStringLiteral("Error - Command not implemented."),
               alert);
        SMTP_stage = StageHelo;
        m_capabilities.clear();
        sendCommand(QStringLiteral("HELO ") + greetingName());
        return;
    }
    for (const PlainReply &r : kPlainReplies) {
        if (r.code != code)
            continue;
        status(QString::fromUtf8(r.status), alert);
        if (r.fatal)
            SMTP_FatalError();
        else
            SMTP_Err_Dispatcher();
        return;
    }
    switch (code) {
    case 220:
        status(QStringLiteral("Connesso al server SMTP..."), cInterfaceHandler::StatusNormal);
        if (Status_StartTLS_Sent) {
            Status_StartTLS_Sent = false;
            m_tls = Tls::Upgrading;
            Log_Connection(QStringLiteral(" ~ Status: Starting TLS"));
            m_socket->startClientEncryption();
        } else {
            SMTP_SendCommand_HELO();
        }
        break;
    case 221:
        SMTP_Stage4_Dispatch();
        break;
    case 235:
        m_sessionAuthenticated = true;
        status(QStringLiteral("Invio campo da..."), cInterfaceHandler::StatusNormal);
        SMTP_stage = StageRcpt;
        m_handler.Send_SetProgressBar(0, 100);
        mailFrom();
        break;
    case 251:
        status(QStringLiteral("User not local; will forward to <forward-path>."), alert);
        [[fallthrough]]; // the recipient is accepted: go on as for 250
    case 250:
        switch (SMTP_stage) {
        case StageEhlo:
            if (m_settings->Account_Authentication != 2) {
                enterEnvelope();
            } else if (m_tls == Tls::Plain && m_capabilities.contains(QStringLiteral("STARTTLS"))) {
                // Credentials never travel in clear when the server can do better.
                Status_StartTLS_Sent = true;
                sendCommand(QStringLiteral("STARTTLS"));
            } else {
                authenticate();
            }
            break;
        case StageHelo:
            enterEnvelope();
            break;
        case StageRcpt:
            SMTP_Stage1_Dispatch();
            break;
        case StageLastRcpt:
            status(QStringLiteral("Invio messaggi..."), cInterfaceHandler::StatusNormal);
            SMTP_stage = StageData;
            sendCommand(QStringLiteral("DATA"), false);
            break;
        case StageData:
            messageAccepted();
            break;
        default:
            break;
        }
        break;
    case 334:
        status(QStringLiteral("Invio codice autenticazione..."), cInterfaceHandler::StatusNormal);
        authStep(reply);
        break;
    case 354:
        // The message's own reply may come before its data has all gone.
        m_repliesAwaited = 1;
        status(QStringLiteral("Invio il corpo del messaggio..."), cInterfaceHandler::StatusNormal);
        startWriterSoon();
        break;
    case 452:
        status(QStringLiteral("Error - Insufficient system storage."), alert);
        quit();
        break;
    case 500:
        status(QStringLiteral("Error - Syntax error - Command unrecognized."), alert);
        SMTP_Err_Dispatcher();
        break;
    case 501:
        status(QStringLiteral("Error - Mail not sent. Bad Sender or delivery address."), alert);
        if (SMTP_stage == StageEhlo)
            SMTP_FatalError();
        else
            SMTP_Err_Dispatcher();
        break;
    case 503:
        status(QStringLiteral("Error - Bad sequence of commands."), alert);
        if (SMTP_stage == StageEhlo)
            SMTP_Stage3_Dispatch();
        else if (SMTP_stage == StageRcpt)
            SMTP_Stage1_Dispatch();
        else
            SMTP_Err_Dispatcher();
        break;
    case 521:
        status(QStringLiteral("Error - ") + line, alert);
        SMTP_FatalError();
        break;
    case 530:
        status(QStringLiteral("Error - Delivery not allowed to non-local recipient."), alert);
        if (line.contains(QStringLiteral("STARTTLS"), Qt::CaseInsensitive) && m_tls == Tls::Plain) {
            Status_StartTLS_Sent = true;
            sendCommand(QStringLiteral("STARTTLS"));
        } else {
            SMTP_FatalError();
        }
        break;
    case 535:
        status(QStringLiteral("Error - ESMTP authentication failed."), cInterfaceHandler::StatusInfo);
        SMTP_FatalError();
        break;
    case 550:
        SMTP_Err_Authentication();
        break;
    case 553:
        status(QStringLiteral("Error - Domain name required."), alert);
        SMTP_Err_Authentication();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Commands

void SMTP_Socket::send(const QByteArray &command, const QString &logText)
{
    if (passedByGroup(command, logText))
        return;
    if (!logText.isNull())
        Log_Connection(logText);
    if (m_socket) {
        ++m_repliesAwaited;
        writeNow(command + CRLF);
    }
}

// The bytes go to the system at once instead of on the event loop's next
// turn: every command and message of a run waits on the server's reply, so a
// turn saved here is saved on every step. Qt reports a failure met on the way
// from inside flush(); it is handled from the event loop, as any other, so
// that no caller finds its connection gone in the middle of a step.
void SMTP_Socket::writeNow(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_flushing = true;
    m_socket->flush();
    m_flushing = false;
}

// True when the event comes from inside writeNow(): it is handled again from
// the event loop, if the connection still uses the same socket by then.
bool SMTP_Socket::deferredFromFlush(std::function<void()> handle)
{
    if (!m_flushing)
        return false;
    m_failurePending = true;
    onNextTurn([this, handle = std::move(handle)] {
        m_failurePending = false;
        handle();
    });
    return true;
}

// Runs f on the event loop's next turn, unless the connection has moved to
// another socket (started over) by then.
void SMTP_Socket::onNextTurn(std::function<void()> f)
{
    QMetaObject::invokeMethod(
        this,
        [this, socket = QPointer<QSslSocket>(m_socket), f = std::move(f)] {
            if (socket && socket == m_socket)
                f();
        },
        Qt::QueuedConnection);
}

void SMTP_Socket::sendCommand(const QString &command, bool logIt)
{
    send(command.toUtf8(), logIt ? QStringLiteral("> ") + command : QString());
}

void SMTP_Socket::quit()
{
    SMTP_stage = StageQuit;
    send("QUIT", QStringLiteral("> QUIT "));
}

void SMTP_Socket::enterEnvelope()
{
    status(QStringLiteral("Invio campo da..."), cInterfaceHandler::StatusNormal);
    SMTP_stage = StageRcpt;
    m_handler.Send_SetProgressBar(0, 100);
    mailFrom();
}

bool SMTP_Socket::groupsAllowed() const
{
    return m_unanswered.empty() && m_held.isEmpty() && m_capabilities.contains(QStringLiteral("PIPELINING"));
}

void SMTP_Socket::mailFrom()
{
    if (groupsAllowed())
        sendGroup();
    else
        sendCommand(QStringLiteral("MAIL FROM:<") + commandSafe(m_settings->Sender_Email) + QLatin1Char('>'));
}

QString SMTP_Socket::greetingName() const
{
    const QString &name = m_settings->HostName;
    return commandSafe(name.isEmpty() ? m_settings->Sender_Email.section(QLatin1Char('@'), 1) : name);
}

// Every session greets with EHLO (RFC 5321); a server that does not know it
// gets HELO after its refusal.
void SMTP_Socket::SMTP_SendCommand_HELO()
{
    if (SMTP_stage != StageNone)
        return;
    SMTP_stage = StageEhlo;
    m_ehloPending = true;
    sendCommand(QStringLiteral("EHLO ") + greetingName());
}

void SMTP_Socket::authenticate()
{
    status(QStringLiteral("Invio codice autenticazione..."), cInterfaceHandler::StatusNormal);
    const QString user = m_settings->Account_UserID;
    const QString password = m_settings->Account_Password;
    switch (m_settings->Account_SMTPAuthType) {
    case 1: {
        const QByteArray token = (QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8()).toBase64();
        warnIfInClear();
        send("AUTH PLAIN " + token,
             QStringLiteral("> AUTH PLAIN ") + user + QLatin1Char(' ') + QString(password.size(), QLatin1Char('*')));
        break;
    }
    case 2:
        sendCommand(QStringLiteral("AUTH CRAM-MD5"));
        break;
    default:
        m_loginStep = 0;
        sendCommand(QStringLiteral("AUTH LOGIN"));
        break;
    }
}

void SMTP_Socket::authStep(const SmtpReply &reply)
{
    const QString &line = reply.lastLine();
    const QString text = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
    const QString user = m_settings->Account_UserID;
    const QString password = m_settings->Account_Password;
    if (m_settings->Account_SMTPAuthType == 2) {
        const QString response = SMTP_CRAMMD5Auth(user, password, text.trimmed());
        // The response would let anyone holding the log try passwords
        // offline, so it is never written there.
        send(response.toLatin1(), QStringLiteral("> ") + QString(10, QLatin1Char('*')));
        return;
    }
    const QString prompt = QString::fromUtf8(QByteArray::fromBase64(text.trimmed().toLatin1()));
    // The prompts are only hints ("Username:", "User Name", ...): the first
    // question is the user name, the next the password.
    bool askUser = prompt.contains(QStringLiteral("Username"), Qt::CaseInsensitive);
    bool askPassword = !askUser && prompt.contains(QStringLiteral("Password"), Qt::CaseInsensitive);
    if (!askUser && !askPassword) {
        askUser = m_loginStep == 0;
        askPassword = !askUser;
    }
    ++m_loginStep;
    if (askUser) {
        send(user.toUtf8().toBase64(), QStringLiteral("> ") + user);
    } else {
        warnIfInClear();
        send(password.toUtf8().toBase64(), QStringLiteral("> ") + QString(password.size(), QLatin1Char('*')));
    }
}

// The user chose no encryption and the server offered none: the password
// goes as it is, and the user is told so when it does.
void SMTP_Socket::warnIfInClear()
{
    if (m_tls != Tls::Plain)
        return;
    status(QStringLiteral("Attenzione - password sent without encryption"), cInterfaceHandler::StatusWarning);
    Log_Connection(QStringLiteral(" ~ Status: Password sent without encryption"));
}

QString SMTP_Socket::SMTP_CRAMMD5Auth(const QString &user, const QString &password, const QString &challenge)
{
    QByteArray key = password.toUtf8();
    // RFC 2104: a key longer than the block is hashed first.
    if (key.size() > 64)
        key = QCryptographicHash::hash(key, QCryptographicHash::Md5);
    const QByteArray decoded = QByteArray::fromBase64(challenge.toLatin1());
    const QByteArray digest = QMessageAuthenticationCode::hash(decoded, key, QCryptographicHash::Md5).toHex();
    return QString::fromLatin1((user.toUtf8() + ' ' + digest).toBase64());
}

QString SMTP_Socket::SMTP_NewMessageID() const { return Send_Message::NewMessageID(m_settings->Sender_Email); }

// ---------------------------------------------------------------------------
// Recipients and messages

void SMTP_Socket::refuse(int position)
{
    if (m_cursor.settle(position))
        m_handler.Send_Error(m_cursor.rowOf(position));
}

void SMTP_Socket::failPending(int upTo)
{
    for (const int p : m_cursor.failPending(upTo))
        m_handler.Send_Error(m_cursor.rowOf(p));
}

// The end of data went out and no valid reply came back: the server may
// have taken the message. It goes once more; after a second such end its
// recipients are reported with the reply unknown and never sent again.
void SMTP_Socket::noteUnknownFate()
{
    // Once per end of data: a drop and the time-out after it are one event.
    m_dataTerminated = false;
    const int count = m_cursor.count();
    for (const RecipientCursor::UnknownFate &f : m_cursor.noteUnknownFate()) {
        const QString address = MailRules::recipientField(m_cursor.line(f.position), 2);
        if (!f.givenUp) {
            Log_Connection(QStringLiteral(" ~ Status: No reply to the end of data for <%1>, it goes once more [%2/%3]")
                               .arg(address)
                               .arg(f.position)
                               .arg(count));
            continue;
        }
        Log_Connection(QStringLiteral(" ~ Status: Reply unknown for <%1>, not sent again [%2/%3]")
                           .arg(address)
                           .arg(f.position)
                           .arg(count));
        m_handler.Send_ReplyUnknown(m_cursor.rowOf(f.position));
    }
}

void SMTP_Socket::SMTP_Stage1_Dispatch()
{
    const int count = m_cursor.count();
    // Lines settled already (or belonging to another connection) are passed.
    HandlerLocks locks(m_handler);
    const int p = m_cursor.takeNext(locks);
    if (p == 0) {
        Log_Connection(
            QStringLiteral(" ~ Status: Stage 1 dispatch done [A:%1/%2]").arg(m_cursor.position()).arg(count));
        quit();
        return;
    }

    status(QStringLiteral("Invio RCPT ") + commandSafe(MailRules::recipientField(m_cursor.line(p), 2)),
           cInterfaceHandler::StatusNormal);
    QString logText;
    const QByteArray command = rcptCommand(p, &logText);
    send(command, logText);
    if (lastOfMessage(m_cursor.position()))
        SMTP_stage = StageLastRcpt;
}

QByteArray SMTP_Socket::rcptCommand(int position, QString *logText) const
{
    const QString address = commandSafe(MailRules::recipientField(m_cursor.line(position), 2));
    *logText = QStringLiteral("> RCPT TO:<%1> [%2/%3]").arg(address, QString::number(position),
                                                            QString::number(m_cursor.count()));
    return "RCPT TO:<" + address.toUtf8() + '>';
}

// Whether the session ends before line p: none is left, or p starts the next group.
bool SMTP_Socket::sessionEndsBefore(int p) const
{
    const int group = m_settings->Delivery_Group;
    return m_cursor.count() < p || (group >= 1 && p % (group + 1) == 0);
}

// Whether the line before next is the last recipient of its message.
bool SMTP_Socket::lastOfMessage(int next) const
{
    const int count = m_cursor.count();
    const int group = m_settings->Delivery_Group;
    const bool singly = m_settings->Delivery_Singly;
    if (group >= 1 && !singly)
        return next % (group + 1) == 0 || count < next;
    return singly || count < next;
}

// ---------------------------------------------------------------------------
// Pipelining

// One write for the transaction: MAIL FROM, the RCPT TO lines the session
// would take one by one, and DATA when the last of them ends the message.
// The lines are taken (locked) now, so no other connection gets them while
// their replies are on the way; the session takes them again as the replies
// come, in the same order.
void SMTP_Socket::sendGroup()
{
    const QByteArray bytes = takeGroup(Unanswered::Followed);
    if (bytes.isEmpty()) {
        // Nothing left to take: MAIL FROM alone, and its reply ends the session as always.
        sendCommand(QStringLiteral("MAIL FROM:<") + commandSafe(m_settings->Sender_Email) + QLatin1Char('>'));
        return;
    }
    if (m_socket)
        writeNow(bytes);
}

// The next transaction's group, written right behind the end of the data
// when the message, once accepted, is to be followed by another in this
// session (RFC 2920 lets a message open a group): the reply to the
// message and the replies to the group come back together.
QByteArray SMTP_Socket::groupAfterData()
{
    if (SMTP_stage != StageData || !groupsAllowed() || sessionEndsBefore(m_cursor.position()))
        return {};
    m_unanswered.push_back({".", Unanswered::Followed});
    const QByteArray bytes = takeGroup(Unanswered::Ahead);
    if (bytes.isEmpty())
        m_unanswered.clear();
    return bytes;
}

// The commands of one group, logged and waiting for their replies; nothing
// when no line is left to take. MAIL FROM is the session's step already
// (Followed) or the one it takes once the message before is accepted.
QByteArray SMTP_Socket::takeGroup(Unanswered::State mail)
{
    const QByteArray mailFrom = "MAIL FROM:<" + commandSafe(m_settings->Sender_Email).toUtf8() + '>';
    HandlerLocks locks(m_handler);
    const int from = m_cursor.position();
    QList<int> lines;
    bool complete = false;
    for (int p; !complete && (p = m_cursor.takeNext(locks)) != 0;) {
        lines << p;
        complete = lastOfMessage(m_cursor.position());
    }
    m_cursor.rewind(from);
    if (lines.isEmpty())
        return {};
    QByteArray bytes = mailFrom + CRLF;
    Log_Connection(QStringLiteral("> ") + QString::fromUtf8(mailFrom));
    m_unanswered.push_back({mailFrom, mail});
    for (const int p : lines) {
        QString logText;
        const QByteArray rcpt = rcptCommand(p, &logText);
        Log_Connection(logText);
        bytes += rcpt + CRLF;
        m_unanswered.push_back({rcpt, Unanswered::Ahead});
    }
    if (complete) {
        bytes += "DATA" + CRLF;
        m_unanswered.push_back({"DATA", Unanswered::Ahead});
    }
    m_groupAccepted = 0;
    m_repliesAwaited += 1 + int(lines.size()) + (complete ? 1 : 0);
    return bytes;
}

// True when the command needs no writing now: it is the group's next one,
// written already, or it waits for the replies of commands left behind.
bool SMTP_Socket::passedByGroup(const QByteArray &command, const QString &logText)
{
    if (m_unanswered.empty())
        return false;
    auto next = std::find_if(m_unanswered.begin(), m_unanswered.end(),
                             [](const Unanswered &u) { return u.state == Unanswered::Ahead; });
    if (next != m_unanswered.end() && next->command == command) {
        next->state = Unanswered::Followed;
        return true;
    }
    for (; next != m_unanswered.end(); ++next)
        next->state = Unanswered::LeftBehind;
    if (m_unanswered.back().state != Unanswered::LeftBehind)
        return false;
    m_held.append({command, logText});
    return true;
}

// One reply to the oldest command of the group still unanswered.
void SMTP_Socket::answer(const SmtpReply &reply)
{
    Unanswered u = m_unanswered.front();
    m_unanswered.pop_front();
    if (u.command.startsWith("RCPT") && reply.code >= 200 && reply.code < 300)
        ++m_groupAccepted;
    if (u.state == Unanswered::Ahead) {
        // The session stopped short of this command (a reply it had no step
        // for): the rest of the group is left behind.
        for (Unanswered &v : m_unanswered)
            v.state = Unanswered::LeftBehind;
        u.state = Unanswered::LeftBehind;
    }
    if (u.state == Unanswered::Followed) {
        act(reply);
        return;
    }
    if (reply.code == 421) { // the server is closing, whatever the command was
        m_unanswered.clear();
        m_held.clear();
        act(reply);
        return;
    }
    if (u.command == "DATA" && reply.code == 354) {
        if (m_groupAccepted > 0)
            return abandonTransaction();
        // No recipient: the empty message goes nowhere.
        Log_Connection(QStringLiteral(" ~ Status: Data opened for a transaction without recipients, closed empty"));
        writeNow("." + CRLF);
        ++m_repliesAwaited;
        m_unanswered.push_back({".", Unanswered::LeftBehind});
        return;
    }
    if (!m_unanswered.empty())
        return;
    const auto held = std::exchange(m_held, {});
    for (const auto &[command, logText] : held)
        send(command, logText);
}

// The server opened the data of a transaction the session had left, with
// recipients it accepted: only closing the connection keeps the message
// from going. The step the session had taken then starts from a new
// connection: the end of the session it was quitting, or a new session.
void SMTP_Socket::abandonTransaction()
{
    Log_Connection(
        QStringLiteral(" ~ Status: Data opened for a transaction already given up, the connection is closed"));
    const bool quitting = SMTP_stage == StageQuit;
    m_unanswered.clear();
    m_held.clear();
    stopUsingSocket();
    if (m_socket)
        m_socket->abort();
    if (quitting) {
        SMTP_Stage4_Dispatch();
        return;
    }
    SMTP_stage = StageNone;
    QTimer::singleShot(0, this, [this] { restartSession(true); });
}

void SMTP_Socket::messageAccepted()
{
    // Every line of the message that the server took (refused ones are
    // settled already); a test message marks no row. The document hears of
    // it first, so a crash after the reply sends to no one twice.
    const bool test = m_settings->Delivery_TestMode && !m_settings->Delivery_Singly;
    if (test)
        m_handler.Send_MessageSent(-1, UpdateTitle);
    for (const int q : m_cursor.acceptMessage())
        if (!test)
            m_handler.Send_MessageSent(m_cursor.rowOf(q), UpdateTitle);
    status(QStringLiteral("Messaggio inviato con successo!"), cInterfaceHandler::StatusNormal);
    ++m_confirmedSince;
    SMTP_Stage3_Dispatch();
}

void SMTP_Socket::SMTP_Stage3_Dispatch()
{
    const int count = m_cursor.count();
    const int p = m_cursor.position();
    if (sessionEndsBefore(p)) {
        Log_Connection(QStringLiteral(" ~ Status: Stage 3 dispatch done [%1/%2]").arg(p).arg(count));
        quit();
        return;
    }
    status(QStringLiteral("Invio campo da..."), cInterfaceHandler::StatusNormal);
    SMTP_stage = StageRcpt;
    if (m_cursor.messageStart() < p) {
        // The last transaction did not end with the message: start clean.
        m_cursor.setMessageStart(p);
        m_rsetPending = true;
        sendCommand(QStringLiteral("RSET"));
        return;
    }
    mailFrom();
}

void SMTP_Socket::SMTP_Stage4_Dispatch()
{
    SMTP_stage = StageNone;
    stopUsingSocket();
    if (m_socket)
        m_socket->disconnectFromHost();
    const int count = m_cursor.count();
    Log_Connection(QStringLiteral(" ~ Status: Stage 4 dispatch done [%1/%2]").arg(m_cursor.position()).arg(count));
    if (m_cursor.allSettled()) {
        SMTP_Finish();
        return;
    }
    const int auth = m_settings->Account_Authentication;
    if (m_settings->Delivery_Group >= 1 && m_settings->Delivery_Interval >= 1)
        Interval_Start();
    else if (auth == 1 || (auth == 3 && !m_handler.Send_isPOPConnected()))
        POP_Connect();
    else
        Connect();
}

void SMTP_Socket::SMTP_Err_Dispatcher()
{
    if (m_settings->DeliveryReport && m_handler.Send_GetReportStage() == 1) {
        m_handler.Send_SetReportStage(2);
        SMTP_Finish();
        return;
    }
    const int p = m_cursor.position();
    switch (SMTP_stage) {
    case StageHelo:
        refuse(p);
        break;
    case StageRcpt:
        // The refused RCPT TO is the line before the pointer.
        if (p > 1 && m_cursor.isTaken(p - 1))
            refuse(p - 1);
        SMTP_Stage1_Dispatch();
        break;
    case StageLastRcpt:
        refuse(p - 1);
        if (m_cursor.pendingBefore(p - 1)) {
            // The others of the group were accepted: their message still goes.
            status(QStringLiteral("Invio messaggi..."), cInterfaceHandler::StatusNormal);
            SMTP_stage = StageData;
            sendCommand(QStringLiteral("DATA"), false);
        } else {
            SMTP_Stage3_Dispatch();
        }
        break;
    case StageData:
        releaseWriter();
        failPending(p - 1);
        m_cursor.setMessageStart(p - 1); // RSET before the next message
        SMTP_Stage3_Dispatch();
        break;
    default:
        break;
    }
}

void SMTP_Socket::SMTP_Err_Authentication()
{
    const int count = m_cursor.count();
    // Whether this session has authenticated decides, not the run's setting:
    // another connection may have switched that while this one was greeting.
    if (!m_settings->Account_UserID.trimmed().isEmpty() && !m_settings->Account_Password.trimmed().isEmpty() &&
        !m_sessionAuthenticated && !m_relayFallbackTried) {
        m_relayFallbackTried = true;
        // Back to the first line not confirmed: the refused one is offered again.
        m_cursor.restart();
        Log_Connection(QStringLiteral(" ~ Status: Relaying denied error, let's try ESMTP authentication scheme [%1/%2]")
                           .arg(m_cursor.position())
                           .arg(count));
        SMTP_stage = StageNone;
        m_handler.Send_SwitchToAuthentication();
        m_capabilities.clear();
        SMTP_SendCommand_HELO();
        return;
    }
    Log_Connection(QStringLiteral(" ~ Status: Relaying denied error, giving up!"));
    status(QStringLiteral("Error - Mailbox unavailable."), cInterfaceHandler::StatusAlert);
    SMTP_Err_Dispatcher();
}

void SMTP_Socket::SMTP_FatalError()
{
    Log_Connection(QStringLiteral(" ~ Status: Fatal error, giving up!"));
    if (m_handler.Send_GetReportStage() == 1)
        m_handler.Send_SetReportStage(2);
    m_handler.Send_SetTotalRetries(1000);
    SMTP_Finish();
}

void SMTP_Socket::SMTP_Finish()
{
    if (isFinished())
        return;
    m_condition = Condition::Finished;
    m_handlingTimeOut = false;
    m_timeOut.stop();
    m_interval.stop();
    m_intervalStatus.stop();
    m_sendTimer.stop();
    SMTP_stage = StageNone;
    // A report connection that gives up (time-outs included) ends the report
    // stage; otherwise the run would wait for it for ever.
    if (m_handler.Send_GetReportStage() == 1)
        m_handler.Send_SetReportStage(2);
    if (m_socket) {
        if (m_socket->state() == QAbstractSocket::ConnectedState && !m_writer)
            m_socket->disconnectFromHost();
        else
            m_socket->abort();
    }
    releaseWriter();
    m_handler.Send_Finish();
}

// ---------------------------------------------------------------------------
// The message writer

void SMTP_Socket::startWriter()
{
    if (!m_settings->Delivery_Singly && m_settings->Delivery_Group == 0)
        m_handler.Send_SetProgressBar(0, 0);
    releaseWriter();
    if (m_settings->DeliveryReport && m_handler.Send_GetReportStage() == 1) {
        m_handler.Send_SetReportStage(2);
        UpdateTitle = false;
        m_writer = std::make_unique<Send_Report>(*this, m_handler.Send_GetReport(),
                                                 [this] { m_handler.Send_SetReportStage(2); });
    } else {
        UpdateTitle = true;
        m_writer = std::make_unique<Send_Message>(*this, *m_message, m_merge);
    }
    m_writerEnded = false;
    m_writerComplete = false;
    m_dataTerminated = false;
    DataSent = false;
    driveWriter(&MessageWriter::start);
}

// The message is built and written on the event loop's next turn, after the
// other connections' replies that came in with this one: those only need a
// short command each, and answering them first keeps every connection
// moving at the same pace instead of the ones served last falling behind.
// A connection that has meanwhile started over or ended has no use for it.
void SMTP_Socket::startWriterSoon()
{
    onNextTurn([this] {
        if (!isFinished() && SMTP_stage == StageData)
            startWriter();
    });
}

// The last chunk has gone (or the pacing time passed): the writer goes on.
void SMTP_Socket::resumeWriter()
{
    if (!m_writer || m_inWriter)
        return;
    driveWriter(&MessageWriter::resume);
}

// One step of the writer; a writer that ended in it is let go.
void SMTP_Socket::driveWriter(void (MessageWriter::*step)())
{
    m_inWriter = true;
    (m_writer.get()->*step)();
    m_inWriter = false;
    if (m_writerEnded)
        m_writer.reset();
}

void SMTP_Socket::releaseWriter()
{
    if (!m_writer || m_inWriter)
        return;
    if (!m_writerEnded) {
        m_inWriter = true;
        m_writer->resume(); // sees the dropped or timed-out connection and ends
        m_inWriter = false;
    }
    if (m_writerEnded || !isOpen())
        m_writer.reset();
}

void SMTP_Socket::write(const QByteArray &data)
{
    if (!data.isEmpty() && m_socket && isOpen()) {
        QByteArray ahead;
        if (data.endsWith("\r\n.\r\n")) {
            m_dataTerminated = true;
            ahead = groupAfterData();
        }
        writeNow(ahead.isEmpty() ? data : data + ahead);
        // Qt raises no bytesWritten for a write made inside its own
        // bytesWritten handler, where the writer resumes: a chunk that went
        // to the system whole there would wait for ever.
        if (m_socket && !DataSent && m_socket->bytesToWrite() == 0)
            onBytesWritten();
    }
}

QString SMTP_Socket::currentRecipientLine() const { return m_cursor.line(m_cursor.position() - 1); }

void SMTP_Socket::statusMessage(const QString &text) { status(text, cInterfaceHandler::StatusNormal); }

void SMTP_Socket::previewMessage() { m_handler.Send_PreviewMessage(Num, m_cursor.position()); }

void SMTP_Socket::restartResponseTimer(int timeoutMs)
{
    // Relative to the configured command time-out (120 s by default).
    m_timeOutPeriod = int(qint64(timeoutMs) * m_settings->TimeOut / 120000);
    TimeOut_Reset();
}

bool SMTP_Socket::cancelRequested() const { return m_handler.Send_isCancelled(); }

void SMTP_Socket::abortMessage()
{
    stopUsingSocket();
    if (m_socket)
        m_socket->abort();
}

void SMTP_Socket::messageEnded(bool complete)
{
    m_writerEnded = true;
    m_writerComplete = complete;
    if (complete || m_handler.Send_isCancelled() || isFinished() || m_handlingTimeOut || hasDropped())
        return;
    // The writer gave up on its own (an attachment could not be read): the
    // message's recipients are refused and the connection starts over with
    // the next line.
    failPending(m_cursor.position() - 1);
    m_cursor.setMessageStart(m_cursor.position());
    QTimer::singleShot(0, this, [this] { restartSession(true); });
}

void SMTP_Socket::onBytesWritten()
{
    if (!m_socket || isClosing())
        return;
    if (m_socket->bytesToWrite() > 0) {
        TimeOut_Reset(); // progress, not silence
        return;
    }
    if (!m_handler.Send_isDeliveryDone() && isConnected()) {
        TimeOut_Reset();
        if (m_settings->SendWait < 1) {
            DataSent = true;
            resumeWriter();
        } else {
            m_sendTimer.start(m_settings->SendWait);
        }
    } else {
        TimeOut_Stop();
    }
}

// ---------------------------------------------------------------------------
// Losing the connection

void SMTP_Socket::onError(QAbstractSocket::SocketError error)
{
    if (deferredFromFlush([this, error] { onError(error); }))
        return;
    if (isClosing())
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        Log_Connection(QStringLiteral(" ~ Status: Remote server has closed the connection (#102)."));
        if (SMTP_stage == StageQuit)
            SMTP_Stage4_Dispatch();
        else
            dropped(QStringLiteral("closed by the server"));
        return;
    }
    const int code = int(error);
    const QString text = m_socket ? m_socket->errorString() : QString();
    if (error == QAbstractSocket::SslHandshakeFailedError || !m_tlsFailure.isEmpty()) {
        // An unverified server never gets the credentials or the mail.
        const QString reason = m_tlsFailure.isEmpty() ? text : m_tlsFailure;
        status(QStringLiteral("Errore - Connessione sicura non verificata: ") + reason, cInterfaceHandler::StatusAlert);
        Log_Connection(QStringLiteral("*** TLS ERROR - ") + reason);
        stopUsingSocket();
        SMTP_FatalError();
        return;
    }
    if (!isConnected()) {
        Log_Connection(QStringLiteral("*** SMTP ERROR %1 - %2").arg(code).arg(text));
        connectFailed(text);
        return;
    }
    if (m_handler.Send_isDeliveryDone())
        return;
    status(QStringLiteral("Errore - %1").arg(code), cInterfaceHandler::StatusAlert);
    Log_Connection(QStringLiteral("*** SMTP ERROR %1 - %2").arg(code).arg(text));
    if (m_handler.Send_GetReportStage() == 1) {
        m_handler.Send_SetReportStage(2);
        SMTP_Finish();
        return;
    }
    dropped(text);
}

void SMTP_Socket::onDisconnected()
{
    if (deferredFromFlush([this] { onDisconnected(); }))
        return;
    if (isClosing() || !isConnected())
        return;
    onError(QAbstractSocket::RemoteHostClosedError);
}

void SMTP_Socket::dropped(const QString &why)
{
    Q_UNUSED(why);
    // A drop between the end of data and its reply leaves the message's fate
    // as unknown as a garbled reply does: it goes once more at most.
    if (SMTP_stage == StageData && m_dataTerminated)
        noteUnknownFate();
    m_condition = Condition::Dropped;
    m_handler.Send_ConnectionDrop();
    if (m_socket)
        m_socket->abort();
    releaseWriter();
    if (m_handler.Send_GetReportStage() == 1) {
        m_handler.Send_SetReportStage(2);
        SMTP_Finish();
        return;
    }
    // A session that got somewhere reconnects at once; one that did not waits
    // for the time-out, which counts the attempt.
    if (m_confirmedSince > 0)
        QTimer::singleShot(0, this, [this] { restartSession(true); });
    else
        TimeOut_Reset();
}

// The server could not be reached (refused, unknown host, no route): the
// time-out tries again a full period later and counts the attempt.
void SMTP_Socket::connectFailed(const QString &reason)
{
    m_failure = reason;
    status(QStringLiteral("Errore - %1: %2").arg(m_host, reason), cInterfaceHandler::StatusAlert);
    stopUsingSocket();
    if (m_socket)
        m_socket->abort();
    TimeOut_Reset();
}

// The connection has used up its attempts: the reason goes to the log and
// stays in the status line, where the end of the run leaves it.
void SMTP_Socket::giveUp()
{
    const QString reason = m_failure.isEmpty() ? QStringLiteral("nessuna risposta dal server") : m_failure;
    Log_Connection(QStringLiteral(" ~ Status: Giving up after %1 attempts (%2)").arg(Retries).arg(reason));
    status(QStringLiteral("Errore - Invio interrotto dopo %1 tentativi: %2").arg(Retries).arg(reason),
           cInterfaceHandler::StatusAlert);
    // A server never reached gets no report either: that would spend a whole
    // budget of attempts again before the run could end.
    if (!isConnected() && m_confirmedSince == 0 && m_handler.Send_TotalMailSent() == 0 && m_handler.Send_GetReportStage() == 0)
        m_handler.Send_SetReportStage(2);
    SMTP_Finish();
}

void SMTP_Socket::restartSession(bool now)
{
    if (isFinished() || m_handler.Send_isDeliveryDone() || m_handler.Send_isCancelled())
        return;
    if (m_cursor.allSettled()) {
        SMTP_Finish();
        return;
    }
    if (now)
        Connect();
}

// ---------------------------------------------------------------------------
// Timers

void SMTP_Socket::TimeOut_Reset()
{
    m_timeOut.stop();
    m_timeOut.start(qMax(1, m_timeOutPeriod));
    m_handlingTimeOut = false;
}

void SMTP_Socket::TimeOut_Stop()
{
    m_timeOut.stop();
    m_handlingTimeOut = false;
}

void SMTP_Socket::TimeOut_Action()
{
    if (isFinished() || m_handler.Send_isDeliveryDone())
        return;
    ++Retries;
    m_handlingTimeOut = true;
    const int period = m_timeOut.interval();
    Log_Connection(QStringLiteral("*** SMTP TIME-OUT %1 - %2 s").arg(Retries).arg(double(period) / 1000.0));
    if (isConnected() || m_failure.isEmpty())
        m_failure = QStringLiteral("nessuna risposta dal server");
    if (SMTP_stage == StageData && m_dataTerminated)
        noteUnknownFate();
    releaseWriter();
    if (Retries > m_settings->Retries) {
        giveUp();
        return;
    }
    TimeOut_Reset();
    Log_Connection(QStringLiteral("--> Reconnecting attempt %1 of %2").arg(Retries).arg(m_settings->Retries));
    stopUsingSocket();
    if (m_socket)
        m_socket->abort();
    restartSession(true);
}

void SMTP_Socket::Interval_Start()
{
    m_interval.start(int(qMin<qint64>(m_settings->Delivery_Interval, std::numeric_limits<int>::max())));
    const QString &text = m_settings->Delivery_IntervalText;
    const QStringList parts = text.split(QLatin1Char(':'));
    m_remaining = parts.value(0).toInt() * 3600 + parts.value(1).toInt() * 60;
    Log_Connection(QStringLiteral(" ~ Status: Spedizione seguente in ") + text + QStringLiteral(":00"));
    m_intervalStatus.start(1000);
}

void SMTP_Socket::IntervalStatus_Tick()
{
    // Connections pausing together share the status line: it counts down
    // to whichever pause ends first.
    const int shown = m_handler.Send_CountdownShown();
    const int current = shown >= 0 ? shown : m_remaining;
    --m_remaining;
    if (m_remaining < current)
        m_handler.Send_ShowCountdown(m_remaining);
    TimeOut_Reset();
}

void SMTP_Socket::Interval_Action()
{
    const int auth = m_settings->Account_Authentication;
    m_interval.stop();
    m_intervalStatus.stop();
    if (auth == 1 || (auth == 3 && !m_handler.Send_isPOPConnected()))
        POP_Connect();
    else
        Connect();
}

void SMTP_Socket::POP_Connect()
{
    delete POPSocket;
    PopLogin login;
    login.user = m_settings->Account_UserID;
    login.password = m_settings->Account_Password;
    login.apop = m_settings->Account_Authentication == 3;
    login.sslIndex = m_settings->Account_POPSecureLevel;
    login.extraCAFile = m_settings->ExtraCAFile;
    POPSocket = new POP3_Socket(m_handler, std::move(login), this, this);
    status(QStringLiteral("Ricerca di ") + m_settings->Account_POPAddress, cInterfaceHandler::StatusNormal);
    const MailRules::HostPort hp = MailRules::popServer(m_settings->Account_POPAddress, m_settings->Account_POPSecureLevel);
    if (hp.host.isEmpty()) {
        SMTP_Finish();
        return;
    }
    POPSocket->setAddress(hp.host, hp.port);
    POPSocket->POP_Stage = POP3_Socket::StageGreeting;
    POPSocket->Connect();
}

// ---------------------------------------------------------------------------

void SMTP_Socket::Log_Connection(const QString &text) { m_handler.Send_LogConnection(text + QLatin1Char('\r'), Num); }

void SMTP_Socket::status(const QString &text, int kind) { m_handler.Send_UpdateStatusMsg(text, kind); }

} // namespace qlm
