/*
 * Treats an existing file its owner may not write as locked, and unlocks it by adding the owner's
 * write bit to its current permissions.
 */
#include "platform/FileLock.h"

#include <QFile>
#include <QFileInfo>

namespace qlm::FileLock {

bool isLocked(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner);
}

bool unlock(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    if (fi.permissions() & QFileDevice::WriteOwner)
        return true;
    return QFile::setPermissions(path, fi.permissions() | QFileDevice::WriteOwner);
}

} // namespace qlm::FileLock
