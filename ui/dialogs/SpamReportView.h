#pragma once

#include "ui/DialogView.h"

#include <QIcon>

namespace qlm {

class Dlg_SpamReport;

// The spam report: the findings with the picture of their severity on
// alternating rows, then SpamAssassin's line and its tests, and Close.
class SpamReportView : public DialogView {
    Q_OBJECT
public:
    explicit SpamReportView(Dlg_SpamReport &model, QWidget *parent = nullptr);

    // The picture of a row (Dlg_SpamReport::IconNote, IconAlert, IconStop):
    // blue, amber and red, the colours of the severities. Null for others.
    static QIcon severityIcon(int picture);
};

} // namespace qlm
