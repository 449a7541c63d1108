/*
 * Checks the text Application_GetLongVersion builds from a VersionInfo. The text always has major
 * and minor. The expected strings add the bug number only when it is positive, a stage letter, a
 * region suffix from a fixed table and the non-release number in parentheses only when it is
 * positive. A third test ties programVersion and the argument-free Application_GetLongVersion to
 * the build constants in Version.h.
 */
#include "mime/moToolbox.h"

#include "Version.h"

#include <gtest/gtest.h>

#include <string>

using qlm::moToolbox::Application_GetLongVersion;
using qlm::moToolbox::programVersion;
using qlm::moToolbox::VersionInfo;

TEST(moToolboxVersion, LongVersionFromParts)
{
    struct Case {
        VersionInfo version;
        const char *expected;
    };
    // The values run major, minor, bug, stage, region, non-release. A bug of 0 or -1 drops the
    // third number, so 3.1.0 gives "3.1b". Final adds no letter, regions 6 and 99 add no suffix,
    // and a non-release of 0 or less drops the parentheses.
    const Case cases[] = {
        {{3, 1, 2, VersionInfo::Beta, 4, 4}, "3.1.2b-IT (4)"},
        {{3, 1, 0, VersionInfo::Beta, 4, 4}, "3.1b-IT (4)"},
        {{2, 0, 5, VersionInfo::Final, 0, 0}, "2.0.5-US"},
        {{1, 7, 0, VersionInfo::Development, 6, 0}, "1.7d"},
        {{1, 7, 1, VersionInfo::Alpha, 36, 0}, "1.7.1a-RU"},
        {{4, 12, 10, VersionInfo::Final, 14, 12}, "4.12.10-JP (12)"},
        {{0, 9, -1, VersionInfo::Alpha, -1, -2}, "0.9a"},
        {{5, 0, 0, VersionInfo::Final, 99, 3}, "5.0 (3)"},
    };
    for (const Case &c : cases) {
        // The expected text labels each failure, since all cases share one EXPECT_EQ.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Application_GetLongVersion(c.version).toStdString(), std::string(c.expected));
    }
}

TEST(moToolboxVersion, EveryRegionSuffix)
{
    const std::pair<int, const char *> regions[] = {
        {0, "-US"}, {1, "-FR"}, {2, "-UK"}, {3, "-DE"}, {4, "-IT"}, {5, "-NL"},
        {7, "-SE"}, {8, "-ES"}, {10, "-BR"}, {14, "-JP"}, {36, "-RU"},
        // Codes without a suffix, including the gaps between known ones.
        {6, ""}, {9, ""}, {11, ""}, {35, ""}, {37, ""},
    };
    for (const auto &[region, suffix] : regions) {
        SCOPED_TRACE(region);
        // Bug 0, Final and non-release 0 add nothing, so the expected text is just "1.2" plus the
        // region's suffix.
        const VersionInfo v{1, 2, 0, VersionInfo::Final, region, 0};
        EXPECT_EQ(Application_GetLongVersion(v).toStdString(), std::string("1.2") + suffix);
    }
}

TEST(moToolboxVersion, ProgramVersionComesFromBuild)
{
    const VersionInfo v = programVersion();
    EXPECT_EQ(v.major, qlm::version::Major);
    EXPECT_EQ(v.minor, qlm::version::Minor);
    EXPECT_EQ(v.bug, qlm::version::Bug);
    EXPECT_EQ(v.region, qlm::version::Region);
    EXPECT_EQ(v.nonRelease, qlm::version::NonRelease);

    // Version.h gives the stage as a letter. Here "d", "a" and "b" map to their stages, and any
    // other letter counts as Final.
    const std::string letter = qlm::version::Stage;
    const VersionInfo::Stage expected = letter == "d" ? VersionInfo::Development
        : letter == "a"                                 ? VersionInfo::Alpha
        : letter == "b"                                 ? VersionInfo::Beta
                                                        : VersionInfo::Final;
    EXPECT_EQ(v.stage, expected);
    // The argument-free form must give the same text as formatting programVersion() explicitly.
    EXPECT_EQ(Application_GetLongVersion(), Application_GetLongVersion(v));
}
