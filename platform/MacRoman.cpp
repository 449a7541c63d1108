/*
 * Converts between QString and Mac Roman bytes through ICU's "macintosh" converter, falling back
 * to Latin-1 when the converter cannot be opened or a conversion fails.
 */
#include "platform/MacRoman.h"

#include <unicode/ucnv.h>

#include <memory>

namespace qlm::MacRoman {

namespace {
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Each call opens a fresh converter, which the unique_ptr closes; a failed open gives null.
Converter open()
{
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("macintosh", &err));
    if (U_FAILURE(err))
        return {};
    return c;
}
} // namespace

bool available() { return open() != nullptr; }

QString decode(const QByteArray &bytes)
{
    Converter c = open();
    if (!c || bytes.isEmpty())
        return c ? QString() : QString::fromLatin1(bytes);
    QString out(bytes.size(), Qt::Uninitialized); // one UTF-16 unit per byte suffices
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                    bytes.constData(), int32_t(bytes.size()), &err);
    // This warning means the output exactly filled the buffer and left no room for a terminator,
    // which is expected here.
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return QString::fromLatin1(bytes);
    out.truncate(n);
    return out;
}

QByteArray encode(const QString &text)
{
    Converter c = open();
    if (!c || text.isEmpty())
        return c ? QByteArray() : text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &err);
    // The error is reset so a failure to set the "?" substitute does not fail the conversion
    // itself.
    err = U_ZERO_ERROR;
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return text.toLatin1();
    out.truncate(n);
    return out;
}

} // namespace qlm::MacRoman
