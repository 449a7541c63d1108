#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QStringView>

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Looking for a few ASCII characters in long text, and lines read and
// written in large blocks. A merge makes one pass over a whole message body,
// a document file holds a line per recipient and a list a cell per column,
// a million of each, so the scans go a block of characters at a time.
namespace qlm::TextScan {

// ---------------------------------------------------------------------------
// UTF-16 text

// The first a or b at or after from; -1 for none. Both must be ASCII.
inline qsizetype indexOfEither(QStringView s, qsizetype from, char a, char b)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = qMax<qsizetype>(0, from);
#if defined(__SSE2__)
    // Narrowed to bytes, anything above 255 saturates and cannot pass for
    // an ASCII character.
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
        const __m128i bytes = _mm_packus_epi16(lo, hi);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == char16_t(uchar(a)) || p[i] == char16_t(uchar(b)))
            return i;
    return -1;
}

inline qsizetype indexOf(QStringView s, qsizetype from, char c) { return indexOfEither(s, from, c, c); }

// ---------------------------------------------------------------------------
// Bytes

namespace detail {
// A block of bytes compared at once: 16 with SSE2, else 8 as one word
// (little-endian machines), else none. A match is a bit set in a mask,
// bit i for byte i of the block, or bit 8i + 7 for the word.
#if defined(__SSE2__)
constexpr qsizetype kBlock = 16;
inline quint64 blockMatches(const char *p, char a, char b)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
    return quint32(_mm_movemask_epi8(hits));
}
inline int firstMatch(quint64 mask) { return std::countr_zero(mask); }
#elif Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr qsizetype kBlock = 8;
// Bit 7 of each byte is set where that byte of word is c.
inline quint64 wordMatches(quint64 word, char c)
{
    constexpr quint64 low7 = 0x7f7f7f7f7f7f7f7full;
    const quint64 x = word ^ (0x0101010101010101ull * uchar(c));
    return ~(((x & low7) + low7) | x | low7);
}
inline quint64 blockMatches(const char *p, char a, char b)
{
    quint64 word;
    std::memcpy(&word, p, 8);
    return wordMatches(word, a) | wordMatches(word, b);
}
inline int firstMatch(quint64 mask) { return std::countr_zero(mask) / 8; }
#else
constexpr qsizetype kBlock = 0;
inline quint64 blockMatches(const char *, char, char) { return 0; }
inline int firstMatch(quint64) { return 0; }
#endif
} // namespace detail

// The first byte in [p, end) that is a or b; end for none.
inline const char *findEither(const char *p, const char *end, char a, char b)
{
    using namespace detail;
    if constexpr (kBlock > 0) {
        for (; end - p >= kBlock; p += kBlock)
            if (const quint64 hits = blockMatches(p, a, b))
                return p + firstMatch(hits);
    }
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
}

// The first a or b at or after from; -1 for none.
inline qsizetype indexOfEither(QByteArrayView s, qsizetype from, char a, char b)
{
    const char *begin = s.data();
    const char *end = begin + s.size();
    if (from >= s.size())
        return -1;
    const char *hit = findEither(begin + qMax<qsizetype>(0, from), end, a, b);
    return hit == end ? -1 : hit - begin;
}

inline qsizetype indexOf(QByteArrayView s, qsizetype from, char c) { return indexOfEither(s, from, c, c); }

// The value of a hexadecimal digit, or -1 for any other character.
inline int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Makes every TAB, CR and LF of the n bytes a blank: text that must stay
// one field of one line.
inline void blankSeparators(char *p, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // A block at a time, separators or not: each TAB, CR or LF of the block
    // is swapped for a blank in the register.
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i blank = _mm_set1_epi8(' ');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
        if (_mm_movemask_epi8(hit))
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i),
                             _mm_or_si128(_mm_andnot_si128(hit, v), _mm_and_si128(hit, blank)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\t' || p[i] == '\r' || p[i] == '\n')
            p[i] = ' ';
}

// How many bytes of s are c.
inline qsizetype count(QByteArrayView s, char c)
{
    const char *p = s.data();
    const char *end = p + s.size();
    qsizetype n = 0;
#if defined(__SSE2__)
    // Each match takes one from a byte counter (a match compares as -1);
    // the counters are summed before any of them can wrap.
    const __m128i want = _mm_set1_epi8(c);
    auto sum = [](__m128i counts) {
        const __m128i halves = _mm_sad_epu8(counts, _mm_setzero_si128());
        return qsizetype(_mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4));
    };
    __m128i counts = _mm_setzero_si128();
    int blocks = 0;
    for (; end - p >= 16; p += 16) {
        counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), want));
        if (++blocks == 255) {
            n += sum(counts);
            counts = _mm_setzero_si128();
            blocks = 0;
        }
    }
    n += sum(counts);
#endif
    for (; p < end; ++p)
        n += *p == c;
    return n;
}

// Splits text at sep into fields in one pass: field k goes to out[slot[k]],
// or nowhere when slot[k] is negative. The last field ends at the next sep;
// fields past the end of the text leave their slots as they are. Returns
// how many fields the text gave (at most N).
template <size_t N>
int splitFields(QByteArrayView text, char sep, const std::array<int, N> &slot, QByteArrayView *out)
{
    using namespace detail;
    const char *start = text.data();
    const char *end = start + text.size();
    const char *p = start;
    size_t k = 0;
    auto cut = [&](const char *stop) {
        if (slot[k] >= 0)
            out[slot[k]] = QByteArrayView(start, stop - start);
        start = stop + 1;
        return ++k == N;
    };
    if constexpr (kBlock > 0) {
        for (; end - p >= kBlock; p += kBlock)
            for (quint64 hits = blockMatches(p, sep, sep); hits; hits &= hits - 1)
                if (cut(p + firstMatch(hits)))
                    return int(N);
    }
    for (; p < end; ++p)
        if (*p == sep && cut(p))
            return int(N);
    cut(end);
    return int(k);
}

// How many bytes from the start are plain ASCII (below 0x80).
inline qsizetype asciiPrefix(const uchar *p, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        if (high)
            return i + std::countr_zero(unsigned(high));
    }
#endif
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

inline qsizetype asciiPrefix(QByteArrayView s)
{
    return asciiPrefix(reinterpret_cast<const uchar *>(s.data()), s.size());
}

// Whether all n bytes are plain ASCII. Short cells are the rule, so the
// last block is read overlapping the one before rather than byte by byte.
inline bool isAscii(const uchar *p, qsizetype n)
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

inline bool isAscii(QByteArrayView s) { return isAscii(reinterpret_cast<const uchar *>(s.data()), s.size()); }

// ---------------------------------------------------------------------------
// Lines

// Lines split at CR, LF or CR LF, from a device read in large blocks or
// from bytes in memory. A line is a view without its end: into the reader's
// block, valid until the next call, or into the bytes themselves.
class LineReader {
public:
    explicit LineReader(QIODevice &in, qsizetype blockSize = 1 << 20);
    explicit LineReader(QByteArrayView bytes);

    // The next line; false once the input is used up.
    bool next(QByteArrayView &line);
    // Bytes of the lines handed out, each with one byte of its end (the LF
    // of a CR LF is not counted).
    qint64 consumed() const { return m_consumed; }
    // The device refused a read; the lines before it were handed out.
    bool failed() const { return m_failed; }

private:
    void refill();

    QIODevice *m_in = nullptr;
    qsizetype m_blockSize = 0;
    QByteArray m_buf;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    qsizetype m_scan = 0; // bytes before this are known to hold no line end
    qint64 m_consumed = 0;
    bool m_skipLF = false;
    bool m_eof = false;
    bool m_failed = false;
};

inline bool LineReader::next(QByteArrayView &line)
{
    for (;;) {
        if (m_skipLF && m_pos < m_size) {
            if (m_data[m_pos] == '\n')
                ++m_pos;
            m_skipLF = false;
            m_scan = m_pos;
        }
        if (!m_skipLF) {
            const char *end = m_data + m_size;
            const char *hit = findEither(m_data + qMax(m_scan, m_pos), end, '\r', '\n');
            if (hit != end) {
                const qsizetype i = hit - m_data;
                line = QByteArrayView(m_data + m_pos, i - m_pos);
                m_skipLF = *hit == '\r';
                m_pos = i + 1;
                m_scan = m_pos;
                m_consumed += line.size() + 1;
                return true;
            }
            m_scan = m_size;
        }
        if (m_eof) {
            m_skipLF = false;
            if (m_pos >= m_size)
                return false;
            line = QByteArrayView(m_data + m_pos, m_size - m_pos);
            m_consumed += line.size();
            m_pos = m_size;
            return true;
        }
        refill();
    }
}

// Gathers lines and hands them to the device in large blocks. Every line
// ends with a CR, the line end of this program's own files.
class LineWriter {
public:
    explicit LineWriter(QIODevice &out, qsizetype flushBytes = 1 << 20);

    void append(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
        m_size += bytes.size();
    }
    void append(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    // Bytes that must stay one field of one line: TAB, CR and LF become
    // blanks.
    void appendField(QByteArrayView bytes)
    {
        // An offset, not a pointer: appending may move the buffer.
        const qsizetype at = m_size;
        append(bytes);
        blankSeparators(m_data + at, bytes.size());
    }
    void tab() { append('\t'); }
    void end()
    {
        append('\r');
        if (m_size >= m_flushBytes)
            flush();
    }
    // Hands what is gathered to the device; false once a write has failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    // Room for size more bytes; the buffer grows as lines need it.
    char *room(qsizetype size)
    {
        if (m_size + size > m_buf.size())
            grow(size);
        return m_data + m_size;
    }
    void grow(qsizetype size);

    QIODevice &m_out;
    qsizetype m_flushBytes;
    QByteArray m_buf;
    char *m_data;
    qsizetype m_size = 0;
    bool m_failed = false;
};

} // namespace qlm::TextScan
