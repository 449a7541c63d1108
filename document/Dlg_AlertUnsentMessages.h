#pragma once

#include "controls/Control.h"
#include "controls/Timer.h"
#include "controls/WindowModel.h"

namespace qlm {

class Main;

// A pair of up and down arrows beside a field: a click raises up or down.
class UpDownArrows : public Control {
    Q_OBJECT
public:
    using Control::Control;
    // Ignored while disabled, as greyed arrows would be.
    void clickUp();
    void clickDown();

signals:
    void up();
    void down();
};

// Asked at the end of a run that left recipients without their message
// because the server closed connections: send to the rest now? With
// automatic resumption on, it counts a delay down and then answers yes by
// itself. The answer is Main's SendAnyway; the delay and the check box are
// kept in the preferences whichever way the dialog closes.
class Dlg_AlertUnsentMessages : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertUnsentMessages(Main &main, QObject *parent = nullptr);

    StaticText StaticText1{QStringLiteral("StaticText1"), this};
    CheckBox CK_AutoResume{QStringLiteral("CK_AutoResume"), QStringLiteral("Continua in:"), this};
    TextField ED_DelayHours{QStringLiteral("ED_DelayHours"), this};
    TextField ED_DelayMinutes{QStringLiteral("ED_DelayMinutes"), this};
    TextField ED_DelaySeconds{QStringLiteral("ED_DelaySeconds"), this};
    UpDownArrows LA_DelayHours{QStringLiteral("LA_DelayHours"), this};
    UpDownArrows LA_DelayMinutes{QStringLiteral("LA_DelayMinutes"), this};
    UpDownArrows LA_DelaySeconds{QStringLiteral("LA_DelaySeconds"), this};
    StaticText StaticText3{QStringLiteral("StaticText3"), this};
    StaticText ST_Counter{QStringLiteral("ST_Counter"), this};
    StaticText StaticText2{QStringLiteral("StaticText2"), this};
    PushButton PB_Send{QStringLiteral("PB_Send"), QStringLiteral("Riprendi"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    Timer Timer_Retry{QStringLiteral("Timer_Retry"), this};

    // Seconds left before the automatic resumption.
    qint64 mDelay = 0;

    // The fields and arrows, the counter and the count follow the flag;
    // the seconds left stay as they are.
    void EnableAutoResume(bool on);
    // The count starts again from the whole delay the fields read.
    void ResetTimer();
    // One second of the count (Timer_Retry's action).
    void Timer_Retry_Action();
    void SaveSettings();
    // Yes: the rest is sent now.
    void Delivery_Retry();

    // A field's number: its leading digits, 0 for none.
    static qint64 fieldValue(const TextField &field);

protected:
    void onOpen() override;

private:
    // An arrow's click: the field stays within 0 and its top.
    void step(TextField &field, int by, int top);

    Main &m_main;
};

} // namespace qlm
