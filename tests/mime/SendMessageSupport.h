#pragma once

#include "mime/Send_Message.h"
#include "support/MainFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace qlm::test {

// A connection that records every write and, unless told otherwise,
// confirms each chunk at once.
class RecordingSink : public MessageSink {
public:
    QList<QByteArray> writes;
    QStringList logs;
    QStringList statuses;
    QList<int> timerRestarts;
    int previews = 0;
    int aborts = 0;
    int ended = -1; // -1 still writing, 0 ended incomplete, 1 complete
    bool sent = false;
    bool timedOut = false;
    bool open = true;
    bool cancel = false;
    bool autoConfirm = true;
    QString line;
    Send_Message *writer = nullptr;
    std::function<void(RecordingSink &)> onWrite;

    RecordingSink()
    {
        QStringList f{QStringLiteral("Mario"), QStringLiteral("mario@example.com"), QStringLiteral("0"),
                      QStringLiteral("Rossi"), QStringLiteral("Acme")};
        for (int i = 1; i <= 20; ++i)
            f << QString();
        line = f.join(QLatin1Char('\t'));
    }

    void write(const QByteArray &data) override
    {
        writes << data;
        if (onWrite)
            onWrite(*this);
        if (autoConfirm && !data.isEmpty()) {
            sent = true;
            if (writer)
                writer->resume();
        }
    }
    bool dataSent() const override { return sent; }
    void clearDataSent() override { sent = false; }
    bool hasTimedOut() const override { return timedOut; }
    bool isOpen() const override { return open; }
    QString currentRecipientLine() const override { return line; }
    QString newMessageId() override { return QStringLiteral("<1.2@test.example>"); }
    void log(const QString &text) override { logs << text; }
    void statusMessage(const QString &text) override { statuses << text; }
    void previewMessage() override { ++previews; }
    void restartResponseTimer(int ms) override { timerRestarts << ms; }
    bool cancelRequested() const override { return cancel; }
    void abortMessage() override { ++aborts; }
    void messageEnded(bool complete) override { ended = complete ? 1 : 0; }

    QByteArray all() const
    {
        QByteArray out;
        for (const QByteArray &w : writes)
            out += w;
        return out;
    }
};

// The texts of a test message; the rest of it comes from the document.
struct MessageTexts {
    QString Subject;
    QString Body;
    QString Signature;
};

// One message written to the end through a confirming sink.
inline QByteArray writeMessage(Dlg_Mail &doc, const MessageTexts &message, RecordingSink &sink,
                               QString *layout = nullptr)
{
    Send_Message writer(sink, doc.Mail_BuildMessage(message.Subject, message.Body, message.Signature),
                        doc.Mail_MergeFunction());
    sink.writer = &writer;
    writer.start();
    sink.writer = nullptr;
    if (layout)
        *layout = writer.layoutName();
    return sink.all();
}

// The date and the boundaries made stable: DATE, then B1, B2 … in order of
// first appearance.
inline QByteArray normalised(QByteArray raw)
{
    QString s = QString::fromLatin1(raw);
    const QRegularExpression date(QStringLiteral("^Date: ([^\r]*)\r\n"));
    s.replace(date, QStringLiteral("Date: DATE\r\n"));
    const QRegularExpression boundary(QStringLiteral("--=BOUNDARY_\\d+(_[A-Y]{4}){4}"));
    int n = 0;
    for (;;) {
        const QRegularExpressionMatch m = boundary.match(s);
        if (!m.hasMatch())
            break;
        s.replace(m.captured(0), QStringLiteral("B") + QString::number(++n));
    }
    return s.toLatin1();
}

// The header lines of a written message, up to the first Content- line.
inline QStringList headerLines(const QByteArray &raw)
{
    QStringList out;
    for (const QString &l : QString::fromUtf8(raw).split(QStringLiteral("\r\n"))) {
        if (l.startsWith(QStringLiteral("Content-"), Qt::CaseInsensitive) || l.isEmpty())
            break;
        out << l;
    }
    return out;
}

inline QString makeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Bytes of every value, in a repeatable order.
inline QByteArray binaryBytes(int size, int seed = 7)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

} // namespace qlm::test
