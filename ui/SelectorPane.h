#pragma once

class QWidget;

namespace qlm {
class Dlg_Mail;
}

namespace qlm::ui {

// The selector pane of the recipients page: its disclosure triangle and,
// while that is open, one line of controls that ticks or unticks the
// recipients whose chosen field meets a condition.
QWidget *buildSelectorPane(Dlg_Mail &doc, QWidget *parent);

} // namespace qlm::ui
