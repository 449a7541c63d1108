#include "mime/Charsets.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qlm::Charsets {

namespace {

// Menu order. Code 36 is DOS/Windows Thai, whose registered charset name is
// windows-874; the Mac Thai name would make readers decode it wrongly.
// UTF-16 goes out big-endian with a byte-order mark, the same on every
// machine (plain "UTF-16" in ICU follows the machine's byte order).
const Row Table[] = {
    {0, "ISO-8859-1 Europe/America/Africa", "ISO-8859-1", "ISO-8859-1", true, true, false},
    {1, "ISO-8859-2 Eastern Europe", "ISO-8859-2", "ISO-8859-2", true, true, false},
    {2, "ISO-8859-3 SE Europe/miscellaneous", "ISO-8859-3", "ISO-8859-3", true, true, false},
    {3, "ISO-8859-4 Scandinavia/Baltic", "ISO-8859-4", "ISO-8859-4", false, true, false},
    {4, "ISO-8859-5 Cyrillic", "ISO-8859-5", "ISO-8859-5", false, true, false},
    {5, "ISO-8859-6 Arabic", "ISO-8859-6", "ISO-8859-6", false, true, false},
    {6, "ISO-8859-7 Greek", "ISO-8859-7", "ISO-8859-7", false, true, false},
    {7, "ISO-8859-8 Hebrew", "ISO-8859-8", "ISO-8859-8", false, true, false},
    {8, "ISO-8859-9 Turkish", "ISO-8859-9", "ISO-8859-9", false, true, false},
    {9, "ISO-8859-10 Lappish/Nordic/Eskimo", "ISO-8859-10", "ISO-8859-10", false, true, false},
    {10, "ISO-8859-13 Baltic", "ISO-8859-13", "ISO-8859-13", false, true, false},
    {11, "ISO-8859-14 Celtic", "ISO-8859-14", "ISO-8859-14", false, true, false},
    {50, "ISO-8859-15 Europe (€)", "ISO-8859-15", "ISO-8859-15", true, true, false},
    {12, "ISO-2022-JP Japanese", "ISO-2022-JP", "ISO-2022-JP", false, true, false},
    {13, "ISO-2022-CN Chinese Simplified", "ISO-2022-CN", "ISO-2022-CN", false, true, false},
    {14, "ISO-2022-KR Korean", "ISO-2022-KR", "ISO-2022-KR", false, true, true},
    {16, "EUC-CN Chinese (GB2312)", "EUC-CN", "EUC-CN", false, true, false},
    {17, "HZ-GB-2312 HZ Chinese", "HZ-GB-2312", "HZ", false, true, false},
    {18, "X-EUC-TW Chinese Taiwan", "EUC-TW", "EUC-TW", false, true, false},
    {19, "Big5 Chinese Traditional", "Big5", "Big5", false, true, true},
    {21, "Shift-JIS Japanese", "Shift_JIS", "Shift_JIS", false, true, false},
    {60, "EUC-JP Japanese", "EUC-JP", "EUC-JP", false, true, true},
    {23, "US-ASCII Standard 7 bits ASCII", "US-ASCII", "US-ASCII", true, true, false},
    {24, "UTF-8 Universal Alphabet (Unicode UTF8)", "UTF-8", "UTF-8", true, true, false},
    {25, "UTF-16 Universal Alphabet (Unicode UTF16)", "UTF-16", "UTF-16BE,version=1", true, false, true},
    {27, "Windows-1252 Windows Latin1", "windows-1252", "windows-1252", true, true, false},
    {28, "Windows-1250 Windows Latin2", "windows-1250", "windows-1250", true, true, false},
    {29, "Windows-1256 Windows Arabic", "windows-1256", "windows-1256", false, true, false},
    {30, "Windows-1257 Windows Baltic", "windows-1257", "windows-1257", false, true, false},
    {31, "Windows-1251 Windows Cyrillic", "windows-1251", "windows-1251", false, true, false},
    {32, "Windows-1253 Windows Greek", "windows-1253", "windows-1253", false, true, false},
    {33, "Windows-1255 Windows Hebrew", "windows-1255", "windows-1255", false, true, false},
    {34, "Windows-1254 Windows Latin5", "windows-1254", "windows-1254", false, true, false},
    {35, "Windows-1258 Windows Vietnamese", "windows-1258", "windows-1258", false, true, false},
    {36, "Windows-874 DOS/Windows Thai", "windows-874", "windows-874", false, true, false},
};

QByteArrayList &unavailable()
{
    static QByteArrayList names;
    return names;
}

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Owned = std::unique_ptr<UConverter, ConverterCloser>;

// ICU works in chunks of this many units; larger texts stream through.
constexpr int ChunkUnits = 1 << 16;

// ICU's HZ writer opens with a "~}" while still in ASCII, writes "~~" in GB
// mode and leaves the text in GB mode at the end. RFC 1843 readers reject the
// first two, and every piece of text (an encoded word, a body) must end in
// ASCII to be read on its own. GB mode holds byte pairs, none starting "~"
// but the "~}" that ends it.
QByteArray tidyHz(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size() + 4);
    bool gb = false;
    // Leaves GB mode; a GB stretch left empty is taken out rather than closed.
    const auto closeGb = [&] {
        if (out.endsWith("~{"))
            out.chop(2);
        else
            out += "~}";
        gb = false;
    };
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n;) {
        const char c = in.at(i);
        if (c == '~' && i + 1 < n) {
            const char d = in.at(i + 1);
            i += 2;
            if (d == '{') {
                if (!gb)
                    out += "~{";
                gb = true;
            } else if (d == '}') {
                if (gb)
                    closeGb();
            } else if (d == '~' && gb) {
                closeGb(); // the tilde, then on in GB mode as ICU is
                out += "~~~{";
                gb = true;
            } else {
                out += c;
                out += d;
            }
        } else if (gb) {
            out += in.mid(i, 2);
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    if (gb)
        closeGb();
    return out;
}

} // namespace

std::span<const Row> table() { return Table; }

const Row *rowForCode(int code)
{
    const auto it = std::find_if(std::begin(Table), std::end(Table), [code](const Row &r) { return r.code == code; });
    return it == std::end(Table) ? nullptr : it;
}

int codeForMenuItem(const QString &itemText)
{
    const QString word = itemText.section(QLatin1Char(' '), 0, 0);
    for (const Row &r : Table) {
        const QString item = QString::fromUtf8(r.menuItem);
        if (word.compare(item.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive) == 0)
            return r.code;
    }
    return 0;
}

QByteArray systemDefaultEncoding() { return QByteArray(ucnv_getDefaultName()); }

TextConverter TextConverter::open(const QByteArray &encoding)
{
    TextConverter t;
    // ICU opens its default converter for an empty name; here that is no name.
    if (encoding.isEmpty())
        return t;
    for (const QByteArray &n : unavailable())
        if (n.compare(encoding, Qt::CaseInsensitive) == 0)
            return t;
    UErrorCode err = U_ZERO_ERROR;
    Owned c(ucnv_open(encoding.constData(), &err));
    if (U_FAILURE(err) || !c)
        return t;
    // A plain "?" reads better in a message than ICU's default SUB control.
    static const UChar question[] = {u'?'};
    err = U_ZERO_ERROR;
    ucnv_setSubstString(c.get(), question, 1, &err);
    err = U_ZERO_ERROR;
    t.m_hz = qstrcmp(ucnv_getName(c.get(), &err), "HZ") == 0;
    err = U_ZERO_ERROR;
    t.m_utf8 = qstrcmp(ucnv_getName(c.get(), &err), "UTF-8") == 0;
    t.m_template = std::shared_ptr<UConverter>(c.release(), ConverterCloser());
    t.m_encoding = encoding;
    return t;
}

void TextConverter::reset()
{
    if (m_template)
        ucnv_reset(m_template.get());
}

namespace {
// Each conversion works on a fresh copy of the shared converter, so one
// converter may serve several connections at once.
Owned freshCopy(UConverter *templ)
{
    UErrorCode err = U_ZERO_ERROR;
    Owned c(ucnv_clone(templ, &err));
    if (U_FAILURE(err))
        return {};
    if (c)
        ucnv_reset(c.get());
    return c;
}
} // namespace

namespace {
// No lone surrogate in the text. Most text has no surrogate at all, which a
// pass over four code units at a time makes sure of.
bool wellFormedUtf16(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    constexpr quint64 Mask = 0xF800F800F800F800ULL, Surrogates = 0xD800D800D800D800ULL;
    constexpr quint64 Ones = 0x0001000100010001ULL, Highs = 0x8000800080008000ULL;
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        const quint64 v = (w & Mask) ^ Surrogates; // a zero unit for each surrogate
        if (((v - Ones) & ~v & Highs) != 0)
            break;
    }
    for (; i < n; ++i) {
        const QChar ch(p[i]);
        if (ch.isHighSurrogate() && i + 1 < n && QChar(p[i + 1]).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            return false;
    }
    return true;
}
} // namespace

QByteArray TextConverter::fromUnicode(QStringView text) const
{
    if (!m_template || text.isEmpty())
        return {};
    if (m_utf8) {
        // Every character has its UTF-8 form; only a lone surrogate needs the
        // converter's "?", so well-formed text takes Qt's fast path.
        if (wellFormedUtf16(text))
            return text.toUtf8();
    }
    Owned c = freshCopy(m_template.get());
    if (!c)
        return {};
    UErrorCode err = U_ZERO_ERROR;

    QByteArray out;
    out.reserve(text.size() + 16);
    const int maxChar = ucnv_getMaxCharSize(c.get());
    QByteArray buf(qsizetype(UCNV_GET_MAX_BYTES_FOR_STRING(ChunkUnits, maxChar)), Qt::Uninitialized);
    const UChar *src = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *const srcEnd = src + text.size();
    // One pass to the end, then the flush that closes shift states (the
    // return to ASCII of ISO-2022, for example).
    for (;;) {
        char *target = buf.data();
        err = U_ZERO_ERROR;
        const UChar *const sliceEnd = srcEnd - src > ChunkUnits ? src + ChunkUnits : srcEnd;
        const bool last = sliceEnd == srcEnd;
        ucnv_fromUnicode(c.get(), &target, buf.data() + buf.size(), &src, sliceEnd, nullptr, last, &err);
        out.append(buf.constData(), target - buf.data());
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err))
            break;
        if (last && src == srcEnd)
            break;
    }
    return m_hz ? tidyHz(out) : out;
}

QString TextConverter::toUnicode(QByteArrayView bytes) const
{
    if (!m_template || bytes.isEmpty())
        return {};
    Owned c = freshCopy(m_template.get());
    if (!c)
        return {};
    UErrorCode err = U_ZERO_ERROR;

    QString out;
    out.reserve(bytes.size());
    QString buf(ChunkUnits, Qt::Uninitialized);
    const char *src = bytes.data();
    const char *const srcEnd = src + bytes.size();
    for (;;) {
        UChar *target = reinterpret_cast<UChar *>(buf.data());
        err = U_ZERO_ERROR;
        const char *const sliceEnd = srcEnd - src > ChunkUnits ? src + ChunkUnits : srcEnd;
        const bool last = sliceEnd == srcEnd;
        ucnv_toUnicode(c.get(), &target, target + buf.size(), &src, sliceEnd, nullptr, last, &err);
        out.append(buf.constData(), target - reinterpret_cast<UChar *>(buf.data()));
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err))
            break;
        if (last && src == srcEnd)
            break;
    }
    return out;
}

QByteArray convert(const TextConverter &converter, QStringView text)
{
    return converter.isValid() ? converter.fromUnicode(text) : text.toUtf8();
}

UnavailableForTest::UnavailableForTest(QByteArrayList encodings) { unavailable() = std::move(encodings); }

UnavailableForTest::~UnavailableForTest() { unavailable().clear(); }

} // namespace qlm::Charsets
