/*
 * Turns the lines of an imported text into list rows, and decides which rows a removal file
 * strikes out. importLines reads each line, drops those without "@" or refused by the line filter,
 * and splits the rest into fields placed by Order's column numbers. It then cleans the names and
 * the address, checks the address against the AddressIndex and gathers good rows into a batch. The
 * batch goes to the ListBox every 4096 rows, at each tenth and at the end. Bad and duplicate
 * addresses go into Result::errors as lines of address, TAB and reason, ended by CR. rowsToRemove
 * matches addresses taken from each line against the list's email column by case folding.
 */
#include "recipients/AddressImport.h"

#include "platform/TextScan.h"
#include "recipients/ListFile.h"
#include "recipients/MailParsingLib_v1_Lite.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qlm::AddressImport {

namespace {

using MailParsingLib_v1_Lite::ExtractMailFromText;
using MailParsingLib_v1_Lite::ExtractNameFromText;
using MailParsingLib_v1_Lite::ValidMailAddress;

constexpr int MaxReportedAddress = 254;
// A recipient's line is a few hundred bytes; one far longer is no list's
// line (a binary file, a whole document on one line) and is refused whole
// rather than searched for an address piece by piece.
constexpr qsizetype MaxLineBytes = 64 * 1024;

QByteArrayView trimBlanks(QByteArrayView v)
{
    // Only spaces are trimmed, not TABs; a view of nothing but blanks gives an empty view.
    qsizetype a = 0;
    qsizetype b = v.size();
    while (a < b && v[a] == ' ')
        ++a;
    while (b > a && v[b - 1] == ' ')
        --b;
    return v.sliced(a, b - a);
}

// Bytes a byte table marks; true when any of them is in v.
bool anyOf(QByteArrayView v, const std::array<bool, 256> &table)
{
    for (const char c : v)
        if (table[uchar(c)])
            return true;
    return false;
}

// Every header word the line filter looks for holds ":", "<" or "=", but
// "+OK ": a line without them needs no closer look.
const std::array<bool, 256> &headerMarks()
{
    // The table is built once, on first call, and shared after that.
    static const auto t = [] {
        std::array<bool, 256> t{};
        for (const char c : {':', '<', '='})
            t[uchar(c)] = true;
        return t;
    }();
    return t;
}

bool holdsPlusOk(QByteArrayView line)
{
    // Each "+" is tested in turn; at + 3 < size keeps the blank after "OK" inside the line, and
    // the | 0x20 makes the test ignore the case of O and K, so "a +Ok b" matches.
    for (qsizetype at = TextScan::indexOf(line, 0, '+'); at >= 0 && at + 3 < line.size();
         at = TextScan::indexOf(line, at + 1, '+')) {
        if ((line[at + 1] | 0x20) == 'o' && (line[at + 2] | 0x20) == 'k' && line[at + 3] == ' ')
            return true;
    }
    return false;
}

// Bytes that may take part in something the name cleaning blanks: its
// characters, the header words (all with ":"), "=3D", "%20" and control
// characters. Beyond ASCII only the no-break space is blanked.
const std::array<bool, 256> &nameMarks()
{
    static const auto t = [] {
        std::array<bool, 256> t{};
        for (int i = 0; i < 32; ++i)
            t[size_t(i)] = true;
        for (const char c : {'/', '=', '*', '<', '>', '\\', '[', ']', '|', '"', ':', '%'})
            t[uchar(c)] = true;
        return t;
    }();
    return t;
}

bool validLine(QByteArrayView line)
{
    // Two fast answers come before the full check: no "@" means refused, and no header mark and no
    // "+OK " means accepted without building a QString.
    if (TextScan::indexOf(line, 0, '@') < 0)
        return false;
    if (!anyOf(line, headerMarks()) && !holdsPlusOk(line))
        return true;
    return MailParsingLib_v1_Lite::ValidLine(QString::fromUtf8(line));
}

// Keeps the buffer's room for the next line.
void setBytes(QByteArray &out, QByteArrayView bytes)
{
    out.resize(0);
    out.append(bytes.data(), bytes.size());
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The title-casing of plain ASCII, as titleCase does it.
void titleCaseAscii(QByteArray &s)
{
    // A letter is upper case only after a character that is neither a letter nor a digit, so
    // "o'neil 3rd" becomes "O'Neil 3rd".
    bool start = true;
    for (char &c : s) {
        if (isAsciiLetter(c)) {
            // For a letter, | 0x20 gives lower case and & ~0x20 upper case.
            const char lower = char(c | 0x20);
            c = start ? char(lower & ~0x20) : lower;
            start = false;
        } else {
            start = !(c >= '0' && c <= '9');
        }
    }
}

// A name as the duplicate-checking import keeps it: cleaned and, when asked,
// title-cased. out receives the bytes.
void cleanName(QByteArrayView raw, bool title, QByteArray &out)
{
    // With no marked byte, the name only loses its outer spaces; ASCII is title-cased in place,
    // anything else through titleCase on a QString.
    if (!anyOf(raw, nameMarks()) && raw.indexOf("\xC2\xA0") < 0) {
        setBytes(out, trimBlanks(raw));
        if (title && TextScan::isAscii(out))
            titleCaseAscii(out);
        else if (title)
            out = titleCase(QString::fromUtf8(out)).toUtf8();
        return;
    }
    // Otherwise ZapGremlins does the cleaning on the decoded text.
    QString s = MailParsingLib_v1_Lite::ZapGremlins(QString::fromUtf8(raw));
    if (title)
        s = titleCase(s);
    out = s.toUtf8();
}

// The fields of a line, up to a number of them; field k (from 1) of a line
// with fewer is empty.
class Fields {
public:
    explicit Fields(int wanted) : m_fields(size_t(qMax(1, wanted))) {}
    void split(QByteArrayView line, char sep)
    {
        // Every slot is cleared first, so fields past the end of a shorter line read as empty.
        std::fill(m_fields.begin(), m_fields.end(), QByteArrayView());
        qsizetype start = 0;
        // The last wanted field stops at the next separator, so fields beyond it are dropped.
        for (size_t k = 0; k < m_fields.size(); ++k) {
            const qsizetype at = TextScan::indexOf(line, start, sep);
            if (at < 0) {
                m_fields[k] = line.sliced(start);
                return;
            }
            m_fields[k] = line.sliced(start, at - start);
            start = at + 1;
        }
    }
    QByteArrayView operator()(int k) const
    {
        // Field 0, the value of a destination left unplaced in Order, and any field past the
        // wanted count read as empty.
        return k >= 1 && size_t(k) <= m_fields.size() ? m_fields[size_t(k - 1)] : QByteArrayView();
    }

private:
    std::vector<QByteArrayView> m_fields;
};

// A comma-separated line as TAB-separated, into buf.
QByteArrayView commaLine(QByteArrayView line, QByteArray &buf)
{
    // A line with quotes needs csvLineToTab; any other is converted in place.
    if (TextScan::indexOf(line, 0, '"') >= 0) {
        buf = csvLineToTab(line);
        return buf;
    }
    setBytes(buf, line);
    for (char &c : buf) {
        // TABs become blanks before commas become TABs, so a TAB inside a cell cannot split it.
        if (c == '\t')
            c = ' ';
        else if (c == ',')
            c = '\t';
    }
    return buf;
}

void appendError(QString &errors, QStringView address, const char *reason)
{
    // One error line: the address, cut by reportedAddress, a TAB, the reason and a CR.
    errors += reportedAddress(address.toString());
    errors += QLatin1Char('\t');
    errors += QLatin1String(reason);
    errors += QLatin1Char('\r');
}

} // namespace

// ---------------------------------------------------------------------------

Order Order::parse(QStringView order)
{
    Order o;
    // entry is the 1-based position in the TAB list. "3\t1\t" gives column[3] = 1 and column[1] =
    // 2, while the empty last piece is no number and is skipped; a destination named twice keeps
    // its first entry.
    int entry = 0;
    for (const QStringView piece : order.split(QLatin1Char('\t'))) {
        ++entry;
        bool ok = false;
        const int d = piece.trimmed().toInt(&ok);
        if (ok && d >= 1 && d <= Destinations && o.column[size_t(d)] == 0)
            o.column[size_t(d)] = entry;
    }
    return o;
}

QString Order::defaultString()
{
    QString s;
    // "1\t2\t…" up to Destinations, which parse reads back as each destination in its own column.
    for (int d = 1; d <= Destinations; ++d)
        s += QString::number(d) + QLatin1Char('\t');
    return s;
}

// The largest column number any destination uses, so that Fields splits no more fields than
// needed.
int Order::highestColumn() const { return *std::max_element(column.begin(), column.end()); }

Mode modeForFileName(const QString &fileName)
{
    // Delete marks may stand anywhere in the name and are tested first, so they win; Keep marks
    // count only at its start.
    for (const char *mark : {"Cancella", "DELETE", "Connection log "})
        if (fileName.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return Mode::Delete;
    for (const char *mark : {"Mantenere", "KEEP"})
        if (fileName.startsWith(QLatin1String(mark), Qt::CaseInsensitive))
            return Mode::Keep;
    return Mode::Import;
}

QString titleCase(const QString &text)
{
    QString out = text;
    bool start = true;
    // Letters after any character that is neither a letter nor a digit take title case, and all
    // other letters lower case.
    for (QChar &c : out) {
        if (c.isLetter()) {
            c = start ? c.toTitleCase() : c.toLower();
            start = false;
        } else {
            start = !c.isDigit();
        }
    }
    return out;
}

QString reportedAddress(const QString &address)
{
    // The length is counted in UTF-16 units; a longer address keeps its first 254 units followed
    // by an ellipsis.
    if (address.size() <= MaxReportedAddress)
        return address;
    return address.left(MaxReportedAddress) + QChar(0x2026);
}

QByteArray csvLineToTab(QByteArrayView line)
{
    QByteArray out;
    out.reserve(line.size());
    // A quote opens a quoted part only at the start of a field, after nothing but blanks; a quote
    // anywhere else is dropped. Inside quotes, commas stay, "" gives one quote and TABs become
    // blanks. a, "b,c",d gives a, TAB, " b,c", TAB, d.
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    out += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                out += c == '\t' ? ' ' : c;
            }
            continue;
        }
        if (c == '"') {
            // Blanks may stand before the opening quote.
            quoted = fieldStart;
            continue;
        }
        if (c == ',') {
            out += '\t';
            fieldStart = true;
            continue;
        }
        out += c == '\t' ? ' ' : c;
        fieldStart = fieldStart && c == ' ';
    }
    return out;
}

qint64 countLines(QByteArrayView utf8)
{
    // A pass of its own over the bytes, run only for the line total that progress needs.
    TextScan::LineReader lines(utf8);
    QByteArrayView line;
    qint64 n = 0;
    while (lines.next(line))
        ++n;
    return n;
}

Result importLines(QByteArrayView utf8, ListBox &list, AddressIndex &index, const Options &o)
{
    Result r;
    const qint64 n = countLines(utf8);
    // Fewer than 10 lines give a step of 0 and no progress calls.
    const qint64 step = n >= 10 ? n / 10 : 0;
    const bool comma = o.delimiter == ',';
    // Comma lines are turned into TAB lines, and fallback input is read as TAB-separated.
    const char sep = comma || o.fallback ? '\t' : o.delimiter;
    const Columns &col = o.columns;
    const auto &column = o.order.column;

    Fields field(o.order.highestColumn());
    ListBox::RowBatch batch;
    std::array<QByteArrayView, RowStore::MaxColumns> cells{};
    const int cellCount = qMin(col.count, RowStore::MaxColumns);
    QByteArray lineBuf, addressBuf, first, surname;
    QString addressText;

    TextScan::LineReader lines(utf8);
    QByteArrayView raw;
    while (lines.next(raw)) {
        ++r.lines;
        const bool tooLong = raw.size() > MaxLineBytes;
        // A line that is too long is neither converted nor checked, only reported when it holds
        // "@", using its first 4 × 254 bytes with whitespace collapsed.
        const QByteArrayView line = tooLong ? raw : comma ? commaLine(raw, lineBuf) : raw;
        if (tooLong) {
            if (TextScan::indexOf(raw, 0, '@') >= 0)
                appendError(r.errors, QString::fromUtf8(raw.first(4 * MaxReportedAddress)).simplified(),
                            "Difettoso");
        } else if (validLine(line)) {
            field.split(line, sep);
            QByteArrayView firstRaw, surnameRaw, companyRaw, address;
            int base = 4;
            // Fallback first tries two columns, name and address; if that address is no valid
            // address, the four-column layout is used. base is where the optional columns begin.
            if (o.fallback) {
                firstRaw = field(column[1]);
                address = ListFile::cleanAddress(field(column[2]), addressBuf);
                base = 2;
            }
            if (!o.fallback || !ValidMailAddress(address)) {
                firstRaw = field(column[1]);
                surnameRaw = field(column[2]);
                companyRaw = field(column[3]);
                address = ListFile::cleanAddress(field(column[4]), addressBuf);
                base = 4;
            }
            // First name and surname are names; the company stays as written.
            if (o.checkDuplicates) {
                cleanName(firstRaw, o.titleCase, first);
                cleanName(surnameRaw, o.titleCase, surname);
            } else {
                setBytes(first, firstRaw);
                setBytes(surname, surnameRaw);
            }
            const QByteArrayView company = companyRaw;
            // As a last resort, the address is taken from the whole line and the first name
            // replaced by the extracted name, or by nothing when extractName is off.
            if (o.fallback && !ValidMailAddress(address)) {
                const QString text = QString::fromUtf8(line);
                addressBuf = ExtractMailFromText(text).toUtf8();
                address = addressBuf;
                QString name = o.extractName ? ExtractNameFromText(text) : QString();
                if (o.checkDuplicates && o.titleCase)
                    name = titleCase(name);
                first = name.toUtf8();
                base = 2;
            }

            bool duplicate = false;
            // With duplicate checking, insert returns false for an address already in the index;
            // without it, the address is still added.
            if (!address.isEmpty()) {
                if (o.checkDuplicates) {
                    addressText = QString::fromUtf8(address);
                    duplicate = !index.insert(addressText);
                } else {
                    index.addUtf8(address);
                }
            }
            const bool valid = ValidMailAddress(address);
            if (valid && (!duplicate || !o.checkDuplicates)) {
                std::fill_n(cells.begin(), cellCount, QByteArrayView());
                cells[size_t(col.firstName)] = first;
                cells[size_t(col.surname)] = surname;
                cells[size_t(col.email)] = address;
                cells[size_t(col.company)] = company;
                // Optional columns 1 to 20 come from destinations base + 1 to base + 20, so with
                // base 2 destination 3 fills opt1, and with base 4 destination 5.
                for (int k = 1; k <= 20; ++k)
                    cells[size_t(col.opt1 + k - 1)] = field(column[size_t(base + k)]);
                batch.add(cells.data(), cellCount, {true, true, o.picture});
                ++r.rows;
                // Rows are handed over in batches of 4096.
                if (batch.size() >= 4096)
                    list.appendRows(batch);
            } else if (!trimBlanks(address).isEmpty()) {
                if (!o.checkDuplicates)
                    addressText = QString::fromUtf8(address);
                if (duplicate && o.checkDuplicates)
                    appendError(r.errors, addressText, "Duplicato");
                if (!valid)
                    appendError(r.errors, addressText, "Difettoso");
            }
        }
        // The batch is handed over before each tenth is reported, so the list holds every row read
        // so far.
        if (step > 0 && r.lines % step == 0 && o.tenth) {
            list.appendRows(batch);
            o.tenth(r.lines, n);
        }
        // Cancelling is checked after every line; rows gathered before it are still appended
        // below.
        if (o.cancelled && o.cancelled()) {
            r.cancelled = true;
            break;
        }
    }
    list.appendRows(batch);
    return r;
}

Removal rowsToRemove(QByteArrayView utf8, Mode mode, const ListBox &list, int emailColumn,
                     const std::function<bool(int row)> &isRecipient, const std::function<bool()> &cancelled)
{
    Removal out;
    const int rows = list.rowCount();
    // One flag per row, all clear; Import mode returns them unchanged.
    out.removed.assign(size_t(rows), 0);
    if (mode == Mode::Import)
        return out;
    // No cancel callback means never cancelled.
    const auto stop = [&cancelled] { return cancelled && cancelled(); };

    TextScan::LineReader lines(utf8);
    QByteArrayView line;
    if (mode == Mode::Delete) {
        // Rows by address, in list order: a line takes the last one left.
        QHash<QString, std::vector<int>> byAddress;
        for (int row = 0; row < rows; ++row)
            if (isRecipient(row))
                byAddress[list.cell(row, emailColumn).toCaseFolded()].push_back(row);
        while (lines.next(line)) {
            // An over-long line yields no address and matches nothing.
            const QString a = line.size() > MaxLineBytes ? QString() : ExtractMailFromText(QString::fromUtf8(line));
            if (!a.isEmpty()) {
                const auto it = byAddress.find(a.toCaseFolded());
                if (it != byAddress.end() && !it->empty()) {
                    out.removed[size_t(it->back())] = 1;
                    it->pop_back();
                    ++out.count;
                }
            }
            if (stop()) {
                out.cancelled = true;
                break;
            }
        }
        return out;
    }

    QSet<QString> kept;
    // Keep mode reads every line before anything is decided; cancelling is only checked in the row
    // loop below.
    while (lines.next(line)) {
        const QString a = line.size() > MaxLineBytes ? QString() : ExtractMailFromText(QString::fromUtf8(line));
        if (!a.isEmpty())
            kept.insert(a.toCaseFolded());
    }
    // Rows are walked from the end; a recipient row whose address no line named is removed.
    for (int row = rows - 1; row >= 0; --row) {
        if (isRecipient(row) && !kept.contains(list.cell(row, emailColumn).toCaseFolded())) {
            out.removed[size_t(row)] = 1;
            ++out.count;
        }
        if (stop()) {
            out.cancelled = true;
            break;
        }
    }
    return out;
}

} // namespace qlm::AddressImport
