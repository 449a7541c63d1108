/*
 * Tests what Main::Open does on a temporary home. It creates and unlocks the preferences and
 * document folders, moves an old settings file and old folders from beside the program into their
 * new places with text re-encoded as UTF-8, forces fixed connection settings, finds a spelling
 * dictionary and works out the host name. The fixture builds Main without opening it, so each test
 * can place files first and then call Open or restart. The HostName tests at the end run the
 * lookup against scripted answers and a real shell.
 */
#include "app/Dlg_AlertSmall.h"
#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "support/ScriptedPresenter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>

using namespace qlm;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

class MainStartup : public ::testing::Test {
protected:
    // Open() is left to each test so that files can be placed before startup. The shell stub
    // always answers "testhost" plus a newline.
    void SetUp() override
    {
        appDir = home.path() + QStringLiteral("/app");
        QDir().mkpath(appDir);
        main = std::make_unique<Main>(presenter);
        main->applicationFolder = appDir;
        main->shell = [](const QString &) { return ShellResult{true, QStringLiteral("testhost\n")}; };
    }
    // Destroys the current Main before building and opening a new one on the same home and program
    // folder, as a second launch would.
    void restart()
    {
        main.reset();
        main = std::make_unique<Main>(presenter);
        main->applicationFolder = appDir;
        main->shell = [](const QString &) { return ShellResult{true, QStringLiteral("testhost\n")}; };
        main->Open();
    }

    // Every item under home with its size and modification time.
    QStringList snapshot() const
    {
        QStringList items;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo fi = it.fileInfo();
            // Size and modification time in milliseconds, so that even a rewrite with the same
            // bytes shows up.
            items << fi.filePath() + QLatin1Char(' ') + QString::number(fi.size()) + QLatin1Char(' ') +
                         QString::number(fi.lastModified().toMSecsSinceEpoch());
        }
        // Sorted because directory iteration order is not fixed, which lets two snapshots compare
        // equal.
        items.sort();
        return items;
    }

    // Expected document folder under home; preferences go under the config folder instead.
    QString docs() const { return home.path() + QStringLiteral("/Documents/Torvane/Quilmar Mailer"); }
    QString prefs() const { return home.config() + QStringLiteral("/Torvane/Quilmar"); }

    qlm::test::TempHome home;
    QString appDir;
    qlm::test::ScriptedPresenter presenter;
    std::unique_ptr<Main> main;
};

// All six folders end up as writable directories and no progress window is shown. A second start
// changes no file's size or time.
TEST_F(MainStartup, FirstStartCreatesTheSixFoldersAndASecondChangesNothing)
{
    main->Open();
    EXPECT_EQ(main->Folder_Prefs, prefs());
    EXPECT_EQ(main->Folder_Documents, docs());
    EXPECT_EQ(main->Folder_Lists, docs() + "/Liste");
    EXPECT_EQ(main->Folder_ConnectionLogs, docs() + "/Connection Logs");
    EXPECT_EQ(main->Folder_ErrorLogs, docs() + "/Error Logs");
    EXPECT_EQ(main->Folder_Trash, docs() + "/Old files");
    for (const QString &f : {main->Folder_Prefs, main->Folder_Documents, main->Folder_Lists,
                             main->Folder_ConnectionLogs, main->Folder_ErrorLogs, main->Folder_Trash}) {
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
        EXPECT_TRUE(QFileInfo(f).isWritable()) << f.toStdString();
    }
    EXPECT_TRUE(presenter.shownDialogs.isEmpty()) << "nothing to move, so no progress window";
    EXPECT_TRUE(QDir(main->Folder_Trash).isEmpty());

    // The snapshot taken here lets the restart prove that a second Open creates and touches
    // nothing.
    const QStringList before = snapshot();
    restart();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(presenter.shownDialogs.isEmpty());
}

// A Liste folder left read-only gets its owner write permission back during Open.
TEST_F(MainStartup, LockedFoldersAreUnlocked)
{
    const QString lists = docs() + "/Liste";
    QDir().mkpath(lists);
    QFile::setPermissions(lists, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    main->Open();
    EXPECT_TRUE(QFileInfo(lists).permissions() & QFileDevice::WriteOwner);
}

TEST_F(MainStartup, OldSettingsFileMovesOnlyWhenTheNewOneIsMissing)
{
    // "Café" in the old platform's 8-bit encoding: é is 0x8E there.
    writeFile(home.config() + "/Quilmar Mailer Preferences", QByteArray("Font=\tCaf\x8E\r"));
    // The old Accounts file already has a counterpart in the new folder, so it must stay where it
    // is.
    writeFile(home.config() + "/Quilmar Mailer Accounts", "old accounts");
    writeFile(prefs() + "/Accounts", "new accounts");

    main->Open();

    // The moved Preferences file is re-encoded as UTF-8 and keeps its CR line end.
    EXPECT_EQ(readFile(prefs() + "/Preferences"), QByteArray("Font=\tCaf\xC3\xA9\r"));
    EXPECT_FALSE(QFileInfo::exists(home.config() + "/Quilmar Mailer Preferences"));
    // The old file is not deleted but put into Old files under the documents folder.
    EXPECT_TRUE(QFileInfo::exists(docs() + "/Old files/Quilmar Mailer Preferences"));

    EXPECT_EQ(readFile(prefs() + "/Accounts"), QByteArray("new accounts"));
    EXPECT_EQ(readFile(home.config() + "/Quilmar Mailer Accounts"), QByteArray("old accounts"));

    // Exactly one progress window appears, because something was moved.
    ASSERT_EQ(presenter.shownDialogs, QStringList{"ProgressWindow"});
}

TEST_F(MainStartup, OldFoldersBesideTheProgramAreCopiedThenPutAside)
{
    writeFile(appDir + "/Liste/Clienti", "a\xE0");            // Mac Roman 0xE0 is the double dagger
    writeFile(appDir + "/Liste/Fornitori", "old");
    writeFile(appDir + "/Liste/.nascosto", "hidden");
    // A file of the same name already in the new Liste folder is kept in place of the old one.
    writeFile(docs() + "/Liste/Fornitori", "kept");
    writeFile(appDir + "/.Error Logs/x", "hidden folder");  // not the folder we look for
    writeFile(appDir + "/Connection Logs/log1", "log");

    main->Open();

    // The list file is re-encoded as UTF-8 when it is copied.
    EXPECT_EQ(readFile(docs() + "/Liste/Clienti"), QByteArray("a\xE2\x80\xA1"));
    EXPECT_EQ(readFile(docs() + "/Liste/Fornitori"), QByteArray("kept"));
    // Dot files inside an old folder are not copied.
    EXPECT_FALSE(QFileInfo::exists(docs() + "/Liste/.nascosto"));
    EXPECT_EQ(readFile(docs() + "/Connection Logs/log1"), QByteArray("log"));
    // Once copied, each old folder is moved into Old files rather than left beside the program.
    EXPECT_FALSE(QFileInfo::exists(appDir + "/Liste"));
    EXPECT_TRUE(QFileInfo(docs() + "/Old files/Liste").isDir());
    EXPECT_TRUE(QFileInfo(docs() + "/Old files/Connection Logs").isDir());
    // A hidden folder whose name only resembles a known one is left alone.
    EXPECT_TRUE(QFileInfo::exists(appDir + "/.Error Logs/x"));
    EXPECT_EQ(presenter.shownDialogs.count("ProgressWindow"), 1) << "one window for the whole move";
}

// Open overwrites the connection settings with fixed values whatever was set before, builds the
// mailer version string and completes the host name.
TEST_F(MainStartup, FixedSettingsOverrideWhatWasLoadedAndVersionIsSet)
{
    main->Prefs_SMTPTimeOut = 1;
    main->Prefs_SMTPChunkSize = 2;
    main->Open();
    EXPECT_EQ(main->Prefs_SMTPRetries, 5);
    EXPECT_EQ(main->Prefs_SMTPTimeOut, 120000);
    EXPECT_EQ(main->Prefs_SMTPChunkSize, 65536);
    EXPECT_EQ(main->Prefs_SMTPSendWait, 0);
    EXPECT_EQ(main->MaxConnections, 50);
    EXPECT_EQ(main->Prefs_MailerVersion, "QLM " + main->Prefs_AppVersion);
    EXPECT_FALSE(main->Prefs_AppVersion.isEmpty());
    // The stub's "testhost\n" is trimmed and, having no dot, gets .local appended.
    EXPECT_EQ(main->Prefs_HostName, "testhost.local");
    // No window exists yet, so the last window number is -1.
    EXPECT_EQ(main->Window_Number, -1);
    EXPECT_EQ(main->HelpItemText, "Aiuto Quilmar Mailer");
    EXPECT_EQ(main->AboutItemText, "Informazioni su Quilmar Mailer...");
    EXPECT_EQ(main->HomePageItemText, "Torvane Home Page");
    // Startingup stays true after Open until NewDocument runs, even when no document gets made.
    EXPECT_TRUE(main->Startingup);
    main->Prefs_NewDocAtStartup = 0;
    main->NewDocument();
    EXPECT_FALSE(main->Startingup);
}

// Spell checking as you type is turned on only when a dictionary is found, and a dictionary
// bundled with the program is preferred to the system one.
TEST_F(MainStartup, SpellCheckingAsYouTypeNeedsADictionary)
{
    const QString system = findItalianDictionary(systemDictionaryFolders());
    ASSERT_FALSE(system.isEmpty()) << "hunspell-it missing: run scripts/setup";
    // With dictionaryFolders pointing at a folder that does not exist, no dictionary is found, the
    // preference is forced to 0 and no checker is made.
    main->dictionaryFolders = {home.path() + "/no-dictionaries"};
    main->Open();
    EXPECT_TRUE(main->SpellingCheckerFile.isEmpty());
    EXPECT_EQ(main->Prefs_SpellCheckingAsYouType, 0);
    EXPECT_EQ(main->spellChecker(), nullptr);

    // The system's dictionary.
    restart();
    // The restarted Main keeps its default dictionaryFolders, so it finds the system file.
    EXPECT_EQ(main->SpellingCheckerFile, system);
    EXPECT_EQ(main->Prefs_SpellCheckingAsYouType, 1);
    ASSERT_NE(main->spellChecker(), nullptr);

    // One that comes with the program is used first.
    const QString bundle = appDir + "/Components/Libraries/SpellingChecker.bundle";
    QDir().mkpath(bundle);
    // Both the .dic and .aff files are copied into the bundle under the name it_IT.
    for (const char *ext : {".dic", ".aff"})
        ASSERT_TRUE(QFile::copy(QFileInfo(system).path() + "/" + QFileInfo(system).completeBaseName() + ext,
                                bundle + "/it_IT" + ext));
    restart();
    EXPECT_EQ(main->SpellingCheckerFile, bundle + "/it_IT.dic");
    EXPECT_EQ(main->Prefs_SpellCheckingAsYouType, 1);
}

// One scripted lookup: the answer to the hostname command, the answer to the fallback command, and
// the expected name.
struct HostCase {
    const char *label;
    ShellResult hostname;
    ShellResult route;
    const char *expected;
};

TEST(HostName, RuleForEachAnswer)
{
    // Rules traced: a name without a dot gets .local, only the first line counts and blanks are
    // trimmed. When hostname fails or answers blank, the fallback is used trimmed and as is. When
    // both fail the result is empty even if they printed something.
    const HostCase cases[] = {
        {"bare name gets .local", {true, "mailer\n"}, {true, "10.0.0.2\n"}, "mailer.local"},
        {"dotted name unchanged", {true, "mx.example.org\nsecond line\n"}, {true, "10.0.0.2\n"}, "mx.example.org"},
        {"blanks trimmed", {true, "  mailer  \n"}, {false, ""}, "mailer.local"},
        {"fallback gets nothing appended", {false, ""}, {true, "192.0.2.7\n"}, "192.0.2.7"},
        {"empty answer counts as failure", {true, "\n"}, {true, " 192.0.2.8 \n"}, "192.0.2.8"},
        {"both fail", {false, "noise"}, {false, "noise"}, ""},
    };
    for (const HostCase &c : cases) {
        QStringList asked;
        const ShellRunner shell = [&](const QString &cmd) {
            asked << cmd;
            // Any command other than HostNameCommand gets the fallback answer, so the stub does
            // not depend on that command's text.
            return cmd == QLatin1String(HostName::HostNameCommand) ? c.hostname : c.route;
        };
        EXPECT_EQ(HostName::lookUp(shell), QString::fromUtf8(c.expected)) << c.label;
        // hostname is asked first in every case.
        EXPECT_EQ(asked.first(), "hostname") << c.label;
    }
}

TEST(HostName, RealShellRunsCommandsAndReportsFailure)
{
    // Output comes back untrimmed, including a missing final newline, and a non-zero exit status
    // counts as failure.
    const ShellResult ok = runShellCommand("printf 'a.b\\nc'");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.output, "a.b\nc");
    EXPECT_FALSE(runShellCommand("exit 3").ok);
    // The real lookup answers something sensible on this machine.
    const QString name = HostName::lookUp(runShellCommand);
    EXPECT_FALSE(name.contains(QLatin1Char('\n')));
    EXPECT_EQ(name, name.trimmed());
}

} // namespace
