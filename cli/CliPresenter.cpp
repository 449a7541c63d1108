#include "cli/CliPresenter.h"

#include "app/Dlg_AlertSmall.h"

#include <atomic>
#include <csignal>

namespace qlm {

namespace {
std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int)
{
    // A second Ctrl+C ends the program the usual way.
    if (g_interrupted.exchange(true))
        std::_Exit(130);
}
} // namespace

CliPresenter::CliPresenter(QTextStream &err) : m_err(err) {}

void CliPresenter::installInterruptHandler() { std::signal(SIGINT, onInterrupt); }

bool CliPresenter::userCancelled() { return g_interrupted.exchange(false); }

void CliPresenter::showDialog(DialogModel &dialog, bool modal)
{
    dialog.open();
    if (auto *alert = qobject_cast<Dlg_AlertSmall *>(&dialog)) {
        m_err << "qlm: " << alert->ST_Message.text() << Qt::endl;
        if (alert->PushCancel.visible() && !assumeYes)
            alert->PushCancel.push();
        else
            alert->PushOK.push();
        return;
    }
    if (dialog.objectName() == QLatin1String("Dlg_AlertBadBody")) {
        if (auto *text = dialog.findChild<StaticText *>(QStringLiteral("ST_Message")))
            m_err << "qlm: " << text->text() << (assumeYes ? " (sent anyway: --yes)" : " (use --yes to send anyway)")
                  << Qt::endl;
        if (auto *button = dialog.findChild<PushButton *>(assumeYes ? QStringLiteral("PushSendAnyway")
                                                                    : QStringLiteral("PushEdit")))
            button->push();
        if (dialog.isOpen())
            dialog.close();
        return;
    }
    // Nobody can answer other dialogs here: a modal one is dismissed, a
    // progress window just stays "open" until its owner closes it.
    if (modal)
        dialog.close();
}

} // namespace qlm
