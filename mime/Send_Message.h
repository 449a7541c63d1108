#pragma once

#include "mime/cMessage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace qlm {

// What the message writer needs of its connection, and nothing more, so that
// the SMTP connection and the tests' recording fake look the same to it.
//
// The handshake: the writer clears dataSent, writes one chunk and returns.
// The connection sets dataSent on its send-complete event (or sets
// hasTimedOut, or drops) and then calls Send_Message::resume(). An empty
// write carries no bytes, raises no send-complete event and is not waited for.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Queues data on the connection.
    virtual void write(const QByteArray &data) = 0;
    virtual bool dataSent() const = 0;
    virtual void clearDataSent() = 0;
    // Set by the response timer; stays set until the writer has seen it.
    virtual bool hasTimedOut() const = 0;
    // False once the connection has dropped.
    virtual bool isOpen() const = 0;

    // The recipient line (25 TAB-separated fields) this message is for.
    virtual QString currentRecipientLine() const = 0;
    // The Message-Id value, angle brackets included.
    virtual QString newMessageId() = 0;
    // One line of the connection log.
    virtual void log(const QString &text) = 0;
    // The run's status line, normal kind.
    virtual void statusMessage(const QString &text) = 0;
    // The run shows the message being sent (preview on delivery).
    virtual void previewMessage() = 0;
    // Restarts the response timer with this time-out; attachment data gets
    // longer than commands.
    virtual void restartResponseTimer(int timeoutMs) = 0;
    // The user has asked to stop the run.
    virtual bool cancelRequested() const = 0;
    // Ends the message without its end-of-data line: the connection closes,
    // so the server throws the partial message away and the recipient stays
    // unsent.
    virtual void abortMessage() = 0;
    // The writer has ended: complete after the end-of-data line went out,
    // otherwise cancelled, timed out, dropped or an unreadable attachment.
    virtual void messageEnded(bool complete) = 0;
};

class MessageWriter;

// A connection in memory: it takes every chunk at once and confirms it, so
// the writer runs to its end within start(). For previews, checks of the
// header and benchmarks; received() sees the bytes.
class ConfirmingSink : public MessageSink {
public:
    MessageWriter *writer = nullptr;
    QString recipientLine;
    QString messageId = QStringLiteral("<id@example.invalid>");
    bool complete = false;

    void write(const QByteArray &data) override;
    bool dataSent() const override { return m_sent; }
    void clearDataSent() override { m_sent = false; }
    bool hasTimedOut() const override { return false; }
    bool isOpen() const override { return true; }
    QString currentRecipientLine() const override { return recipientLine; }
    QString newMessageId() override { return messageId; }
    void log(const QString &) override {}
    void statusMessage(const QString &) override {}
    void previewMessage() override {}
    void restartResponseTimer(int) override {}
    bool cancelRequested() const override { return false; }
    void abortMessage() override {}
    void messageEnded(bool ok) override { complete = ok; }

protected:
    virtual void received(const QByteArray &) {}

private:
    bool m_sent = false;
};

// A writer a connection runs on the server's go-ahead for the message data:
// start() hands over the first chunk, resume() the next once the connection
// confirms (or drops, or times out).
class MessageWriter {
public:
    virtual ~MessageWriter() = default;
    virtual void start() = 0;
    virtual void resume() = 0;
};

// Writes one recipient's message into its connection: header block, the
// body in the layout the format and attachments call for, the attachment
// parts and the end-of-data line. It is resumable: start() builds the text
// parts and hands over the first chunk; every resume() hands over the next
// once the previous one is confirmed. Attachment data is read from disk as
// it goes, so a connection never holds more than one chunk and a large file
// never sits whole in memory.
class Send_Message : public MessageWriter {
public:
    enum class State { Idle, Writing, Done, Cancelled, Failed };

    // The merge of a text for recipient line `pointer` (from 1) of `recipients`.
    using MergeFunction = std::function<QString(const QString &text, const QStringList &recipients, int pointer)>;

    // Without a merge function the texts go out as written.
    Send_Message(MessageSink &sink, const cMessage &message, MergeFunction merge);
    Send_Message(const Send_Message &) = delete;
    Send_Message &operator=(const Send_Message &) = delete;

    void start() override;
    // The connection's send-complete event, its time-out or its drop.
    void resume() override;

    State state() const { return m_state; }
    bool isFinished() const { return m_state != State::Idle && m_state != State::Writing; }

    // "--=BOUNDARY_" + month, day, hour, minute + four groups of "_" and
    // four letters A to Y.
    static QString NewBoundary();
    // "<" month day hour minute "." eight letters A–Y "@" the sender's domain ">":
    // the identifier a connection gives each message.
    static QString NewMessageID(const QString &senderEmail);
    // The text at which the HTML starts, and the pieces around it.
    static QString afterStart(const QString &text, const QString &start);
    static QString beforeStart(const QString &text, const QString &start);
    // A header value with every CR and LF taken out.
    static QString headerSafe(const QString &value);
    // A header value with every control character taken out.
    static QString headerClean(const QString &value);

    // The first header field of the message that cannot be folded within
    // 998 characters (a word too long), empty when all can. Merge tags are
    // merged for an empty recipient line: this is the document's own text.
    static QString unfoldableHeader(const cMessage &message, const MergeFunction &merge);

    // The layout chosen by start(), by its method name ("Send_Text" …).
    QString layoutName() const { return m_layout; }

private:
    // One step of the message: text written in chunks (SendBody) or at once,
    // a call made in order with the writes, or an attachment file streamed.
    struct Piece {
        enum Kind { Body, Direct, Call, File } kind = Direct;
        QByteArray text;
        std::function<void()> call;
        QString path;      // File
        QString name;      // File: shown in the progress text
        bool uuLines = false;
    };

    // Building.
    QString merged(const QString &text) const;
    QString selected(const QString &text) const;
    QByteArray encoded(const QString &text) const;
    // A text part's content in its transfer encoding: quoted-printable, or
    // base64 for a set whose bytes are not ASCII.
    QByteArray partText(const QString &text) const;
    QByteArray partWithSignature(const QString &text, const char *separator) const;
    QString headerEncoded(const QString &text) const;
    QString displayName(const QString &text) const;
    QByteArray Header_Create();
    QByteArray preamble() const;
    QByteArray signatureText() const;
    QByteArray styledHTML(const QString &html) const;
    QString htmlText(const QString &body) const;
    QByteArray plainAlternative() const;
    QByteArray plainFromHTML(const QString &html) const;
    bool CheckIfInlinePicturesHTML(const QString &html);
    bool CheckIfInlineAttachmentsText();
    bool referencedIn(int row, const QString &text) const;
    QString replaceNamesWithCIDs(const QString &text) const;

    void sendBody(const QByteArray &text);
    void writeDirect(const QByteArray &text);
    void call(std::function<void()> f);
    void preview();
    void SendFile(int row);
    void eachAttachment(const std::function<bool(int)> &which = {});

    void Send_Text();
    void Send_TextWithAttachment();
    void Send_TextWithAttachmentInline();
    void Send_StyledText();
    void Send_StyledTextWithAttachment();
    void Send_StyledTextWithAttachmentInline();
    void Send_HTML();
    void Send_HTMLWithAttachment();
    void Send_HTMLWithInlinePictures();
    void Send_HTMLText();
    void Send_HTMLTextWithAttachment();
    void Send_HTMLTextWithInlinePictures();
    void Send_HTMLthruURL();

    // Writing.
    void pump();
    bool nextWrite(QByteArray &out, bool &wait);
    bool fillFileBuffer(Piece &piece, QByteArray &out);
    void put(const QByteArray &data, const QByteArray &tail = {});
    void end(State state, bool abort);

    MessageSink &m_sink;
    const cMessage m_message; // a copy: its texts and lists are shared, not duplicated
    MergeFunction m_merge;
    int m_chunkSize = 65536;

    QString mSubject, mRealBody, mBody, mSignature, mHTMLStart;
    QByteArray mHeader;
    QString mBoundary, mBoundary2;
    QStringList m_recipients;
    bool InlinePicturesHTML = false;
    bool InlineAttachmentsText = false;
    bool InlineAttachmentByTag = false;
    bool m_base64Text = false; // text parts as base64 (UTF-16)
    QString m_layout;
    QString m_unfoldable; // the first header field too long to fold

    std::deque<Piece> m_pieces;
    qsizetype m_bodyPos = 0;
    QFile m_file;
    qint64 m_fileTotal = 0;
    qint64 m_fileConsumed = 0;
    bool m_fileOpen = false;

    State m_state = State::Idle;
    bool m_waiting = false;
    bool m_inPump = false;
    bool m_atLineStart = true;
    bool m_terminated = false; // the end-of-data line went with the last data
};

} // namespace qlm
