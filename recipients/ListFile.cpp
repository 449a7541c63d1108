#include "recipients/ListFile.h"

#include "platform/TextScan.h"
#include "recipients/MailParsingLib_v1_Lite.h"

#include <QFileDevice>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <map>
#include <exception>
#include <thread>
#include <vector>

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
// The header line's fields, TAB-separated, without the line end.
QByteArray headerLine(const std::array<QString, 21> &tagOpt)
{
    QByteArray line;
    const QStringList header = headerFields(tagOpt);
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (i)
            line.append('\t');
        appendLineField(line, header.at(i).toUtf8());
    }
    return line;
}

// The list's columns in the order of a line's first 24 fields.
std::array<int, Fields - 1> lineOrder(const Columns &columns)
{
    std::array<int, Fields - 1> order{columns.firstName, columns.surname, columns.company, columns.email};
    for (int k = 0; k < 20; ++k)
        order[size_t(4 + k)] = columns.opt1 + k;
    return order;
}

// Writes the lines of the rows first..end-1 that include() takes.
template <typename Sink>
void writeRows(Sink &sink, const ListBox &list, int first, int end, const std::function<bool(int row)> &include,
               const Columns &columns)
{
    const std::array<int, Fields - 1> order = lineOrder(columns);
    for (int row = first; row < end && !sink.failed(); ++row) {
        if (!include(row))
            continue;
        QByteArray &line = sink.line();
        list.appendRowFields(row, order.data(), int(order.size()), line);
        line.append(list.cellCheck(row) ? QByteArrayView("\t") : QByteArrayView("\tX"));
        sink.endLine();
    }
}

template <typename Sink>
bool writeLines(Sink &sink, const ListBox &list, const std::array<QString, 21> &tagOpt,
                const std::function<bool(int row)> &include, const Columns &columns)
{
    sink.line().append(headerLine(tagOpt));
    sink.endLine();
    writeRows(sink, list, 0, list.rowCount(), include, columns);
    return sink.flush() && !sink.failed();
}

// Lines gathered in a block of memory, each written straight into it.
class BlockSink {
public:
    explicit BlockSink(QByteArray &block) : m_block(block) {}
    QByteArray &line() { return m_block; }
    void endLine() { m_block.append('\r'); }
    bool failed() const { return false; }

private:
    QByteArray &m_block;
};

// Lines gathered one at a time as UTF-8 and handed to the file's writer,
// converted first when an encoder is given.
class LineSink {
public:
    explicit LineSink(TextScan::LineWriter &w, QStringEncoder *encoder = nullptr) : m_w(w), m_encoder(encoder) {}
    QByteArray &line() { return m_line; }
    void endLine()
    {
        if (m_encoder)
            m_w.append(QByteArray((*m_encoder)(QString::fromUtf8(m_line))));
        else
            m_w.append(m_line);
        m_line.resize(0);
        m_w.end();
    }
    bool flush() { return m_w.flush(); }
    bool failed() const { return m_w.failed(); }

private:
    TextScan::LineWriter &m_w;
    QStringEncoder *m_encoder;
    QByteArray m_line;
};

// Rows per block of a list written by several threads.
constexpr int kBlockRows = 8192;

// Writes a large list with every core: the rows go in blocks to formatting
// threads (the caller's among them), and one more thread hands the blocks
// to the device in list order while the next ones are formatted. A block
// waits in memory only while it is at most a few blocks ahead of the one
// being written.
class ParallelWriter {
public:
    ParallelWriter(QIODevice &out, const ListBox &list, const std::function<bool(int)> &include,
                   const Columns &columns)
        : m_out(out), m_list(list), m_include(include), m_columns(columns),
          m_blocks((list.rowCount() + kBlockRows - 1) / kBlockRows)
    {
    }

    bool run(int formatters)
    {
        std::thread writer([this] { drain(); });
        std::vector<std::thread> helpers;
        for (int i = 1; i < formatters; ++i)
            helpers.emplace_back([this] { format(); });
        format();
        for (std::thread &t : helpers)
            t.join();
        writer.join();
        if (m_error)
            std::rethrow_exception(m_error);
        return !m_failed;
    }

private:
    static constexpr int kAhead = 8;

    void format()
    {
        try {
            for (;;) {
                const int b = m_nextBlock.fetch_add(1);
                if (b >= m_blocks)
                    return;
                {
                    // Not more than kAhead blocks past the one being written.
                    std::unique_lock lock(m_mutex);
                    m_room.wait(lock, [&] { return b < m_written + kAhead || m_failed; });
                    if (m_failed)
                        return;
                }
                QByteArray block;
                block.reserve(qsizetype(kBlockRows) * 128);
                BlockSink sink(block);
                const int first = b * kBlockRows;
                writeRows(sink, m_list, first, qMin(first + kBlockRows, m_list.rowCount()), m_include, m_columns);
                {
                    const std::lock_guard lock(m_mutex);
                    m_ready.emplace(b, std::move(block));
                }
                m_wake.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            m_failed = true;
            m_wake.notify_all();
            m_room.notify_all();
        }
    }

    void drain()
    {
        std::unique_lock lock(m_mutex);
        while (m_written < m_blocks && !m_failed) {
            m_wake.wait(lock, [&] { return m_ready.count(m_written) || m_failed; });
            if (m_failed)
                break;
            const auto it = m_ready.find(m_written);
            const QByteArray block = std::move(it->second);
            m_ready.erase(it);
            lock.unlock();
            const bool ok = m_out.write(block) == block.size();
            lock.lock();
            if (ok)
                ++m_written;
            else
                m_failed = true;
            m_room.notify_all();
        }
    }

    QIODevice &m_out;
    const ListBox &m_list;
    const std::function<bool(int)> &m_include;
    const Columns &m_columns;
    const int m_blocks;
    std::atomic<int> m_nextBlock{0};
    std::mutex m_mutex;
    std::condition_variable m_wake; // a block is ready, or a failure
    std::condition_variable m_room; // a block went out, or a failure
    std::map<int, QByteArray> m_ready;
    int m_written = 0;
    bool m_failed = false;
    std::exception_ptr m_error;
};

// Below this many rows the file is written on the calling thread alone.
constexpr int kParallelRows = 20000;

} // namespace

bool write(QIODevice &out, const ListBox &list, const std::array<QString, 21> &tagOpt,
           const std::function<bool(int row)> &include, QStringConverter::Encoding encoding, const Columns &columns)
{
    const int cores = int(std::thread::hardware_concurrency());
    if (encoding == QStringConverter::Utf8 && list.rowCount() >= kParallelRows && cores >= 2) {
        {
            TextScan::LineWriter w(out);
            LineSink header(w);
            header.line().append(headerLine(tagOpt));
            header.endLine();
            if (!header.flush())
                return false;
        }
        return ParallelWriter(out, list, include, columns).run(qMin(cores, 4));
    }
    TextScan::LineWriter w(out);
    if (encoding == QStringConverter::Utf8) {
        LineSink sink(w);
        return writeLines(sink, list, tagOpt, include, columns);
    }
    QStringEncoder encoder(encoding);
    LineSink sink(w, &encoder);
    return writeLines(sink, list, tagOpt, include, columns);
}

namespace {

// Turns lines into rows. Each reader of the input has its own.
class LineParser {
public:
    explicit LineParser(const ReadOptions &o) : m_o(o), m_cellCount(qMin(o.columns.count, RowStore::MaxColumns)) {}

    // The recipient's address the line gives (field 4, else 3, else 2,
    // cleaned), or an empty view. The view may point into the parser and
    // lasts until the next line.
    QByteArrayView address(QByteArrayView line)
    {
        const int found = TextScan::splitFields(line, m_o.delimiter, kEveryField, m_f.data());
        std::fill(m_f.begin() + found, m_f.end(), QByteArrayView());
        for (const int k : {3, 2, 1}) {
            const QByteArrayView a = cleanAddress(m_f[size_t(k)], m_scratch);
            if (MailParsingLib_v1_Lite::ValidMailAddress(a))
                return a;
        }
        return {};
    }

    // Adds the row of the line address() read last; true when it is ticked.
    bool addRow(ListBox::RowBatch &batch, QByteArrayView address)
    {
        // Every line sets the same cells; the others stay empty.
        const Columns &col = m_o.columns;
        m_cells[size_t(col.firstName)] = m_f[0];
        m_cells[size_t(col.surname)] = m_f[1];
        m_cells[size_t(col.email)] = address;
        m_cells[size_t(col.company)] = m_f[2];
        for (int k = 0; k < 20; ++k)
            m_cells[size_t(col.opt1 + k)] = m_f[size_t(4 + k)];
        const bool checked = !isX(m_f[24]);
        batch.add(m_cells.data(), m_cellCount, {true, checked, m_o.picture});
        return checked;
    }

private:
    const ReadOptions &m_o;
    const int m_cellCount;
    std::array<QByteArrayView, Fields> m_f;
    std::array<QByteArrayView, RowStore::MaxColumns> m_cells{};
    QByteArray m_scratch;
};

QByteArrayView withoutBom(QByteArrayView line)
{
    return line.startsWith("\xEF\xBB\xBF") ? line.sliced(3) : line;
}

// Reads lines in input order on the calling thread: rows go to the list in
// blocks, addresses to the index, progress and cancellation as options say.
// progressBytes is the input the progress refers to.
class SerialReader {
public:
    SerialReader(ListBox &list, AddressIndex &index, const ReadOptions &o, qint64 progressBytes)
        : m_list(list), m_index(index), m_o(o), m_parser(o), m_progressBytes(progressBytes)
    {
    }

    void run(TextScan::LineReader &lines, ReadResult &r)
    {
        QByteArrayView line;
        while (lines.next(line)) {
            ++r.lines;
            const QByteArrayView address = m_parser.address(r.lines == 1 ? withoutBom(line) : line);
            bool take = !address.isEmpty();
            if (take && m_o.checkDuplicates)
                take = m_index.insert(QString::fromUtf8(address));
            else if (take)
                m_index.addUtf8(address);
            if (take) {
                r.checked += m_parser.addRow(m_batch, address);
                ++r.rows;
                if (m_batch.size() >= 4096)
                    m_list.appendRows(m_batch);
            }

            if (r.lines == 26 && m_o.manyLines)
                m_o.manyLines();
            if (m_o.progress && m_progressBytes > 0 && lines.consumed() >= m_nextBytes) {
                const int percent = int(lines.consumed() * 100 / m_progressBytes);
                if (percent >= m_nextStep) {
                    m_o.progress(qMin(percent, 100));
                    m_nextStep = (percent / 20 + 1) * 20;
                }
                m_nextBytes = m_progressBytes * m_nextStep / 100;
            }
            if (m_o.cancelled && m_o.cancelled()) {
                r.cancelled = true;
                break;
            }
        }
        m_list.appendRows(m_batch);
    }

private:
    ListBox &m_list;
    AddressIndex &m_index;
    const ReadOptions &m_o;
    LineParser m_parser;
    ListBox::RowBatch m_batch;
    const qint64 m_progressBytes;
    int m_nextStep = 20;
    qint64 m_nextBytes = 0; // of the input read before the next step can be due
};

// Reads the second part of an input on a thread of its own into a batch
// and an index of its own, which the caller hands to the list and the
// index once its own part is in.
struct TailReader {
    explicit TailReader(const ReadOptions &o) : parser(o) {}

    void run(QByteArrayView bytes)
    {
        try {
            TextScan::LineReader lines(bytes);
            QByteArrayView line;
            while (lines.next(line)) {
                ++lines_;
                if ((lines_ & 1023) == 0 && stop.load(std::memory_order_relaxed))
                    return;
                const QByteArrayView address = parser.address(line);
                if (address.isEmpty())
                    continue;
                index.addUtf8(address);
                ++rows;
                checked += parser.addRow(batch, address);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }

    LineParser parser;
    ListBox::RowBatch batch;
    AddressIndex index; // the part's addresses, folded and hashed here
    int rows = 0;
    int checked = 0;
    qint64 lines_ = 0;
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
};

// About how many lines the bytes hold, judged from their first 64 KB.
qsizetype estimatedLines(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    const QByteArrayView sample = bytes.first(qMin<qsizetype>(bytes.size(), 64 << 10));
    qsizetype ends = TextScan::count(sample, '\n');
    if (ends == 0)
        ends = TextScan::count(sample, '\r');
    return qsizetype(double(bytes.size()) / double(sample.size()) * double(ends + 1) * 1.02) + 16;
}

// Inputs smaller than this are read on one thread: a second one would not
// pay for itself.
constexpr qsizetype kSplitBytes = qsizetype(8) << 20;

// Where the second part of bytes begins: just after the first line end
// past the middle (a CR LF kept whole), or -1 when there is none.
qsizetype splitPoint(QByteArrayView bytes)
{
    const char *begin = bytes.data();
    const char *end = begin + bytes.size();
    const char *hit = TextScan::findEither(begin + bytes.size() / 2, end, '\r', '\n');
    if (hit == end)
        return -1;
    qsizetype at = hit - begin + 1;
    if (*hit == '\r' && at < bytes.size() && begin[at] == '\n')
        ++at;
    return at < bytes.size() ? at : -1;
}

bool splitWorthwhile(QByteArrayView bytes, const ReadOptions &o)
{
    // With the duplicate check a row's fate depends on every row before it.
    return !o.checkDuplicates && bytes.size() >= kSplitBytes && std::thread::hardware_concurrency() >= 2;
}

ReadResult readSplit(QByteArrayView bytes, qsizetype at, ListBox &list, AddressIndex &index, const ReadOptions &o)
{
    ReadResult r;
    TailReader tail(o);
    // Room for the rows and addresses both parts will likely give, so that
    // nothing grows by copying itself along the way.
    const qsizetype headLines = estimatedLines(bytes.first(at));
    const qsizetype tailLines = estimatedLines(bytes.sliced(at));
    constexpr qsizetype kAddressBytes = 32;
    if (headLines + tailLines < (qsizetype(1) << 30)) {
        list.reserveRows(list.rowCount() + int(headLines + tailLines));
        index.reserveWaiting(int(headLines + tailLines), (headLines + tailLines) * kAddressBytes);
        tail.batch.reserve(int(tailLines));
        tail.index.reserveWaiting(int(tailLines), tailLines * kAddressBytes);
    }
    std::thread worker([&tail, rest = bytes.sliced(at)] { tail.run(rest); });
    try {
        TextScan::LineReader head(bytes.first(at));
        SerialReader(list, index, o, at).run(head, r);
    } catch (...) {
        tail.stop = true;
        worker.join();
        throw;
    }
    if (r.cancelled)
        tail.stop = true;
    worker.join();
    if (tail.failure)
        std::rethrow_exception(tail.failure);
    if (r.cancelled)
        return r; // the rows after the first part's stop are not wanted
    // The index takes the second part's addresses on a thread of its own
    // while the list takes its rows; they wait there to be settled.
    std::exception_ptr indexFailure;
    std::thread indexing([&] {
        try {
            index.adopt(std::move(tail.index));
        } catch (...) {
            indexFailure = std::current_exception();
        }
    });
    try {
        list.appendRows(tail.batch);
    } catch (...) {
        indexing.join();
        throw;
    }
    indexing.join();
    if (indexFailure)
        std::rethrow_exception(indexFailure);
    r.rows += tail.rows;
    r.checked += tail.checked;
    if (r.lines <= 25 && r.lines + tail.lines_ > 25 && o.manyLines)
        o.manyLines();
    r.lines += tail.lines_;
    return r;
}

ReadResult readBytes(QByteArrayView bytes, ListBox &list, AddressIndex &index, const ReadOptions &o)
{
    if (splitWorthwhile(bytes, o)) {
        const qsizetype at = splitPoint(bytes);
        if (at > 0)
            return readSplit(bytes, at, list, index, o);
    }
    ReadResult r;
    TextScan::LineReader lines(bytes);
    SerialReader(list, index, o, o.totalBytes).run(lines, r);
    return r;
}

} // namespace

ReadResult read(QIODevice &in, ListBox &list, AddressIndex &index, const ReadOptions &options)
{
    // A large file is read from the page cache in place, in two parts at once.
    if (auto *file = qobject_cast<QFileDevice *>(&in); file && !options.checkDuplicates) {
        const qint64 size = file->size() - file->pos();
        if (size >= kSplitBytes && std::thread::hardware_concurrency() >= 2) {
            if (uchar *mapped = file->map(file->pos(), size)) {
                const ReadResult r = readBytes(
                    QByteArrayView(reinterpret_cast<const char *>(mapped), qsizetype(size)), list, index, options);
                file->unmap(mapped);
                return r;
            }
        }
    }
    ReadResult r;
    TextScan::LineReader lines(in);
    SerialReader(list, index, options, options.totalBytes).run(lines, r);
    r.failed = lines.failed();
    return r;
}

ReadResult read(QByteArrayView bytes, ListBox &list, AddressIndex &index, const ReadOptions &options)
{
    return readBytes(bytes, list, index, options);
}

} // namespace qlm::ListFile
