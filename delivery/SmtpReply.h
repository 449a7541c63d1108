#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <utility>

namespace qlm {

// One complete reply of an SMTP server: every line as received (CR LF
// removed) and the code of its last line, the one the client acts on.
struct SmtpReply {
    int code = 0;
    QStringList lines;

    // What one received line is: RFC 5321 wants three digits (2-5, 0-5,
    // 0-9), then "-" on all lines but the last, which has a blank and text or
    // nothing at all.
    enum class LineKind { NotAReply, More, Last };
    static LineKind lineKind(QByteArrayView line)
    {
        if (line.size() < 3 || line[0] < '2' || line[0] > '5' || line[1] < '0' || line[1] > '5' || line[2] < '0' ||
            line[2] > '9')
            return LineKind::NotAReply;
        if (line.size() == 3 || line[3] == ' ')
            return LineKind::Last;
        return line[3] == '-' ? LineKind::More : LineKind::NotAReply;
    }

    // The reply made of these lines, the last of which ends it.
    static SmtpReply of(QStringList lines)
    {
        SmtpReply reply;
        reply.code = lines.last().left(3).toInt();
        reply.lines = std::move(lines);
        return reply;
    }

    const QString &lastLine() const { return lines.last(); }
    // The EHLO keywords: each line without its code, in capitals.
    QStringList keywords() const
    {
        QStringList out;
        for (const QString &l : lines)
            out << l.mid(4).trimmed().toUpper();
        return out;
    }
};

} // namespace qlm
