// The import-error report of a document's imports.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_ImportErrors.h"
#include "document/Dlg_Mail.h"

namespace qlm {

void Dlg_Mail::List_ImportErrors(const QString &errors, bool clear)
{
    Main &m = main();
    if (m.Prefs_CreateErrorReport != 1 || errors.isEmpty())
        return;
    // Scripted imports add to the one open shared report; every import the
    // user starts gets a report of its own. Reports outlive the document.
    Dlg_ImportErrors *report = nullptr;
    if (m.isAEVDriven) {
        for (auto *r : m.findChildren<Dlg_ImportErrors *>(QString(), Qt::FindDirectChildrenOnly))
            if (r->isShared() && r->isOpen())
                report = r;
    }
    const bool fresh = report == nullptr;
    if (fresh)
        report = new Dlg_ImportErrors(m, m.isAEVDriven, &m);
    if (clear) {
        m.presenter().beep();
        report->LB_ImportErrors.deleteAllRows();
    }
    if (fresh) {
        m.ShowDialog(*report, this, false);
        // Connected after the view's own handling of the close, so the
        // view lets go of the report before the report goes.
        connect(report, &DialogModel::closed, report, &QObject::deleteLater);
        if (!report->isOpen())
            report->deleteLater();
    }
    report->List_AddErrors(errors);
}

} // namespace qlm
