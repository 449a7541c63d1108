// The question after a run that left recipients unsent: the count down to
// the automatic answer, the delay fields and their arrows, and what the
// dialog keeps in the preferences.
#include "document/Dlg_AlertUnsentMessages.h"
#include "support/EventLoop.h"
#include "support/MainFixture.h"

#include <QFile>

namespace qlm::test {
namespace {

class UnsentMessagesDialog : public MainFixture {
protected:
    // The dialog as the end of a run opens it, with these preferences.
    std::unique_ptr<Dlg_AlertUnsentMessages> opened(const QString &delay, int autoResume = 1)
    {
        main->Prefs_ReconnectOnConnectionDropDelay = delay;
        main->Prefs_ReconnectOnConnectionDrop = autoResume;
        main->SendAnyway = true;
        auto d = std::make_unique<Dlg_AlertUnsentMessages>(*main);
        d->open();
        return d;
    }
    // Calls the timer action directly and stops as soon as the dialog has closed, so a test may
    // ask for more ticks than remain; with delay 15 and 20 asked, only the 15th tick, which
    // answers, and those before it run.
    static void tick(Dlg_AlertUnsentMessages &d, int times)
    {
        for (int i = 0; i < times && d.isOpen(); ++i)
            d.Timer_Retry_Action();
    }
    QString prefsText() const
    {
        // A missing or unreadable preferences file gives an empty string, so the contains() checks
        // fail instead of reading stale text.
        QFile f(prefsFile(QStringLiteral("Preferences")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(UnsentMessagesDialog, OpeningFillsTheFieldsAndStartsTheCountOnlyWhenAsked)
{
    // The same checks run with the auto-resume box on and off: the timer, the counter's visibility
    // and all six delay controls follow its state.
    for (const int autoResume : {1, 0}) {
        SCOPED_TRACE(autoResume);
        // The presenter's beep count carries over between iterations, so each opening is measured
        // against the count just before it.
        const int beeps = presenter.beeps;
        const auto d = opened(QStringLiteral("00:00:15"), autoResume);
        const bool on = autoResume == 1;
        EXPECT_EQ(presenter.beeps, beeps + 1);
        EXPECT_FALSE(main->SendAnyway);
        EXPECT_EQ(d->ED_DelayHours.text(), QStringLiteral("00"));
        EXPECT_EQ(d->ED_DelayMinutes.text(), QStringLiteral("00"));
        EXPECT_EQ(d->ED_DelaySeconds.text(), QStringLiteral("15"));
        EXPECT_EQ(d->mDelay, 15);
        EXPECT_EQ(d->ST_Counter.text(), QStringLiteral("-"));
        EXPECT_EQ(d->CK_AutoResume.value(), on);
        EXPECT_EQ(d->Timer_Retry.isActive(), on);
        EXPECT_EQ(d->Timer_Retry.period(), 1000);
        EXPECT_EQ(d->ST_Counter.visible(), on);
        for (const Control *c : std::initializer_list<const Control *>{&d->ED_DelayHours, &d->ED_DelayMinutes,
                                                                     &d->ED_DelaySeconds, &d->LA_DelayHours,
                                                                     &d->LA_DelayMinutes, &d->LA_DelaySeconds})
            EXPECT_EQ(c->enabled(), on) << qPrintable(c->name());
    }
    // A stored delay of fewer parts leaves the missing fields empty: they count 0.
    const auto d = opened(QStringLiteral("2"));
    // A single part is read as hours, so "2" gives 2 * 3600 = 7200 seconds.
    EXPECT_EQ(d->ED_DelayMinutes.text(), QString());
    EXPECT_EQ(d->ED_DelaySeconds.text(), QString());
    EXPECT_EQ(d->mDelay, 7200);
}

TEST_F(UnsentMessagesDialog, TheCountShowsWhatIsLeftAndAnswersYesAtZero)
{
    // Each case opens with a delay, ticks ticksBefore times while the dialog stays open, and
    // checks the counter shows the seconds left as padded h:m:s.
    const struct {
        const char *delay;
        int ticksBefore; // ticks that leave the dialog open
        const char *counter;
    } cases[] = {
        {"00:00:15", 1, "00:00:14"},
        {"00:00:15", 14, "00:00:01"},
        {"1:0:5", 3, "01:00:02"},
        {"0:0:90", 30, "00:01:00"}, // typed values are not limited
        {"0:0:0", 0, "-"},
    };
    // Worked cases: "1:0:5" is 3605 s, less 3 ticks is 3602, shown 01:00:02; "0:0:90" is 90 s,
    // less 30 is 60, shown 00:01:00.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay);
        const auto d = opened(QString::fromLatin1(c.delay));
        tick(*d, c.ticksBefore);
        EXPECT_TRUE(d->isOpen());
        EXPECT_EQ(d->ST_Counter.text(), QString::fromLatin1(c.counter));
        EXPECT_FALSE(main->SendAnyway);
        // mDelay holds what is left, so that many more ticks reach zero; qMax(1, ...) gives the
        // zero-delay case a single tick, which answers at once.
        tick(*d, qMax(1, int(d->mDelay)));
        EXPECT_FALSE(d->isOpen()) << "the last tick answers";
        EXPECT_TRUE(main->SendAnyway);
        EXPECT_FALSE(d->Timer_Retry.isActive());
    }
}

TEST_F(UnsentMessagesDialog, EditingRestartsTheCountAndTheBoxPausesIt)
{
    const auto d = opened(QStringLiteral("00:01:00"));
    tick(*d, 10);
    // Each tick lowers mDelay by one: 60 - 10 = 50.
    EXPECT_EQ(d->mDelay, 50);
    // One minute and five seconds make 65, so the ten ticks already counted are not subtracted.
    d->ED_DelaySeconds.setText(QStringLiteral("5"));
    EXPECT_EQ(d->mDelay, 65) << "the whole delay as the fields now read";
    tick(*d, 10);
    // Ten more ticks left 55; a selection change alone puts it back to 65.
    d->ED_DelayMinutes.setSelection(0, 1);
    EXPECT_EQ(d->mDelay, 65) << "selecting text restarts it too";
    // A field taking the focus selects its whole text.
    d->ED_DelayHours.setFocus(true);
    EXPECT_EQ(d->ED_DelayHours.selLength(), 2);

    // Five ticks from 65 leave 60, where unchecking the box freezes the count.
    tick(*d, 5);
    d->CK_AutoResume.click();
    EXPECT_FALSE(d->Timer_Retry.isActive());
    EXPECT_FALSE(d->ST_Counter.visible());
    EXPECT_FALSE(d->ED_DelaySeconds.enabled());
    EXPECT_EQ(d->mDelay, 60);
    d->CK_AutoResume.click();
    EXPECT_TRUE(d->Timer_Retry.isActive());
    EXPECT_EQ(d->mDelay, 60) << "goes on from where it stopped";
}

TEST_F(UnsentMessagesDialog, ArrowsStepWithinTheirBounds)
{
    enum { Hours, Minutes, Seconds };
    const struct {
        int field;
        const char *start;
        int clicks; // up when positive, down when negative
        const char *result;
    } cases[] = {
        {Hours, "23", 3, "24"},    {Hours, "1", -3, "0"},     {Minutes, "58", 2, "59"}, {Minutes, "09", 1, "10"},
        {Seconds, "59", 1, "59"},  {Seconds, "1", -2, "0"},   {Seconds, "90", 1, "90"}, {Seconds, "90", -1, "89"},
        {Minutes, "", 1, "1"},     {Hours, "00", -1, "0"},
    };
    // Bounds shown by the cases: hours 0 to 24, minutes and seconds 0 to 59; up on a typed value
    // above the top (90) leaves it, while down still steps it by one. Results are written
    // unpadded, so "00" down gives "0", and an empty field counts 0, so up gives "1".
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.start << " " << c.clicks);
        const auto d = opened(QStringLiteral("0:0:30"));
        TextField *fields[] = {&d->ED_DelayHours, &d->ED_DelayMinutes, &d->ED_DelaySeconds};
        UpDownArrows *arrows[] = {&d->LA_DelayHours, &d->LA_DelayMinutes, &d->LA_DelaySeconds};
        fields[c.field]->setText(QString::fromLatin1(c.start));
        // The ticks move mDelay away from the fields' total, so the final check proves an arrow
        // click recomputes it.
        tick(*d, 3);
        for (int i = 0; i < std::abs(c.clicks); ++i)
            c.clicks > 0 ? arrows[c.field]->clickUp() : arrows[c.field]->clickDown();
        TextField &f = *fields[c.field];
        EXPECT_EQ(f.text(), QString::fromLatin1(c.result));
        EXPECT_TRUE(f.hasFocus());
        EXPECT_EQ(f.selLength(), f.text().size());
        // The expected total is hours * 3600 + minutes * 60 + seconds, each read with the dialog's
        // own fieldValue.
        EXPECT_EQ(d->mDelay, Dlg_AlertUnsentMessages::fieldValue(d->ED_DelayHours) * 3600 +
                                 Dlg_AlertUnsentMessages::fieldValue(d->ED_DelayMinutes) * 60 +
                                 Dlg_AlertUnsentMessages::fieldValue(d->ED_DelaySeconds));
    }
    // Greyed arrows do nothing.
    const auto d = opened(QStringLiteral("0:0:30"), 0);
    // With auto-resume off the arrows are disabled, so the click leaves 30.
    d->LA_DelaySeconds.clickUp();
    EXPECT_EQ(d->ED_DelaySeconds.text(), QStringLiteral("30"));
}

TEST_F(UnsentMessagesDialog, BothWaysOutKeepTheSettings)
{
    {
        // The inner scope destroys the dialog after Cancel, so the checks below show the settings
        // outlive it.
        const auto d = opened(QStringLiteral("00:00:15"));
        d->ED_DelayHours.setText(QStringLiteral("1"));
        d->ED_DelayMinutes.setText(QStringLiteral("30"));
        d->ED_DelaySeconds.setText(QStringLiteral("0"));
        d->CK_AutoResume.setValue(false);
        d->PB_Cancel.push();
        EXPECT_FALSE(d->isOpen());
        EXPECT_FALSE(main->SendAnyway);
    }
    EXPECT_EQ(main->Prefs_ReconnectOnConnectionDrop, 0);
    // The delay is kept as h:m:s built from what the fields read, here "1", "30" and "0".
    EXPECT_EQ(main->Prefs_ReconnectOnConnectionDropDelay, QStringLiteral("1:30:0"));
    const QString saved = prefsText();
    // Each stored preference is written as the key, "=", a tab and the value.
    EXPECT_TRUE(saved.contains(QStringLiteral("ReconnectOnConnectionDrop=\t0"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("ReconnectOnConnectionDropDelay=\t1:30:0"))) << saved.toStdString();

    // Riprendi keeps them too; padded fields are stored as plain numbers.
    const auto d = opened(QStringLiteral("00:02:07"), 1);
    // Pushing Send answers yes and, like Cancel, writes both settings.
    d->PB_Send.push();
    EXPECT_TRUE(main->SendAnyway);
    EXPECT_TRUE(prefsText().contains(QStringLiteral("ReconnectOnConnectionDropDelay=\t0:2:7")));
    EXPECT_TRUE(prefsText().contains(QStringLiteral("ReconnectOnConnectionDrop=\t1")));
}

// The count runs on the dialog's own timer (a short period here).
TEST_F(UnsentMessagesDialog, TheTimerCountsByItself)
{
    const auto d = opened(QStringLiteral("0:0:3"));
    // The period drops from 1000 ms to 5, so three ticks finish well inside runUntil's 2000 limit.
    d->Timer_Retry.setPeriod(5);
    ASSERT_TRUE(runUntil([&] { return !d->isOpen(); }, 2000));
    EXPECT_TRUE(main->SendAnyway);
    // Before the first tick the counter reads "-", but after the answering tick it shows 00:00:00.
    EXPECT_EQ(d->ST_Counter.text(), QStringLiteral("00:00:00"));
}

} // namespace
} // namespace qlm::test
