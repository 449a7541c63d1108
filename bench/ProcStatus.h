#pragma once

// A process's memory figures, from its status file.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace qlm::bench {

// The field's figure in kB ("VmRSS:" now, "VmHWM:" the peak) of process
// pid, 0 for this one; -1 when it cannot be read.
inline qint64 statusKB(const char *field, qint64 pid = 0)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline double statusMB(const char *field, qint64 pid = 0) { return double(statusKB(field, pid)) / 1024.0; }

} // namespace qlm::bench
