/*
 * Tests services of Main that stand apart from any single dialog: numbering and menu entries of
 * document windows, window sizing by screen height, the small alert, the daily error log, handling
 * of exceptions thrown from event handlers, application menu commands and the startup document.
 * Each test gets a fresh Main opened on a temporary home, with a shell stub that returns an empty
 * result. A scripted presenter records beeps, dialogs, alerts and opened files or links, and
 * answers dialogs through scripts registered per name.
 */
#include "app/Dlg_AlertSmall.h"
#include "app/Exceptions.h"
#include "app/Main.h"
#include "controls/Timer.h"
#include "document/Dlg_Mail.h"
#include "support/ScriptedPresenter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace qlm;

namespace {

// Builds and opens a fresh Main for each test. applicationFolder and shell are set before Open(),
// so opening already sees them.
class MainServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<Main>(presenter);
        main->applicationFolder = home.path();
        main->shell = [](const QString &) { return ShellResult{}; };
        main->Open();
    }
    // Members are destroyed in reverse order, so main goes first while the presenter and the
    // temporary folder still exist.
    qlm::test::TempHome home;
    qlm::test::ScriptedPresenter presenter;
    std::unique_ptr<Main> main;
};

// Eleven windows get numbers 0 to 10. The first one's title carries no number, and the Window menu
// lists each window under its number as tag.
TEST_F(MainServices, WindowTitlesAndCommandKeys)
{
    QList<Dlg_Mail *> windows;
    for (int i = 0; i < 11; ++i)
        windows << main->Document_NewWindow();

    EXPECT_EQ(windows[0]->title(), "senza titolo");
    EXPECT_EQ(windows[2]->title(), "senza titolo 2");
    EXPECT_EQ(windows[10]->title(), "senza titolo 10");
    // Window_Number holds the last number given, which is 10 after eleven windows.
    EXPECT_EQ(main->Window_Number, 10);
    for (int n = 0; n < 11; ++n) {
        EXPECT_EQ(windows[n]->MailWindowNumber, n);
        EXPECT_EQ(main->WindowPtr.value(n), windows[n]);
        const int idx = main->WindowMenu.indexOfTag(n);
        ASSERT_GE(idx, 0);
        const MenuItem &item = main->WindowMenu.item(idx);
        EXPECT_TRUE(item.visible);
        EXPECT_EQ(item.text, windows[n]->title());
        // Command keys are the single digits 0 to 9, so window 10 gets none.
        EXPECT_EQ(item.commandKey, n < 10 ? QString::number(n) : QString()) << n;
    }

    // Closing never gives a number back; window 0's item is the hidden template.
    delete windows[1];
    delete windows[0];
    // Window 1's item is removed entirely, window 0's item is only hidden, and window 1's
    // WindowPtr slot becomes null.
    EXPECT_EQ(main->WindowMenu.indexOfTag(1), -1);
    EXPECT_FALSE(main->WindowMenu.item(0).visible);
    EXPECT_EQ(main->WindowPtr.value(1), nullptr);
    // Numbering continues from 10, so the next window is 11 even though 0 and 1 are free.
    Dlg_Mail *next = main->Document_NewWindow();
    EXPECT_EQ(next->MailWindowNumber, 11);
    EXPECT_EQ(next->title(), "senza titolo 11");

    // A Window-menu choice brings that window forward.
    int raised = 0;
    QObject::connect(windows[3], &Dlg_Mail::bringToFront, [&] { ++raised; });
    // Choosing the item tagged 3 emits bringToFront on that window once and makes it ActiveWindow.
    main->WindowMenu.choose(main->WindowMenu.indexOfTag(3));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(main->ActiveWindow, windows[3]);
}

// Each case gives a screen height, the window height Document_SetSize should set, and whether the
// width becomes 640 or drops to the window's minWidth of 601. For example, 1500 gives 750 and 640,
// 848 gives 707 and 601, and 599 leaves the 1234 by 4321 set below.
TEST_F(MainServices, WindowSizeFollowsTheScreenHeight)
{
    struct Case {
        int screen;
        int height; // -1: unchanged
        bool width640;
    };
    const Case cases[] = {{1500, 750, true}, {1499, 937, true}, {1299, 928, true}, {1199, 999, true},
                          {848, 707, false}, {599, -1, false}};
    for (const Case &c : cases) {
        presenter.screenH = c.screen;
        Dlg_Mail *w = main->Document_NewWindow();
        // The sizes are set out of range so that any change by Document_SetSize shows up.
        w->width = 1234;
        w->height = 4321;
        w->minWidth = 601;
        main->Document_SetSize();
        if (c.height < 0) {
            EXPECT_EQ(w->height, 4321) << c.screen;
            EXPECT_EQ(w->width, 1234) << c.screen;
        } else {
            EXPECT_EQ(w->height, c.height) << c.screen;
            EXPECT_EQ(w->width, c.width640 ? 640 : 601) << c.screen;
        }
    }
}

// ShowAlert clears AlertResult when the alert opens, centres the 420 by 140 alert on the given
// window, and returns true only when OK is pushed.
TEST_F(MainServices, AlertAnswersAndLooks)
{
    Dlg_Mail *w = main->Document_NewWindow();
    w->left = 100;
    w->top = 50;
    w->width = 640;
    w->height = 600;

    int cancelVisible = -1;
    int left = 0, top = 0;
    QString icon;
    presenter.onDialog("Dlg_AlertSmall", [&](DialogModel &d) {
        auto &a = static_cast<Dlg_AlertSmall &>(d);
        EXPECT_FALSE(main->AlertResult) << "cleared on opening";
        cancelVisible = a.PushCancel.visible();
        left = a.left;
        top = a.top;
        icon = a.icon;
        a.PushCancel.push();
    });
    // It is set to true beforehand so the script can see ShowAlert clear it.
    main->AlertResult = true;
    EXPECT_FALSE(main->ShowAlert("Sicuro?", true, Main::AlertCaution, w));
    EXPECT_EQ(cancelVisible, 1);
    EXPECT_EQ(icon, "caution");
    // Centring traced: left is 100 + 320 - 210 = 210, and top is 50 + 300 - 70 = 280.
    EXPECT_EQ(left, 100 + 640 / 2 - 420 / 2);
    EXPECT_EQ(top, 50 + 600 / 2 - 140 / 2);
    EXPECT_EQ(presenter.beeps, 1);

    presenter.onDialog("Dlg_AlertSmall", [&](DialogModel &d) {
        auto &a = static_cast<Dlg_AlertSmall &>(d);
        cancelVisible = a.PushCancel.visible();
        icon = a.icon;
        a.PushOK.push();
    });
    // With no cancel button, no window passed and OK pushed, the result is true.
    EXPECT_TRUE(main->ShowAlert("Fatto.", false, Main::AlertStop));
    EXPECT_EQ(cancelVisible, 0);
    EXPECT_EQ(icon, "stop");
    // Every message shown is recorded in order, and AlertMessage keeps the last one.
    EXPECT_EQ(presenter.alertMessages, (QStringList{"Sicuro?", "Fatto."}));
    EXPECT_EQ(main->AlertMessage, "Fatto.");
}

// Log_Exception appends one line per call to a file named after the given day in yyyy-MM-dd form,
// inside Folder_ErrorLogs.
TEST_F(MainServices, ErrorLogFileAndLineForm)
{
    main->Log_Exception("[Test] Where", "What happened");
    const QString path = main->errorLogPath(QDate::currentDate());
    EXPECT_TRUE(path.endsWith("/Error Log " + QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_FALSE(QFileInfo(path).fileName().contains('/'));
    const QByteArray text = qlm::test::readFile(path);
    // The pattern must match the whole file: month 1 to 12 and day 1 to 31 without leading zeros,
    // time as two-digit hh:mm:ss, then the source, " - ", the message and a newline.
    const QRegularExpression line(R"(^([1-9]|1[0-2])/([1-9]|[12]\d|3[01]) \d\d:\d\d:\d\d \[Test\] Where - What happened\n$)");
    EXPECT_TRUE(line.match(QString::fromUtf8(text)).hasMatch()) << text.toStdString();

    // Appends, and writes nothing without its folder.
    main->Log_Exception("a", "b");
    EXPECT_EQ(qlm::test::readFile(path).count('\n'), 2);
    // Once Folder_ErrorLogs is removed, the next Log_Exception creates neither the folder nor the
    // file.
    QDir(main->Folder_ErrorLogs).removeRecursively();
    main->Log_Exception("a", "b");
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Each exception type listed with a label, thrown from a timer action, is logged under that label
// with the source "[Main] UnhandledException (event)". Other standard exceptions and a thrown int
// leave no line, and the timer keeps firing in every case.
TEST_F(MainServices, UnhandledExceptionsAreLoggedByKindAndTheProgramGoesOn)
{
    struct Case {
        std::function<void()> raise;
        const char *logged; // "" for none
    };
    const Case cases[] = {
        {[] { throw NilObjectException(); }, "Nil Object Exception"},
        {[] { throw std::out_of_range("x"); }, "Out of Bounds Exception"},
        {[] { throw TypeMismatchException(); }, "Type Mismatch Exception"},
        {[] { throw std::bad_cast(); }, "Illegal cast Exception"},
        {[] { throw StackOverflowException(); }, "Stack overflow Exception"},
        {[] { throw std::runtime_error("other"); }, ""},
        {[] { throw 42; }, ""},
    };
    const QString path = main->errorLogPath(QDate::currentDate());
    for (const Case &c : cases) {
        // Each case starts with no log file, so the text read afterwards belongs to this case
        // alone.
        QFile::remove(path);
        // Thrown from a timer's action, as a real event handler would.
        Timer t;
        int fired = 0;
        QObject::connect(&t, &Timer::action, [&] {
            ++fired;
            c.raise();
        });
        // A 1 ms repeating timer; the loop below waits up to 5 seconds for a second firing, which
        // proves the first throw did not stop it.
        t.setPeriod(1);
        t.setMode(Timer::ModeMultiple);
        QElapsedTimer clock;
        clock.start();
        while (fired < 2 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The timer is switched off before the log is read, so no further throws run in the
        // meantime.
        t.setMode(Timer::ModeOff);
        // A slow machine may let more than one period pass within one turn of the loop.
        EXPECT_GE(fired, 2) << "the timer keeps running after an exception: " << c.logged;
        const QString text = QString::fromUtf8(qlm::test::readFile(path));
        // An empty label means this case must leave the log empty.
        if (*c.logged) {
            EXPECT_TRUE(text.contains(QStringLiteral("[Main] UnhandledException (event) - ") + c.logged))
                << text.toStdString();
        } else {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        }
    }
}

TEST_F(MainServices, MenuCommandsOfTheApplication)
{
    // No guide anywhere: the user is told, nothing opens.
    presenter.answerAlert(true);
    // The alert answer is scripted first, because with no guide Menu_Help shows an alert instead
    // of opening a file.
    main->Menu_Help();
    EXPECT_TRUE(presenter.openedFiles.isEmpty());
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Documentazione"));
    // The html guide is created first and the rtfd one second. On the second pass both exist and
    // the rtfd one is opened.
    for (const char *guide : {"/Documentazione/Quickstart.html", "/Documentazione/Quickstart.rtfd"}) {
        QFile f(home.path() + guide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        main->Menu_Help();
        EXPECT_EQ(presenter.openedFiles.last(), home.path() + guide);
    }
    main->Menu_HomePage();
    main->Menu_SupportPage();
    EXPECT_EQ(presenter.openedUrls.size(), 2);

    main->Prefs_PrinterSettings = "old";
    // A null page-setup answer is the cancelled case.
    presenter.pageSetupAnswer = QString();
    main->Menu_PageSetup();
    EXPECT_EQ(main->Prefs_PrinterSettings, "old") << "cancelled page setup keeps the setting";
    presenter.pageSetupAnswer = "new setup";
    main->Menu_PageSetup();
    EXPECT_EQ(main->Prefs_PrinterSettings, "new setup");

    // Activate must also clear a pending attention request on the presenter.
    presenter.attentionRequested = true;
    main->Activate();
    EXPECT_TRUE(main->Activated);
    EXPECT_FALSE(presenter.attentionRequested);
    main->Deactivate();
    EXPECT_FALSE(main->Activated);
}

// With NewDocAtStartup at 1, NewDocument opens an untitled window as MailDlg and ends the startup
// phase.
TEST_F(MainServices, NewDocumentAtStartupFollowsThePreference)
{
    main->Prefs_NewDocAtStartup = 1;
    main->NewDocument();
    ASSERT_NE(main->MailDlg, nullptr);
    EXPECT_EQ(main->MailDlg->title(), "senza titolo");
    EXPECT_FALSE(main->Startingup);
}

} // namespace
