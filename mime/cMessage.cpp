#include "mime/cMessage.h"

#include "mime/QuotedPrintable.h"

namespace qlm {

QByteArray OutgoingCharset::convert(const QString &text) const { return Charsets::convert(converter, text); }

QString OutgoingCharset::headerText(const QString &text) const
{
    return QuotedPrintable::IsoQuotedPrintableEncode(text, name, converter, asciiBased, asciiCompatible);
}

QString OutgoingCharset::displayName(const QString &text) const
{
    return QuotedPrintable::DisplayName(text, name, converter, asciiBased, asciiCompatible);
}

QByteArray OutgoingCharset::bodyText(const QString &text) const
{
    if (asciiCompatible)
        return QuotedPrintable::QuotedPrintableEncode(convert(text));
    // The line ends must become CRLF before conversion: afterwards they are
    // no longer the bytes CR and LF.
    QString crlf = text;
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return QuotedPrintable::QuotedPrintableEncode(convert(crlf), QuotedPrintable::LineEnds::Binary);
}

} // namespace qlm
