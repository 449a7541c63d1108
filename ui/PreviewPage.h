#pragma once

class QWidget;

namespace qlm {
class Dlg_Mail;
}

namespace qlm::ui {

// The preview page: the recipient buttons and number, the 72-column option,
// the browser button with its menu, and the text preview, whose addresses
// select themselves under the mouse and open on a click.
QWidget *buildPreviewPage(Dlg_Mail &doc, QWidget *parent);

} // namespace qlm::ui
