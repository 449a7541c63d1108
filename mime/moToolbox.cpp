#include "mime/moToolbox.h"

#include "Version.h"

#include <string_view>

namespace qlm::moToolbox {

namespace {

const char *stageLetter(VersionInfo::Stage stage)
{
    switch (stage) {
    case VersionInfo::Development: return "d";
    case VersionInfo::Alpha: return "a";
    case VersionInfo::Beta: return "b";
    case VersionInfo::Final: break;
    }
    return "";
}

VersionInfo::Stage stageFromLetter(std::string_view letter)
{
    if (letter == "d")
        return VersionInfo::Development;
    if (letter == "a")
        return VersionInfo::Alpha;
    if (letter == "b")
        return VersionInfo::Beta;
    return VersionInfo::Final;
}

const char *regionSuffix(int region)
{
    switch (region) {
    case 0: return "-US";
    case 1: return "-FR";
    case 2: return "-UK";
    case 3: return "-DE";
    case 4: return "-IT";
    case 5: return "-NL";
    case 7: return "-SE";
    case 8: return "-ES";
    case 10: return "-BR";
    case 14: return "-JP";
    case 36: return "-RU";
    default: return "";
    }
}

} // namespace

VersionInfo programVersion()
{
    VersionInfo v;
    v.major = version::Major;
    v.minor = version::Minor;
    v.bug = version::Bug;
    v.stage = stageFromLetter(version::Stage);
    v.region = version::Region;
    v.nonRelease = version::NonRelease;
    return v;
}

QString Application_GetLongVersion(const VersionInfo &version)
{
    QString s = QString::number(version.major) + u'.' + QString::number(version.minor);
    if (version.bug > 0)
        s += u'.' + QString::number(version.bug);
    s += QLatin1StringView(stageLetter(version.stage));
    s += QLatin1StringView(regionSuffix(version.region));
    if (version.nonRelease > 0)
        s += QLatin1StringView(" (") + QString::number(version.nonRelease) + u')';
    return s;
}

QString Application_GetLongVersion()
{
    return Application_GetLongVersion(programVersion());
}

} // namespace qlm::moToolbox
