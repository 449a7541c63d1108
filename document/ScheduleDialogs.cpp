/*
 * Implements two dialogs used around a mailing. Dlg_Schedule fills its popups with days, months,
 * hours and quarter hours and opens on the next quarter hour after now. On OK it turns the
 * controls into a moment stored in chosen. Dlg_PartialSending stores a search text in Main and
 * asks the mail document to mark recipients as sent up to that text.
 */
#include "document/ScheduleDialogs.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"

namespace qlm {

// ---------------------------------------------------------------------------
// Dlg_Schedule

Dlg_Schedule::Dlg_Schedule(Main &main, const QDateTime &now, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Schedule"), parent), m_main(main)
{
    setTitle(QStringLiteral("Pianificazione"));
    width = 380;
    height = 150;
    // Each day row index is the day minus one, and each minutes row index times 15 is its minute.
    // show and chosenMoment both rely on this.
    for (int d = 1; d <= 31; ++d)
        PopupDay.addRow(QString::number(d));
    for (const char *m : {"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto",
                          "Settembre", "Ottobre", "Novembre", "Dicembre"})
        PopupMonth.addRow(QString::fromUtf8(m));
    for (int h = 0; h < 24; ++h)
        PopupHour.addRow(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    for (const char *m : {"00", "15", "30", "45"})
        PopupMinutes.addRow(QString::fromLatin1(m));
    show(proposal(now));

    connect(&PB_Ok, &PushButton::action, this, [this] {
        const QDateTime moment = chosenMoment();
        // An impossible date beeps and keeps the dialog open, leaving chosen and accepted
        // untouched.
        if (!moment.isValid()) {
            m_main.presenter().beep();
            return;
        }
        chosen = moment;
        accepted = true;
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        accepted = false;
        close();
    });
}

QDateTime Dlg_Schedule::proposal(const QDateTime &now)
{
    // Counted in minutes of the day, so the last quarter runs into the next
    // day, month or year as the calendar has it.
    const QTime t = now.time();
    // 10:14 gives 600 + 1*15 = 615, which is 10:15. 23:50 gives 1380 + 4*15 = 1440, which wraps to
    // 0:00 on the next day.
    int minutes = t.hour() * 60 + (t.minute() / 15 + 1) * 15;
    QDate day = now.date();
    if (minutes >= 24 * 60) {
        minutes -= 24 * 60;
        day = day.addDays(1);
    }
    return QDateTime(day, QTime(minutes / 60, minutes % 60));
}

void Dlg_Schedule::show(const QDateTime &moment)
{
    const QDate d = moment.date();
    PopupDay.setListIndex(d.day() - 1);
    PopupMonth.setListIndex(d.month() - 1);
    ED_Year.setText(QString::number(d.year()));
    PopupHour.setListIndex(moment.time().hour());
    // Minute 40 selects index 2, which is shown as 30.
    PopupMinutes.setListIndex(moment.time().minute() / 15);
}

QDateTime Dlg_Schedule::chosenMoment() const
{
    const QString yearText = ED_Year.text().trimmed();
    bool number = !yearText.isEmpty();
    // Only ASCII digits count, so digits from other scripts are refused. More than four digits
    // gives year 0, which QDate::isValid rejects.
    for (const QChar c : yearText)
        number = number && c.isDigit() && c.unicode() < 0x80;
    const int year = number && yearText.size() <= 4 ? yearText.toInt() : 0;
    const int month = PopupMonth.listIndex() + 1;
    const int day = PopupDay.listIndex() + 1;
    // An unselected day or month gives 0, which also fails the date check.
    if (!QDate::isValid(year, month, day) || PopupHour.listIndex() < 0 || PopupMinutes.listIndex() < 0)
        return {};
    return QDateTime(QDate(year, month, day), QTime(PopupHour.listIndex(), PopupMinutes.listIndex() * 15));
}

// ---------------------------------------------------------------------------
// Dlg_PartialSending

Dlg_PartialSending::Dlg_PartialSending(Main &main, Dlg_Mail &doc, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_PartialSending"), parent), m_main(main), m_doc(doc)
{
    setTitle(QStringLiteral("Invio parziale"));
    width = 380;
    height = 130;
    ST_Find.setText(QStringLiteral("Ultimo invio:"));
    ST_Example.setText(QStringLiteral("Per esempio: mario.rossi@example.com"));
    connect(&PB_Ok, &PushButton::action, this, [this] {
        // Stored in Main before SetStart reads it, so the next time the dialog opens it shows the
        // same text.
        m_main.Find_String = ED_Find.text();
        SetStart();
        close();
    });
    // Annulla leaves Find_String as it was.
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
}

void Dlg_PartialSending::onOpen()
{
    ED_Find.setText(m_main.Find_String);
    // Preselected, so typing replaces the previous search.
    ED_Find.setSelection(0, int(ED_Find.text().size()));
    ED_Find.setFocus(true);
}

void Dlg_PartialSending::SetStart()
{
    if (m_main.Find_String.isEmpty() || m_doc.LB_AddrList.rowCount() == 0)
        return;
    // The mail document does the marking itself; a negative return means no match and beeps.
    if (m_doc.Recipient_MarkSentUpTo(m_main.Find_String) < 0)
        m_main.presenter().beep();
}

} // namespace qlm
