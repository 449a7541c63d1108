#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSslSocket>
#include <QString>

namespace qlm {

class SMTP_Socket;
class cInterfaceHandler;

// What a POP login needs.
struct PopLogin {
    QString user;
    QString password;
    bool apop = false;  // APOP instead of USER/PASS
    int sslIndex = 0;   // 0 plain, else TLS from the start
    QString extraCAFile;
};

// The POP3 login some servers want before they take mail (USER/PASS, or
// APOP of RFC 1939). It logs in, starts the SMTP side, and quits; nothing in
// the mailbox is read. The password never reaches the log.
class POP3_Socket : public QObject {
    Q_OBJECT
public:
    // Conversation stages.
    enum { StageGreeting = 0, StageUser = 1, StagePass = 2, StageQuit = 10 };

    // origin: the SMTP connection that asked for the login between two of
    // its sessions; none when the run asked for it at its start.
    POP3_Socket(cInterfaceHandler &handler, PopLogin login, SMTP_Socket *origin, QObject *parent = nullptr);
    ~POP3_Socket() override;

    void setAddress(const QString &host, int port);
    void Connect();
    void Close();

    int POP_Stage = StageGreeting;
    bool isSecure() const { return m_login.sslIndex != 0; }

    // MD5 of the text as 32 lowercase hexadecimal digits.
    static QString CreateMD5Digest(const QByteArray &text);
    // The APOP time stamp of a greeting: from its first "<" to the next ">",
    // brackets included; "<>" when there is none.
    static QString APOPTimeStamp(const QString &greeting);

private:
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void POP_ReadParse();
    void protocolError(const QString &what, const QByteArray &line);
    void fail(const QString &statusText, const QString &logText);
    void send(const QByteArray &command, const QString &logText);
    void log(const QString &text);
    void status(const QString &text, int kind);

    cInterfaceHandler &m_handler;
    PopLogin m_login;
    QPointer<SMTP_Socket> m_origin;
    bool m_fromRun = false;
    QString m_host;
    int m_port = 110;
    QSslSocket *m_socket = nullptr;
    QByteArray POP_ReadBuffer;
    bool m_done = false;
    bool m_refused = false;
};

} // namespace qlm
