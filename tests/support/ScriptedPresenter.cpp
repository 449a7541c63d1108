/*
 * Records what the program shows and answers each request from queued test data. A shown dialog is
 * logged by name, then handled in one of three ways: the next script queued for that name runs, an
 * unscripted alert is answered OK, or an unscripted modal dialog is closed. The file, folder and
 * printer choosers each take their next queued answer, and an empty queue means the user
 * cancelled.
 */
#include "support/ScriptedPresenter.h"

#include "app/Dlg_AlertSmall.h"

namespace qlm::test {

void ScriptedPresenter::answerAlert(bool ok)
{
    onDialog(QStringLiteral("Dlg_AlertSmall"), [ok](DialogModel &d) {
        // The cast assumes that any dialog shown under the object name "Dlg_AlertSmall" really is
        // a Dlg_AlertSmall.
        auto &alert = static_cast<Dlg_AlertSmall &>(d);
        (ok ? alert.PushOK : alert.PushCancel).push();
    });
}

void ScriptedPresenter::showDialog(DialogModel &dialog, bool modal)
{
    // The name is recorded before any script runs, so a dialog that a script closes at once is
    // still logged.
    shownDialogs.append(dialog.objectName());
    dialog.open();
    if (auto *alert = qobject_cast<Dlg_AlertSmall *>(&dialog))
        alertMessages.append(alert->ST_Message.text());
    auto it = m_scripts.find(dialog.objectName());
    // A queued script takes precedence over the default answers below, so a test can make an alert
    // press Cancel.
    if (it != m_scripts.end() && !it->isEmpty()) {
        it->dequeue()(dialog);
    } else if (auto *alert = qobject_cast<Dlg_AlertSmall *>(&dialog)) {
        alert->PushOK.push();
    } else if (modal) {
        // Unscripted non-modal dialogs stay open.
        dialog.close();
    }
}

QString ScriptedPresenter::chooseOpenFile(const QString &, const QStringList &, const QString &)
{
    return openFileAnswers.isEmpty() ? QString() : openFileAnswers.dequeue();
}

QString ScriptedPresenter::chooseSaveFile(const QString &, const QString &suggestedName, const QStringList &,
                                          const QString &)
{
    proposedSaveNames.append(suggestedName);
    return saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.dequeue();
}

QString ScriptedPresenter::chooseFolder(const QString &, const QString &)
{
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

PrintTarget ScriptedPresenter::choosePrinter(const QString &pageSetup)
{
    printerSetups.append(pageSetup);
    const QString file = printerAnswers.isEmpty() ? QString() : printerAnswers.dequeue();
    // No queued answer, or an empty one, returns a default PrintTarget, which stands for a
    // cancelled print dialog.
    if (file.isEmpty())
        return {};
    PrintTarget target = pdfPrintTarget(file, pageSetup);
    target.fromPage = printFromPage;
    target.toPage = printToPage;
    return target;
}

} // namespace qlm::test
