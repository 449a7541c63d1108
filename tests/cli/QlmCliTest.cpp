#include "app/Main.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

CliRun qlm(const QStringList &args, const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QLM_QLM_BINARY), args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(QlmCommandLine, VersionHelpAndWrongUsage)
{
    qlm::test::TempHome home;
    const CliRun v = qlm({"--version"}, home.path());
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, qlm::Main::mailerVersion() + "\n");
    EXPECT_TRUE(v.out.startsWith("QLM 1."));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Documents")) << "--version touches no folder";

    const CliRun h = qlm({"--help"}, home.path());
    EXPECT_EQ(h.status, 0);
    EXPECT_TRUE(h.out.contains("Usage: qlm")) << h.out.toStdString();
    EXPECT_TRUE(h.out.contains("  env ")) << h.out.toStdString();

    EXPECT_EQ(qlm({"help", "env"}, home.path()).status, 0);
    EXPECT_EQ(qlm({"env", "--help"}, home.path()).status, 0);

    for (const QStringList &bad : {QStringList{}, QStringList{"--bogus"}, QStringList{"nonsense"},
                                   QStringList{"help", "nonsense"}, QStringList{"env", "extra"}}) {
        const CliRun r = qlm(bad, home.path());
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << bad.join(' ').toStdString();
    }
}

TEST(QlmCommandLine, DocumentCommandsStartTheProgramLikeTheDesktop)
{
    qlm::test::TempHome home;
    const CliRun r = qlm({"env"}, home.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString docs = home.path() + "/Documents/Torvane/Quilmar Mailer";
    EXPECT_TRUE(r.out.contains("lists\t" + docs + "/Liste\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("preferences\t" + home.config() + "/Torvane/Quilmar\n"));
    EXPECT_TRUE(QFileInfo(docs + "/Error Logs").isDir());
    EXPECT_TRUE(QFileInfo(home.config() + "/Torvane/Quilmar").isDir());
}

} // namespace
