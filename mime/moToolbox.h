#pragma once

#include <QString>

namespace qlm::moToolbox {

// The pieces a version string is made of.
struct VersionInfo {
    enum Stage { Development, Alpha, Beta, Final };

    int major = 0;
    int minor = 0;
    int bug = 0;
    Stage stage = Final;
    int region = 0;
    int nonRelease = 0;
};

// The version this program was built as.
VersionInfo programVersion();

// Long form of a version, e.g. "3.1.2b-IT (4)".
QString Application_GetLongVersion(const VersionInfo &version);
QString Application_GetLongVersion();

} // namespace qlm::moToolbox
