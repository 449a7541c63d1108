#include "content/MailRules.h"

#include "platform/TextFile.h"

#include <limits>

namespace qlm::MailRules {

qint64 Val(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            break; // absurdly long numbers stop growing instead of overflowing
        v = v * 10 + (text.at(i).unicode() - '0');
    }
    return negative ? -v : v;
}

HostPort splitServer(const QString &field, int secureIndex, int plainPort, int securePort)
{
    HostPort hp;
    const qsizetype colon = field.indexOf(QLatin1Char(':'));
    hp.host = colon < 0 ? field : field.left(colon);
    const qint64 port = colon < 0 ? 0 : Val(field.mid(colon + 1));
    // A port beyond the valid range is kept, so connecting fails with a clear
    // error instead of quietly going elsewhere.
    if (port <= 0)
        hp.port = secureIndex != 0 ? securePort : plainPort;
    else
        hp.port = int(qMin<qint64>(port, std::numeric_limits<int>::max()));
    return hp;
}

qint64 pauseMilliseconds(const QString &itemText)
{
    const qsizetype colon = itemText.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    const qint64 hours = Val(itemText.left(colon));
    const qint64 minutes = Val(itemText.mid(colon + 1));
    return (hours * 3600 + minutes * 60) * 1000;
}

QStringList splitLines(const QString &text)
{
    // A line end at the very end, or no text at all, still leaves a (last,
    // empty) line here, where the file reader's form leaves none.
    QStringList lines = TextFile::lines(text);
    if (text.isEmpty() || text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        lines.append(QString());
    return lines;
}

QString bodyAfterMarker(const QString &body)
{
    const qsizetype first = body.indexOf(StartMarker);
    if (first < 0)
        return body;
    const qsizetype from = first + StartMarker.size();
    const qsizetype next = body.indexOf(StartMarker, from);
    return next < 0 ? body.mid(from) : body.mid(from, next - from);
}

QString webAddress(const QString &body)
{
    const qsizetype first = body.indexOf(StartMarker);
    if (first < 0)
        return splitLines(body).value(0);
    // The rest of the marker's own line is the first line.
    return splitLines(body.mid(first + StartMarker.size())).value(1);
}

QString recipientField(const QString &line, int n)
{
    qsizetype start = 0;
    for (int f = 1; f < n; ++f) {
        start = line.indexOf(QLatin1Char('\t'), start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = line.indexOf(QLatin1Char('\t'), start);
    return line.mid(start, end < 0 ? -1 : end - start);
}

} // namespace qlm::MailRules
