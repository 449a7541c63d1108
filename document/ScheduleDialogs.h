#pragma once

#include "controls/Control.h"
#include "controls/PopupMenu.h"
#include "controls/WindowModel.h"

#include <QDateTime>

namespace qlm {

class Dlg_Mail;
class Main;

// Asks for the day and the quarter hour at which a run starts. OK with a
// date the calendar does not have (31 April) beeps and keeps the dialog
// open; otherwise the moment chosen is kept and the dialog closes.
class Dlg_Schedule : public DialogModel {
    Q_OBJECT
public:
    // now: the moment the proposal is made from.
    Dlg_Schedule(Main &main, const QDateTime &now, QObject *parent = nullptr);

    PopupMenu PopupDay{QStringLiteral("PopupDay"), this};
    PopupMenu PopupMonth{QStringLiteral("PopupMonth"), this};
    TextField ED_Year{QStringLiteral("ED_Year"), this};
    PopupMenu PopupHour{QStringLiteral("PopupHour"), this};
    PopupMenu PopupMinutes{QStringLiteral("PopupMinutes"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // The first quarter hour after the minute of now: 10:00 and 10:14 give
    // 10:15, 10:15 gives 10:30, 23:45 and later midnight of the next day.
    static QDateTime proposal(const QDateTime &now);
    // The controls show a moment (its minutes rounded down to the quarter).
    void show(const QDateTime &moment);
    // The moment the controls read; invalid for a date that does not exist.
    QDateTime chosenMoment() const;

    // Set by OK: the moment chosen.
    bool accepted = false;
    QDateTime chosen;

private:
    Main &m_main;
};

// Asks for the last recipient a mailing reached, to go on after it. The text
// goes into the string given (Main's Find_String) and SetStart marks the rows.
class Dlg_PartialSending : public DialogModel {
    Q_OBJECT
public:
    Dlg_PartialSending(Main &main, Dlg_Mail &doc, QObject *parent = nullptr);

    StaticText ST_Find{QStringLiteral("ST_Find"), this};
    TextField ED_Find{QStringLiteral("ED_Find"), this};
    StaticText ST_Example{QStringLiteral("ST_Example"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // Every recipient down to the first that matches Find_String is marked
    // sent; no match beeps. An empty text or an empty list does nothing.
    void SetStart();

protected:
    void onOpen() override;

private:
    Main &m_main;
    Dlg_Mail &m_doc;
};

} // namespace qlm
