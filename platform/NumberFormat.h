#pragma once

#include <QLocale>
#include <QString>

namespace qlm::NumberFormat {

// A whole number with its thousands grouped by the locale's separator, as the
// pattern "###,###,###" writes it (no leading zeros).
QString grouped(qint64 value, const QLocale &locale = QLocale::system());
// The same with the locale's symbols already looked up (asking the system
// locale for them is slow on a hot path).
QString grouped(qint64 value, const QString &separator, const QString &negativeSign);

// A number with thousands grouped and the given count of decimals, as
// "###,###.0" writes it (always at least one digit before the point).
QString groupedDecimal(double value, int decimals, const QLocale &locale = QLocale::system());

} // namespace qlm::NumberFormat
