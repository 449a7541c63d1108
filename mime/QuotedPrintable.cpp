#include "mime/QuotedPrintable.h"

#include <QList>

#include <algorithm>
#include <array>

namespace qlm::QuotedPrintable {

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

// What the body encoder does with each byte.
enum Kind : unsigned char { Literal, Escape, Blank, Cr, Lf };

constexpr std::array<unsigned char, 256> kinds(bool binary)
{
    std::array<unsigned char, 256> k{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 33 && b <= 126 && b != '=' && b != '.')
            k[b] = Literal;
        else if (b == ' ' || b == '\t')
            k[b] = Blank;
        else if (!binary && b == '\r')
            k[b] = Cr;
        else if (!binary && b == '\n')
            k[b] = Lf;
        else
            k[b] = Escape;
    }
    return k;
}

constexpr auto TextKinds = kinds(false);
constexpr auto BinaryKinds = kinds(true);

// A line holds at most 76 characters: 75 and the "=" of a soft break.
constexpr int LineRoom = 75;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Bytes the Q form writes as escapes. Besides what is not ASCII and the "?"
// that would end the word, "=" and "_" are escaped too: left bare, a decoder
// reads them as the start of an escape and as a blank.
bool qEscaped(unsigned char b) { return b > 126 || b < 32 || b == '?' || b == '=' || b == '_'; }

// Without any of these the converted text needs no encoded word at all.
bool forcesWord(unsigned char b) { return b > 126 || b < 32 || b == '?' || b == '='; }

QByteArray qText(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ') {
            out += '_';
        } else if (qEscaped(b)) {
            out += '=';
            out += Hex[b >> 4];
            out += Hex[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
}

} // namespace

QByteArray QuotedPrintableEncode(QByteArrayView data, LineEnds lineEnds)
{
    const auto &kind = lineEnds == LineEnds::Binary ? BinaryKinds : TextKinds;
    const auto *in = reinterpret_cast<const unsigned char *>(data.data());
    const qsizetype n = data.size();

    QByteArray out;
    qsizetype used = 0;
    out.resize(n + n / 8 + 64);
    int col = 0;

    // Room is made a block at a time: a byte gives at most three characters,
    // and a soft break (three more) comes at most once per 73 of them.
    constexpr qsizetype Block = 4096;
    constexpr qsizetype BlockRoom = (Block + 1) * 3 + ((Block + 1) * 3 / 73 + 4) * 3;
    qsizetype i = 0;
    while (i < n) {
        if (out.size() - used < BlockRoom)
            out.resize(std::max(out.size() * 2, used + BlockRoom));
        char *p = out.data() + used;
        const qsizetype end = std::min(n, i + Block);
        for (; i < end; ++i) {
            const unsigned char b = in[i];
            unsigned char k = kind[b];
            if (k == Literal && col < LineRoom) { // the common case first
                *p++ = char(b);
                ++col;
                continue;
            }
            if (k == Blank) {
                // A blank before a line end or at the very end would be lost
                // in transport: RFC 2045 wants it escaped there.
                const bool trailing = i + 1 == n || kind[in[i + 1]] == Cr || kind[in[i + 1]] == Lf;
                k = trailing ? Escape : Literal;
            }
            switch (k) {
            case Literal:
                if (col >= LineRoom) {
                    *p++ = '=', *p++ = '\r', *p++ = '\n';
                    col = 0;
                }
                *p++ = char(b);
                ++col;
                break;
            case Escape:
                if (col + 3 > LineRoom) {
                    *p++ = '=', *p++ = '\r', *p++ = '\n';
                    col = 0;
                }
                *p++ = '=', *p++ = Hex[b >> 4], *p++ = Hex[b & 15];
                col += 3;
                break;
            case Cr:
                if (i + 1 < n && in[i + 1] == '\n')
                    ++i; // CR LF is one line end (the block may end one byte late)
                [[fallthrough]];
            case Lf:
                *p++ = '\r', *p++ = '\n';
                col = 0;
                break;
            }
        }
        used = p - out.constData();
    }
    out.resize(used);
    return out;
}

QByteArray decode(QByteArrayView encoded)
{
    QByteArray out;
    out.reserve(encoded.size());
    const qsizetype n = encoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = encoded[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 2 < n && hexValue(encoded[i + 1]) >= 0 && hexValue(encoded[i + 2]) >= 0) {
            out += char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
        } else if (i + 1 < n && encoded[i + 1] == '\n') {
            i += 1;
        } else if (i + 2 < n && encoded[i + 1] == '\r' && encoded[i + 2] == '\n') {
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString IsoQuotedPrintableEncode(const QString &text, const QString &charset,
                                 const Charsets::TextConverter &converter, bool asciiBased, bool asciiCompatible)
{
    if (text.isEmpty() || (asciiBased && isAscii(text)))
        return text;

    // UTF-16 is listed as ASCII-based, but its bytes are not ASCII: a Q form
    // of it would put NUL bytes in the header.
    const bool qForm = asciiBased && asciiCompatible;
    const QByteArray bytes = Charsets::convert(converter, text);
    if (qForm && std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return forcesWord(uchar(c)); }))
        return QString::fromLatin1(bytes);

    const QByteArray head = "=?" + charset.toLatin1() + (qForm ? "?Q?" : "?B?");
    const auto word = [&](const QByteArray &b) {
        return head + (qForm ? qText(b) : b.toBase64()) + "?=";
    };
    const QByteArray whole = word(bytes);
    if (whole.size() <= MaxEncodedWord)
        return QString::fromLatin1(whole);

    // Too long for one word: cut between characters, never inside one. Each
    // piece is converted by itself, so stateful sets close every word.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()))
            starts.append(i);
    const qsizetype count = starts.size();
    starts.append(text.size());
    const auto wordOf = [&](qsizetype from, qsizetype to) {
        return word(Charsets::convert(converter, QStringView(text).sliced(starts[from], starts[to] - starts[from])));
    };

    QByteArrayList words;
    qsizetype from = 0;
    while (from < count) {
        // Every character costs at least one character of the word, so no
        // word can hold more than 75 of them; search the longest that fits.
        qsizetype best = from + 1;
        QByteArray bestWord = wordOf(from, best);
        qsizetype lo = best + 1;
        qsizetype hi = std::min(count, from + MaxEncodedWord);
        if (bestWord.size() > MaxEncodedWord)
            hi = 0; // one character that does not fit alone still makes a word
        while (lo <= hi) {
            const qsizetype mid = (lo + hi) / 2;
            QByteArray w = wordOf(from, mid);
            if (w.size() <= MaxEncodedWord) {
                best = mid;
                bestWord = std::move(w);
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        words.append(bestWord);
        from = best;
    }
    return QString::fromLatin1(words.join("\r\n "));
}

} // namespace qlm::QuotedPrintable
