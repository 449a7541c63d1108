/*
 * Two dialog models: the small alert, which reads its message, type and button choice from Main
 * each time it opens and writes the answer to Main::AlertResult, and a small progress window.
 */
#include "app/Dlg_AlertSmall.h"

#include "app/Main.h"
#include "controls/Presenter.h"

namespace qlm {

Dlg_AlertSmall::Dlg_AlertSmall(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_AlertSmall"), parent), m_main(main)
{
    width = 420;
    height = 140;
    connect(&PushOK, &PushButton::action, this, [this] {
        m_main.AlertResult = true;
        close();
    });
    connect(&PushCancel, &PushButton::action, this, [this] {
        m_main.AlertResult = false;
        close();
    });
}

void Dlg_AlertSmall::onOpen()
{
    ST_Message.setText(m_main.AlertMessage);
    // Any type other than caution or stop shows the note icon.
    switch (m_main.AlertType) {
    case Main::AlertCaution:
        icon = QStringLiteral("caution");
        break;
    case Main::AlertStop:
        icon = QStringLiteral("stop");
        break;
    default:
        icon = QStringLiteral("note");
        break;
    }
    PushCancel.setVisible(m_main.AlertOkCancelBtn);
    // Reset on each open, so only PushOK can make this showing's answer true.
    m_main.AlertResult = false;
    m_main.presenter().beep();
}

ProgressWindow::ProgressWindow(QObject *parent) : DialogModel(QStringLiteral("ProgressWindow"), parent)
{
    width = 360;
    height = 90;
    ProgressBar1.setMaximum(0);
}

} // namespace qlm
