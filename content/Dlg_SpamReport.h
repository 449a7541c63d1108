#pragma once

#include "content/SpamAssassin.h"
#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/WindowModel.h"

#include <QColor>

namespace qlm {

// The spam check's report window: one row a finding, with the picture of
// its severity, and below them what SpamAssassin made of the message of the
// first recipient. The document keeps one and shows it again for every check.
class Dlg_SpamReport : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_SpamReport(QObject *parent = nullptr);

    // Row pictures of the severities 0, 1 and 2.
    enum { IconNote = 40, IconAlert = 41, IconStop = 42 };

    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    ListBox LB_SpamAlerts{QStringLiteral("LB_SpamAlerts"), this};
    StaticText ST_SpamAssassin{QStringLiteral("ST_SpamAssassin"), this};
    // The tests SpamAssassin found: points, name, description.
    ListBox LB_SpamAssassinTests{QStringLiteral("LB_SpamAssassinTests"), this};
    PushButton PB_Close{QStringLiteral("PB_Close"), QStringLiteral("Chiudi"), this};

    // The finding lines of a check as rows, and the count as the title.
    void showFindings(const QString &result);
    // SpamAssassin's answer (or that it is running, or missing).
    void showSpamAssassin(const SpamAssassinCheck::Result &result);

    // The picture of a severity, 0 for a number without one.
    static int severityPicture(int severity);
    // Unselected rows alternate: the even ones RGB 237, 243, 254, the odd
    // ones white; selected rows keep the view's own (an invalid colour here).
    static QColor rowBackground(int row, bool selected);
};

} // namespace qlm
