#pragma once

#include "delivery/RecipientCursor.h"
#include "delivery/SmtpReply.h"
#include "mime/cMessage.h"
#include "mime/Send_Message.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qlm {

class POP3_Socket;
class cInterfaceHandler;

// The TLS settings of the mail connections: TLS 1.2 or later, the server
// verified against the system's authorities and an extra file of them.
QSslConfiguration mailTlsConfiguration(const QString &extraCAFile);

// One SMTP connection of a run. It works through its own recipient lines,
// session after session (greeting, optional TLS, authentication, envelope,
// data, QUIT; the envelope as one group when the server offers pipelining),
// marks recipients through the run's interface (cInterfaceHandler) and
// runs the message writer on the server's go-ahead. A drop or a time-out
// never leaves it at its old stage: it reconnects with a fresh session and
// resumes at the first line whose message was not confirmed.
class SMTP_Socket : public QObject, public MessageSink {
    Q_OBJECT
public:
    // Session stages.
    enum Stage : int {
        StageNone = -666, // before the greeting, and after QUIT was answered
        StageEhlo = -1,   // EHLO sent; authentication (when asked) or the envelope follows
        StageHelo = 0,    // HELO sent
        StageRcpt = 1,    // MAIL FROM sent, or RCPT TO in progress
        StageLastRcpt = 2,
        StageData = 3,
        StageQuit = 4
    };
    // Where the connection itself stands. Reconnecting is Connecting after
    // the last session was lost: the loss shows until a session comes up.
    // Closing, Dropped and Finished ignore the socket's events; only Connect()
    // leaves Closing or Dropped, and nothing leaves Finished.
    enum class Condition { Idle, Connecting, Reconnecting, Open, Closing, Dropped, Finished };
    // Where the connection's transport security stands.
    enum class Tls { Plain, Handshake, StartTlsSent, Upgrading, Secure };
    // What a server may send as one reply: longer lines or more lines end the
    // connection as a protocol error instead of growing a buffer. Received
    // lines go to the log cut to LoggedLine characters.
    static constexpr qsizetype MaxReplyLine = 4096;
    static constexpr int MaxReplyLines = 500;
    static constexpr qsizetype LoggedLine = 1000;

    SMTP_Socket(cInterfaceHandler &handler, std::shared_ptr<const cBulkSettings> settings,
                std::shared_ptr<const cMessage> message, Send_Message::MergeFunction merge, int num, int start,
                const QStringList &lines, int sslIndex, QObject *parent = nullptr);
    ~SMTP_Socket() override;

    void setAddress(const QString &host, int port);
    QString host() const { return m_host; }
    int port() const { return m_port; }

    // Opens the connection for a new session (also the POP login's go-ahead).
    void Connect();
    // Closes the connection for good: the run is over or cancelled.
    void Close();

    // The connection's report that it is done; it is not used again.
    void SMTP_Finish();

    // The RFC 2195 response: Base64 of user, blank, HMAC-MD5 of the decoded
    // challenge keyed with the password, in lowercase hexadecimal.
    static QString SMTP_CRAMMD5Auth(const QString &user, const QString &password, const QString &challenge);
    QString SMTP_NewMessageID() const;

    // ---- Properties the run and its timers read ----
    int Num = 0;
    Stage SMTP_stage = StageNone;
    bool DataSent = false;
    bool UpdateTitle = true;
    bool Status_StartTLS_Sent = false;
    int Retries = 0;
    Condition condition() const { return m_condition; }
    bool isConnected() const { return m_condition == Condition::Open; }
    bool hasDropped() const { return m_condition == Condition::Reconnecting || m_condition == Condition::Dropped; }
    bool isFinished() const { return m_condition == Condition::Finished; }
    Tls tls() const { return m_tls; }
    // The connection's POP login between sessions, when it needs one.
    POP3_Socket *POPSocket = nullptr;

    // The time-out timer and the pause between groups (exposed for the run
    // and its tests).
    void TimeOut_Reset();
    void TimeOut_Stop();
    void TimeOut_Action();
    bool isPausing() const { return m_interval.isActive(); }
    // Starts the pause between two sessions and its countdown in the status line.
    void Interval_Start();
    void IntervalStatus_Tick();
    // Ends the pause at once, as its timer would.
    void Interval_Action();

    // ---- MessageSink ----
    void write(const QByteArray &data) override;
    bool dataSent() const override { return DataSent; }
    void clearDataSent() override { DataSent = false; }
    bool hasTimedOut() const override { return m_handlingTimeOut; }
    bool isOpen() const override;
    QString currentRecipientLine() const override;
    QString newMessageId() override { return SMTP_NewMessageID(); }
    void log(const QString &text) override { Log_Connection(text); }
    void statusMessage(const QString &text) override;
    void previewMessage() override;
    void restartResponseTimer(int timeoutMs) override;
    bool cancelRequested() const override;
    void abortMessage() override;
    void messageEnded(bool complete) override;

private:
    void onConnected();
    void becameConnected(const QString &logText);
    void onEncrypted();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onBytesWritten();
    void onSslErrors(const QList<QSslError> &errors);

    void Log_Connection(const QString &text);
    void status(const QString &text, int kind);
    void send(const QByteArray &command, const QString &logText);
    void sendCommand(const QString &command, bool logIt = true);
    bool passedByGroup(const QByteArray &command, const QString &logText);
    bool groupsAllowed() const;
    void sendGroup();
    QByteArray groupAfterData();
    bool sessionEndsBefore(int p) const;
    void answer(const SmtpReply &reply);
    void abandonTransaction();
    QByteArray rcptCommand(int position, QString *logText) const;
    bool lastOfMessage(int next) const;
    QString greetingName() const;

    void SMTP_ReadParse();
    void logReceived(const QByteArray &block);
    void protocolError(const QString &what, const QByteArray &line);
    void noteUnknownFate();
    void act(const SmtpReply &reply);
    void SMTP_SendCommand_HELO();
    void authenticate();
    void authStep(const SmtpReply &reply);
    void warnIfInClear();
    void mailFrom();
    void enterEnvelope();
    void SMTP_Stage1_Dispatch();
    void SMTP_Stage3_Dispatch();
    void SMTP_Stage4_Dispatch();
    void SMTP_Err_Dispatcher();
    void SMTP_Err_Authentication();
    void SMTP_FatalError();
    void quit();
    void messageAccepted();
    void startWriter();
    void resumeWriter();
    void startWriterSoon();
    void driveWriter(void (MessageWriter::*step)());
    void onNextTurn(std::function<void()> f);
    void releaseWriter();
    void writeNow(const QByteArray &bytes);
    bool deferredFromFlush(std::function<void()> handle);
    void dropped(const QString &why);
    void connectFailed(const QString &reason);
    void giveUp();
    void restartSession(bool now);
    void POP_Connect();

    bool isClosing() const;
    void stopUsingSocket();
    void refuse(int position);
    void failPending(int upTo);

    cInterfaceHandler &m_handler;
    std::shared_ptr<const cBulkSettings> m_settings;
    std::shared_ptr<const cMessage> m_message;
    Send_Message::MergeFunction m_merge;
    int m_sslIndex = 0;
    QString m_host;
    int m_port = 25;

    QSslSocket *m_socket = nullptr;
    QByteArray m_readBuffer;
    QStringList m_replyLines; // of a reply not complete yet
    QStringList m_capabilities;
    bool m_ehloPending = false; // the EHLO awaits its reply (not a later AUTH step)
    // Pipelining: the commands of a transaction (MAIL FROM, its RCPT TO
    // lines, DATA) go out as one group, behind the previous message's end of
    // data when there is one, and wait here, oldest first, for their
    // replies. The session takes its usual steps reply by reply; a step that
    // sends the group's next command only follows it (Followed). A step that
    // sends anything else leaves the rest of the group behind: their replies
    // are passed over, a data phase they open is closed before anything goes
    // into it, and the new command is held until they are all in.
    struct Unanswered {
        QByteArray command;
        enum State { Ahead, Followed, LeftBehind } state;
    };
    std::deque<Unanswered> m_unanswered;
    QByteArray takeGroup(Unanswered::State mail);
    QList<std::pair<QByteArray, QString>> m_held;
    int m_groupAccepted = 0; // RCPT TO lines of the group the server accepted
    Tls m_tls = Tls::Plain;
    QString m_tlsFailure;
    Condition m_condition = Condition::Idle;
    // Set only while a time-out is handled, whatever the condition is then:
    // the writer that resumes in it ends, and says whether the connection
    // was still open.
    bool m_handlingTimeOut = false;
    bool m_flushing = false;       // inside writeNow()
    bool m_failurePending = false; // met there, handled on the next turn
    bool m_rsetPending = false;
    int m_loginStep = 0;
    int m_confirmedSince = 0; // messages confirmed since the last connect
    // This session has authenticated, and has already switched to
    // authentication after a relaying refusal.
    bool m_sessionAuthenticated = false;
    bool m_relayFallbackTried = false;
    // The end-of-data line of the current message has been written.
    bool m_dataTerminated = false;
    // Replies the server owes: one for the greeting and each command, one
    // for the message once its data may go.
    int m_repliesAwaited = 0;
    // Why the last attempt to reach the server failed (shown when giving up).
    QString m_failure;
    // Bytes of the unfinished received line already in the log, and whether
    // it was cut there.
    qsizetype m_loggedLineLength = 0;
    bool m_loggedLineCut = false;

    RecipientCursor m_cursor;

    std::unique_ptr<MessageWriter> m_writer;
    bool m_writerEnded = false;
    bool m_writerComplete = false;
    bool m_inWriter = false;

    QTimer m_timeOut;
    int m_timeOutPeriod = 120000;
    QTimer m_sendTimer;
    QTimer m_interval;
    QTimer m_intervalStatus;
    int m_remaining = 0;
};

} // namespace qlm
