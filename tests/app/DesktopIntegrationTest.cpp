// What the desktop reads to offer the program: the desktop entry, the
// ".qlm" document type, the icon, and where installing puts them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The source root, two levels above the fixtures directory. canonicalFilePath gives an empty
// string if that path doesn't exist.
const QString sourceDir = QFileInfo(QStringLiteral(QLM_TEST_FIXTURES "/../..")).canonicalFilePath();
// The build directory is the one that holds the built program.
const QString buildDir = QFileInfo(QStringLiteral(QLM_QLM_BINARY)).absolutePath();

struct ToolRun {
    // Stays -1 unless the tool exits normally.
    int exitCode = -1;
    QString output;
};

// Runs a tool with stdout and stderr merged. A tool that can't start or runs past 60 seconds is
// killed and returns the default: -1 and no output.
ToolRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        return {};
    }
    // A crash also reports -1, so only a normal exit reports the tool's own code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

} // namespace

TEST(DesktopIntegration, TheDesktopEntryIsValidAndDocumentsAreRecognised)
{
    const ToolRun entry = run(QStringLiteral("desktop-file-validate"), {sourceDir + "/desktop/quilmar-mailer.desktop"});
    EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
    // The validator must also print nothing, so warnings fail the test too.
    EXPECT_TRUE(entry.output.trimmed().isEmpty()) << entry.output.toStdString();

    // The document type, compiled as the desktop compiles it: "*.qlm" names it.
    QTemporaryDir share;
    // The MIME database is built under a temporary share directory instead of the system's.
    ASSERT_TRUE(QDir().mkpath(share.path() + "/mime/packages"));
    ASSERT_TRUE(QFile::copy(sourceDir + "/desktop/quilmar-mailer.xml", share.path() + "/mime/packages/quilmar-mailer.xml"));
    const ToolRun mime = run(QStringLiteral("update-mime-database"), {share.path() + "/mime"});
    ASSERT_EQ(mime.exitCode, 0) << mime.output.toStdString();
    QFile globs(share.path() + "/mime/globs2");
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // Each globs2 line ends in "type:pattern", so this finds the rule mapping "*.qlm" to the type.
    EXPECT_TRUE(globs.readAll().contains(":application/x-quilmar-mailer:*.qlm"));
}

TEST(DesktopIntegration, InstallingPutsEachFileInItsStandardPlace)
{
    QTemporaryDir prefix;
    // Installs the build tree into a temporary prefix.
    const ToolRun install = run(QStringLiteral("cmake"), {"--install", buildDir, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    QStringList expected{"bin/qlm", "share/applications/quilmar-mailer.desktop",
                         "share/mime/packages/quilmar-mailer.xml",
                         "share/icons/hicolor/scalable/apps/quilmar-mailer.svg"};
    // A second binary is expected only if the build produced one.
    if (QFileInfo::exists(buildDir + "/quilmar-mailer"))
        expected << "bin/quilmar-mailer";
    for (const QString &file : expected)
        EXPECT_TRUE(QFileInfo(prefix.path() + '/' + file).isFile()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(prefix.path() + "/bin/qlm").isExecutable());
}
