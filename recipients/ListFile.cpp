#include "recipients/ListFile.h"

#include "platform/TextScan.h"
#include "recipients/MailParsingLib_v1_Lite.h"

#include <QFileDevice>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <deque>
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


// Writes the blocks it is given to a device on a thread of its own, so the
// next lines are formatted while the kernel takes in the last ones.
class BackgroundDevice : public QIODevice {
public:
    explicit BackgroundDevice(QIODevice &out) : m_out(out)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        m_thread = std::thread([this] { drain(); });
    }
    ~BackgroundDevice() override { finish(); }

    // Waits until every block is written; false when a write failed.
    bool finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_blocks.size() < kMaxBlocks || m_failed; });
        if (m_failed)
            return -1;
        m_blocks.emplace_back(data, qsizetype(len));
        lock.unlock();
        m_wake.notify_one();
        return len;
    }

private:
    // Enough to keep the writer busy; the memory stays a few megabytes.
    static constexpr size_t kMaxBlocks = 4;

    void drain()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_blocks.empty() || m_closing; });
            if (m_blocks.empty())
                return;
            const QByteArray block = std::move(m_blocks.front());
            m_blocks.pop_front();
            lock.unlock();
            const bool ok = m_out.write(block) == block.size();
            lock.lock();
            if (!ok) {
                m_failed = true;
                m_blocks.clear();
            }
            m_room.notify_one();
        }
    }

    QIODevice &m_out;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a block came, or the end
    std::condition_variable m_room; // a block went
    std::deque<QByteArray> m_blocks;
    bool m_closing = false;
    bool m_failed = false;
    std::thread m_thread;
};

// Below this many rows the file is written on the calling thread alone.
constexpr int kBackgroundRows = 20000;

} // namespace

bool write(QIODevice &out, const ListBox &list, const std::array<QString, 21> &tagOpt,
           const std::function<bool(int row)> &include, QStringConverter::Encoding encoding, const Columns &columns)
{
    if (encoding == QStringConverter::Utf8 && list.rowCount() >= kBackgroundRows &&
        std::thread::hardware_concurrency() >= 2) {
        BackgroundDevice background(out);
        bool ok;
        {
            TextScan::LineWriter w(background);
            ok = writeLines(w, list, tagOpt, include, columns);
        }
        return background.finish() && ok;
    }
    TextScan::LineWriter w(out);
    if (encoding == QStringConverter::Utf8)
        return writeLines(w, list, tagOpt, include, columns);
    ConvertingSink sink(w, encoding);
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
        m_f.fill(QByteArrayView());
        TextScan::splitFields(line, m_o.delimiter, kEveryField, m_f.data());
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
        const Columns &col = m_o.columns;
        std::fill_n(m_cells.begin(), m_cellCount, QByteArrayView());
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
            if (m_o.progress && m_progressBytes > 0) {
                const int percent = int(lines.consumed() * 100 / m_progressBytes);
                if (percent >= m_nextStep) {
                    m_o.progress(qMin(percent, 100));
                    m_nextStep = (percent / 20 + 1) * 20;
                }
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
    list.appendRows(tail.batch);
    index.adopt(std::move(tail.index));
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
