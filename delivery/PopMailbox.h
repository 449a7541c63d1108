#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSslSocket;

namespace qlm {

// Where the mailbox is and how to log in.
struct PopMailboxAccount {
    QString host;
    int port = 110;
    QString user;
    QString password;
    bool apop = false;
    bool tls = false; // TLS from the start, the server verified
    QString extraCAFile;
    int timeoutMs = 30000;
};

// A POP3 session that reads the mailbox (RFC 1939), one blocking call after
// another: for a worker thread, or a command-line tool. Messages marked with
// remove() go only when quit() ends the session; a session that ends any
// other way leaves the mailbox as it was.
class PopMailbox {
public:
    struct Item {
        int number = 0;
        qint64 size = 0;
    };

    explicit PopMailbox(PopMailboxAccount account);
    ~PopMailbox();
    PopMailbox(const PopMailbox &) = delete;
    PopMailbox &operator=(const PopMailbox &) = delete;

    // Connects, reads the greeting and logs in.
    bool open();
    // The messages waiting, from LIST.
    std::optional<QList<Item>> list();
    // One whole message, dots unstuffed, CRLF line ends.
    std::optional<QByteArray> retrieve(int number);
    bool remove(int number);
    // QUIT: the server removes what was marked.
    bool quit();

    // Why the last call failed, in Italian for the user.
    QString error() const { return m_error; }
    // The conversation, one line per call (commands and first reply lines;
    // the password never).
    std::function<void(const QString &)> log;

    // What one message may weigh before it is left unread.
    static constexpr qint64 MaxMessageSize = 64 * 1024 * 1024;

private:
    bool command(const QByteArray &line, const QString &shown, QByteArray *reply = nullptr);
    std::optional<QByteArray> readLine(qint64 limit);
    std::optional<QByteArray> readMultiLine(qint64 limit);
    bool fail(const QString &why);

    PopMailboxAccount m_account;
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_buffer;
    QString m_error;
};

} // namespace qlm
