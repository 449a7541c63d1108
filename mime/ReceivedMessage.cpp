/*
 * Turns the bytes a connection sent back into the message as stored: a final end-of-data line
 * loses its dot and CRLF, and a doubled dot at a line start becomes one.
 */
#include "mime/ReceivedMessage.h"

namespace qlm {

QByteArray receivedMessage(const QByteArray &sent)
{
    QByteArray in = sent;
    if (in.endsWith("\r\n.\r\n"))
        in.chop(3);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const bool lineStart = i == 0 || in.at(i - 1) == '\n';
        if (lineStart && in.at(i) == '.' && i + 1 < in.size() && in.at(i + 1) == '.')
            continue;
        out += in.at(i);
    }
    return out;
}

} // namespace qlm
