#pragma once

#include <QByteArray>

namespace qlm {

// The message as its recipient's server keeps the data a connection sent:
// no end-of-data line, and the dots doubled at line starts single again.
QByteArray receivedMessage(const QByteArray &sent);

} // namespace qlm
