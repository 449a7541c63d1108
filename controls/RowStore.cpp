#include "controls/RowStore.h"

#include "platform/TextScan.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace qlm {

// Row layout. The byte block holds one entry per non-empty cell, in column
// order: the cell's length in characters as a base-128 varint (low bits
// first), then its characters. A row whose text is all Latin-1, as names and
// addresses nearly always are, stores one byte per character; any other row
// is wide and stores UTF-16 code units, two bytes each (possibly unaligned,
// so they are only ever copied with memcpy). A typical recipient costs ~110
// bytes this way, row included, against ~1.1 KB as a QStringList of its cells.
namespace {

using TextScan::asciiPrefix;
using TextScan::isAscii;

int varintSize(quint64 v)
{
    int n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

uchar *putVarint(uchar *p, quint64 v)
{
    for (; v >= 0x80; v >>= 7)
        *p++ = uchar(v | 0x80);
    *p++ = uchar(v);
    return p;
}

const uchar *getVarint(const uchar *p, qsizetype &value)
{
    quint64 v = 0;
    int shift = 0;
    uchar b;
    do {
        b = *p++;
        v |= quint64(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    value = qsizetype(v);
    return p;
}

void *checkedRealloc(void *p, size_t size)
{
    void *q = std::realloc(p, size);
    if (!q) {
        std::free(p);
        throw std::bad_alloc();
    }
    return q;
}

// Copies n bytes (W <= n <= 2W) as two overlapping blocks of W: the first and
// the last W bytes, both read before either is written.
template <size_t W> void copyEnds(uchar *out, const uchar *p, size_t n)
{
    uchar a[W];
    uchar b[W];
    std::memcpy(a, p, W);
    std::memcpy(b, p + n - W, W);
    std::memcpy(out, a, W);
    std::memcpy(out + n - W, b, W);
}

// Copies n bytes; the short copies a row is made of go without a call.
void copyBytes(uchar *out, const uchar *p, size_t n)
{
    if (n > 32) {
        std::memcpy(out, p, n);
    } else if (n >= 16) {
        copyEnds<16>(out, p, n);
    } else if (n >= 8) {
        copyEnds<8>(out, p, n);
    } else if (n >= 4) {
        copyEnds<4>(out, p, n);
    } else {
        for (size_t i = 0; i < n; ++i)
            out[i] = p[i];
    }
}

// The length in characters of UTF-8 text that decodes to Latin-1: ASCII and
// well-formed two-byte forms of U+0080..U+00FF only. -1 for anything else,
// which is left to QString's own decoder (invalid bytes, a BOM, wider text).
qsizetype latin1Length(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const uchar *>(text.data());
    const qsizetype n = text.size();
    if (isAscii(p, n))
        return n;
    qsizetype i = asciiPrefix(p, n);
    qsizetype chars = i;
    while (i < n) {
        const uchar b = p[i];
        if (b < 0x80)
            i += 1;
        else if ((b == 0xC2 || b == 0xC3) && i + 1 < n && (p[i + 1] & 0xC0) == 0x80)
            i += 2;
        else
            return -1;
        ++chars;
    }
    return chars;
}

// Writes UTF-8 text that latin1Length accepted as chars Latin-1 bytes.
uchar *putLatin1(uchar *out, QByteArrayView text, qsizetype chars)
{
    const auto *p = reinterpret_cast<const uchar *>(text.data());
    if (chars == text.size()) {
        copyBytes(out, p, size_t(chars));
        return out + chars;
    }
    for (const uchar *end = p + text.size(); p < end; ++p) {
        if (*p < 0x80) {
            *out++ = *p;
        } else {
            *out++ = uchar(((p[0] & 0x1f) << 6) | (p[1] & 0x3f));
            ++p;
        }
    }
    return out;
}

// Writes n Latin-1 bytes as UTF-8 (two bytes for each beyond ASCII) and
// returns the end of what it wrote.
uchar *putUtf8(uchar *d, const uchar *p, qsizetype n)
{
    const qsizetype ascii = asciiPrefix(p, n);
    std::memcpy(d, p, size_t(ascii));
    d += ascii;
    for (qsizetype k = ascii; k < n; ++k) {
        const uchar ch = p[k];
        if (ch < 0x80) {
            *d++ = ch;
        } else {
            *d++ = uchar(0xc0 | (ch >> 6));
            *d++ = uchar(0x80 | (ch & 0x3f));
        }
    }
    return d;
}

// Reads the entry at p and moves p past it.
QString readEntry(const uchar *&p, bool wide)
{
    qsizetype len;
    p = getVarint(p, len);
    if (!wide) {
        QString s = QString::fromLatin1(reinterpret_cast<const char *>(p), len);
        p += len;
        return s;
    }
    QString s(len, Qt::Uninitialized);
    std::memcpy(s.data(), p, size_t(len) * 2);
    p += len * 2;
    return s;
}

} // namespace

// Row bytes of batches, carved one after the other out of large blocks
// rather than a malloc each: a million rows then cost a few dozen blocks.
// Nothing is given back before the arena itself goes, once no store and no
// batch refers to it any more.
struct RowStore::Arena {
    // Blocks double from the first size up to the last, so that a short
    // list takes little room.
    static constexpr size_t FirstBlock = size_t(64) << 10;
    static constexpr size_t LastBlock = size_t(2) << 20;
    // Rows larger than this keep a block of their own.
    static constexpr size_t MaxRow = 4096;

    std::vector<void *> blocks;
    uchar *next = nullptr;
    size_t left = 0;
    size_t blockSize = FirstBlock;

    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena()
    {
        for (void *b : blocks)
            std::free(b);
    }

    // n bytes, 0 < n <= MaxRow.
    uchar *take(size_t n)
    {
        if (n > left) {
            const size_t size = blockSize;
            blocks.push_back(nullptr); // the only step that may throw before the block is kept
            void *b = std::malloc(size);
            if (!b) {
                blocks.pop_back();
                throw std::bad_alloc();
            }
            blocks.back() = b;
            next = static_cast<uchar *>(b);
            left = size;
            blockSize = std::min(2 * blockSize, LastBlock);
        }
        uchar *p = next;
        next += n;
        left -= n;
        return p;
    }
};

namespace {

using Row = RowStore::Row;

// Rewrites the row's cells from cellAt(0..count-1); the flags stay.
template <typename CellAt>
void encodeCells(Row &row, int count, CellAt cellAt)
{
    if (!row.inArena)
        std::free(row.bytes);
    row.bytes = nullptr;
    row.inArena = false;
    row.mask = 0;
    row.wide = false;

    quint64 mask = 0;
    size_t chars = 0;
    size_t prefixes = 0;
    for (int c = 0; c < count; ++c) {
        const qsizetype len = cellAt(c).size();
        if (len == 0)
            continue;
        mask |= quint64(1) << c;
        chars += size_t(len);
        prefixes += size_t(varintSize(quint64(len)));
    }
    if (!mask)
        return;

    // Narrow first; a non-Latin-1 character is only known once seen, and
    // then the whole row is written again wide.
    auto *buf = static_cast<uchar *>(checkedRealloc(nullptr, prefixes + chars));
    uchar *p = buf;
    char16_t seen = 0;
    for (int c = 0; c < count && seen <= 0xff; ++c) {
        const QStringView s = cellAt(c);
        if (s.isEmpty())
            continue;
        p = putVarint(p, quint64(s.size()));
        const char16_t *src = s.utf16();
        for (qsizetype k = 0; k < s.size(); ++k) {
            seen |= src[k];
            p[k] = uchar(src[k]);
        }
        p += s.size();
    }
    if (seen > 0xff) {
        buf = static_cast<uchar *>(checkedRealloc(buf, prefixes + 2 * chars));
        p = buf;
        for (int c = 0; c < count; ++c) {
            const QStringView s = cellAt(c);
            if (s.isEmpty())
                continue;
            p = putVarint(p, quint64(s.size()));
            std::memcpy(p, s.utf16(), size_t(s.size()) * 2);
            p += s.size() * 2;
        }
        row.wide = true;
    }
    row.bytes = reinterpret_cast<char *>(buf);
    row.mask = mask;
}

// The entry of col, whose bit must be set in the mask.
const uchar *entryOf(const Row &row, int col)
{
    const qsizetype charSize = row.wide ? 2 : 1;
    const auto *p = reinterpret_cast<const uchar *>(row.bytes);
    for (int skip = std::popcount(row.mask & ((quint64(1) << col) - 1)); skip > 0; --skip) {
        qsizetype len;
        p = getVarint(p, len);
        p += len * charSize;
    }
    return p;
}

// Puts text in col of a one-byte-per-character row in place of what is there,
// the other entries copied as they are; false (and nothing done) when the
// row is wide or the text is not Latin-1. A run marks every recipient it
// sends to, so this is what a status change costs.
bool replaceNarrowEntry(Row &row, int col, QStringView text)
{
    if (row.wide)
        return false;
    for (const QChar ch : text)
        if (ch.unicode() > 0xff)
            return false;
    const uchar *const old = reinterpret_cast<const uchar *>(row.bytes);
    const uchar *const at = old ? entryOf(row, col) : nullptr;
    const quint64 bit = quint64(1) << col;
    const uchar *after = at;
    if (row.mask & bit) {
        qsizetype len;
        after = getVarint(at, len) + len;
    }
    const uchar *end = after;
    for (quint64 m = row.mask & ~((bit << 1) - 1); m; m &= m - 1) {
        qsizetype len;
        end = getVarint(end, len) + len;
    }
    const quint64 mask = text.isEmpty() ? row.mask & ~bit : row.mask | bit;
    uchar *buf = nullptr;
    if (mask) {
        const size_t before = size_t(at - old), rest = size_t(end - after);
        const size_t entry = text.isEmpty() ? 0 : size_t(varintSize(quint64(text.size())) + text.size());
        buf = static_cast<uchar *>(checkedRealloc(nullptr, before + entry + rest));
        uchar *p = buf;
        if (before)
            std::memcpy(p, old, before);
        p += before;
        if (!text.isEmpty()) {
            p = putVarint(p, quint64(text.size()));
            for (const QChar ch : text)
                *p++ = uchar(ch.unicode());
        }
        if (rest)
            std::memcpy(p, after, rest);
    }
    if (!row.inArena)
        std::free(row.bytes);
    row.bytes = reinterpret_cast<char *>(buf);
    row.inArena = false;
    row.mask = mask;
    return true;
}

// Calls fn(col, text) for each non-empty cell, in column order.
template <typename Fn>
void forEachCell(const Row &row, Fn fn)
{
    const auto *p = reinterpret_cast<const uchar *>(row.bytes);
    for (quint64 m = row.mask; m; m &= m - 1)
        fn(std::countr_zero(m), readEntry(p, row.wide));
}

} // namespace

// --- Batches

void RowStore::Batch::add(const QByteArrayView *cells, int count, quint32 flags)
{
    count = std::clamp(count, 0, int(MaxColumns));
    Row row;
    row.flags = flags;

    // Latin-1 text, nearly every row, goes straight from the bytes into the
    // row's block; anything else takes the general path through QString.
    std::array<qsizetype, MaxColumns> chars; // read only where mask has the column
    quint64 mask = 0;
    size_t size = 0;
    bool narrow = true;
    for (int c = 0; c < count; ++c) {
        if (cells[c].isEmpty())
            continue;
        const qsizetype n = latin1Length(cells[c]);
        if (n < 0) {
            narrow = false;
            break;
        }
        chars[size_t(c)] = n;
        mask |= quint64(1) << c;
        size += size_t(varintSize(quint64(n))) + size_t(n);
    }
    if (narrow) {
        if (mask) {
            uchar *buf;
            if (size <= Arena::MaxRow) {
                if (!m_arena)
                    m_arena = std::make_shared<Arena>();
                buf = m_arena->take(size);
                row.inArena = true;
            } else {
                buf = static_cast<uchar *>(checkedRealloc(nullptr, size));
            }
            uchar *p = buf;
            for (quint64 m = mask; m; m &= m - 1) {
                const int c = std::countr_zero(m);
                p = putVarint(p, quint64(chars[size_t(c)]));
                p = putLatin1(p, cells[c], chars[size_t(c)]);
            }
            row.bytes = reinterpret_cast<char *>(buf);
            row.mask = mask;
        }
    } else {
        std::array<QString, MaxColumns> text;
        for (int c = 0; c < count; ++c)
            if (!cells[c].isEmpty())
                text[size_t(c)] = QString::fromUtf8(cells[c]);
        encodeCells(row, count, [&](int c) { return QStringView(text[size_t(c)]); });
    }
    m_rows.push_back(std::move(row));
}

// --- The store

RowStore::RowStore() = default;

RowStore::~RowStore() = default;

void RowStore::reserve(int count)
{
    if (count > 0)
        m_rows.reserve(size_t(count));
}

void RowStore::insert(int index, const QStringList *rows, int count, quint32 flags)
{
    auto encode = [&](Row &row, const QStringList &cells) {
        row.flags = flags;
        encodeCells(row, std::min<int>(int(cells.size()), MaxColumns), [&](int c) { return QStringView(cells[c]); });
    };
    if (index == size()) {
        if (m_rows.capacity() < m_rows.size() + size_t(count) && count > 1)
            m_rows.reserve(std::max(m_rows.size() + size_t(count), m_rows.capacity() * 2));
        for (int i = 0; i < count; ++i)
            encode(m_rows.emplace_back(), rows[i]);
    } else {
        std::vector<Row> fresh(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            encode(fresh[size_t(i)], rows[i]);
        m_rows.insert(m_rows.begin() + index, std::make_move_iterator(fresh.begin()),
                      std::make_move_iterator(fresh.end()));
    }
}

void RowStore::append(Batch &batch)
{
    const size_t count = batch.m_rows.size();
    if (m_rows.capacity() < m_rows.size() + count)
        m_rows.reserve(std::max(m_rows.size() + count, m_rows.capacity() * 2));
    if (batch.m_arena && (m_arenas.empty() || m_arenas.back() != batch.m_arena))
        m_arenas.push_back(batch.m_arena);
    for (Row &row : batch.m_rows)
        m_rows.push_back(std::move(row));
    batch.m_rows.clear();
}

void RowStore::erase(int first, int count)
{
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    if (m_rows.empty())
        m_arenas.clear();
}

void RowStore::clear()
{
    std::vector<Row>().swap(m_rows); // gives the memory back too
    m_arenas.clear();
}

// --- Cells

QString RowStore::entry(const Row &row, int col)
{
    const uchar *p = entryOf(row, col);
    return readEntry(p, row.wide);
}

void RowStore::setCell(int row, int col, const QString &text)
{
    Row &r = m_rows[size_t(row)];
    if (replaceNarrowEntry(r, col, text))
        return;
    std::array<QString, MaxColumns> cells;
    forEachCell(r, [&](int c, QString s) { cells[size_t(c)] = std::move(s); });
    cells[size_t(col)] = text;
    encodeCells(r, MaxColumns, [&](int c) { return QStringView(cells[size_t(c)]); });
}

bool RowStore::cellEquals(int row, int col, QStringView text) const
{
    const Row &r = m_rows[size_t(row)];
    if (!(r.mask & (quint64(1) << col)))
        return text.isEmpty();
    qsizetype len;
    const uchar *p = getVarint(entryOf(r, col), len);
    if (len != text.size())
        return false;
    if (r.wide)
        return std::memcmp(p, text.utf16(), size_t(len) * 2) == 0;
    const char16_t *t = text.utf16();
    for (qsizetype k = 0; k < len; ++k)
        if (p[k] != t[k])
            return false;
    return true;
}

QStringList RowStore::cells(int row, int count) const
{
    QStringList cells(count);
    forEachCell(m_rows[size_t(row)], [&](int c, QString s) {
        if (c < count)
            cells[c] = std::move(s);
    });
    return cells;
}

void RowStore::appendUtf8(int row, int count, QByteArray &out, qsizetype *ends) const
{
    const Row &r = m_rows[size_t(row)];
    const auto *p = reinterpret_cast<const uchar *>(r.bytes);
    if (r.wide) {
        for (int c = 0; c < count; ++c) {
            if (r.mask & (quint64(1) << c)) {
                qsizetype len;
                p = getVarint(p, len);
                // Copied out first: the units in the block may be unaligned.
                QVarLengthArray<char16_t, 256> units(len);
                std::memcpy(units.data(), p, size_t(len) * 2);
                out += QStringView(units.data(), len).toUtf8();
                p += len * 2;
            }
            ends[c] = out.size();
        }
        return;
    }
    // Room for the worst case first, two bytes a character, then plain writes.
    const quint64 wanted = count == MaxColumns ? r.mask : r.mask & ((quint64(1) << count) - 1);
    qsizetype room = 0;
    const uchar *q = p;
    for (quint64 m = wanted; m; m &= m - 1) {
        qsizetype len;
        q = getVarint(q, len);
        q += len;
        room += 2 * len;
    }
    const qsizetype base = out.size();
    out.resize(base + room);
    auto *start = reinterpret_cast<uchar *>(out.data());
    uchar *d = start + base;
    for (int c = 0; c < count; ++c) {
        if (wanted & (quint64(1) << c)) {
            qsizetype len;
            p = getVarint(p, len);
            d = putUtf8(d, p, len);
            p += len;
        }
        ends[c] = d - start;
    }
    out.resize(d - start);
}

void RowStore::appendFieldsUtf8(int row, const int *columns, int n, QByteArray &out) const
{
    const Row &r = m_rows[size_t(row)];
    // Where each cell lies in the row's block, found in one pass.
    // Only the entries of the row's cells are set and read.
    std::array<const uchar *, MaxColumns> at;
    std::array<qsizetype, MaxColumns> len;
    const auto *p = reinterpret_cast<const uchar *>(r.bytes);
    qsizetype stored = 0;
    for (quint64 m = r.mask; m; m &= m - 1) {
        const int c = std::countr_zero(m);
        p = getVarint(p, len[size_t(c)]);
        at[size_t(c)] = p;
        p += r.wide ? 2 * len[size_t(c)] : len[size_t(c)];
        stored += len[size_t(c)];
    }
    // The worst case first (a UTF-16 unit gives at most three bytes, a
    // Latin-1 byte two), then plain writes.
    const qsizetype base = out.size();
    out.resize(base + stored * (r.wide ? 3 : 2) + n);
    char *const start = out.data();
    char *d = start + base;
    // The cells' own separators are blanked in one pass over the whole line
    // at the end, which blanks the TABs between the cells as well: where
    // those go is kept, and they are put back.
    std::array<char *, MaxColumns> tabs;
    int tabCount = 0;
    const int fields = std::min(n, int(MaxColumns));
    for (int k = 0; k < fields; ++k) {
        if (k) {
            tabs[size_t(tabCount++)] = d;
            *d++ = '\t';
        }
        const int c = columns[k];
        if (c < 0 || c >= MaxColumns || !((r.mask >> c) & 1))
            continue;
        const uchar *q = at[size_t(c)];
        const qsizetype l = len[size_t(c)];
        if (r.wide) {
            QVarLengthArray<char16_t, 256> units(l);
            std::memcpy(units.data(), q, size_t(l) * 2);
            const QByteArray utf8 = QStringView(units.data(), l).toUtf8();
            std::memcpy(d, utf8.constData(), size_t(utf8.size()));
            d += utf8.size();
        } else {
            d = reinterpret_cast<char *>(putUtf8(reinterpret_cast<uchar *>(d), q, l));
        }
    }
    TextScan::blankSeparators(start + base, d - (start + base));
    for (int t = 0; t < tabCount; ++t)
        *tabs[size_t(t)] = '\t';
    // Fields past the last column a row can have are empty.
    for (int k = fields; k < n; ++k)
        *d++ = '\t';
    out.resize(d - start);
}

void RowStore::appendCaseFolded(int row, int col, std::vector<char16_t> &out) const
{
    const Row &r = m_rows[size_t(row)];
    if (!(r.mask & (quint64(1) << col)))
        return;
    if (r.wide) {
        const QString folded = entry(r, col).toCaseFolded();
        out.insert(out.end(), folded.utf16(), folded.utf16() + folded.size());
        return;
    }
    qsizetype len;
    const uchar *p = getVarint(entryOf(r, col), len);
    for (qsizetype k = 0; k < len; ++k) {
        const uchar c = p[k];
        out.push_back(c < 0x80 ? char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c)
                               : char16_t(QChar::toCaseFolded(char32_t(c))));
    }
}

} // namespace qlm
