#include "controls/ListBox.h"

#include <QChar>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

namespace qlm {

// Row layout. The flags word holds the row's state. The byte block holds one
// entry per non-empty cell, in column order: the cell's length in characters
// as a base-128 varint (low bits first), then its characters. A row whose
// text is all Latin-1, as names and addresses nearly always are, stores one
// byte per character; any other row stores UTF-16 code units, two bytes each
// (possibly unaligned, so they are only ever copied with memcpy). A typical
// recipient costs ~110 bytes this way, row included, against ~1.1 KB as a
// QStringList of its cells.
namespace {

constexpr quint32 FlagChecked = 1u << 0;
constexpr quint32 FlagSelected = 1u << 1;
constexpr quint32 FlagExpanded = 1u << 2;
constexpr quint32 FlagFolder = 1u << 3;
constexpr quint32 FlagWide = 1u << 4;
constexpr int DepthShift = 5;
constexpr quint32 DepthBits = 7u << DepthShift;
constexpr int PictureShift = 8;

using detail::ListRow;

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

// Rewrites the row's cells from cellAt(0..count-1); the state flags stay.
template <typename CellAt>
void encodeCells(ListRow &row, int count, CellAt cellAt)
{
    if (!row.inArena)
        std::free(row.bytes);
    row.bytes = nullptr;
    row.inArena = false;
    row.mask = 0;
    row.flags &= ~FlagWide;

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
        row.flags |= FlagWide;
    }
    row.bytes = reinterpret_cast<char *>(buf);
    row.mask = mask;
}

// The entry of col, whose bit must be set in the mask.
const uchar *entryOf(const ListRow &row, int col)
{
    const qsizetype charSize = (row.flags & FlagWide) ? 2 : 1;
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
bool replaceNarrowEntry(ListRow &row, int col, QStringView text)
{
    if (row.flags & FlagWide)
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

// Calls fn(col, text) for each non-empty cell, in column order.
template <typename Fn>
void forEachCell(const ListRow &row, Fn fn)
{
    const bool wide = row.flags & FlagWide;
    const auto *p = reinterpret_cast<const uchar *>(row.bytes);
    for (quint64 m = row.mask; m; m &= m - 1)
        fn(std::countr_zero(m), readEntry(p, wide));
}

// How many bytes from the start are plain ASCII, looked at a word at a time.
qsizetype asciiPrefix(const uchar *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Whether all n bytes are plain ASCII. Short cells are the rule, so the
// last word is read overlapping the one before rather than byte by byte.
bool isAscii(const uchar *p, qsizetype n)
{
    if (n >= 8) {
        quint64 any = 0;
        quint64 word;
        for (qsizetype i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&word, p + i, 8);
            any |= word;
        }
        std::memcpy(&word, p + n - 8, 8);
        return !((any | word) & 0x8080808080808080ull);
    }
    if (n >= 4) {
        quint32 a;
        quint32 b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return !((a | b) & 0x80808080u);
    }
    uchar any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= p[i];
    return !(any & 0x80);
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

quint64 cellKey(int row, int col) { return quint64(row) * ListBox::MaxColumns + quint64(col); }

// Moves the per-cell types along with their rows; newRow gives -1 for a
// row that is gone.
template <typename Map>
void remapCellTypes(QHash<quint64, quint8> &types, Map newRow)
{
    if (types.isEmpty())
        return;
    QHash<quint64, quint8> out;
    out.reserve(types.size());
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        const int r = newRow(int(it.key() / ListBox::MaxColumns));
        if (r >= 0)
            out.insert(cellKey(r, int(it.key() % ListBox::MaxColumns)), it.value());
    }
    types = std::move(out);
}

} // namespace

namespace detail {

ListRow::ListRow(ListRow &&other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), mask(std::exchange(other.mask, 0)),
      flags(std::exchange(other.flags, 0)), inArena(std::exchange(other.inArena, false))
{
}

ListRow &ListRow::operator=(ListRow &&other) noexcept
{
    if (this != &other) {
        if (!inArena)
            std::free(bytes);
        bytes = std::exchange(other.bytes, nullptr);
        mask = std::exchange(other.mask, 0);
        flags = std::exchange(other.flags, 0);
        inArena = std::exchange(other.inArena, false);
    }
    return *this;
}

ListRow::~ListRow()
{
    if (!inArena)
        std::free(bytes);
}

// Row bytes of bulk appends, carved one after the other out of large blocks
// rather than a malloc each: a million rows then cost a few dozen blocks.
// Nothing is given back before the arena itself goes, once no list and no
// batch refers to it any more.
struct RowArena {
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

    RowArena() = default;
    RowArena(const RowArena &) = delete;
    RowArena &operator=(const RowArena &) = delete;
    ~RowArena()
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

} // namespace detail

ListBox::ListBox(const QString &name, QObject *parent) : Control(name, parent)
{
    m_columnTypes.fill(quint8(CellType::Normal));
}

ListBox::~ListBox() = default;

// --- Columns

void ListBox::setColumnCount(int count)
{
    if (count < 0 || count >= MaxColumns || count == m_columnCount)
        return;
    m_columnCount = count;
    emit columnsChanged();
    emit changed();
}

void ListBox::setHasHeading(bool on)
{
    if (m_hasHeading == on)
        return;
    m_hasHeading = on;
    emit columnsChanged();
    emit changed();
}

void ListBox::setHeading(int col, const QString &text)
{
    if (!validColumn(col) || heading(col) == text)
        return;
    if (m_headings.size() <= col)
        m_headings.resize(col + 1);
    m_headings[col] = text;
    emit columnsChanged();
    emit changed();
}

QStringList ListBox::headings() const
{
    QStringList list = m_headings.mid(0, m_columnCount);
    list.resize(m_columnCount);
    return list;
}

void ListBox::setHeadings(const QStringList &headings)
{
    m_headings = headings.mid(0, MaxColumns);
    emit columnsChanged();
    emit changed();
}

void ListBox::setColumnWidth(int col, const QString &expr)
{
    const QString e = expr.trimmed();
    if (!validColumn(col) || columnWidth(col) == e)
        return;
    if (m_widths.size() <= col)
        m_widths.resize(col + 1);
    m_widths[col] = e;
    emit columnsChanged();
    emit changed();
}

QStringList ListBox::columnWidths() const
{
    QStringList list = m_widths.mid(0, m_columnCount);
    list.resize(m_columnCount);
    return list;
}

void ListBox::setColumnWidths(const QString &commaSeparated)
{
    m_widths.clear();
    if (!commaSeparated.trimmed().isEmpty()) {
        for (const QString &w : commaSeparated.split(u','))
            m_widths.append(w.trimmed());
        m_widths = m_widths.mid(0, MaxColumns);
    }
    emit columnsChanged();
    emit changed();
}

int ListBox::columnWidthPixels(int col, int totalWidth) const
{
    if (col < 0 || col >= m_columnCount)
        return 0;
    const double total = std::max(totalWidth, 0);
    std::array<double, MaxColumns> pixels{};
    std::array<double, MaxColumns> weights{};
    double fixed = 0;
    double allWeights = 0;
    for (int c = 0; c < m_columnCount; ++c) {
        const QString e = m_widths.value(c);
        bool ok = true;
        if (e.isEmpty() || e.endsWith(u'*')) {
            const QString w = e.chopped(e.isEmpty() ? 0 : 1).trimmed();
            weights[c] = w.isEmpty() ? 1.0 : w.toDouble(&ok);
            if (!ok || !(weights[c] > 0))
                weights[c] = 0;
            allWeights += weights[c];
        } else if (e.endsWith(u'%')) {
            pixels[c] = total * e.chopped(1).trimmed().toDouble(&ok) / 100.0;
        } else {
            pixels[c] = e.toDouble(&ok);
        }
        if (!ok || !(pixels[c] > 0))
            pixels[c] = 0;
        fixed += pixels[c];
    }
    if (weights[col] == 0)
        return int(std::lround(pixels[col]));
    // Shares are rounded cumulatively so they add up to what is left exactly.
    const double left = std::max(0.0, total - std::round(fixed));
    double before = 0;
    for (int c = 0; c < col; ++c)
        before += weights[c];
    return int(std::lround(left * (before + weights[col]) / allWeights) - std::lround(left * before / allWeights));
}

ListBox::CellType ListBox::columnType(int col) const
{
    return validColumn(col) ? CellType(m_columnTypes[col]) : CellType::Default;
}

void ListBox::setColumnType(int col, CellType type)
{
    if (!validColumn(col) || int(type) < int(CellType::Default) || int(type) > int(CellType::TextArea))
        return;
    if (type == CellType::Default)
        type = CellType::Normal;
    if (m_columnTypes[col] == quint8(type))
        return;
    m_columnTypes[col] = quint8(type);
    emit columnsChanged();
    emit changed();
    if (!m_rows.empty())
        emit cellsChanged(0, rowCount() - 1);
}

// --- Rows

void ListBox::reserveRows(int count)
{
    if (count > 0)
        m_rows.reserve(size_t(count));
}

int ListBox::insertRows(int index, const QStringList *rows, int count, quint32 flags)
{
    if (index < 0 || index > rowCount())
        return -1;
    if (count <= 0)
        return index;
    emit rowsAboutToBeInserted(index, count);
    if (index < rowCount())
        remapCellTypes(m_cellTypes, [&](int r) { return r < index ? r : r + count; });
    auto encode = [&](ListRow &row, const QStringList &cells) {
        row.flags = flags;
        encodeCells(row, std::min<int>(int(cells.size()), MaxColumns),
                    [&](int c) { return QStringView(cells[c]); });
    };
    if (index == rowCount()) {
        if (m_rows.capacity() < m_rows.size() + size_t(count) && count > 1)
            m_rows.reserve(std::max(m_rows.size() + size_t(count), m_rows.capacity() * 2));
        for (int i = 0; i < count; ++i)
            encode(m_rows.emplace_back(), rows[i]);
    } else {
        std::vector<ListRow> fresh(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            encode(fresh[size_t(i)], rows[i]);
        m_rows.insert(m_rows.begin() + index, std::make_move_iterator(fresh.begin()),
                      std::make_move_iterator(fresh.end()));
    }
    emit rowsInserted(index, count);
    return index;
}

int ListBox::addRow(const QStringList &cells) { return insertRows(rowCount(), &cells, 1, 0); }

int ListBox::addFolder(const QStringList &cells) { return insertRows(rowCount(), &cells, 1, FlagFolder); }

int ListBox::insertRow(int index, const QStringList &cells) { return insertRows(index, &cells, 1, 0); }

int ListBox::appendRows(const QList<QStringList> &rows)
{
    return insertRows(rowCount(), rows.constData(), int(rows.size()), 0);
}

void ListBox::RowBatch::add(const QByteArrayView *cells, int count, const RowState &state)
{
    count = std::clamp(count, 0, int(MaxColumns));
    ListRow row;
    row.flags = (state.folder ? FlagFolder : 0) | (state.checked ? FlagChecked : 0);
    if (state.picture > 0 && state.picture <= MaxPicture)
        row.flags |= quint32(state.picture) << PictureShift;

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
            if (size <= detail::RowArena::MaxRow) {
                if (!m_arena)
                    m_arena = std::make_shared<detail::RowArena>();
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

int ListBox::appendRows(RowBatch &batch)
{
    const int index = rowCount();
    const int count = batch.size();
    if (count == 0)
        return index;
    if (m_rows.capacity() < m_rows.size() + size_t(count))
        m_rows.reserve(std::max(m_rows.size() + size_t(count), m_rows.capacity() * 2));
    if (batch.m_arena && (m_arenas.empty() || m_arenas.back() != batch.m_arena))
        m_arenas.push_back(batch.m_arena);
    emit rowsAboutToBeInserted(index, count);
    for (ListRow &row : batch.m_rows)
        m_rows.push_back(std::move(row));
    batch.m_rows.clear();
    emit rowsInserted(index, count);
    return index;
}

void ListBox::appendRowUtf8(int row, int count, QByteArray &out, qsizetype *ends) const
{
    count = std::clamp(count, 0, int(MaxColumns));
    if (!validRow(row)) {
        std::fill_n(ends, count, out.size());
        return;
    }
    const ListRow &r = m_rows[size_t(row)];
    const auto *p = reinterpret_cast<const uchar *>(r.bytes);
    if (r.flags & FlagWide) {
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
            const qsizetype ascii = asciiPrefix(p, len);
            std::memcpy(d, p, size_t(ascii));
            d += ascii;
            for (qsizetype k = ascii; k < len; ++k) {
                const uchar ch = p[k];
                if (ch < 0x80) {
                    *d++ = ch;
                } else {
                    *d++ = uchar(0xc0 | (ch >> 6));
                    *d++ = uchar(0x80 | (ch & 0x3f));
                }
            }
            p += len;
        }
        ends[c] = d - start;
    }
    out.resize(d - start);
}

bool ListBox::cellEquals(int row, int col, QStringView text) const
{
    if (!validRow(row) || !validColumn(col))
        return text.isEmpty();
    const ListRow &r = m_rows[size_t(row)];
    if (!(r.mask & (quint64(1) << col)))
        return text.isEmpty();
    qsizetype len;
    const uchar *p = getVarint(entryOf(r, col), len);
    if (len != text.size())
        return false;
    if (r.flags & FlagWide)
        return std::memcmp(p, text.utf16(), size_t(len) * 2) == 0;
    const char16_t *t = text.utf16();
    for (qsizetype k = 0; k < len; ++k)
        if (p[k] != t[k])
            return false;
    return true;
}

int ListBox::eraseRows(int first, int count)
{
    int selectedGone = 0;
    for (int r = first; r < first + count; ++r)
        selectedGone += (m_rows[size_t(r)].flags & FlagSelected) ? 1 : 0;
    emit rowsAboutToBeRemoved(first, count);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    if (m_rows.empty())
        m_arenas.clear();
    remapCellTypes(m_cellTypes, [&](int r) { return r < first ? r : r < first + count ? -1 : r - count; });
    m_selCount -= selectedGone;
    emit rowsRemoved(first, count);
    return selectedGone;
}

void ListBox::removeRows(int first, int count)
{
    if (!validRow(first) || count <= 0)
        return;
    if (eraseRows(first, std::min(count, rowCount() - first)) > 0)
        emit change();
}

void ListBox::deleteAllRows()
{
    if (m_rows.empty())
        return;
    const bool hadSelection = m_selCount > 0;
    emit modelAboutToBeReset();
    std::vector<ListRow>().swap(m_rows); // gives the memory back too
    m_arenas.clear();
    m_cellTypes.clear();
    m_selCount = 0;
    emit modelReset();
    if (hadSelection)
        emit change();
}

QString ListBox::cell(int row, int col) const
{
    if (!validRow(row) || !validColumn(col))
        return {};
    const ListRow &r = m_rows[size_t(row)];
    if (!(r.mask & (quint64(1) << col)))
        return {};
    const uchar *p = entryOf(r, col);
    return readEntry(p, r.flags & FlagWide);
}

void ListBox::setCell(int row, int col, const QString &text)
{
    if (!validRow(row) || !validColumn(col) || cellEquals(row, col, text))
        return;
    ListRow &r = m_rows[size_t(row)];
    if (replaceNarrowEntry(r, col, text)) {
        emit cellsChanged(row, row);
        return;
    }
    std::array<QString, MaxColumns> cells;
    forEachCell(r, [&](int c, QString s) { cells[size_t(c)] = std::move(s); });
    cells[size_t(col)] = text;
    encodeCells(r, MaxColumns, [&](int c) { return QStringView(cells[size_t(c)]); });
    emit cellsChanged(row, row);
}

QStringList ListBox::rowCells(int row, int count) const
{
    if (count < 0)
        count = m_columnCount;
    count = std::min(count, int(MaxColumns));
    if (!validRow(row))
        return {};
    QStringList cells(count);
    forEachCell(m_rows[size_t(row)], [&](int c, QString s) {
        if (c < count)
            cells[c] = std::move(s);
    });
    return cells;
}

bool ListBox::setFlag(int row, quint32 flag, bool on)
{
    quint32 &flags = m_rows[size_t(row)].flags;
    if (bool(flags & flag) == on)
        return false;
    flags ^= flag;
    emit cellsChanged(row, row);
    return true;
}

bool ListBox::cellCheck(int row) const { return validRow(row) && (m_rows[size_t(row)].flags & FlagChecked); }

void ListBox::setCellCheck(int row, bool on)
{
    if (validRow(row))
        setFlag(row, FlagChecked, on);
}

int ListBox::rowPicture(int row) const
{
    return validRow(row) ? int(m_rows[size_t(row)].flags >> PictureShift) : 0;
}

void ListBox::setRowPicture(int row, int picture)
{
    if (!validRow(row) || picture < 0 || picture > MaxPicture || rowPicture(row) == picture)
        return;
    quint32 &flags = m_rows[size_t(row)].flags;
    flags = (flags & ((1u << PictureShift) - 1)) | (quint32(picture) << PictureShift);
    emit cellsChanged(row, row);
}

int ListBox::rowDepth(int row) const
{
    return validRow(row) ? int((m_rows[size_t(row)].flags & DepthBits) >> DepthShift) : 0;
}

void ListBox::setRowDepth(int row, int depth)
{
    if (!validRow(row) || depth < 0 || depth > MaxDepth || rowDepth(row) == depth)
        return;
    quint32 &flags = m_rows[size_t(row)].flags;
    flags = (flags & ~DepthBits) | (quint32(depth) << DepthShift);
    emit cellsChanged(row, row);
}

bool ListBox::hasChildren(int row) const { return validRow(row) && (m_rows[size_t(row)].flags & FlagFolder); }

void ListBox::setHasChildren(int row, bool on)
{
    if (!validRow(row))
        return;
    // A row that stops being a folder cannot stay expanded; its detail rows
    // are the owner's to remove then.
    if (!on)
        m_rows[size_t(row)].flags &= ~FlagExpanded;
    setFlag(row, FlagFolder, on);
}

bool ListBox::expanded(int row) const { return validRow(row) && (m_rows[size_t(row)].flags & FlagExpanded); }

void ListBox::setExpanded(int row, bool on)
{
    if (!hasChildren(row) || expanded(row) == on)
        return;
    if (on) {
        // State first: the handler inserts the detail rows below an expanded row.
        setFlag(row, FlagExpanded, true);
        emit expandRow(row);
        return;
    }
    const int depth = rowDepth(row);
    int end = row + 1;
    while (end < rowCount() && rowDepth(end) > depth)
        ++end;
    const int selectedGone = end > row + 1 ? eraseRows(row + 1, end - row - 1) : 0;
    setFlag(row, FlagExpanded, false);
    emit collapseRow(row);
    if (selectedGone > 0)
        emit change();
}

ListBox::CellType ListBox::cellType(int row, int col) const
{
    if (!validRow(row) || !validColumn(col))
        return CellType::Default;
    return CellType(m_cellTypes.value(cellKey(row, col), quint8(CellType::Default)));
}

ListBox::CellType ListBox::effectiveCellType(int row, int col) const
{
    if (!validRow(row) || !validColumn(col))
        return CellType::Default;
    const CellType own = cellType(row, col);
    return own != CellType::Default ? own : columnType(col);
}

void ListBox::setCellType(int row, int col, CellType type)
{
    if (!validRow(row) || !validColumn(col) || int(type) < int(CellType::Default) ||
        int(type) > int(CellType::TextArea) || cellType(row, col) == type)
        return;
    if (type == CellType::Default)
        m_cellTypes.remove(cellKey(row, col));
    else
        m_cellTypes.insert(cellKey(row, col), quint8(type));
    emit cellsChanged(row, row);
}

// --- Selection

void ListBox::setSelectionMode(SelectionMode mode)
{
    if (mode == m_selectionMode || int(mode) < int(SelectionMode::None) || int(mode) > int(SelectionMode::Multiple))
        return;
    m_selectionMode = mode;
    emit changed();
    if (mode == SelectionMode::None)
        clearSelection();
    else if (mode == SelectionMode::Single && m_selCount > 1)
        selectOnly(listIndex());
}

bool ListBox::selected(int row) const { return validRow(row) && (m_rows[size_t(row)].flags & FlagSelected); }

bool ListBox::selectOnly(int row)
{
    const bool wasSelected = m_rows[size_t(row)].flags & FlagSelected;
    bool changedAny = !wasSelected;
    if (m_selCount > (wasSelected ? 1 : 0)) {
        for (ListRow &r : m_rows) {
            if ((r.flags & FlagSelected) && &r != &m_rows[size_t(row)]) {
                r.flags &= ~FlagSelected;
                changedAny = true;
            }
        }
    }
    m_rows[size_t(row)].flags |= FlagSelected;
    m_selCount = 1;
    if (changedAny)
        emit change();
    return changedAny;
}

void ListBox::setSelected(int row, bool on)
{
    if (!validRow(row) || selected(row) == on)
        return;
    if (on && m_selectionMode == SelectionMode::None)
        return;
    if (on && m_selectionMode == SelectionMode::Single) {
        selectOnly(row);
        return;
    }
    m_rows[size_t(row)].flags ^= FlagSelected;
    m_selCount += on ? 1 : -1;
    emit change();
}

int ListBox::listIndex() const
{
    if (m_selCount == 0)
        return -1;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].flags & FlagSelected)
            return int(r);
    }
    return -1;
}

void ListBox::setListIndex(int row)
{
    if (row == -1)
        clearSelection();
    else if (validRow(row) && m_selectionMode != SelectionMode::None)
        selectOnly(row);
}

void ListBox::selectAll()
{
    if (m_selectionMode != SelectionMode::Multiple || m_selCount == rowCount())
        return;
    for (ListRow &r : m_rows)
        r.flags |= FlagSelected;
    m_selCount = rowCount();
    emit change();
}

void ListBox::clearSelection()
{
    if (m_selCount == 0)
        return;
    for (ListRow &r : m_rows)
        r.flags &= ~FlagSelected;
    m_selCount = 0;
    emit change();
}

// --- Sorting

void ListBox::setSortedColumn(int col)
{
    if ((col != -1 && !validColumn(col)) || col == m_sortedColumn)
        return;
    m_sortedColumn = col;
    emit changed();
}

ListBox::SortDirection ListBox::columnSortDirection(int col) const
{
    return validColumn(col) ? SortDirection(m_sortDirections[col]) : SortDirection::None;
}

void ListBox::setColumnSortDirection(int col, SortDirection dir)
{
    if (!validColumn(col) || int(dir) < -1 || int(dir) > 1 || columnSortDirection(col) == dir)
        return;
    m_sortDirections[col] = qint8(dir);
    emit changed();
}

void ListBox::sort()
{
    const int col = m_sortedColumn;
    const SortDirection dir = columnSortDirection(col);
    if (!validColumn(col) || dir == SortDirection::None || m_rows.size() < 2)
        return;

    // A block is a top-level row and the detail rows under it; blocks move
    // as a whole. Keys are case-folded once into one arena, and the first
    // four code units are packed into an integer so that most comparisons
    // never touch the arena.
    struct Block {
        quint64 prefix;
        qsizetype keyOffset;
        int keyLength;
        int first;
        int count;
    };
    std::vector<Block> blocks;
    std::vector<char16_t> keys;
    const quint64 bit = quint64(1) << col;
    for (int r = 0; r < rowCount(); ++r) {
        if (r > 0 && rowDepth(r) > 0) {
            ++blocks.back().count;
            continue;
        }
        const ListRow &row = m_rows[size_t(r)];
        const qsizetype offset = qsizetype(keys.size());
        if (!(row.mask & bit)) {
            // empty key
        } else if (row.flags & FlagWide) {
            const QString folded = cell(r, col).toCaseFolded();
            keys.insert(keys.end(), folded.utf16(), folded.utf16() + folded.size());
        } else {
            const uchar *p = entryOf(row, col);
            qsizetype len;
            p = getVarint(p, len);
            for (qsizetype k = 0; k < len; ++k) {
                const uchar c = p[k];
                keys.push_back(c < 0x80 ? char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c)
                                        : char16_t(QChar::toCaseFolded(char32_t(c))));
            }
        }
        const int length = int(qsizetype(keys.size()) - offset);
        quint64 prefix = 0;
        for (int k = 0; k < 4; ++k)
            prefix = (prefix << 16) | (k < length ? keys[size_t(offset + k)] : 0);
        blocks.push_back({prefix, offset, length, r, 1});
    }

    auto less = [&keys](const Block &a, const Block &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return std::u16string_view(keys.data() + a.keyOffset, size_t(a.keyLength)) <
               std::u16string_view(keys.data() + b.keyOffset, size_t(b.keyLength));
    };
    if (dir == SortDirection::Ascending)
        std::stable_sort(blocks.begin(), blocks.end(), less);
    else
        std::stable_sort(blocks.begin(), blocks.end(), [&](const Block &a, const Block &b) { return less(b, a); });
    std::vector<char16_t>().swap(keys);

    emit layoutAboutToBeChanged();
    std::vector<ListRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newIndex(m_cellTypes.isEmpty() ? 0 : m_rows.size());
    for (const Block &b : blocks) {
        for (int r = b.first; r < b.first + b.count; ++r) {
            if (!newIndex.empty())
                newIndex[size_t(r)] = int(sorted.size());
            sorted.push_back(std::move(m_rows[size_t(r)]));
        }
    }
    m_rows.swap(sorted);
    remapCellTypes(m_cellTypes, [&](int r) { return newIndex[size_t(r)]; });
    emit layoutChanged();
}

// --- User input

void ListBox::userToggleCheck(int row)
{
    if (!enabled() || !validRow(row))
        return;
    setFlag(row, FlagChecked, !cellCheck(row));
    emit cellAction(row, 0);
}

void ListBox::userEditCell(int row, int col, const QString &text)
{
    if (!enabled() || !validRow(row) || !validColumn(col))
        return;
    setCell(row, col, text);
    emit cellAction(row, col);
}

void ListBox::userClickCell(int row, int col)
{
    if (enabled() && validRow(row) && validColumn(col))
        emit cellClick(row, col);
}

void ListBox::userSortColumn(int col)
{
    if (!enabled() || !validColumn(col))
        return;
    emit sortColumn(col);
    SortDirection dir = columnSortDirection(col);
    if (col == m_sortedColumn)
        dir = dir == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending;
    else if (dir == SortDirection::None)
        dir = SortDirection::Ascending;
    setColumnSortDirection(col, dir);
    setSortedColumn(col);
    sort();
}

} // namespace qlm
