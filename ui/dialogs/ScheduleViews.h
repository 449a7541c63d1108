#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_AlertUnsentMessages;
class Dlg_PartialSending;
class Dlg_Schedule;

// The day and the quarter hour a run waits for.
class ScheduleView : public DialogView {
    Q_OBJECT
public:
    explicit ScheduleView(Dlg_Schedule &dialog, QWidget *parent = nullptr);
};

// The last recipient a mailing reached, with an example under the field.
class PartialSendingView : public DialogView {
    Q_OBJECT
public:
    explicit PartialSendingView(Dlg_PartialSending &dialog, QWidget *parent = nullptr);
};

// The question after a run with unsent recipients: the delay in three
// fields with their arrows, the count beside them.
class UnsentMessagesView : public DialogView {
    Q_OBJECT
public:
    explicit UnsentMessagesView(Dlg_AlertUnsentMessages &dialog, QWidget *parent = nullptr);
};

} // namespace qlm
