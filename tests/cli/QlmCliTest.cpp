/*
 * Runs the command-line program as a child process under a throwaway home folder and checks its
 * exit status and its output. Version and help print to standard output and exit with 0. Any wrong
 * usage exits with 2 and writes to the error stream. The env command creates the documents and
 * preferences folders and prints their paths.
 */
#include "app/Main.h"
#include "support/QlmProcess.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using qlm::test::QlmRun;

// Puts the arguments first so calls read shorter; the run itself happens in runQlm.
QlmRun qlm(const QStringList &args, const qlm::test::TempHome &home) { return qlm::test::runQlm(home, args); }

TEST(QlmCommandLine, VersionHelpAndWrongUsage)
{
    qlm::test::TempHome home;
    const QlmRun v = qlm({"--version"}, home);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.text(), qlm::Main::mailerVersion() + "\n");
    EXPECT_TRUE(v.text().startsWith("QLM 1."));
    // Printing the version must not create the documents folder.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Documents")) << "--version touches no folder";

    const QlmRun h = qlm({"--help"}, home);
    EXPECT_EQ(h.status, 0);
    EXPECT_TRUE(h.text().contains("Usage: qlm")) << h.text().toStdString();
    EXPECT_TRUE(h.text().contains("  env ")) << h.text().toStdString();

    EXPECT_EQ(qlm({"help", "env"}, home).status, 0);
    EXPECT_EQ(qlm({"env", "--help"}, home).status, 0);
    // A command of several forms shows them all.
    const QlmRun import = qlm({"help", "import"}, home);
    EXPECT_EQ(import.status, 0);
    // Help for import prints one usage line for each of its three forms.
    EXPECT_EQ(import.text().count("Usage: qlm import DOC "), 3) << import.text().toStdString();

    // No arguments, an unknown option, an unknown command, help for an unknown command and an
    // extra argument must each exit with 2 and leave a message on the error stream.
    for (const QStringList &bad : {QStringList{}, QStringList{"--bogus"}, QStringList{"nonsense"},
                                   QStringList{"help", "nonsense"}, QStringList{"env", "extra"}}) {
        const QlmRun r = qlm(bad, home);
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << bad.join(' ').toStdString();
    }
}

TEST(QlmCommandLine, DocumentCommandsStartTheProgramLikeTheDesktop)
{
    qlm::test::TempHome home;
    const QlmRun r = qlm({"env"}, home);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString docs = home.path() + "/Documents/Torvane/Quilmar Mailer";
    EXPECT_TRUE(r.text().contains("lists\t" + docs + "/Liste\n")) << r.text().toStdString();
    EXPECT_TRUE(r.text().contains("preferences\t" + home.config() + "/Torvane/Quilmar\n"));
    EXPECT_TRUE(QFileInfo(docs + "/Error Logs").isDir());
    EXPECT_TRUE(QFileInfo(home.config() + "/Torvane/Quilmar").isDir());
}

} // namespace
