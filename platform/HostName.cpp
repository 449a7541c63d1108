#include "platform/HostName.h"

#include <QProcess>

namespace qlm {

ShellResult runShellCommand(const QString &commandLine)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!p.waitForStarted(5000))
        return {};
    // The commands answer at once; a hung one must not stop the program starting.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    ShellResult r;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return r;
}

namespace HostName {

static QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? text : text.left(end);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

QString lookUp(const ShellRunner &shell)
{
    if (!shell)
        return {};
    // A command that exits well but prints nothing has not answered either.
    ShellResult r = shell(QString::fromLatin1(HostNameCommand));
    QString name = r.ok ? firstLine(r.output).trimmed() : QString();
    if (!name.isEmpty()) {
        if (!name.contains(QLatin1Char('.')))
            name += QLatin1String(".local");
        return name;
    }
    r = shell(QString::fromLatin1(RouteAddressCommand));
    return r.ok ? firstLine(r.output).trimmed() : QString();
}

} // namespace HostName
} // namespace qlm
