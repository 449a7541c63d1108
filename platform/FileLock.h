#pragma once

#include <QString>

namespace qlm::FileLock {

// A "locked" item is one its owner may not write; unlocking adds the
// owner's write bit.
bool isLocked(const QString &path);
bool unlock(const QString &path);

} // namespace qlm::FileLock
