#include "cli/CliPresenter.h"

#include "app/Dlg_AlertSmall.h"

#include <atomic>
#include <csignal>

namespace qlm {

namespace {
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};

extern "C" void onInterrupt(int sig)
{
    // A second signal ends the program the usual way.
    if (g_interrupted.exchange(true))
        std::_Exit(128 + sig);
    g_signal.store(sig);
}
} // namespace

CliPresenter::CliPresenter(QTextStream &err) : m_err(err) {}

void CliPresenter::installInterruptHandler() { std::signal(SIGINT, onInterrupt); }

void CliPresenter::installStopHandlers()
{
    std::signal(SIGTERM, onInterrupt);
    std::signal(SIGHUP, onInterrupt);
}

int CliPresenter::lastSignal() { return g_signal.load(); }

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
    if (dialog.objectName() == QLatin1String("Dlg_AlertAttachmentNotFound")) {
        // Nobody can look for the file here; the reader stops at it.
        if (auto *text = dialog.findChild<StaticText *>(QStringLiteral("ST_Message")))
            m_err << "qlm: " << text->text() << Qt::endl;
    }
    // Nobody can answer other dialogs here: a modal one is dismissed, a
    // progress window just stays "open" until its owner closes it.
    if (modal)
        dialog.close();
}

} // namespace qlm
