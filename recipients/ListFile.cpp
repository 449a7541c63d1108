#include "recipients/ListFile.h"

#include "platform/TextScan.h"
#include "recipients/MailParsingLib_v1_Lite.h"

#include <QStringEncoder>

#include <algorithm>

namespace qlm::ListFile {

namespace {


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

QByteArrayView cell(const QByteArray &cells, const qsizetype *ends, int c)
{
    const qsizetype start = c == 0 ? 0 : ends[c - 1];
    return QByteArrayView(cells.constData() + start, ends[c] - start);
}

void appendLineField(QByteArray &line, QByteArrayView bytes)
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
            // The rare field the fast path cannot take, cleaned on text.
            scratch = MailParsingLib_v1_Lite::ZapBadChars(QString::fromUtf8(field)).toUtf8();
            return scratch;
        }
    return trimBlanks(field);
}

QStringList headerFields(const std::array<QString, 21> &tagOpt)
{
    QStringList f{QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("Azienda"),
                  QStringLiteral("Indirizzo E-Mail")};
    for (int i = 1; i <= 20; ++i)
        f << tagOpt[size_t(i)];
    return f;
}

namespace {

// Writes the header and the rows' lines into a sink that takes fields,
// TABs and line ends: the file's own writer for UTF-8, a line to convert
// for any other encoding.
template <typename Sink>
bool writeLines(Sink &sink, const ListBox &list, const std::array<QString, 21> &tagOpt,
                const std::function<bool(int row)> &include, const Columns &columns)
{
    const QStringList header = headerFields(tagOpt);
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (i)
            sink.tab();
        sink.appendField(header.at(i).toUtf8());
    }
    sink.end();

    QByteArray cells;
    std::array<qsizetype, RowStore::MaxColumns> ends{};
    const int count = qMin(columns.count, RowStore::MaxColumns);
    const int rows = list.rowCount();
    for (int row = 0; row < rows && !sink.failed(); ++row) {
        if (!include(row))
            continue;
        cells.resize(0);
        list.appendRowUtf8(row, count, cells, ends.data());
        sink.appendField(cell(cells, ends.data(), columns.firstName));
        sink.tab();
        sink.appendField(cell(cells, ends.data(), columns.surname));
        sink.tab();
        sink.appendField(cell(cells, ends.data(), columns.company));
        sink.tab();
        sink.appendField(cell(cells, ends.data(), columns.email));
        for (int k = 0; k < 20; ++k) {
            sink.tab();
            sink.appendField(cell(cells, ends.data(), columns.opt1 + k));
        }
        sink.tab();
        if (!list.cellCheck(row))
            sink.append('X');
        sink.end();
    }
    return sink.flush() && !sink.failed();
}

// A line gathered as UTF-8, converted and handed to the writer at its end.
class ConvertingSink {
public:
    ConvertingSink(TextScan::LineWriter &w, QStringConverter::Encoding e) : m_w(w), m_encoder(e) {}
    void appendField(QByteArrayView bytes) { appendLineField(m_line, bytes); }
    void append(char c) { m_line.append(c); }
    void tab() { m_line.append('\t'); }
    void end()
    {
        m_w.append(QByteArray(m_encoder(QString::fromUtf8(m_line))));
        m_line.resize(0);
        m_w.end();
    }
    bool flush() { return m_w.flush(); }
    bool failed() const { return m_w.failed(); }

private:
    TextScan::LineWriter &m_w;
    QStringEncoder m_encoder;
    QByteArray m_line;
};

} // namespace

bool write(QIODevice &out, const ListBox &list, const std::array<QString, 21> &tagOpt,
           const std::function<bool(int row)> &include, QStringConverter::Encoding encoding, const Columns &columns)
{
    TextScan::LineWriter w(out);
    if (encoding == QStringConverter::Utf8)
        return writeLines(w, list, tagOpt, include, columns);
    ConvertingSink sink(w, encoding);
    return writeLines(sink, list, tagOpt, include, columns);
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
            if (MailParsingLib_v1_Lite::ValidMailAddress(address))
                break;
            address = {};
        }
        bool take = !address.isEmpty();
        if (take && o.checkDuplicates)
            take = index.insert(QString::fromUtf8(address));
        else if (take)
            index.addUtf8(address);

        if (take) {
            std::fill_n(cells.begin(), cellCount, QByteArrayView());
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
