/*
 * Formats numbers with their thousands grouped. Each public function works out the sign and
 * digits, then passes the whole-number digits to one grouping helper; the QLocale overload looks
 * up the separator and sign and forwards them.
 */
#include "platform/NumberFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace qlm::NumberFormat {

namespace {
QString groupDigits(const QString &digits, const QString &separator)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains to the right. For
        // "1234567" (size 7) that happens at i=1 (6 left) and i=4 (3 left), giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}
} // namespace

QString grouped(qint64 value, const QString &separator, const QString &negativeSign)
{
    // The magnitude is taken in unsigned arithmetic, where 0 minus the value wraps to the right
    // result. This holds even for the smallest qint64, whose magnitude 9223372036854775808 does
    // not fit back into a signed value.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    const QString digits = groupDigits(QString::number(magnitude), separator);
    return value < 0 ? negativeSign + digits : digits;
}

QString grouped(qint64 value, const QLocale &locale)
{
    return grouped(value, locale.groupSeparator(), locale.negativeSign());
}

QString groupedDecimal(double value, int decimals, const QLocale &locale)
{
    // Rounded once, then split, so 1023.96 with one decimal gives "1,024.0".
    const QString fixed = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString out = groupDigits(point < 0 ? fixed : fixed.left(point), locale.groupSeparator());
    if (point >= 0)
        out += locale.decimalPoint() + fixed.mid(point + 1);
    // The sign is added only if a nonzero digit survives rounding, so -0.04 with one decimal
    // prints "0.0" rather than "-0.0".
    return value < 0 && fixed.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? locale.negativeSign() + out
                                                                                  : out;
}

} // namespace qlm::NumberFormat
