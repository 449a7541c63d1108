#include "recipients/RecipientSearch.h"

#include <QChar>

#include <algorithm>

namespace qlm::RecipientSearch {

namespace {

void appendAscii(char16_t c, std::u16string &out)
{
    out.push_back(unsigned(c - u'A') < 26u ? char16_t(c + 32) : c);
}

void appendCodePoint(char32_t cp, std::u16string &out)
{
    cp = QChar::toCaseFolded(cp);
    if (QChar::requiresSurrogates(cp)) {
        out.push_back(QChar::highSurrogate(cp));
        out.push_back(QChar::lowSurrogate(cp));
    } else {
        out.push_back(char16_t(cp));
    }
}

// The store hands its cells over as UTF-8 it wrote itself: always whole
// sequences, so a cut one can only be the end of the text.
void appendFoldedUtf8(const uchar *p, const uchar *end, std::u16string &out)
{
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            appendAscii(b, out);
            ++p;
            continue;
        }
        int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        if (end - p <= more)
            return;
        char32_t cp = b & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
        for (++p; more > 0; --more, ++p)
            cp = (cp << 6) | (*p & 0x3F);
        appendCodePoint(cp, out);
    }
}

} // namespace

void appendFolded(QStringView text, std::u16string &out)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            appendAscii(u, out);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendCodePoint(QChar::surrogateToUcs4(u, text[i + 1].unicode()), out);
            ++i;
        } else {
            appendCodePoint(u, out);
        }
    }
}

std::u16string folded(QStringView text)
{
    std::u16string out;
    out.reserve(size_t(text.size()));
    appendFolded(text, out);
    return out;
}

void FoldedRow::read(int row, int columns)
{
    m_columns = std::clamp(columns, 0, int(ListBox::MaxColumns));
    m_utf8.resize(0);
    m_text.clear();
    m_list.appendRowUtf8(row, m_columns, m_utf8, m_ends.data());
    const auto *bytes = reinterpret_cast<const uchar *>(m_utf8.constData());
    qsizetype from = 0;
    for (int c = 0; c < m_columns; ++c) {
        m_starts[size_t(c)] = m_text.size();
        appendFoldedUtf8(bytes + from, bytes + m_ends[size_t(c)], m_text);
        from = m_ends[size_t(c)];
    }
    m_starts[size_t(m_columns)] = m_text.size();
}

std::u16string_view FoldedRow::cell(int col) const
{
    if (col < 0 || col >= m_columns)
        return {};
    const size_t start = m_starts[size_t(col)];
    return std::u16string_view(m_text).substr(start, m_starts[size_t(col) + 1] - start);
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
