#pragma once

class QWidget;

namespace qlm {
class Dlg_Mail;
}

namespace qlm::ui {

// The body's text commands while the format is not the styled one (whose
// style bar has them beside the styles): rewrap, centre, right, justify.
QWidget *buildTextCommandsBar(Dlg_Mail &doc, QWidget *parent);

} // namespace qlm::ui
