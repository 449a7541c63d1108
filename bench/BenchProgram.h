#pragma once

// What every benchmark needs around the program: a home of its own, a
// started Main in it, and the plain file copy the readers and writers are
// measured against.
#include "app/Main.h"
#include "platform/SecretStore.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

#include <unistd.h>

namespace qlm::bench {

// Points HOME and the configuration folder at home, so nothing of the user's
// is read or written.
inline void useHome(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
}

// Starts main with its program folder at folder, no shell commands and
// passwords kept in memory.
inline void start(Main &main, const QString &folder)
{
    main.applicationFolder = folder;
    main.shell = [](const QString &) { return ShellResult{}; };
    main.setSecretStore(std::make_unique<MemorySecretStore>());
    main.Open();
}

// A copy in 1 MB blocks through user space, as a reader or writer of the
// file has to go: what the disk and the page cache allow at best. With
// sync, it returns once the disk holds the copy.
inline bool copyFile(const QString &from, const QString &to, bool sync = false)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            return !sync || ::fdatasync(out.handle()) == 0;
        if (out.write(block.constData(), n) != n)
            return false;
    }
}

} // namespace qlm::bench
