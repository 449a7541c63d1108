// The views of the schedule, partial-sending and unsent-messages dialogs,
// and a window whose run waits for its moment.
#include "delivery/DeliverySupport.h"
#include "document/Dlg_AlertUnsentMessages.h"
#include "document/ScheduleDialogs.h"
#include "ui/DocumentWindow.h"
#include "ui/MenuBarView.h"
#include "ui/dialogs/DialogViews.h"
#include "ui/dialogs/ScheduleViews.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace qlm::test {
namespace {

// Adds only a widget lookup; doc, main, presenter, addRows, statuses and runsEnded are all
// inherited from DeliveryFixture.
class ScheduleViews : public DeliveryFixture {
protected:
    // Finds a child by object name; when none exists it records a failure naming it and returns
    // null.
    template <class W> W *widget(QWidget &view, const char *name)
    {
        auto *w = view.findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(ScheduleViews, TheScheduleViewRefusesADateTheCalendarDoesNotHave)
{
    // The dialog starts at 10:16, yet the minutes popup is expected to read 30, and the accepted
    // moment below keeps 10:30.
    Dlg_Schedule dialog(*main, QDateTime(QDate(2030, 4, 10), QTime(10, 16)));
    dialog.open();
    // makeDialogView chooses the view class from the dialog it is given, and the cast checks that
    // a schedule dialog gets a ScheduleView.
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog));
    ASSERT_NE(qobject_cast<ScheduleView *>(view.get()), nullptr);
    view->show();
    EXPECT_EQ(widget<QComboBox>(*view, "PopupMonth")->currentText(), QStringLiteral("Aprile"));
    EXPECT_EQ(widget<QComboBox>(*view, "PopupMinutes")->currentText(), QStringLiteral("30"));

    QComboBox *day = widget<QComboBox>(*view, "PopupDay");
    // End jumps to the last day in the popup, which the view also writes through to the dialog's
    // own PopupDay.
    QTest::keyClick(day, Qt::Key_End); // 31 April
    EXPECT_EQ(dialog.PopupDay.currentText(), QStringLiteral("31"));
    // With an impossible date, Return must not accept: the dialog stays open and the presenter
    // beeps once.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_EQ(presenter.beeps, 1);

    // Up steps the day from 31 back to 30, a day April has.
    QTest::keyClick(day, Qt::Key_Up);
    QLineEdit *year = widget<QLineEdit>(*view, "ED_Year");
    year->selectAll();
    // The field drops the letter, so typing over the selected year leaves 2031.
    QTest::keyClicks(year, QStringLiteral("20x31"));
    EXPECT_EQ(year->text(), QStringLiteral("2031")) << "digits only";
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_TRUE(dialog.accepted);
    // Year 2031 from the field, April and 30 from the popups, hour 10 kept, minutes 30 from the
    // popup.
    EXPECT_EQ(dialog.chosen, QDateTime(QDate(2031, 4, 30), QTime(10, 30)));
}

TEST_F(ScheduleViews, ThePartialSendingViewMarksTheRowsOnEnter)
{
    addRows(3);
    // The previous search text is what the field opens with.
    main->Find_String = QStringLiteral("r9@");
    Dlg_PartialSending dialog(*main, *doc);
    dialog.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog));
    ASSERT_NE(qobject_cast<PartialSendingView *>(view.get()), nullptr);
    view->show();
    QApplication::setActiveWindow(view.get());
    QLineEdit *field = widget<QLineEdit>(*view, "ED_Find");
    // The old text opens selected, so the keys typed next replace it rather than append to it.
    EXPECT_EQ(field->selectedText(), QStringLiteral("r9@")) << "the last text, ready to be typed over";
    QTest::keyClicks(field, QStringLiteral("R2@EXAMPLE"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(dialog.isOpen());
    // The text is stored as typed, in upper case; with it the first two of the three rows end up
    // Sent and the third stays blank.
    EXPECT_EQ(main->Find_String, QStringLiteral("R2@EXAMPLE"));
    EXPECT_EQ(statuses(), QStringList({"Sent", "Sent", ""}));
}

TEST_F(ScheduleViews, TheUnsentMessagesViewFollowsTheBoxAndTheArrows)
{
    // A 15-second delay with reconnect on is what the countdown starts from.
    main->Prefs_ReconnectOnConnectionDropDelay = QStringLiteral("00:00:15");
    main->Prefs_ReconnectOnConnectionDrop = 1;
    Dlg_AlertUnsentMessages dialog(*main);
    dialog.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog));
    ASSERT_NE(qobject_cast<UnsentMessagesView *>(view.get()), nullptr);
    view->show();
    QLabel *counter = widget<QLabel>(*view, "ST_Counter");
    // One timer tick takes a second off the counter: 00:00:15 becomes 00:00:14.
    dialog.Timer_Retry_Action();
    EXPECT_EQ(counter->text(), QStringLiteral("00:00:14"));

    // The minutes arrow adds one minute: the field reads 1 and mDelay becomes 60 + 15 = 75
    // seconds.
    QTest::mouseClick(widget<QToolButton>(*view, "LA_DelayMinutes_Up"), Qt::LeftButton);
    EXPECT_EQ(widget<QLineEdit>(*view, "ED_DelayMinutes")->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.mDelay, 75);

    // Unchecking auto-resume hides the countdown and disables the delay field and its arrows.
    QTest::mouseClick(widget<QCheckBox>(*view, "CK_AutoResume"), Qt::LeftButton);
    EXPECT_FALSE(dialog.CK_AutoResume.value());
    EXPECT_FALSE(counter->isVisible());
    EXPECT_FALSE(widget<QLineEdit>(*view, "ED_DelaySeconds")->isEnabled());
    EXPECT_FALSE(widget<QToolButton>(*view, "LA_DelaySeconds_Up")->isEnabled());

    // Return triggers the default button; the delay is written back unpadded as 0:1:15, and the
    // cleared box stores 0.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_TRUE(main->SendAnyway) << "Return answers Riprendi";
    EXPECT_EQ(main->Prefs_ReconnectOnConnectionDropDelay, QStringLiteral("0:1:15"));
    EXPECT_EQ(main->Prefs_ReconnectOnConnectionDrop, 0);
}

// The window shows the wait in its title and status line, greys the
// commands a run greys, and its cancel button ends the wait.
TEST_F(ScheduleViews, AWindowShowsItsWaitAndCancelsIt)
{
    addRows(2);
    DocumentWindow window(*doc);
    window.show();
    doc->Activate();
    const QDateTime moment = QDateTime::currentDateTime().addSecs(3600);
    // An hour ahead, so the wait cannot run out while the test checks the window.
    ASSERT_TRUE(doc->Schedule_Start(moment));

    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("Invio pianificato: "))) << window.windowTitle().toStdString();
    auto *status = window.findChild<QLabel *>(QStringLiteral("StatusMessage"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Pianificato per l'invio il "))) << status->text().toStdString();
    // Each of these commands must exist in the menus and be disabled while the wait lasts.
    for (const char *command : {"MailMenuSchedule", "MailMenuPartialSending", "MailMenuTestMode"}) {
        QAction *a = window.menus()->action(QLatin1String(command));
        ASSERT_NE(a, nullptr) << command;
        EXPECT_FALSE(a->isEnabled()) << command;
    }
    // While waiting, the send command carries the cancel label instead.
    EXPECT_EQ(window.menus()->action(QStringLiteral("MailSend"))->text(), QStringLiteral("Annulla"));

    auto *cancel = window.findChild<QToolButton *>(QStringLiteral("ToolbarItem_Cancel"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isEnabled());
    // Cancelling ends the wait without starting a run, so runsEnded stays 0 and scheduling becomes
    // available again.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(doc->isScheduled());
    EXPECT_FALSE(window.windowTitle().contains(QStringLiteral("pianificato")));
    EXPECT_TRUE(window.menus()->action(QStringLiteral("MailMenuSchedule"))->isEnabled());
    EXPECT_EQ(runsEnded, 0);
}

} // namespace
} // namespace qlm::test
