/*
 * Keeps an append-only text journal of a run: a header line naming the document, then one
 * tab-separated line per answered recipient, with text percent-escaped so each record stays one
 * line. open() continues a file whose header names the same document, trimming a cut last line,
 * and otherwise empties it and writes a fresh header. append() opens lazily, and writeAll() hands
 * bytes to the kernel and arms a single-shot timer so sync() runs fdatasync at most once per
 * SyncIntervalMs. parse() reads back whole lines only after a valid header, and resolve() maps
 * those entries onto the current list rows.
 */
#include "delivery/RunJournal.h"

#include "platform/TextScan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm {

namespace {

constexpr QByteArrayView kMagic = "QLMJ1";

// Control bytes, space, DEL, bytes beyond ASCII and '%' become %XX in uppercase hex, so a tab or
// line end in a path or address can never split a record; "a b" becomes "a%20b".
QByteArray escape(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u >= 0x7f || c == '%') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// False for a '%' not followed by two hex digits, or a byte that is never
// written as it is.
bool unescape(QByteArrayView in, QString &out)
{
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '%') {
            // Both digits must exist before either is read: a '%' among the last two bytes, as in
            // a trailing "%4", fails here.
            const int hi = i + 2 < in.size() ? TextScan::hexValue(in[i + 1]) : -1;
            const int lo = hi < 0 ? -1 : TextScan::hexValue(in[i + 2]);
            if (lo < 0)
                return false;
            bytes += char(hi * 16 + lo);
            i += 2;
        } else if (u < 0x21 || u >= 0x7f) {
            return false;
        } else {
            bytes += c;
        }
    }
    // Decoding to UTF-8 once over the whole buffer lets a multi-byte character escaped as several
    // %XX groups join up again.
    out = QString::fromUtf8(bytes);
    return true;
}

bool parseEntry(QByteArrayView line, RunJournal::Entry &e)
{
    const qsizetype t1 = line.indexOf('\t');
    const qsizetype t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
    // Exactly two tabs, the first at index 1, so the status is a single character and the address
    // holds no tab.
    if (t1 != 1 || t2 < 0 || line.indexOf('\t', t2 + 1) >= 0)
        return false;
    if (line[0] == 'S')
        e.status = RunJournal::Status::Sent;
    else if (line[0] == 'F')
        e.status = RunJournal::Status::Failed;
    else
        return false;
    const QByteArrayView row = line.sliced(t1 + 1, t2 - t1 - 1);
    // Nine digits at most keeps the value below 1000000000, under INT_MAX, so the sum below cannot
    // overflow; no sign is accepted.
    if (row.isEmpty() || row.size() > 9)
        return false;
    int value = 0;
    for (const char c : row) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    e.row = value;
    return unescape(line.sliced(t2 + 1), e.address) && !e.address.isEmpty();
}

// Where the file's last whole line ends; 0 when it has none.
off_t endOfLastLine(int fd, off_t size)
{
    // Walks back in 4096-byte windows; with size 5000 and a '\n' at offset 4999 it reads 904..5000
    // and returns 5000. A short read gives 0, which open() takes as failure.
    char buffer[4096];
    for (off_t end = size; end > 0;) {
        const off_t from = end > off_t(sizeof buffer) ? end - off_t(sizeof buffer) : 0;
        const ssize_t got = ::pread(fd, buffer, size_t(end - from), from);
        if (got != end - from)
            return 0;
        for (ssize_t i = got - 1; i >= 0; --i)
            if (buffer[i] == '\n')
                return from + i + 1;
        end = from;
    }
    return 0;
}

} // namespace

RunJournal::RunJournal()
{
    // Being single-shot and started only when idle, a burst of appends costs one sync per
    // interval, not one per line.
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(SyncIntervalMs);
    QObject::connect(&m_syncTimer, &QTimer::timeout, [this] { sync(); });
}

RunJournal::~RunJournal() { close(); }

QString RunJournal::fileFor(const QString &folder, const QString &documentPath)
{
    // The same path always maps to the same name, from the first 16 hex digits of its SHA-256.
    const QByteArray hash = QCryptographicHash::hash(documentPath.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(folder).filePath(QStringLiteral("Journal ") + QString::fromLatin1(hash.left(16)) +
                                 QStringLiteral(".txt"));
}

QByteArray RunJournal::header(const QString &documentPath)
{
    return kMagic.toByteArray() + '\t' + escape(documentPath) + '\n';
}

QByteArray RunJournal::line(Status status, int row, const QString &address)
{
    return QByteArray(status == Status::Sent ? "S\t" : "F\t") + QByteArray::number(row) + '\t' + escape(address) +
           '\n';
}

RunJournal::Contents RunJournal::parse(QByteArrayView bytes)
{
    Contents c;
    // What follows the last line end was cut off while it was written.
    const qsizetype end = bytes.lastIndexOf('\n');
    if (end < 0)
        return c;
    const QByteArrayView whole = bytes.first(end + 1);
    qsizetype from = 0;
    bool first = true;
    while (from < whole.size()) {
        const qsizetype lf = whole.indexOf('\n', from);
        // The slice leaves out the '\n'; the loop stops at whole's end, so lf is never -1 here.
        const QByteArrayView line = whole.sliced(from, lf - from);
        from = lf + 1;
        if (first) {
            first = false;
            // Without its header nothing in the file can be trusted to be ours.
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0 || line.first(tab) != kMagic || !unescape(line.sliced(tab + 1), c.documentPath))
                return c;
            c.header = true;
            continue;
        }
        Entry e;
        // A line that is not an entry is counted and skipped; later lines still count.
        if (parseEntry(line, e))
            c.entries.append(std::move(e));
        else
            ++c.badLines;
    }
    return c;
}

RunJournal::Contents RunJournal::read(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse(f.readAll());
}

QList<RunJournal::Recovery> RunJournal::resolve(const QList<Entry> &entries, int rowCount,
                                                const std::function<QString(int)> &addressAt, int *unmatched)
{
    QHash<int, qsizetype> at; // row -> its place in the result
    QList<Recovery> out;
    QHash<QString, int> byAddress; // built on the first entry whose row moved; -1: several rows
    bool indexed = false;
    int missed = 0;
    for (const Entry &e : entries) {
        int row = -1;
        // Fast path: the stored index is still in range and its address matches ignoring case.
        if (e.row < rowCount && addressAt(e.row).compare(e.address, Qt::CaseInsensitive) == 0) {
            row = e.row;
        } else {
            if (!indexed) {
                indexed = true;
                for (int r = 0; r < rowCount; ++r) {
                    const QString key = addressAt(r).toCaseFolded();
                    if (key.isEmpty())
                        continue;
                    const auto it = byAddress.constFind(key);
                    // A second row with the same folded address turns the value to -1, so an
                    // address on several rows resolves to none; empty addresses are never indexed.
                    byAddress.insert(key, it == byAddress.cend() ? r : -1);
                }
            }
            row = byAddress.value(e.address.toCaseFolded(), -1);
        }
        if (row < 0) {
            ++missed;
            continue;
        }
        const auto it = at.constFind(row);
        // A later entry for the same row replaces its status but keeps the row's first place in
        // the result.
        if (it != at.cend()) {
            out[*it].status = e.status;
        } else {
            at.insert(row, out.size());
            out.append({row, e.status});
        }
    }
    if (unmatched)
        *unmatched = missed;
    return out;
}

bool RunJournal::writeAll(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        // A write cut by a signal is retried; zero or another error fails, and bytes already
        // written stay in the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    // Tells sync() there is something to flush.
    m_dirty = true;
    if (!m_syncTimer.isActive())
        m_syncTimer.start();
    return true;
}

bool RunJournal::open(const QString &file, const QString &documentPath)
{
    close();
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray name = QFile::encodeName(file);
    // O_APPEND puts every write at the current end, including after ftruncate; 0600 applies only
    // when the file is created, hence fchmod below.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A file left by an older program or copied in keeps no wider mode.
    ::fchmod(fd, 0600);
    m_fd = fd;
    m_file = file;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        close();
        return false;
    }
    // An earlier journal of this document goes on; anything else starts over.
    QByteArray head(qMin<qint64>(st.st_size, 64 * 1024), '\0');
    const ssize_t got = head.isEmpty() ? 0 : ::pread(fd, head.data(), size_t(head.size()), 0);
    head.truncate(qMax<ssize_t>(got, 0));
    const qsizetype lf = head.indexOf('\n');
    const Contents c = parse(lf < 0 ? QByteArrayView() : QByteArrayView(head).first(lf + 1));
    bool ok;
    if (!c.header || c.documentPath != documentPath) {
        // A new file is only as durable as its folder's entry for it.
        m_folderToSync = st.st_size == 0;
        ok = ::ftruncate(fd, 0) == 0 && writeAll(header(documentPath));
    } else {
        // A line cut off by a crash goes: ended by the next one's line end,
        // what is left of it could read as a whole line.
        const off_t whole = endOfLastLine(fd, st.st_size);
        // The header's own line end makes whole at least its length, so 0 comes only from a failed
        // read.
        ok = whole > 0 && (whole == st.st_size || ::ftruncate(fd, whole) == 0);
    }
    if (!ok)
        close();
    return ok;
}

bool RunJournal::append(const QString &file, const QString &documentPath, Status status, int row,
                        const QString &address)
{
    // Asking for another file closes the current one inside open() before switching.
    if ((m_fd < 0 || m_file != file) && !open(file, documentPath))
        return false;
    return writeAll(line(status, row, address));
}

void RunJournal::sync()
{
    m_syncTimer.stop();
    // m_dirty is cleared even when no descriptor is open, so a later open starts clean.
    if (m_fd >= 0 && m_dirty)
        ::fdatasync(m_fd);
    m_dirty = false;
    if (m_fd >= 0 && m_folderToSync) {
        m_folderToSync = false;
        // The folder is synced once per new file, after its first data sync.
        const int dir = ::open(QFile::encodeName(QFileInfo(m_file).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

void RunJournal::close()
{
    // Safe to call twice; the destructor relies on this.
    if (m_fd < 0)
        return;
    sync();
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

} // namespace qlm
