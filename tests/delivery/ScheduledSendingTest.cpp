// When and from where a run starts: a run that waits for its moment, a run
// that goes on after the last recipient reached, and the new run after
// recipients were left unsent.
#include "delivery/DeliverySupport.h"
#include "document/Dlg_AlertUnsentMessages.h"
#include "document/ScheduleDialogs.h"
#include "support/ScriptedServer.h"

#include <QLocale>

using namespace qlm;
using namespace qlm::test;

namespace {

// Fixture for scheduled and resumed runs. The document's clock is the now member, so a test moves
// time by assigning to now, and the title is set so that title changes can be checked.
class ScheduledSending : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        setServer(srv.port());
        // The lambda reads now at each call, so later assignments to now take effect without
        // reinstalling it.
        doc->Schedule_Now = [this] { return now; };
        doc->setTitle(QStringLiteral("Campagna"));
    }
    // The schedule dialog shows the moment and OK is pressed.
    void answerSchedule(const QDateTime &when)
    {
        // Whenever the schedule dialog is shown, the handler fills in the moment and presses OK,
        // as a user would.
        presenter.onDialog(QStringLiteral("Dlg_Schedule"), [when](DialogModel &d) {
            auto &dialog = static_cast<Dlg_Schedule &>(d);
            dialog.show(when);
            dialog.PB_Ok.push();
        });
    }
    // Whether the named menu command is currently enabled.
    bool on(const char *command) const { return doc->Menus.command(QLatin1String(command)).enabled; }
    // A moment on the clock's current day, seconds zero.
    QDateTime at(int hour, int minute) const { return QDateTime(now.date(), QTime(hour, minute)); }
    // Waits up to 3000 ms for the server to finish, then checks that every scripted step was
    // consumed. The transcript is printed on failure.
    void expectScriptsUsed()
    {
        EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    }

    // The seconds matter: 10:15:00 is already past at 10:16:20, which the past-moment test relies
    // on.
    QDateTime now{QDate(2030, 4, 10), QTime(10, 16, 20)};
    ScriptedServer srv;
};

// Prepends the greeting and EHLO exchange that every connection opens with.
QStringList session(const QStringList &messages)
{
    return QStringList{"S: 220 a", "C: EHLO client.test", "S: 250 a"} + messages;
}

// The proposal is the next quarter-hour boundary strictly after now, with seconds dropped. For
// example, 10:14:59 gives 10:15, while exactly 10:15 gives 10:30. Crossing midnight rolls the day,
// the month, a leap day and the year.
TEST_F(ScheduledSending, TheDialogProposesTheNextQuarterHour)
{
    const struct {
        QDateTime now;
        QDateTime proposed;
    } cases[] = {
        {QDateTime(QDate(2030, 4, 10), QTime(10, 0)), QDateTime(QDate(2030, 4, 10), QTime(10, 15))},
        {QDateTime(QDate(2030, 4, 10), QTime(10, 14, 59)), QDateTime(QDate(2030, 4, 10), QTime(10, 15))},
        // The quarter hour that has begun is past already: the next one.
        {QDateTime(QDate(2030, 4, 10), QTime(10, 15)), QDateTime(QDate(2030, 4, 10), QTime(10, 30))},
        {QDateTime(QDate(2030, 4, 10), QTime(10, 16)), QDateTime(QDate(2030, 4, 10), QTime(10, 30))},
        {QDateTime(QDate(2030, 4, 10), QTime(10, 50)), QDateTime(QDate(2030, 4, 10), QTime(11, 0))},
        {QDateTime(QDate(2030, 4, 10), QTime(23, 45)), QDateTime(QDate(2030, 4, 11), QTime(0, 0))},
        {QDateTime(QDate(2030, 4, 30), QTime(23, 50)), QDateTime(QDate(2030, 5, 1), QTime(0, 0))},
        {QDateTime(QDate(2028, 2, 28), QTime(23, 59)), QDateTime(QDate(2028, 2, 29), QTime(0, 0))},
        {QDateTime(QDate(2030, 12, 31), QTime(23, 59)), QDateTime(QDate(2031, 1, 1), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.now.toString(Qt::ISODate)));
        Dlg_Schedule dialog(*main, c.now);
        EXPECT_EQ(dialog.chosenMoment(), c.proposed);
        // The day shows without padding and the year as plain text, while hour and minutes show
        // with two digits.
        EXPECT_EQ(dialog.PopupDay.currentText(), QString::number(c.proposed.date().day()));
        EXPECT_EQ(dialog.ED_Year.text(), QString::number(c.proposed.date().year()));
        EXPECT_EQ(dialog.PopupHour.currentText(), c.proposed.time().toString(QStringLiteral("HH")));
        EXPECT_EQ(dialog.PopupMinutes.currentText(), c.proposed.time().toString(QStringLiteral("mm")));
    }
    // The month popup shows month names in Italian.
    EXPECT_EQ(Dlg_Schedule(*main, now).PopupMonth.currentText(), QStringLiteral("Aprile"));
}

// A date the calendar lacks keeps the dialog open, unaccepted, with one beep. The cases are day 31
// of a 30-day month, 29 February in a year that is not a leap year, and an empty or non-numeric
// year. A real date closes it and becomes chosen.
TEST_F(ScheduledSending, ADateTheCalendarDoesNotHaveKeepsTheDialogOpen)
{
    const struct {
        int day;
        int month;
        const char *year;
        bool taken;
    } cases[] = {
        {31, 4, "2030", false}, {30, 4, "2030", true},  {29, 2, "2030", false},
        {29, 2, "2028", true},  {1, 1, "", false},      {1, 1, "20x0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "/" << c.month << "/" << c.year);
        Dlg_Schedule dialog(*main, now);
        // Opened first so that isOpen can show whether OK closed it.
        dialog.open();
        // Popup indices are zero-based, hence day - 1 and month - 1.
        dialog.PopupDay.setListIndex(c.day - 1);
        dialog.PopupMonth.setListIndex(c.month - 1);
        dialog.ED_Year.setText(QString::fromLatin1(c.year));
        // Beeps are counted relative to before the push, since the presenter's count spans the
        // whole test.
        const int beeps = presenter.beeps;
        dialog.PB_Ok.push();
        EXPECT_EQ(dialog.isOpen(), !c.taken);
        EXPECT_EQ(dialog.accepted, c.taken);
        EXPECT_EQ(presenter.beeps - beeps, c.taken ? 0 : 1);
        if (c.taken) {
            EXPECT_EQ(dialog.chosen.date(), QDate(QString::fromLatin1(c.year).toInt(), c.month, c.day));
        }
    }
}

// While the run waits the window is busy: its send button cancels, editing
// and the commands that change the document are off, and status line, log
// and title say when it starts. Each way of cancelling ends the wait alone:
// no run, no report.
TEST_F(ScheduledSending, AWaitingRunLocksTheWindowUntilItIsCancelled)
{
    addRows(2);
    // Captured so the end can show that no delivery was counted.
    const int deliveries = main->Prefs_DeliveryNumber;
    // Commands that change the document or start another run. They must be on before each
    // schedule, off while waiting and on again after each cancel.
    const char *const locked[] = {"MailMenuSchedule",   "MailMenuPartialSending", "MailMenuResetAllStatus",
                                  "MailMenuTestMode",   "FileMenuImportRecipients", "EditSelectAll",
                                  "EditRenameTags",     "EditPreferences"};
    // Each cancel path gets its own full schedule-and-cancel round in the loop below.
    const std::function<void()> cancels[] = {
        [&] { EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("MailSend"))); },
        [&] { doc->ToolbarItem_Cancel.push(); },
        [&] { doc->PushSendCancel.push(); },
    };
    const QLocale locale = QLocale::system();
    const QDateTime moment = at(11, 0);
    // Built from the system locale's short formats, so the expectation holds under any locale.
    const QString waiting = QStringLiteral("Pianificato per l'invio il ") +
                            locale.toString(moment.date(), QLocale::ShortFormat) + QStringLiteral(" @ ") +
                            locale.toString(moment.time(), QLocale::ShortFormat);
    for (const auto &cancel : cancels) {
        for (const char *c : locked)
            EXPECT_TRUE(on(c)) << c;
        answerSchedule(moment);
        ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuSchedule")));
        ASSERT_TRUE(doc->isScheduled());
        // The waiting timer checks the clock once a minute.
        EXPECT_EQ(doc->TimerSchedule.period(), 60000);
        EXPECT_EQ(doc->ScheduleDate, moment);
        EXPECT_EQ(doc->StatusMessage.text(), waiting);
        // The log gets the same text, ending in a carriage return.
        EXPECT_EQ(doc->ED_Log.text(), waiting + QLatin1Char('\r'));
        EXPECT_EQ(doc->title(), QStringLiteral("Campagna \u2013 Invio pianificato: ") +
                                    locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                    locale.toString(moment.time(), QLocale::ShortFormat));
        EXPECT_EQ(doc->PushSendCancel.caption(), QStringLiteral("Annulla"));
        EXPECT_EQ(doc->Menus.command(QStringLiteral("MailSend")).caption, QStringLiteral("Annulla"));
        EXPECT_TRUE(doc->SMTP_ProgressBar.visible());
        EXPECT_EQ(doc->SMTP_ProgressBar.maximum(), 0);
        EXPECT_FALSE(doc->ToolbarItem_Send.enabled());
        EXPECT_TRUE(doc->ToolbarItem_Cancel.enabled());
        EXPECT_FALSE(doc->ED_Subject.enabled());
        EXPECT_FALSE(doc->LB_AddrList.enabled());
        for (const char *c : locked)
            EXPECT_FALSE(on(c)) << c;
        // Before its moment the timer's action leaves it waiting.
        doc->TimerSchedule_Action();
        EXPECT_TRUE(doc->isScheduled());

        // Each of the three ways must undo everything the schedule set.
        cancel();
        EXPECT_FALSE(doc->isScheduled());
        EXPECT_EQ(doc->TimerSchedule.mode(), Timer::ModeOff);
        EXPECT_EQ(doc->PushSendCancel.caption(), QStringLiteral("Invia"));
        EXPECT_EQ(doc->title(), QStringLiteral("Campagna"));
        EXPECT_EQ(doc->StatusMessage.text(), QStringLiteral("Operazione annullata dall'utente!"));
        EXPECT_FALSE(doc->SMTP_ProgressBar.visible());
        EXPECT_TRUE(doc->ToolbarItem_Send.enabled());
        EXPECT_FALSE(doc->ToolbarItem_Cancel.enabled());
        EXPECT_TRUE(doc->ED_Subject.enabled());
        for (const char *c : locked)
            EXPECT_TRUE(on(c)) << c;
    }
    // No run ended, no connection was made, no report was counted and no row changed, whichever
    // way the wait ended.
    EXPECT_EQ(runsEnded, 0);
    EXPECT_EQ(srv.connectionCount(), 0);
    EXPECT_EQ(main->Prefs_DeliveryNumber, deliveries) << "a wait that never ran makes no report";
    EXPECT_TRUE(doc->Report_Body.isEmpty());
    EXPECT_EQ(statuses(), QStringList({"", ""}));
}

TEST_F(ScheduledSending, APastMomentOrAFailedCheckSchedulesNothing)
{
    addRows(1);
    // The moment is already past: the dialog is shown and accepted, but nothing is scheduled and
    // the window stays idle with its plain title.
    answerSchedule(at(10, 15)); // now is 10:16:20
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuSchedule")));
    EXPECT_EQ(presenter.shownDialogs, QStringList{"Dlg_Schedule"});
    EXPECT_FALSE(doc->isScheduled());
    EXPECT_TRUE(doc->isIdle());
    EXPECT_EQ(doc->title(), QStringLiteral("Campagna"));

    // Cancelling the dialog schedules nothing either.
    presenter.onDialog(QStringLiteral("Dlg_Schedule"),
                       [](DialogModel &d) { static_cast<Dlg_Schedule &>(d).PB_Cancel.push(); });
    // Cancel goes through the same command and leaves the window as it was.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuSchedule")));
    EXPECT_FALSE(doc->isScheduled());

    // A document that cannot be sent never gets as far as the dialog.
    doc->ED_Subject.setText(QString());
    // The empty-subject check runs before the dialog. The count of shown dialogs stays at the two
    // above, and the status line names the missing field.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuSchedule")));
    EXPECT_EQ(presenter.shownDialogs.size(), 2);
    EXPECT_EQ(doc->StatusMessage.text(), QStringLiteral("Errore - manca il campo soggetto!"));
    EXPECT_FALSE(doc->isScheduled());
}

// The timer really fires (a short period here) and starts the run once the
// clock has reached the moment; in test mode the run is a test run.
TEST_F(ScheduledSending, TheRunStartsWhenItsMomentHasCome)
{
    addRow(QStringLiteral("Mario"), QStringLiteral("mario@example.org"));
    const struct {
        bool testMode;
        const char *recipient;
        const char *rowStatus;
    } cases[] = {{false, "mario@example.org", "Sent"}, {true, "info@bianchi.example", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.testMode ? "test mode" : "normal run");
        // Reset status, mode and title each round, so the second round does not start from the
        // first one's results.
        doc->Mail_ResetStatus();
        doc->CK_TestMode.setValue(c.testMode);
        doc->setTitle(QStringLiteral("Campagna"));
        srv.addConnection(session(oneMessage(QString::fromLatin1(c.recipient), true)));
        // The first round left the clock at 10:30, so it is set back before scheduling again.
        now = QDateTime(QDate(2030, 4, 10), QTime(10, 16, 20));
        answerSchedule(at(10, 30));
        ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuSchedule")));
        ASSERT_TRUE(doc->isScheduled());
        const int ended = runsEnded;
        // A 5 ms period lets the real timer fire many times within runFor(60), still before the
        // moment.
        doc->TimerSchedule.setPeriod(5);
        runFor(60);
        EXPECT_TRUE(doc->isScheduled());
        EXPECT_FALSE(doc->isRunning());

        // Moving the clock to the moment lets the next tick start the run. The timer then turns
        // off and the title drops the schedule.
        now = at(10, 30);
        ASSERT_TRUE(runUntil([&] { return runsEnded > ended; }, 5000)) << log().toStdString();
        expectScriptsUsed();
        EXPECT_EQ(status(0), QString::fromLatin1(c.rowStatus));
        EXPECT_EQ(doc->TimerSchedule.mode(), Timer::ModeOff);
        EXPECT_TRUE(doc->isIdle());
        EXPECT_FALSE(doc->title().contains(QStringLiteral("pianificato"))) << doc->title().toStdString();
    }
    // One message per round: one to the recipient and one to the sending address.
    EXPECT_EQ(srv.messages().size(), 2);
}

TEST_F(ScheduledSending, PartialSendingGoesOnAfterTheRecipientNamed)
{
    addRow(QStringLiteral("Mario"), QStringLiteral("mario@example.org"));
    addRow(QStringLiteral("Luisa"), QStringLiteral("luisa@example.org"));
    addRow(QStringLiteral("Anna"), QStringLiteral("anna@example.org"));
    // Row 2 is selected before the search, yet the row found is row 1. The selection does not
    // limit where the search looks.
    doc->LB_AddrList.setListIndex(2);
    presenter.onDialog(QStringLiteral("Dlg_PartialSending"), [](DialogModel &d) {
        auto &dialog = static_cast<Dlg_PartialSending &>(d);
        EXPECT_TRUE(dialog.ED_Find.text().isEmpty());
        // The search ignores letter case. Every row up to and including the first match is marked
        // Sent, and the selection moves to that row.
        dialog.ED_Find.setText(QStringLiteral("LUISA@example.org"));
        dialog.PB_Ok.push();
    });
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuPartialSending")));
    // The text entered is kept in main->Find_String for the next time the dialog opens.
    EXPECT_EQ(main->Find_String, QStringLiteral("LUISA@example.org"));
    EXPECT_EQ(statuses(), QStringList({"Sent", "Sent", ""}));
    EXPECT_EQ(doc->LB_AddrList.rowPicture(0), Dlg_Mail::IconSent);
    EXPECT_EQ(doc->LB_AddrList.rowPicture(1), Dlg_Mail::IconSent);
    EXPECT_EQ(doc->LB_AddrList.listIndex(), 1);
    EXPECT_EQ(doc->LB_AddrList.selCount(), 1);
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_EQ(presenter.beeps, 0);

    // The next normal run sends to the third alone.
    srv.addConnection(session(oneMessage(QStringLiteral("anna@example.org"), true)));
    // Rows already marked count as sent, so the next run only delivers to the unmarked row.
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList(3, "Sent"));

    // The dialog offers the text last entered, ready to be typed over;
    // Cancel changes nothing.
    doc->Mail_ResetStatus();
    // The dialog is preloaded with the last text, fully selected. Cancel neither stores the new
    // text nor marks any row.
    presenter.onDialog(QStringLiteral("Dlg_PartialSending"), [](DialogModel &d) {
        auto &dialog = static_cast<Dlg_PartialSending &>(d);
        EXPECT_EQ(dialog.ED_Find.text(), QStringLiteral("LUISA@example.org"));
        EXPECT_EQ(dialog.ED_Find.selLength(), dialog.ED_Find.text().size());
        dialog.ED_Find.setText(QStringLiteral("anna"));
        dialog.PB_Cancel.push();
    });
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuPartialSending")));
    EXPECT_EQ(main->Find_String, QStringLiteral("LUISA@example.org"));
    EXPECT_EQ(statuses(), QStringList(3, ""));
}

// What a row's text holds for the search: names, address, optional fields
// 1 to 10 and the company; detail lines under expanded rows are skipped and
// keep their own mark.
TEST_F(ScheduledSending, PartialSendingLooksAtNamesFieldsOneToTenAndTheCompany)
{
    // A full row of empty cells, filled only where the search is tested.
    QStringList first(28);
    first[Dlg_Mail::ColFirstName] = QStringLiteral("Mario");
    first[Dlg_Mail::ColEmail] = QStringLiteral("mario@example.org");
    first[Dlg_Mail::ColCompany] = QStringLiteral("Rossi Spa");
    first[Dlg_Mail::ColDetail] = QStringLiteral("Via Roma 1");
    doc->LB_AddrList.setCellCheck(doc->LB_AddrList.addFolder(first), true);
    QStringList second(28);
    second[Dlg_Mail::ColFirstName] = QStringLiteral("Luisa");
    second[Dlg_Mail::ColSurname] = QStringLiteral("Ferri");
    second[Dlg_Mail::ColEmail] = QStringLiteral("luisa@example.org");
    second[Dlg_Mail::ColOpt1] = QStringLiteral("Torino");
    // ColOpt1 + 9 is field 10 and is searched. ColOpt1 + 10 lies beyond it and is not, so
    // "nascosto" finds nothing.
    second[Dlg_Mail::ColOpt1 + 9] = QStringLiteral("cliente vip");
    second[Dlg_Mail::ColOpt1 + 10] = QStringLiteral("nascosto");
    second[Dlg_Mail::ColCompany] = QStringLiteral("Acme Srl");
    doc->LB_AddrList.setCellCheck(doc->LB_AddrList.addRow(second), true);
    addRow(QStringLiteral("Anna"), QStringLiteral("anna@example.org"));
    doc->LB_AddrList.setExpanded(0, true); // row 1 is now the detail line
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 4);
    // The detail line's own status cell must survive the marking untouched.
    const QString detailMark = status(1);

    const struct {
        const char *text;
        int found; // -1: nothing matches
    } cases[] = {{"ferri", 2},   {"ACME", 2},        {"torino", 2},   {"VIP", 2},
                 {"vip Acme", 2}, {"rossi spa", 0}, {"nascosto", -1}, {"via roma", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        doc->Mail_ResetStatus();
        main->Find_String = QString::fromUtf8(c.text);
        const int beeps = presenter.beeps;
        // SetStart runs the search without showing the dialog. When nothing matches it beeps once
        // and marks nothing.
        Dlg_PartialSending dialog(*main, *doc);
        dialog.SetStart();
        EXPECT_EQ(presenter.beeps - beeps, c.found < 0 ? 1 : 0);
        QStringList expected{"", detailMark, "", ""};
        // Every row up to the match becomes Sent, except the detail line at row 1, which keeps its
        // mark.
        for (int r = 0; r <= c.found; ++r)
            if (r != 1)
                expected[r] = QStringLiteral("Sent");
        EXPECT_EQ(statuses(), expected);
    }
    // No text looks for nothing and says nothing.
    main->Find_String.clear();
    const int beeps = presenter.beeps;
    // An empty search text neither beeps nor marks.
    Dlg_PartialSending(*main, *doc).SetStart();
    EXPECT_EQ(presenter.beeps, beeps);
}

// A run that leaves recipients unsent asks; the answer, given or counted
// down, starts a new run over the rows not yet sent.
TEST_F(ScheduledSending, UnsentRecipientsAreSentAgainWhenTheAnswerIsYes)
{
    // With no retries and a 200 ms timeout, the silent server ends the first run quickly with one
    // row left unsent.
    main->Prefs_SMTPRetries = 0;
    main->Prefs_SMTPTimeOut = 200;
    addRow(QStringLiteral("Mario"), QStringLiteral("mario@example.org"));
    addRow(QStringLiteral("Luisa"), QStringLiteral("luisa@example.org"));
    const struct {
        const char *name;
        std::function<void(Dlg_AlertUnsentMessages &)> answer;
        bool again;
    } cases[] = {
        {"Riprendi", [](Dlg_AlertUnsentMessages &d) { d.PB_Send.push(); }, true},
        {"count", [](Dlg_AlertUnsentMessages &d) {
             // With a delay of 2, two timer actions are enough to start the new run without a
             // button being pressed.
             d.ED_DelaySeconds.setText(QStringLiteral("2"));
             d.Timer_Retry_Action();
             d.Timer_Retry_Action();
         }, true},
        {"Annulla", [](Dlg_AlertUnsentMessages &d) { d.PB_Cancel.push(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc->Mail_ResetStatus();
        main->Prefs_ReconnectOnConnectionDrop = 1;
        const int ended = runsEnded;
        // Mario goes, then the server falls silent: Luisa is left unsent.
        srv.addConnection(session(oneMessage(QStringLiteral("mario@example.org")) +
                                  QStringList{"C: MAIL FROM:<info@bianchi.example>", "silence"}));
        // A second connection is scripted only when the answer should resume the run.
        if (c.again)
            srv.addConnection(session(oneMessage(QStringLiteral("luisa@example.org"), true)));
        int asked = 0;
        presenter.onDialog(QStringLiteral("Dlg_AlertUnsentMessages"), [&](DialogModel &d) {
            ++asked;
            // The question comes after the first run, when only the first row is Sent.
            EXPECT_EQ(statuses(), QStringList({"Sent", ""}));
            c.answer(static_cast<Dlg_AlertUnsentMessages &>(d));
            EXPECT_FALSE(d.isOpen());
        });
        // Reset because a yes raises SendRetries to 1.
        doc->SendRetries = 0;
        doc->Mail_Send(Dlg_Mail::ModeRun, true);
        ASSERT_TRUE(runUntil([&] { return runsEnded > ended; }, 10000)) << log().toStdString();
        expectScriptsUsed();
        EXPECT_EQ(asked, 1);
        // SendAnyway records the answer given.
        EXPECT_EQ(main->SendAnyway, c.again);
        EXPECT_EQ(doc->SendRetries, c.again ? 1 : 0);
        EXPECT_EQ(statuses(), c.again ? QStringList(2, "Sent") : QStringList({"Sent", ""}));
        // Even with two runs, runsEnded rises only once, after the last run.
        EXPECT_EQ(runsEnded, ended + 1) << "one end, after the last run";
    }
}

} // namespace
