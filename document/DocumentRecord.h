#pragma once

#include "platform/TextScan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QIODevice>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qlm {

// The recipient rows of a document file. A million of them are common, so
// a row is kept as its fields joined by TAB in one block of UTF-8 text, as
// a "/recip" line holds them after its key: no allocation per row or field.
class RecipientRows {
public:
    // A row's fields, numbered as the recipient list numbers its columns;
    // the tick, "1" or "0" as checked() says, takes the place of the check
    // box column. A line holds them in another order.
    enum Field {
        Tick = 0,
        FirstName = 1,
        Surname = 2,
        Email = 3,
        Opt1 = 4, // to Opt20 = 23
        Stored = 24,
        Status = 25,
        Company = 26,
        Detail = 27,
        FieldCount = 28
    };

    int size() const { return int(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    void reserve(int rows, qsizetype textBytes);
    // No rows; the room they took stays for the next ones.
    void clear();
    // A row of FieldCount fields; the tick is made from checked. TAB, CR and
    // LF inside a field become blanks.
    void append(const QByteArrayView *fields, bool checked);
    // A row as it is to be kept: its fields in the order of a line, joined
    // by TAB, no line end, the tick as checked says.
    void appendText(QByteArrayView text, bool checked);

    // The row's fields joined by TAB, in the order of a line.
    QByteArrayView text(int row) const
    {
        const qsizetype start = row == 0 ? 0 : m_ends[size_t(row - 1)];
        return QByteArrayView(m_text.constData() + start, m_ends[size_t(row)] - start);
    }
    bool checked(int row) const { return m_checked[size_t(row)]; }

    // Whether UTF-8 bytes read as the ASCII text, as QString::fromUtf8
    // reads them (it drops a leading BOM).
    static bool readsAs(QByteArrayView bytes, QLatin1StringView text)
    {
        if (bytes.size() == text.size() && (text.isEmpty() || std::memcmp(bytes.data(), text.data(), size_t(text.size())) == 0))
            return true;
        return !bytes.isEmpty() && !TextScan::isAscii(bytes) && QString::fromUtf8(bytes) == text;
    }

    friend bool operator==(const RecipientRows &a, const RecipientRows &b)
    {
        return a.m_text == b.m_text && a.m_ends == b.m_ends && a.m_checked == b.m_checked;
    }

private:
    QByteArray m_text;
    std::vector<qsizetype> m_ends; // where each row's text ends in m_text
    std::vector<bool> m_checked;
};

// What a document file holds, as values: what the reader makes of the
// file's bytes and what the writer turns into them. The window applies a
// record to its controls or builds one from them.
//
// A value a file may lack is optional: lacking it, the window keeps its own.
struct DocumentRecord {
    // Menu indexes, each as often as the file gives it: the window takes the
    // last one its menu has an item for, the writer writes the last one.
    using Indexes = QList<qint64>;

    std::optional<int> deliveryEncoding; // a character-set code
    std::optional<QString> accountId;
    std::optional<QString> smtpHost;
    std::optional<QString> popHost;
    Indexes smtpSsl;
    Indexes popSsl;
    std::optional<QString> popId;
    QString password; // empty: the keyring holds it, if anything does
    std::optional<QString> from;
    std::optional<QString> replyTo;
    std::optional<QString> name;
    std::optional<QString> subject;
    Indexes priority;
    Indexes mailFormat;
    Indexes encoding;
    Indexes connections;
    // Group size and pause, by the code of a menu item (none found: the first).
    std::optional<qint64> groupedBy;
    std::optional<qint64> interval;
    Indexes precedence;
    std::optional<QString> defaultToHeader;
    qint64 windowWidth = 0; // 0 or less: none
    qint64 windowHeight = 0;
    QString columnWidths; // grown to the list's columns; empty: none
    std::optional<QColor> backgroundColor;
    std::array<std::optional<QString>, 21> optTags; // 1 to 20
    std::optional<bool> filePane;
    std::optional<bool> returnReceipt;
    std::optional<bool> customSend;
    std::optional<int> popAuth; // 0 to 3
    Indexes esmtpAuthType;
    std::optional<bool> logToFile;
    // "Lines" as the file gives it; the writer counts the body's own.
    std::optional<int> lines;
    // The rows the list had, detail lines too: only a hint to a reader.
    qint64 recipients = 0;

    QString body; // lines joined by CR
    QByteArray styleRecord;
    QList<std::pair<int, int>> alignments; // body line, alignment
    QStringList signature;                 // lines
    struct Attachment {
        QString name;
        QByteArray reference; // the file's path, UTF-8 in Base64
        bool operator==(const Attachment &) const = default;
    };
    QList<Attachment> attachments;
    QString log; // lines joined by CR
    RecipientRows rows;
};

namespace DocumentFile {

// What the reader reports as it goes; any of them may be left unset.
struct ReadHooks {
    // The share of the input read, 0 to 100, each time it changes.
    std::function<void(int percent)> progress;
    // Asked after every line; true ends the reading there.
    std::function<bool()> cancelled;
    // Each "/file" line once it is read; false ends the reading after it.
    std::function<bool(const DocumentRecord::Attachment &)> attachment;
    // The rows the file says it holds ("Recipients"), bounded by its size.
    std::function<void(qint64 rows)> expectedRows;
    // Each recipient row as it is read, its FieldCount fields numbered as
    // RecipientRows::Field says (the tick empty: checked tells it), instead
    // of the record: a million rows are never held twice.
    std::function<void(const QByteArrayView *fields, bool checked)> row;
};

struct ReadResult {
    // What was read. A reading ended early holds what came before; the
    // legacy decoding of subject and body is done only for a whole reading.
    DocumentRecord record;
    bool cancelled = false; // the cancelled hook ended it
    bool stopped = false;   // the attachment hook ended it
    bool readFailed = false; // the device refused a read: the rest is missing
};

// Reads a document file of any version: older ones hold Mac Roman text or
// a legacy character set, which the record holds decoded. Unknown keys and
// malformed values never fail a reading.
ReadResult parse(QIODevice &in, const ReadHooks &hooks = {});
ReadResult parse(QByteArrayView bytes, const ReadHooks &hooks = {});

// The parts of a file the writer announces, as they begin.
enum class Part { Body, Signature, Recipients, Attachments, Log };
struct WriteHooks {
    std::function<void(Part)> starting;
    // The share of the part written, 0 to 100, each time it changes.
    std::function<void(int percent)> progress;
    // More recipient rows, written after the record's own: each call fills
    // the empty batch with the next ones, until it leaves it empty. The
    // rows need not all be held at once.
    std::function<void(RecipientRows &batch)> moreRows;
};

// Writes the record in the current version. False when the device refused
// bytes.
bool write(const DocumentRecord &record, QIODevice &out, const WriteHooks &hooks = {});

} // namespace DocumentFile
} // namespace qlm
