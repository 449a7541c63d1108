/*
 * Turns bytes from other programs into QString and tidies them for a recipient import. decode
 * takes UTF-8 when the bytes validate and falls back on a table-driven Windows-1252 decoding.
 * decodeNamed maps a few charset names onto these without a converter. normalised, titleCase and
 * errorLine then shape the text.
 */
#include "recipients/ImportedText.h"

#include <QByteArray>

namespace qlm::ImportedText {

namespace {

// Windows-1252 at 0x80 to 0x9F; the five bytes it leaves undefined keep
// their C1 control character, as browsers and ICU decode them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only A to Z are lowered, enough to compare charset names without regard to case.
QByteArray lowerAscii(QByteArrayView v)
{
    QByteArray out(v.data(), v.size());
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    // Single-byte decoding gives exactly one QChar per byte, so the buffer is sized once and
    // filled in place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (const char b : bytes) {
        const uchar c = uchar(b);
        *o++ = (c >= 0x80 && c < 0xA0) ? QChar(kHighControls[c - 0x80]) : QChar(c);
    }
    return out;
}

QString decode(QByteArrayView bytes)
{
    // The mark is dropped even when the rest then fails validation and goes to Windows-1252.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    return fromWindows1252(bytes);
}

QString decodeNamed(QByteArrayView bytes, QByteArrayView charset)
{
    // Trimmed and lowered first, so " UTF-8 " matches "utf-8".
    const QByteArray name = lowerAscii(charset.trimmed());
    if (name.isEmpty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii")
        return decode(bytes);
    if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "l1")
        return QString::fromLatin1(bytes);
    if (name == "windows-1252" || name == "cp1252" || name == "x-cp1252")
        return fromWindows1252(bytes);
    return {};
}

QString normalised(const QString &text)
{
    QString out = text;
    if (out.contains(QChar(0)))
        out.remove(QChar(0));
    if (out.contains(QLatin1Char('\n'))) {
        // CR LF goes first, so "a\r\nb" becomes "a\rb", not "a\r\rb".
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        out.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }
    return out;
}

QString titleCase(const QString &text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Marks keep combining accents inside a word; an apostrophe or hyphen starts a new one.
        start = !(c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('.'));
    }
    return out;
}

QString errorLine(const QString &address, const QString &reason)
{
    QString shown = address;
    // The cut text is 256 characters plus the ellipsis.
    if (shown.size() > MaxReportedAddress)
        shown = shown.left(MaxReportedAddress) + QChar(0x2026);
    return shown + QLatin1Char('\t') + reason + QLatin1Char('\r');
}

} // namespace qlm::ImportedText
