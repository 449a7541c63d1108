/*
 * Whole-file write and read helpers for tests; a read that cannot open the file gives empty bytes.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qlm::test {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Makes any missing parent folders first, else opening the file would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace qlm::test
