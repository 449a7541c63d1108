#include "mime/QuotedPrintable.h"

#include "platform/TextScan.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cstring>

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

// Bytes the Q form writes as escapes. Besides what is not ASCII and the "?"
// that would end the word, "=" and "_" are escaped too: left bare, a decoder
// reads them as the start of an escape and as a blank.
bool qEscaped(unsigned char b) { return b > 126 || b < 32 || b == '?' || b == '=' || b == '_'; }

// Without any of these the converted text needs no encoded word at all.
bool forcesWord(unsigned char b) { return b > 126 || b < 32 || b == '?' || b == '='; }

// The "Q" form of an encoded word: a blank as "_", the bytes `escaped`
// names as "=XX", the rest as they are.
template <typename Escaped>
QByteArray qEncode(const QByteArray &bytes, Escaped escaped)
{
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ') {
            out += '_';
        } else if (escaped(b)) {
            out += '=';
            out += Hex[b >> 4];
            out += Hex[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

QByteArray qText(const QByteArray &bytes) { return qEncode(bytes, qEscaped); }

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
        if (i + 2 < n && TextScan::hexValue(encoded[i + 1]) >= 0 && TextScan::hexValue(encoded[i + 2]) >= 0) {
            out += char(TextScan::hexValue(encoded[i + 1]) * 16 + TextScan::hexValue(encoded[i + 2]));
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

namespace {

// Bytes a word in a display name may show as they are (RFC 2047, 5 (3)):
// anything else could end the phrase or the address before it is decoded.
bool phraseLiteral(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' || b == '*' ||
           b == '+' || b == '-' || b == '/';
}

QByteArray qPhraseText(const QByteArray &bytes)
{
    return qEncode(bytes, [](unsigned char b) { return !phraseLiteral(b); });
}

// The text as encoded words of at most 75 characters, joined by CRLF and a
// blank.
QString encodedWords(const QString &text, const QString &charset, const Charsets::TextConverter &converter, bool qForm,
                     bool phrase, const QByteArray &bytes)
{
    const QByteArray head = "=?" + charset.toLatin1() + (qForm ? "?Q?" : "?B?");
    const auto word = [&](const QByteArray &b) {
        return head + (qForm ? (phrase ? qPhraseText(b) : qText(b)) : b.toBase64()) + "?=";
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

// RFC 5322 atext: what a display name may hold outside quotes.
bool atext(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        return true;
    return u < 128 && std::strchr("!#$%&'*+-/=?^_`{|}~", char(u)) && u != 0;
}

} // namespace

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
    return encodedWords(text, charset, converter, qForm, false, bytes);
}

QString DisplayName(const QString &text, const QString &charset, const Charsets::TextConverter &converter,
                    bool asciiBased, bool asciiCompatible)
{
    if (text.isEmpty())
        return text;
    // ASCII words are written as they are even in a set that is not
    // ASCII-based: every one of them keeps ASCII, and a reader need decode
    // nothing to find the name.
    const bool qForm = asciiBased && asciiCompatible;

    // Words that need encoding and words that do not go in runs: a run of
    // the first kind is one encoded word (the blanks inside it encoded, as
    // readers differ on blanks between two encoded words), a run of the
    // second kind stays as atoms, or one quoted string when it holds
    // specials. "=?" in plain text would be read as an encoded word.
    const auto needsWord = [](QStringView word) {
        return !std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() < 128; }) ||
               word.contains(QLatin1String("=?"));
    };
    const auto plain = [](QStringView run) {
        if (std::all_of(run.cbegin(), run.cend(), [](QChar c) { return c == QLatin1Char(' ') || atext(c); }))
            return run.toString();
        QString quoted;
        quoted.reserve(run.size() + 8);
        quoted += QLatin1Char('"');
        for (const QChar c : run) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
        return quoted;
    };

    QString out;
    const QStringView all(text);
    const qsizetype n = text.size();
    qsizetype runFrom = -1, runTo = 0;
    bool runEncoded = false;
    const auto flush = [&] {
        if (runFrom < 0)
            return;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        const QStringView run = all.sliced(runFrom, runTo - runFrom);
        out += runEncoded
                   ? encodedWords(run.toString(), charset, converter, qForm, true, Charsets::convert(converter, run))
                   : plain(run);
    };
    for (qsizetype i = 0; i < n;) {
        if (text.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && text.at(end) != QLatin1Char(' '))
            ++end;
        const bool encoded = needsWord(all.sliced(i, end - i));
        if (runFrom >= 0 && encoded != runEncoded) {
            flush();
            runFrom = -1;
        }
        if (runFrom < 0) {
            runFrom = i;
            runEncoded = encoded;
        }
        runTo = end;
        i = end;
    }
    flush();
    return out;
}

QString FoldHeaderLine(const QString &line, bool *fits)
{
    if (fits)
        *fits = true;
    // Folds already in it only make lines shorter.
    if (line.size() <= FoldWidth)
        return line;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    QString out;
    out.reserve(line.size() + line.size() / 32 + 8);
    // Never between the field name and its value.
    const qsizetype valueFrom = line.indexOf(QLatin1Char(':')) + 2;
    qsizetype segmentFrom = 0;
    bool first = true;
    while (segmentFrom <= line.size()) {
        qsizetype segmentEnd = line.indexOf(QLatin1String("\r\n"), segmentFrom);
        if (segmentEnd < 0)
            segmentEnd = line.size();
        if (!first)
            out += QLatin1String("\r\n");
        first = false;
        qsizetype start = segmentFrom;
        // A fold goes before the first blank of a run, so that no line ends
        // up with blanks only.
        const auto foldable = [&](qsizetype p) {
            return p > start && p > valueFrom && blank(line.at(p)) && !blank(line.at(p - 1));
        };
        while (segmentEnd - start > FoldWidth) {
            qsizetype p = -1;
            for (qsizetype q = start + FoldWidth; q > start; --q)
                if (foldable(q)) {
                    p = q;
                    break;
                }
            if (p < 0)
                for (qsizetype q = start + FoldWidth + 1; q < segmentEnd; ++q)
                    if (foldable(q)) {
                        p = q;
                        break;
                    }
            qsizetype rest = p;
            while (rest >= 0 && rest < segmentEnd && blank(line.at(rest)))
                ++rest;
            if (p < 0 || rest == segmentEnd)
                break;
            if (p - start > MaxHeaderLine && fits)
                *fits = false;
            out += QStringView(line).sliced(start, p - start);
            out += QLatin1String("\r\n");
            start = p;
        }
        if (segmentEnd - start > MaxHeaderLine && fits)
            *fits = false;
        out += QStringView(line).sliced(start, segmentEnd - start);
        segmentFrom = segmentEnd + 2;
    }
    return out;
}

} // namespace qlm::QuotedPrintable
