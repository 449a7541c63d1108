/*
 * Names the encodings documents use and converts text into one of them with ICU. It falls back to
 * UTF-8 when the converter cannot be opened or the conversion fails.
 */
#include "content/TextUtilities.h"

#include <unicode/ucnv.h>

#include <memory>

namespace qlm::TextUtilities {

QByteArray UTF8Encoding()
{
    static const QByteArray name("UTF-8");
    return name;
}

QByteArray SystemEncoding()
{
    static const QByteArray name("macintosh");
    return name;
}

QByteArray ConvertFromUTF8(const QString &text, const QByteArray &encoding)
{
    // The deleter closes the converter on every return path.
    struct Closer {
        void operator()(UConverter *c) const { ucnv_close(c); }
    };
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, Closer> c(ucnv_open(encoding.constData(), &err));
    if (encoding.isEmpty() || U_FAILURE(err) || !c)
        return text.toUtf8();
    if (text.isEmpty())
        return {};
    err = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &err);
    err = U_ZERO_ERROR;
    // The buffer takes ICU's worst case for this many UTF-16 units and is cut back to the n bytes
    // written.
    QByteArray out(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(c.get())), Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return text.toUtf8();
    out.truncate(n);
    return out;
}

QByteArray GuessEncodingOrDefault(const QString &text)
{
    // Kana are only written in Japanese; ideographs alone could be Chinese.
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // The ranges are the Hiragana and Katakana blocks and the half-width katakana forms.
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F))
            return QByteArrayLiteral("Shift_JIS");
    }
    return SystemEncoding();
}

} // namespace qlm::TextUtilities
