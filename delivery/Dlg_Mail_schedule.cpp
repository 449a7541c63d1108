// When and from where a run starts: a run that waits for its moment, a run
// that goes on after the last recipient reached, and the question after a
// run that left recipients unsent.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_AlertUnsentMessages.h"
#include "document/Dlg_Mail.h"
#include "document/ScheduleDialogs.h"
#include "recipients/RecipientSearch.h"

#include <QLocale>

namespace qlm {

namespace {

const QString kTitleDash = QStringLiteral(" \u2013 ");

// The title without what a run or a wait put after its dash.
QString bareTitle(const QString &title)
{
    const qsizetype at = title.indexOf(kTitleDash);
    return at < 0 ? title : title.left(at);
}

} // namespace

Dlg_Mail::ScheduleHandlers::ScheduleHandlers(Dlg_Mail &doc)
{
    // Runs before the window's own set-up: only the members above may be touched.
    doc.Schedule_Now = [] { return QDateTime::currentDateTime(); };
    doc.ScheduleDate = doc.Schedule_Now();
    doc.TimerSchedule.setPeriod(60000);
    QObject::connect(&doc.TimerSchedule, &Timer::action, &doc, &Dlg_Mail::TimerSchedule_Action);
    doc.Mail_AskRetryUnsent = [&doc] { return doc.Mail_AskUnsentMessages(); };
}

// ---------------------------------------------------------------------------
// Scheduling

void Dlg_Mail::_MailMenuSchedule_Action()
{
    if (!isIdle())
        return;
    Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);
    // A document in test mode waits for a test run, as the send command
    // would make one: a real run to the whole list must not come of it.
    const int mode = CK_TestMode.value() ? ModeTest : ModeRun;
    Mail_PrepareRCPTList(mode);
    if (!Mail_CheckData())
        return;
    Dlg_Schedule dialog(m_main, Schedule_Now());
    m_main.ShowDialog(dialog, this, true);
    if (!dialog.accepted)
        return;
    ScheduleDate = dialog.chosen;
    // A moment already past schedules nothing.
    Schedule_Start(ScheduleDate);
}

bool Dlg_Mail::Schedule_Start(const QDateTime &when)
{
    if (!isIdle() || !when.isValid() || when < Schedule_Now())
        return false;
    ScheduleDate = when;
    TimerSchedule.setMode(Timer::ModeMultiple);
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    const QString text = QStringLiteral("Pianificato per l'invio il ") + date + QStringLiteral(" @ ") + time;
    Interface_ShowStatusMessage(text, StatusNormal, false);
    ED_Log.setText(text + QLatin1Char('\r'));
    PushSendCancel.setCaption(QStringLiteral("Annulla"));
    ToolbarItem_Send.setEnabled(false);
    ToolbarItem_Cancel.setEnabled(true);
    SMTP_ProgressBar.setValue(0);
    SMTP_ProgressBar.setMaximum(0);
    SMTP_ProgressBar.setVisible(true);
    Interface_EnableControls(false);
    setTitle(bareTitle(title()) + kTitleDash + QStringLiteral("Invio pianificato: ") + date + QLatin1Char(' ') + time);
    EnableMenuItems();
    return true;
}

void Dlg_Mail::Schedule_Cancel()
{
    if (!isScheduled())
        return;
    TimerSchedule.setMode(Timer::ModeOff);
    PushSendCancel.setCaption(QStringLiteral("Invia"));
    PushSendCancel.setEnabled(true);
    ToolbarItem_Send.setEnabled(true);
    ToolbarItem_Cancel.setEnabled(false);
    SMTP_ProgressBar.setVisible(false);
    Interface_EnableControls(true);
    setTitle(bareTitle(title()));
    Log_Connection(QStringLiteral(" ~ Status: Scheduled delivery canceled.\r"), 0);
    Interface_ShowStatusMessage(QStringLiteral("Operazione annullata dall'utente!"), StatusNormal, false);
    EnableMenuItems();
}

void Dlg_Mail::TimerSchedule_Action()
{
    if (!isScheduled()) {
        TimerSchedule.setMode(Timer::ModeOff);
        return;
    }
    if (Schedule_Now() < ScheduleDate)
        return;
    // Off before the run starts: the run gives the event loop turns.
    TimerSchedule.setMode(Timer::ModeOff);
    setTitle(bareTitle(title()));
    SendRetries = 0;
    Mail_Send(CK_TestMode.value() ? ModeTest : ModeRun, false);
}

// ---------------------------------------------------------------------------
// Partial sending

void Dlg_Mail::_MailMenuPartialSending_Action()
{
    if (!isIdle())
        return;
    Dlg_PartialSending dialog(m_main, *this);
    m_main.ShowDialog(dialog, this, true);
}

int Dlg_Mail::Recipient_MarkSentUpTo(const QString &text)
{
    const int rows = LB_AddrList.rowCount();
    if (text.isEmpty() || rows == 0)
        return -1;
    LB_AddrList.clearSelection();
    // One buffer for every row: a list of a million rows makes no string per row.
    const RecipientSearch::Finder needle(RecipientSearch::folded(text));
    RecipientSearch::RowCells cells(LB_AddrList);
    RecipientSearch::FoldedText rowText;
    int found = -1;
    for (int r = 0; r < rows && found < 0; ++r) {
        if (!Recipient_IsRow(r))
            continue;
        cells.read(r, ColCompany + 1);
        rowText.clear();
        for (int col = ColFirstName; col <= ColOpt1 + 9; ++col) {
            rowText.appendUtf8(cells.cell(col));
            rowText.append(u' ');
        }
        rowText.appendUtf8(cells.cell(ColCompany));
        if (needle.foundIn(rowText.view()))
            found = r;
    }
    if (found < 0)
        return -1;
    {
        ListBox::Batch batch(LB_AddrList);
        // Detail lines under expanded rows are no recipients: they keep their mark.
        for (int r = 0; r <= found; ++r) {
            if (!Recipient_IsRow(r))
                continue;
            LB_AddrList.setCell(r, ColStatus, QStringLiteral("Sent"));
            LB_AddrList.setRowPicture(r, IconSent);
        }
        LB_AddrList.setListIndex(found);
    }
    LB_AddrList.scrollToRow(found);
    DocHasChanged = true;
    return found;
}

// ---------------------------------------------------------------------------
// The question after a run with unsent recipients

bool Dlg_Mail::Mail_AskUnsentMessages()
{
    // A presenter that never opens the dialog leaves no earlier answer behind.
    m_main.SendAnyway = false;
    Dlg_AlertUnsentMessages dialog(m_main);
    m_main.ShowDialog(dialog, this, true);
    return m_main.SendAnyway;
}

} // namespace qlm
