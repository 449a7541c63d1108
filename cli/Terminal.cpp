// The width help text is laid out for, and the text wrapped to it.
#include "cli/Cli.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qlm::cli {

int terminalWidth(int fd)
{
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    // Narrower than this, the usage lines themselves would break.
    constexpr int Narrowest = 40;
    if (ok && columns > 0)
        return qMax(Narrowest, columns);
    winsize size{};
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return qMax(Narrowest, int(size.ws_col));
    return 80;
}

QStringList wrapWords(const QString &text, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString helpEntry(const QString &term, const QString &text, int column, int width)
{
    // Below this the text would run down the screen a word a line: it goes
    // under the term instead.
    constexpr int NarrowestText = 24;
    const QString lead = QStringLiteral("  ") + term;
    const bool beside = width - column >= NarrowestText;
    const int indent = beside ? column : 6;
    const QStringList lines = wrapWords(text, qMax(NarrowestText, width - indent));
    QString out;
    int first = 0;
    if (beside && lead.size() < column && !lines.isEmpty()) {
        out = lead.leftJustified(column) + lines.first() + QLatin1Char('\n');
        first = 1;
    } else if (lead.size() <= width) {
        out = lead + QLatin1Char('\n');
    } else {
        // A synopsis wider than the terminal goes on in further lines.
        const QStringList termLines = wrapWords(term, width - 4);
        for (int i = 0; i < termLines.size(); ++i)
            out += QString(i == 0 ? 2 : 4, QLatin1Char(' ')) + termLines.at(i) + QLatin1Char('\n');
    }
    for (int i = first; i < lines.size(); ++i)
        out += QString(indent, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
    return out;
}

} // namespace qlm::cli
