#include "recipients/ListFile.h"

#include "platform/TextScan.h"

#include <QStringEncoder>

namespace qlm::ListFile {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that may take part in something the cleaning blanks: quotes,
// brackets, punctuation, header words ("To: "), entities ("&gt;", "%20",
// "=3D"), control characters and anything beyond ASCII.
bool mayBeCleaned(uchar c)
{
    static const auto table = [] {
        std::array<bool, 256> t{};
        for (int i = 0; i < 32; ++i)
            t[size_t(i)] = true;
        for (int i = 128; i < 256; ++i)
            t[size_t(i)] = true;
        for (char c : {'"', '=', '%', '&', '\'', '(', ')', '<', '>', ',', ':', ';', '\\', '`', '|'})
            t[uchar(c)] = true;
        return t;
    }();
    return table[c];
}

QByteArrayView trimBlanks(QByteArrayView v)
{
    qsizetype a = 0;
    qsizetype b = v.size();
    while (a < b && v[a] == ' ')
        ++a;
    while (b > a && v[b - 1] == ' ')
        --b;
    return v.sliced(a, b - a);
}

// The rare field the fast path cannot take, cleaned on text.
QString cleanText(QString s)
{
    static const char *const kBlanked[] = {"\"",  "\xc2\xa0", "From: ", "To: ", "Cc: ", "MailTo: ", "=3D",
                                           "%20", "&gt</td>", "&gt;",  "'>",   "(",   ")",        "<",
                                           ">",   ",",        ":",      ";",    "\\",  "`",        "|"};
    for (const char *b : kBlanked)
        s.replace(QString::fromUtf8(b), QStringLiteral(" "), Qt::CaseInsensitive);
    for (QChar &c : s)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    qsizetype a = 0;
    qsizetype e = s.size();
    while (a < e && s.at(a) == QLatin1Char(' '))
        ++a;
    while (e > a && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(a, e - a);
}

QByteArrayView cell(const QByteArray &cells, const qsizetype *ends, int c)
{
    const qsizetype start = c == 0 ? 0 : ends[c - 1];
    return QByteArrayView(cells.constData() + start, ends[c] - start);
}

void appendField(QByteArray &line, QByteArrayView bytes)
{
    const qsizetype at = line.size();
    line.append(bytes);
    TextScan::blankSeparators(line.data() + at, bytes.size());
}

bool isX(QByteArrayView f) { return f.size() == 1 && (f[0] == 'X' || f[0] == 'x'); }

constexpr std::array<int, Fields> kEveryField = [] {
    std::array<int, Fields> a{};
    for (int i = 0; i < Fields; ++i)
        a[size_t(i)] = i;
    return a;
}();

} // namespace

QByteArrayView cleanAddress(QByteArrayView field, QByteArray &scratch)
{
    for (const char c : field)
        if (mayBeCleaned(uchar(c))) {
            scratch = cleanText(QString::fromUtf8(field)).toUtf8();
            return scratch;
        }
    return trimBlanks(field);
}

bool isValidAddress(QByteArrayView a)
{
    const qsizetype at = a.indexOf('@');
    if (at < 0 || !a.contains('.'))
        return false;
    if (a.contains("@."))
        return false;
    if (a.back() == '.' || a.front() == '@' || a.back() == '@')
        return false;
    const QByteArrayView domain = a.sliced(at + 1);
    if (!domain.contains('.') || domain.contains('@'))
        return false;
    for (const char c : a.first(at))
        if (!isLetter(c) && !isDigit(c) && !QByteArrayView("!#$%&+-/=?^_{}~@.'").contains(c))
            return false;
    for (const char c : domain)
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '.')
            return false;
    // The last label: top-level domains run to 63 letters (".museum", ".agency").
    const QByteArrayView top = a.sliced(a.lastIndexOf('.') + 1);
    if (top.size() < 2 || top.size() > 63)
        return false;
    for (const char c : top)
        if (!isLetter(c))
            return false;
    return true;
}

QStringList headerFields(const std::array<QString, 21> &tagOpt)
{
    QStringList f{QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("Azienda"),
                  QStringLiteral("Indirizzo E-Mail")};
    for (int i = 1; i <= 20; ++i)
        f << tagOpt[size_t(i)];
    return f;
}

bool write(QIODevice &out, const ListBox &list, const std::array<QString, 21> &tagOpt,
           const std::function<bool(int row)> &include, QStringConverter::Encoding encoding, const Columns &columns)
{
    TextScan::LineWriter w(out);
    const bool utf8 = encoding == QStringConverter::Utf8;
    QStringEncoder encoder(encoding);
    QByteArray line;
    const auto endLine = [&] {
        if (utf8)
            w.append(line);
        else
            w.append(QByteArray(encoder(QString::fromUtf8(line))));
        line.resize(0);
        w.end();
    };

    const QStringList header = headerFields(tagOpt);
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (i)
            line.append('\t');
        appendField(line, header.at(i).toUtf8());
    }
    endLine();

    QByteArray cells;
    std::array<qsizetype, RowStore::MaxColumns> ends{};
    const int count = qMin(columns.count, RowStore::MaxColumns);
    const int rows = list.rowCount();
    for (int row = 0; row < rows && !w.failed(); ++row) {
        if (!include(row))
            continue;
        cells.resize(0);
        list.appendRowUtf8(row, count, cells, ends.data());
        appendField(line, cell(cells, ends.data(), columns.firstName));
        line.append('\t');
        appendField(line, cell(cells, ends.data(), columns.surname));
        line.append('\t');
        appendField(line, cell(cells, ends.data(), columns.company));
        line.append('\t');
        appendField(line, cell(cells, ends.data(), columns.email));
        for (int k = 0; k < 20; ++k) {
            line.append('\t');
            appendField(line, cell(cells, ends.data(), columns.opt1 + k));
        }
        line.append('\t');
        if (!list.cellCheck(row))
            line.append('X');
        endLine();
    }
    return w.flush() && !w.failed();
}

namespace {

ReadResult readLines(TextScan::LineReader &lines, ListBox &list, AddressIndex &index, const ReadOptions &o)
{
    ReadResult r;
    const Columns &col = o.columns;
    ListBox::RowBatch batch;
    std::array<QByteArrayView, Fields> f;
    std::array<QByteArrayView, RowStore::MaxColumns> cells{};
    const int cellCount = qMin(col.count, RowStore::MaxColumns);
    QByteArray scratch;
    int nextStep = 20;
    QByteArrayView line;
    while (lines.next(line)) {
        ++r.lines;
        f.fill(QByteArrayView());
        if (r.lines == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        TextScan::splitFields(line, o.delimiter, kEveryField, f.data());

        QByteArrayView address;
        for (const int k : {3, 2, 1}) {
            address = cleanAddress(f[size_t(k)], scratch);
            if (isValidAddress(address))
                break;
            address = {};
        }
        bool take = !address.isEmpty();
        if (take && o.checkDuplicates)
            take = index.insert(QString::fromUtf8(address));
        else if (take)
            index.addUtf8(address);

        if (take) {
            cells.fill(QByteArrayView());
            cells[size_t(col.firstName)] = f[0];
            cells[size_t(col.surname)] = f[1];
            cells[size_t(col.email)] = address;
            cells[size_t(col.company)] = f[2];
            for (int k = 0; k < 20; ++k)
                cells[size_t(col.opt1 + k)] = f[size_t(4 + k)];
            const bool checked = !isX(f[24]);
            batch.add(cells.data(), cellCount, {true, checked, o.picture});
            ++r.rows;
            r.checked += checked;
            if (batch.size() >= 4096)
                list.appendRows(batch);
        }

        if (r.lines == 26 && o.manyLines)
            o.manyLines();
        if (o.progress && o.totalBytes > 0) {
            const int percent = int(lines.consumed() * 100 / o.totalBytes);
            if (percent >= nextStep) {
                o.progress(qMin(percent, 100));
                nextStep = (percent / 20 + 1) * 20;
            }
        }
        if (o.cancelled && o.cancelled()) {
            r.cancelled = true;
            break;
        }
    }
    list.appendRows(batch);
    r.failed = lines.failed();
    return r;
}

} // namespace

ReadResult read(QIODevice &in, ListBox &list, AddressIndex &index, const ReadOptions &options)
{
    TextScan::LineReader lines(in);
    return readLines(lines, list, index, options);
}

ReadResult read(QByteArrayView bytes, ListBox &list, AddressIndex &index, const ReadOptions &options)
{
    TextScan::LineReader lines(bytes);
    return readLines(lines, list, index, options);
}

} // namespace qlm::ListFile
