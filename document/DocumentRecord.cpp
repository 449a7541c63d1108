// The document file format: its keys, its versions and their upgrades,
// between bytes and a DocumentRecord.
#include "document/DocumentRecord.h"

#include "app/Main.h"
#include "document/DocumentFile.h"
#include "content/MailRules.h"
#include "platform/MacRoman.h"
#include "platform/TextScan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace qlm {

using MailRules::Val;

// ---------------------------------------------------------------------------
// Recipient rows

void RecipientRows::reserve(int rows, qsizetype textBytes)
{
    // The row count is reserved only when positive; the text is reserved only to grow, so a
    // smaller textBytes never shrinks room already taken.
    if (rows > 0) {
        m_ends.reserve(size_t(rows));
        m_checked.reserve(size_t(rows));
    }
    if (textBytes > m_text.capacity())
        m_text.reserve(textBytes);
}

void RecipientRows::clear()
{
    // resize(0) rather than clear() keeps the text's capacity; the writer's fetch refills one
    // RecipientRows batch after batch this way.
    m_text.resize(0);
    m_ends.clear();
    m_checked.clear();
}

namespace {

// The fields of a "/recip" line after its key, in their order.
constexpr std::array<int, RecipientRows::FieldCount> kLineOrder = [] {
    // Line position k after the key holds row field order[k]: 0 FirstName, 1 Email, 2 Tick, 3 to
    // 23 Opt1 on to Stored, 24 Detail, 25 Status, 26 Surname, 27 Company.
    std::array<int, RecipientRows::FieldCount> order{};
    order[0] = RecipientRows::FirstName;
    order[1] = RecipientRows::Email;
    order[2] = RecipientRows::Tick;
    for (int k = 3; k <= 23; ++k)
        order[size_t(k)] = RecipientRows::Opt1 + (k - 3); // the optional fields, then the stored one
    order[24] = RecipientRows::Detail;
    order[25] = RecipientRows::Status;
    order[26] = RecipientRows::Surname;
    order[27] = RecipientRows::Company;
    return order;
}();
// Guards the loop above: k = 23 gives Opt1 + 20, which must be Stored, or Stored would be missing
// from the line order.
static_assert(RecipientRows::Stored == RecipientRows::Opt1 + 20, "the stored field follows the optional ones");

} // namespace

void RecipientRows::append(const QByteArrayView *fields, bool checked)
{
    // Example: FieldCount 28 gives 27 TABs plus one byte for the tick; the other fields add their
    // own sizes, so the row is sized exactly before anything is written.
    qsizetype size = FieldCount - 1 + 1; // the TABs and the tick
    for (int f = 0; f < FieldCount; ++f)
        size += f == Tick ? 0 : fields[f].size();
    // The whole row is sized once and then written through a raw pointer, which avoids growing the
    // text field by field.
    const qsizetype start = m_text.size();
    m_text.resize(start + size);
    char *d = m_text.data() + start;
    for (int k = 0; k < FieldCount; ++k) {
        if (k > 0)
            *d++ = '\t';
        const int f = kLineOrder[size_t(k)];
        // The content of fields[Tick] is ignored here: only checked decides the tick byte.
        if (f == Tick) {
            *d++ = checked ? '1' : '0';
        } else if (!fields[f].isEmpty()) {
            std::memcpy(d, fields[f].data(), size_t(fields[f].size()));
            d += fields[f].size();
        }
    }
    // Separators inside fields are rare: the row is looked at as a whole,
    // and mended field by field only when it holds more than its own.
    char *row = m_text.data() + start;
    const QByteArrayView text(row, size);
    // A clean row holds exactly 27 TABs and no CR or LF; anything more means some field carried a
    // separator.
    if (TextScan::count(text, '\t') != FieldCount - 1 || TextScan::indexOfEither(text, 0, '\r', '\n') >= 0) {
        d = row;
        // The second pass walks the row by the known field sizes, n bytes and then one TAB each,
        // so it finds every field's bounds even after a field's own TAB shifted the count; the
        // tick byte is never touched.
        for (int k = 0; k < FieldCount; ++k) {
            const int f = kLineOrder[size_t(k)];
            const qsizetype n = f == Tick ? 1 : fields[f].size();
            if (f != Tick)
                TextScan::blankSeparators(d, n);
            d += n + 1;
        }
    }
    // No line end is stored between rows: text(row) takes the previous row's end as its start.
    m_ends.push_back(m_text.size());
    m_checked.push_back(checked);
}

void RecipientRows::appendText(QByteArrayView text, bool checked)
{
    // The text is kept as given, with no separator mending, and its tick byte is not rewritten to
    // match checked; the reader uses this only for a line whose tick is already a plain 1 or 0.
    m_text.append(text.data(), text.size());
    m_ends.push_back(m_text.size());
    m_checked.push_back(checked);
}


// ---------------------------------------------------------------------------
// Helpers shared with the window, the command line and the tests

namespace DocumentFile {

QString toCarriageReturns(const QString &text)
{
    QString t = text;
    // CR LF is replaced first, so "a\r\nb" becomes "a\rb" and not "a\r\rb".
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

QString oneLine(const QString &value)
{
    // A TAB or a line end inside a value would start a new field or line.
    if (!value.contains(QLatin1Char('\t')) && !value.contains(QLatin1Char('\r')) &&
        !value.contains(QLatin1Char('\n')))
        return value;
    // Each TAB, CR or LF becomes one blank, so the length is kept: "a\tb\r\n" becomes "a b  ".
    QString v = value;
    for (QChar &c : v)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return v;
}

// "a\rb" gives 2 and "a\r" gives 2 as well, since a trailing CR leaves an empty last field; the
// writer relies on this count for "Lines" and for its body loop.
int fieldCount(const QString &text) { return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\r'))) + 1; }

QString upgradeColumnWidths(const QString &value)
{
    QString v = value;
    // Every "*" entry becomes a width of 146 before the columns are counted.
    v.replace(QLatin1Char('*'), QLatin1String("146"));
    // Fourteen columns gain ten of 180 and three of 0, making 27; after this step the count is 27,
    // so the next test cannot also fire.
    if (v.count(QLatin1Char(',')) + 1 == 14)
        v += QLatin1String(",180,180,180,180,180,180,180,180,180,180,0,0,0");
    // Twenty-four columns gain three of 0; any other count is returned with only the "*"
    // replacement.
    if (v.count(QLatin1Char(',')) + 1 == 24)
        v += QLatin1String(",0,0,0");
    return v;
}

QByteArray hexToBytes(const QByteArray &hex)
{
    // Two characters a byte; an odd last character is a byte of its own,
    // and characters that are no hexadecimal digit end the number.
    QByteArray out;
    // Reserving size / 2 + 1 bytes covers an odd length: "ABC" gives two bytes.
    out.reserve(hex.size() / 2 + 1);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        int value = 0;
        // A non-hexadecimal character stops only this pair, and the value keeps the digits read so
        // far: "4G" gives byte 0x04, "G4" gives 0x00, since its 4 is never reached, and "ABC"
        // gives 0xAB then 0x0C.
        for (qsizetype k = i; k < qMin(i + 2, hex.size()); ++k) {
            const char c = hex.at(k);
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * 16 + digit;
        }
        // At most two hexadecimal digits are read, so value stays within 0 to 255.
        out += char(value);
    }
    return out;
}

} // namespace DocumentFile

// ---------------------------------------------------------------------------
// Reading

namespace {

constexpr int kFormatStyled = 4; // "MailFormat" of styled text

int percentOf(qint64 part, qint64 whole)
{
    // An unknown or empty whole counts as done; otherwise, for example, 3 of 7 gives 42.
    return whole <= 0 ? 100 : int(std::clamp<qint64>(part * 100 / whole, 0, 100));
}

// Where the fields of a "/recip" line go: field k + 1 to slot k - 1 of the
// row, the key nowhere.
constexpr std::array<int, 29> kRecipientSlot = [] {
    std::array<int, 29> slot{};
    slot[0] = -1;
    // Line field k, with 0 the key, goes to row field kLineOrder[k - 1]: field 1 to FirstName,
    // field 3 to Tick, field 28 to Company, so a full line has 29 fields.
    for (int k = 1; k < 29; ++k)
        slot[size_t(k)] = kLineOrder[size_t(k - 1)];
    return slot;
}();

// Reads a file in one pass: run() takes each line, hands "/recip" lines to recipient() and others
// to keyed(), then settles subject and body once the lines end.
class DocumentReader {
public:
    DocumentReader(TextScan::LineReader &lines, qint64 total, const DocumentFile::ReadHooks &hooks)
        : m_lines(lines), m_total(total), m_hooks(hooks)
    {
    }

    DocumentFile::ReadResult run();

private:
    QString decode(const QByteArray &bytes) const
    {
        // Depends on the order of lines: until a "FileVersion" line says 2, every line decodes as
        // Mac Roman.
        return m_version == 2 ? QString::fromUtf8(bytes) : MacRoman::decode(bytes);
    }
    void recipient(QByteArrayView line);
    // A row to the hook, or else to the record.
    void add(QByteArrayView *fields, bool checked);
    // A line with any other key; key in lower case, rest after the first TAB.
    void keyed(const QByteArray &key, QByteArrayView line, const QByteArray &rest);

    TextScan::LineReader &m_lines;
    const qint64 m_total;
    const DocumentFile::ReadHooks &m_hooks;
    DocumentFile::ReadResult m_result;
    // Refers into m_result, which run() moves out at its end, so the reader is used for one run
    // only.
    DocumentRecord &m_record = m_result.record;

    // Any "FileVersion" value other than 2 leaves the version at 1.
    int m_version = 1;
    // Set by "ISOEncoding"; it takes effect only for files older than version 2.
    QString m_legacyCharset;
    QStringList m_bodyLines;
    QList<QByteArray> m_bodyBytes; // kept for files whose body needs a legacy decoding
    // Raw subject bytes with a flag, so an absent subject is told apart from an empty one when the
    // legacy decoding is redone.
    QByteArray m_subjectBytes;
    bool m_haveSubject = false;
    // The log gets a CR before every line but its first, even when that first line is empty.
    bool m_haveLog = false;
};

DocumentFile::ReadResult DocumentReader::run()
{
    QByteArrayView line;
    // Progress is told once the bytes read reach the next whole percent.
    qint64 nextProgress = 0;
    while (m_lines.next(line)) {
        // Example: with m_total 1000, the first line reports at once; 15 bytes read gives 1
        // percent, and the next report waits for (2 * 1000 + 99) / 100 = 20 bytes; from 100
        // percent, or with no known size, it never reports again.
        if (m_lines.consumed() >= nextProgress) {
            const int shown = percentOf(m_lines.consumed(), m_total);
            if (m_hooks.progress)
                m_hooks.progress(shown);
            nextProgress = shown >= 100 || m_total <= 0 ? std::numeric_limits<qint64>::max()
                                                        : ((shown + 1) * m_total + 99) / 100;
        }
        // Recipient lines, a million of them, go without a copy of the
        // line; ours start with the key as written, others are compared
        // without letter case.
        const bool written = line.size() >= 7 && std::memcmp(line.data(), "/recip\t", 7) == 0;
        // For our own lines the TAB is known to be at 6; for others a line with no TAB is all key
        // and has an empty rest.
        const qsizetype tab = written ? 6 : TextScan::indexOf(line, 0, '\t');
        const QByteArrayView keyBytes = tab < 0 ? line : line.first(tab);
        if (written || keyBytes.compare("/recip", Qt::CaseInsensitive) == 0)
            recipient(line);
        else
            keyed(keyBytes.toByteArray().toLower(), line, tab < 0 ? QByteArray() : line.sliced(tab + 1).toByteArray());

        // Cancellation is checked only after the line is taken in, so the last line read is
        // already in the record.
        if (m_hooks.cancelled && m_hooks.cancelled()) {
            m_result.cancelled = true;
            break;
        }
        // Set by the attachment hook; the "/file" line that ended the reading is already in the
        // record.
        if (m_result.stopped)
            break;
    }
    // A failed device read is reported even when cancellation ended the loop.
    m_result.readFailed = m_lines.failed();

    // Files written by write() are version 2, so they never take this path.
    const bool legacy = !m_legacyCharset.isEmpty() && m_version < 2;
    // The subject is decoded again from its raw bytes only when a "Subject" line was seen; the
    // earlier decoding is replaced.
    if (legacy && m_haveSubject && !m_result.cancelled)
        m_record.subject = Main::ISODecode(m_subjectBytes, m_legacyCharset);
    // A cancelled reading keeps the body as decoded line by line, not the legacy decoding.
    m_record.body = legacy && !m_result.cancelled ? Main::ISODecode(m_bodyBytes.join('\r'), m_legacyCharset)
                                                  : m_bodyLines.join(QLatin1Char('\r'));
    return std::move(m_result);
}

void DocumentReader::recipient(QByteArrayView line)
{
    std::array<QByteArrayView, RecipientRows::FieldCount> f{};
    if (m_version != 2) {
        // Older files hold Mac Roman text.
        std::array<QByteArrayView, RecipientRows::FieldCount> raw{};
        // Every non-empty field is decoded to UTF-8 in decoded, and f views that storage, so
        // decoded must live until add() has taken the row.
        TextScan::splitFields(line, '\t', kRecipientSlot, raw.data());
        std::array<QByteArray, RecipientRows::FieldCount> decoded;
        for (int k = 0; k < RecipientRows::FieldCount; ++k) {
            if (!raw[size_t(k)].isEmpty())
                decoded[size_t(k)] = MacRoman::decode(raw[size_t(k)].toByteArray()).toUtf8();
            f[size_t(k)] = decoded[size_t(k)];
        }
        const QByteArray &tick = decoded[RecipientRows::Tick];
        // In older files a missing tick counts as checked; only an empty tick or "1" is checked.
        add(f.data(), tick.isEmpty() || tick == "1");
        return;
    }
    const int fields = TextScan::splitFields(line, '\t', kRecipientSlot, f.data());
    const QByteArrayView tick = f[RecipientRows::Tick];
    const bool plainTick = tick == "1" || tick == "0";
    // Other ticks are checked when they read as empty or as "1" once decoded as UTF-8, a lone BOM
    // among them; any other text is unchecked.
    const bool ticked = plainTick ? tick == "1"
                                  : RecipientRows::readsAs(tick, QLatin1StringView("")) ||
                                        RecipientRows::readsAs(tick, QLatin1StringView("1"));
    // Ours hold every field and a tick of 1 or 0: the rest of the line is
    // the row as it is kept.
    const QByteArrayView last = f[kLineOrder.back()];
    // The fast path needs no row hook, exactly 29 fields, a plain tick, a key of six characters
    // followed by its TAB, and Company ending at the line's end; a line meeting all of these is
    // stored as is, with no per-field work.
    if (!m_hooks.row && fields == int(kRecipientSlot.size()) && plainTick && line[6] == '\t' &&
        last.data() + last.size() == line.data() + line.size())
        m_record.rows.appendText(line.sliced(7), ticked);
    else
        add(f.data(), ticked);
}

void DocumentReader::add(QByteArrayView *fields, bool checked)
{
    if (m_hooks.row) {
        // The tick is cleared in the caller's array before the hook sees it, as ReadHooks says;
        // checked carries it instead.
        fields[RecipientRows::Tick] = QByteArrayView();
        m_hooks.row(fields, checked);
    } else {
        m_record.rows.append(fields, checked);
    }
}

void DocumentReader::keyed(const QByteArray &key, QByteArrayView line, const QByteArray &rest)
{
    DocumentRecord &r = m_record;
    // The header's value is the first field of the rest: "Subject\tHello\tjunk" gives "Hello".
    const QByteArray raw = rest.left(rest.indexOf('\t') < 0 ? rest.size() : rest.indexOf('\t')); // a header's value
    auto index = [&] { return Val(decode(raw)); };

    if (key == "/body") {
        // Joined with CR at the end, so "Lines" may come anywhere in the file.
        QByteArray text = rest;
        // A NUL in a body line becomes a blank; a TAB stays, since the whole rest is kept.
        text.replace('\0', ' ');
        m_bodyLines.append(decode(text));
        // Both forms are kept because run() only learns at the end which decoding the body needs.
        m_bodyBytes.append(text);
    } else if (key == "/style") {
        // Several "/style" lines are joined into one record.
        r.styleRecord += DocumentFile::hexToBytes(rest);
    } else if (key == "/alignment") {
        // Each field is a "line,value" pair; a field with no comma, such as the empty rest of an
        // empty "/alignment" line, is skipped.
        for (const QByteArray &pair : rest.split('\t')) {
            const qsizetype comma = pair.indexOf(',');
            if (comma >= 0)
                r.alignments.append({int(Val(QString::fromLatin1(pair.left(comma)))),
                                     int(Val(QString::fromLatin1(pair.mid(comma + 1))))});
        }
    } else if (key == "/sig") {
        // The whole rest of the line: a TAB in the signature survives.
        r.signature.append(decode(rest));
    } else if (key == "/log") {
        if (m_haveLog)
            r.log += QLatin1Char('\r');
        r.log += decode(rest);
        m_haveLog = true;
    } else if (key == "/file") {
        // The whole line is split: field 1 is the name and field 2 the reference, empty when
        // missing.
        const QList<QByteArray> f = line.toByteArray().split('\t');
        DocumentRecord::Attachment a{f.size() > 1 ? decode(f.at(1)) : QString(), f.value(2)};
        r.attachments.append(a);
        if (m_hooks.attachment && !m_hooks.attachment(a))
            m_result.stopped = true;
    } else if (key == "fileversion") {
        // Decoding switches here, so the header lines after "FileVersion" decode as UTF-8 in a
        // version 2 file.
        m_version = Val(QString::fromLatin1(raw)) == 2 ? 2 : 1;
    } else if (key == "isoencoding") {
        m_legacyCharset = decode(raw);
    } else if (key == "deliveryencoding") {
        r.deliveryEncoding = int(index());
    } else if (key == "accountid") {
        r.accountId = decode(raw);
    } else if (key == "smtphost") {
        r.smtpHost = decode(raw);
    } else if (key == "pophost") {
        r.popHost = decode(raw);
    } else if (key == "smtpssl") {
        // Indexes gather every occurrence; the window and the writer use the last.
        r.smtpSsl.append(index());
    } else if (key == "popssl") {
        r.popSsl.append(index());
    } else if (key == "popid") {
        r.popId = decode(raw);
    } else if (key == "poppassword") {
        r.password = decode(raw);
    } else if (key == "from") {
        r.from = decode(raw);
    } else if (key == "replyto") {
        r.replyTo = decode(raw);
    } else if (key == "name") {
        r.name = decode(raw);
    } else if (key == "subject") {
        m_subjectBytes = raw;
        m_haveSubject = true;
        r.subject = decode(raw);
    } else if (key == "priority") {
        r.priority.append(index());
    } else if (key == "mailformat") {
        r.mailFormat.append(index());
    } else if (key == "encoding") {
        r.encoding.append(index());
    } else if (key == "connections") {
        r.connections.append(index());
    } else if (key == "groupedby") {
        r.groupedBy = index();
    } else if (key == "interval") {
        r.interval = index();
    } else if (key == "precedence") {
        r.precedence.append(index());
    } else if (key == "defaulttoheader") {
        r.defaultToHeader = decode(raw);
    } else if (key == "windowwidth") {
        r.windowWidth = index();
    } else if (key == "windowheight") {
        r.windowHeight = index();
    } else if (key == "listcolumnwidths") {
        const QString v = decode(raw);
        if (!v.trimmed().isEmpty())
            r.columnWidths = DocumentFile::upgradeColumnWidths(v);
    } else if (key == "backgroundcolor") {
        const QList<QByteArray> f = rest.split('\t');
        // Each of the first three fields after the key is clamped to 0 to 255.
        auto part = [&](int i) { return int(std::clamp<qint64>(Val(QString::fromLatin1(f.value(i))), 0, 255)); };
        r.backgroundColor = QColor(part(0), part(1), part(2));
    } else if (key == "opttags") {
        const QList<QByteArray> f = rest.split('\t');
        // Field i - 1 goes to tag i, at most 20; a shorter line leaves the later tags unset.
        for (int i = 1; i <= 20 && i - 1 < f.size(); ++i)
            r.optTags[size_t(i)] = decode(f.at(i - 1));
    } else if (key == "filepane") {
        // Only the exact text "1" is true; "2" or " 1" read as false.
        r.filePane = raw == "1";
    } else if (key == "returnrecept") {
        r.returnReceipt = raw == "1";
    } else if (key == "customsend") {
        r.customSend = raw == "1";
    } else if (key == "popauth") {
        const qint64 v = index();
        // Values outside 1 to 3 become 0.
        r.popAuth = v >= 1 && v <= 3 ? int(v) : 0;
    } else if (key == "esmtpauthtype") {
        r.esmtpAuthType.append(index());
    } else if (key == "logtofile") {
        r.logToFile = raw == "1";
    } else if (key == "recipients") {
        r.recipients = index();
        // Room for the rows; a silly value cannot exceed the input.
        const qint64 hint = std::clamp<qint64>(r.recipients, 0, m_total / 8);
        if (m_hooks.expectedRows)
            m_hooks.expectedRows(hint);
        else if (r.rows.isEmpty() && hint > 0)
            r.rows.reserve(int(std::min<qint64>(hint, INT_MAX)), m_total);
    } else if (key == "lines") {
        r.lines = int(std::clamp<qint64>(index(), 0, INT_MAX));
    }
}

} // namespace

DocumentFile::ReadResult DocumentFile::parse(QIODevice &in, const ReadHooks &hooks)
{
    TextScan::LineReader lines(in);
    // A device without a known size reports 0 here, and percentOf then counts the reading as done
    // from the start.
    return DocumentReader(lines, in.size(), hooks).run();
}

DocumentFile::ReadResult DocumentFile::parse(QByteArrayView bytes, const ReadHooks &hooks)
{
    TextScan::LineReader lines(bytes);
    return DocumentReader(lines, bytes.size(), hooks).run();
}

// ---------------------------------------------------------------------------
// Writing

bool DocumentFile::write(const DocumentRecord &r, QIODevice &out, const WriteHooks &hooks)
{
    TextScan::LineWriter w(out);
    auto header = [&](const char *key, const QString &value) {
        w.append(key);
        w.tab();
        // The value passes through oneLine, so a header can never break into a second line.
        w.append(oneLine(value).toUtf8());
        w.end();
    };
    auto number = [&](const char *key, qint64 value) { header(key, QString::number(value)); };
    auto text = [&](const char *key, const std::optional<QString> &value) { header(key, value.value_or(QString())); };
    auto index = [&](const char *key, const DocumentRecord::Indexes &values) {
        // Only the last index is written, and 0 when there is none.
        number(key, values.isEmpty() ? 0 : values.last());
    };
    // An unset flag is written as 0.
    auto flag = [&](const char *key, const std::optional<bool> &value) { number(key, value.value_or(false) ? 1 : 0); };
    // The percentage shown is reset at each part, so step() reports each part from its own start.
    int shown = 0;
    auto starting = [&](Part part) {
        shown = 0;
        if (hooks.starting)
            hooks.starting(part);
    };
    auto step = [&](qint64 done, qint64 total) {
        const int p = percentOf(done, total);
        // Only a change is reported, so a part of many lines gives at most 101 reports.
        if (p != shown && hooks.progress)
            hooks.progress(p);
        shown = p;
    };

    // The written "Lines" is the body's own count; r.lines is not written.
    const int lines = fieldCount(r.body);
    const qint64 format = r.mailFormat.isEmpty() ? 0 : r.mailFormat.last();

    // FileVersion comes first so the reader decodes every later line as UTF-8.
    number("FileVersion", 2);
    // With version 2 the reader ignores this charset, so no legacy decoding follows.
    header("ISOEncoding", QStringLiteral("UTF8"));
    number("DeliveryEncoding", r.deliveryEncoding.value_or(0));
    text("AccountID", r.accountId);
    text("SMTPHost", r.smtpHost);
    text("POPHost", r.popHost);
    index("SMTPSSL", r.smtpSsl);
    index("POPSSL", r.popSsl);
    text("POPID", r.popId);
    header("POPPassword", r.password);
    text("From", r.from);
    text("ReplyTo", r.replyTo);
    text("Name", r.name);
    text("Subject", r.subject);
    index("Priority", r.priority);
    index("MailFormat", r.mailFormat);
    index("Encoding", r.encoding);
    index("Connections", r.connections);
    number("GroupedBy", r.groupedBy.value_or(0));
    number("Interval", r.interval.value_or(0));
    index("Precedence", r.precedence);
    text("DefaultToHeader", r.defaultToHeader);
    number("WindowWidth", r.windowWidth);
    number("WindowHeight", r.windowHeight);
    header("ListColumnWidths", r.columnWidths);
    // A record with no color is written as white.
    const QColor bg = r.backgroundColor.value_or(QColor(255, 255, 255));
    w.append(QStringLiteral("BackgroundColor\t%1\t%2\t%3").arg(bg.red()).arg(bg.green()).arg(bg.blue()).toUtf8());
    w.end();
    w.append("OptTags");
    for (int i = 1; i <= 20; ++i) {
        w.tab();
        w.append(oneLine(r.optTags[size_t(i)].value_or(QString())).toUtf8());
    }
    w.end();
    flag("FilePane", r.filePane);
    flag("ReturnRecept", r.returnReceipt);
    flag("CustomSend", r.customSend);
    number("PopAuth", r.popAuth.value_or(0));
    index("ESMTPAuthType", r.esmtpAuthType);
    flag("LogToFile", r.logToFile);
    // Example: a body "a\rb" gives 2 here and two "/body" lines below.
    number("Lines", lines);
    number("Recipients", r.recipients);

    if (!r.body.isEmpty()) {
        starting(Part::Body);
        qsizetype start = 0;
        for (int i = 0; i < lines; ++i) {
            qsizetype stop = r.body.indexOf(QLatin1Char('\r'), start);
            if (stop < 0)
                stop = r.body.size();
            w.append("/body\t");
            w.append(QStringView(r.body).mid(start, stop - start).toUtf8());
            w.end();
            // Stepping past the CR; a trailing CR yields a last, empty "/body" line.
            start = stop + 1;
            step(i + 1, lines);
        }
    }

    if (format == kFormatStyled && !r.styleRecord.isEmpty()) {
        w.append("/style\t");
        w.append(r.styleRecord.toHex().toUpper());
        w.end();
    }
    // A styled document always gets an "/alignment" line, even one with no pairs.
    if (format == kFormatStyled) {
        w.append("/alignment");
        for (const auto &[line, value] : r.alignments)
            w.append(QStringLiteral("\t%1,%2").arg(line).arg(value).toUtf8());
        w.end();
    }

    if (!r.signature.isEmpty()) {
        starting(Part::Signature);
        for (const QString &line : r.signature) {
            w.append("/sig\t");
            w.append(line.toUtf8());
            w.end();
        }
    }

    auto writeRow = [&](const RecipientRows &rows, int i) {
        w.append("/recip\t");
        w.append(rows.text(i));
        w.end();
    };
    RecipientRows more;
    // The batch is cleared before each call, so the hook always receives it empty.
    auto fetch = [&] {
        more.clear();
        if (hooks.moreRows)
            hooks.moreRows(more);
        return !more.isEmpty();
    };
    // The first batch is fetched before the test, so rows that come only from the hook still
    // announce the Recipients part.
    bool haveMore = fetch();
    if (!r.rows.isEmpty() || haveMore) {
        starting(Part::Recipients);
        for (int i = 0; i < r.rows.size(); ++i) {
            writeRow(r.rows, i);
            // Progress counts only the record's own rows; the hook's rows report none from here.
            step(i + 1, r.rows.size());
        }
        // Batches are fetched until one comes back empty.
        for (; haveMore; haveMore = fetch())
            for (int i = 0; i < more.size(); ++i)
                writeRow(more, i);
    }

    if (!r.attachments.isEmpty()) {
        starting(Part::Attachments);
        for (const DocumentRecord::Attachment &a : r.attachments) {
            w.append("/file\t");
            w.append(oneLine(a.name).toUtf8());
            w.tab();
            w.append(a.reference);
            w.end();
        }
    }

    if (!r.log.isEmpty()) {
        starting(Part::Log);
        // Splitting on CR mirrors the reader, which rejoins "/log" lines with CR.
        for (const QStringView line : QStringView(r.log).split(QLatin1Char('\r'))) {
            w.append("/log\t");
            w.append(line.toUtf8());
            w.end();
        }
    }
    return w.flush();
}

} // namespace qlm
