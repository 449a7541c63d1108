/*
 * Runs the dialog shown after connections closed early. On open it loads the saved reconnect delay
 * into hour, minute and second fields; typing and the arrow buttons edit those fields. While the
 * auto-resume box is on, it counts that delay down on each Timer_Retry tick and then answers yes
 * by itself. Every edit goes through ResetTimer, which works out mDelay again from the fields and
 * restarts the count. Cancel, Send and the end of the count all pass through SaveSettings, which
 * writes the box and the three fields back to Main's preferences before closing. Send and the
 * count set Main's SendAnyway to true, and Cancel sets it to false.
 */
#include "document/Dlg_AlertUnsentMessages.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "mime/moToolbox.h"

namespace qlm {

void UpDownArrows::clickUp()
{
    if (enabled())
        emit up();
}

void UpDownArrows::clickDown()
{
    if (enabled())
        emit down();
}

Dlg_AlertUnsentMessages::Dlg_AlertUnsentMessages(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertUnsentMessages"), parent), m_main(main)
{
    setTitle(QStringLiteral("Attenzione"));
    width = 460;
    height = 230;
    StaticText1.setText(QStringLiteral("Il tuo messaggio non è stato inviato a tutti i destinatari desiderati. Una o "
                                       "piú connessioni si sono chiuse in modo inatteso dal server di posta.\r\r"
                                       "Desideri inviare adesso i tuoi messaggi a tutti i destinatari restanti?"));
    StaticText2.setText(QStringLiteral("Nota che se questo avviso viene mostrato spesso, dovresti considerare l'uso "
                                       "di meno connessioni simultanee."));
    StaticText3.setText(QStringLiteral("hh:mm:ss"));
    ST_Counter.setText(QStringLiteral("-"));
    Timer_Retry.setPeriod(1000);

    // Any edit or selection change in a field restarts the count from the whole delay. When a
    // field gains focus, all its text is selected, so typing replaces it.
    for (TextField *f : {&ED_DelayHours, &ED_DelayMinutes, &ED_DelaySeconds}) {
        connect(f, &TextField::textChanged, this, &Dlg_AlertUnsentMessages::ResetTimer);
        connect(f, &TextField::selectionChanged, this, &Dlg_AlertUnsentMessages::ResetTimer);
        connect(f, &TextField::focusChanged, this, [f](bool focus) {
            if (focus)
                f->setSelection(0, int(f->text().size()));
        });
    }
    // Each arrow pair steps its own field: hours go up to 24, minutes and seconds up to 59. The
    // field pointer and the top are copied into the lambdas because steps goes out of scope when
    // the constructor ends.
    const struct {
        UpDownArrows *arrows;
        TextField *field;
        int top;
    } steps[] = {{&LA_DelayHours, &ED_DelayHours, 24},
                 {&LA_DelayMinutes, &ED_DelayMinutes, 59},
                 {&LA_DelaySeconds, &ED_DelaySeconds, 59}};
    for (const auto &s : steps) {
        TextField *field = s.field;
        const int top = s.top;
        connect(s.arrows, &UpDownArrows::up, this, [this, field, top] { step(*field, 1, top); });
        connect(s.arrows, &UpDownArrows::down, this, [this, field, top] { step(*field, -1, top); });
    }
    connect(&CK_AutoResume, &CheckBox::action, this, [this] { EnableAutoResume(CK_AutoResume.value()); });
    connect(&Timer_Retry, &Timer::action, this, &Dlg_AlertUnsentMessages::Timer_Retry_Action);
    connect(&PB_Send, &PushButton::action, this, &Dlg_AlertUnsentMessages::Delivery_Retry);
    // Cancel answers no, but it still saves the box and the delay.
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_main.SendAnyway = false;
        SaveSettings();
        close();
    });
    // A closed dialog counts no more, however it was closed.
    connect(this, &DialogModel::closed, this, [this] { Timer_Retry.setMode(Timer::ModeOff); });
}

void Dlg_AlertUnsentMessages::onOpen()
{
    m_main.presenter().beep();
    m_main.SendAnyway = false;
    // The saved delay has the form "h:m:s". A missing part leaves its field empty, and fieldValue
    // reads an empty field as 0.
    const QStringList parts = m_main.Prefs_ReconnectOnConnectionDropDelay.split(QLatin1Char(':'));
    ED_DelayHours.setText(parts.value(0));
    ED_DelayMinutes.setText(parts.value(1));
    ED_DelaySeconds.setText(parts.value(2));
    // Only the stored value 1 turns automatic resumption on.
    const bool on = m_main.Prefs_ReconnectOnConnectionDrop == 1;
    CK_AutoResume.setValue(on);
    EnableAutoResume(on);
}

qint64 Dlg_AlertUnsentMessages::fieldValue(const TextField &field)
{
    // A number typed by hand is not limited, but one too long to mean a
    // delay stops growing rather than overflowing.
    constexpr qint64 most = 999999999999;
    // Example: " 12a5" trims to "12a5", reads 1 and then 12, and stops at 'a', so the result is
    // 12. Each step is capped at most, so a fifteen-digit entry stays at 999999999999.
    qint64 value = 0;
    for (const QChar c : field.text().trimmed()) {
        if (c.unicode() < '0' || c.unicode() > '9')
            break;
        value = qMin(most, value * 10 + (c.unicode() - '0'));
    }
    return value;
}

void Dlg_AlertUnsentMessages::EnableAutoResume(bool on)
{
    for (Control *c : std::initializer_list<Control *>{&ED_DelayHours, &ED_DelayMinutes, &ED_DelaySeconds,
                                                       &LA_DelayHours, &LA_DelayMinutes, &LA_DelaySeconds})
        c->setEnabled(on);
    ST_Counter.setVisible(on);
    // Turning the box on resumes ticking from the current mDelay without working it out again from
    // the fields.
    Timer_Retry.setMode(on ? Timer::ModeMultiple : Timer::ModeOff);
}

void Dlg_AlertUnsentMessages::ResetTimer()
{
    Timer_Retry.setMode(Timer::ModeOff);
    // Example: fields 0, 2 and 30 give 0*3600 + 2*60 + 30 = 150 seconds.
    mDelay = fieldValue(ED_DelayHours) * 3600 + fieldValue(ED_DelayMinutes) * 60 + fieldValue(ED_DelaySeconds);
    // Only a count the box allows runs: the fields are filled before the
    // box is set as the dialog opens.
    if (CK_AutoResume.value())
        Timer_Retry.setMode(Timer::ModeMultiple);
}

void Dlg_AlertUnsentMessages::Timer_Retry_Action()
{
    // The counter shows the value after the decrement and never shows less than 0. A delay of 0
    // reaches -1 on the first tick and answers at once. refreshNow redraws the counter right away.
    --mDelay;
    ST_Counter.setText(moToolbox::Time_SecondsToFormattedTime(qMax<qint64>(0, mDelay)));
    m_main.presenter().refreshNow(this);
    // Answering closes the dialog, and the closed handler turns the timer off, so no further tick
    // arrives.
    if (mDelay <= 0)
        Delivery_Retry();
}

void Dlg_AlertUnsentMessages::step(TextField &field, int by, int top)
{
    // Example: minutes at 59 stay 59 on up, and seconds at 0 stay 0 on down. A typed 70 is left as
    // it is on up and becomes 69 on down.
    qint64 value = fieldValue(field);
    if (by > 0 && value < top)
        ++value;
    else if (by < 0 && value > 0)
        --value;
    // The text is rewritten as the number just read, so "07x" becomes "7".
    field.setText(QString::number(value));
    // Focus and a full selection move to the stepped field alone, as if it had been clicked.
    for (TextField *f : {&ED_DelayHours, &ED_DelayMinutes, &ED_DelaySeconds})
        if (f != &field)
            f->setFocus(false);
    field.setFocus(true);
    field.setSelection(0, int(field.text().size()));
    ResetTimer();
}

void Dlg_AlertUnsentMessages::SaveSettings()
{
    m_main.Prefs_ReconnectOnConnectionDrop = CK_AutoResume.value() ? 1 : 0;
    // The numbers read are saved, not the raw text: fields "1", "" and "5x" are saved as "1:0:5".
    m_main.Prefs_ReconnectOnConnectionDropDelay = QStringLiteral("%1:%2:%3")
                                                      .arg(fieldValue(ED_DelayHours))
                                                      .arg(fieldValue(ED_DelayMinutes))
                                                      .arg(fieldValue(ED_DelaySeconds));
    m_main.Prefs_Save();
}

void Dlg_AlertUnsentMessages::Delivery_Retry()
{
    // The Send button and the end of the count both come here.
    m_main.SendAnyway = true;
    SaveSettings();
    close();
}

} // namespace qlm
