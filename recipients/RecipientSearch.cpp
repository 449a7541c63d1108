/*
 * Case-folds text for recipient searches and matches it. folded and FoldedText turn UTF-16 or
 * UTF-8 cells into case-folded UTF-16, and RowCells fetches a row's cells as UTF-8 into one reused
 * buffer. Finder or matches then tests the folded cell against a folded rule. ASCII is folded
 * inline; other code points go through QChar::toCaseFolded and are written back as one unit or as
 * a surrogate pair.
 */
#include "recipients/RecipientSearch.h"

#include <QChar>

#include <algorithm>

namespace qlm::RecipientSearch {

namespace {

// Unsigned wraparound lets one compare cover 'A' to 'Z': any unit below 'A' turns into a huge
// value and fails the test.
inline char16_t foldAscii(char16_t c) { return unsigned(c - u'A') < 26u ? char16_t(c + 32) : c; }

// Writes the folded code point at out; returns the position after it.
inline char16_t *putCodePoint(char32_t cp, char16_t *out)
{
    cp = QChar::toCaseFolded(cp);
    if (QChar::requiresSurrogates(cp)) {
        *out++ = QChar::highSurrogate(cp);
        *out++ = QChar::lowSurrogate(cp);
    } else {
        *out++ = char16_t(cp);
    }
    return out;
}

} // namespace

std::u16string folded(QStringView text)
{
    std::u16string out(2 * size_t(text.size()), u'\0'); // room for a pair from any unit
    char16_t *o = out.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            *o++ = foldAscii(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A high surrogate followed by a low one is folded as one code point. A lone surrogate
            // falls to the branch below and is folded as it stands.
            o = putCodePoint(QChar::surrogateToUcs4(u, text[i + 1].unicode()), o);
            ++i;
        } else {
            o = putCodePoint(u, o);
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

// Grows to at least twice the current size, so a long run of appends costs amortized constant
// time.
void FoldedText::grow(size_t n) { m_buffer.resize(std::max(m_size + n, 2 * m_buffer.size())); }

void FoldedText::appendUtf8(QByteArrayView utf8)
{
    // Room enough: a character folded takes no more UTF-16 units than it
    // had UTF-8 bytes.
    char16_t *const start = room(size_t(utf8.size()));
    char16_t *o = start;
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const uchar *const end = p + utf8.size();
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            *o++ = foldAscii(b);
            ++p;
            continue;
        }
        // The lead byte gives the sequence length: below 0xE0 two bytes, below 0xF0 three,
        // otherwise four. A sequence cut off by the end of the input stops the decoding there.
        int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        if (end - p <= more)
            break;
        char32_t cp = b & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
        for (++p; more > 0; --more, ++p)
            cp = (cp << 6) | (*p & 0x3F);
        o = putCodePoint(cp, o);
    }
    m_size += size_t(o - start);
}

void RowCells::read(int row, int columns)
{
    m_columns = std::clamp(columns, 0, int(ListBox::MaxColumns));
    m_utf8.resize(0);
    // The list writes the cells' bytes one after another and each cell's end offset into m_ends;
    // cell slices the bytes by those offsets.
    m_list.appendRowUtf8(row, m_columns, m_utf8, m_ends.data());
}

QByteArrayView RowCells::cell(int col) const
{
    if (col < 0 || col >= m_columns)
        return {};
    const qsizetype from = col > 0 ? m_ends[size_t(col) - 1] : 0;
    return QByteArrayView(m_utf8.constData() + from, m_ends[size_t(col)] - from);
}

Finder::Finder(std::u16string_view needle) : m_needle(needle)
{
    const size_t m = m_needle.size();
    // Horspool's table: a window whose last unit never appears earlier in the needle moves on by
    // the whole needle. For "abc" the shift is 2 for 'a', 1 for 'b' and 3 for everything else.
    m_shift.fill(quint32(std::max<size_t>(m, 1)));
    // Characters sharing a low byte share a shift: the smallest of theirs,
    // which never jumps over a match.
    for (size_t i = 0; i + 1 < m; ++i)
        m_shift[m_needle[i] & 0xFF] = quint32(m - 1 - i);
}

bool Finder::foundIn(std::u16string_view text) const
{
    const size_t m = m_needle.size();
    if (m == 0)
        return true;
    const char16_t last = m_needle[m - 1];
    const char16_t *const t = text.data();
    for (size_t i = 0; i + m <= text.size();) {
        const char16_t c = t[i + m - 1];
        // The rest of the window is compared only when its last unit equals the needle's, and then
        // in a single call.
        if (c == last && std::char_traits<char16_t>::compare(t + i, m_needle.data(), m - 1) == 0)
            return true;
        i += m_shift[c & 0xFF];
    }
    return false;
}

bool matches(Condition condition, std::u16string_view text, std::u16string_view rule)
{
    switch (condition) {
    case Condition::Contains:
        return text.find(rule) != std::u16string_view::npos;
    case Condition::NotContains:
        return text.find(rule) == std::u16string_view::npos;
    case Condition::Equals:
        return text == rule;
    case Condition::NotEquals:
        return text != rule;
    case Condition::StartsWith:
        return text.starts_with(rule);
    case Condition::EndsWith:
        return text.ends_with(rule);
    case Condition::Greater:
        // Ordering is by UTF-16 code unit, so characters outside the BMP sort by their surrogates.
        return text > rule;
    case Condition::Less:
        return text < rule;
    case Condition::GreaterOrEqual:
        return text >= rule;
    case Condition::LessOrEqual:
        return text <= rule;
    }
    return false;
}

} // namespace qlm::RecipientSearch
