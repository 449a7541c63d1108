#pragma once

#include <QByteArray>
#include <QString>

namespace qlm::MacRoman {

// Text in the 8-bit encoding of the other platform (legacy documents,
// settings of old installations, style-record offsets).
QString decode(const QByteArray &bytes);
// Characters Mac Roman cannot hold become "?".
QByteArray encode(const QString &text);
// False when the converter is missing from the ICU data.
bool available();

} // namespace qlm::MacRoman
