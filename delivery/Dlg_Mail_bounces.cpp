// Delivery notices read back from the account's mailbox: the rows they name
// are marked "Failed" with the server's words beside them.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "delivery/BounceCollector.h"
#include "document/Dlg_Bounces.h"
#include "document/Dlg_Mail.h"

#include <QEventLoop>
#include <QHash>
#include <QThread>
#include <QTimer>

namespace qlm {

namespace {

// What the detail column says of a failure: the server's words, led by the
// status code when they do not hold it.
QString failureText(const BounceRecipient &r)
{
    // An empty diagnostic gives the status alone, which may itself be empty. Example: status 5.1.1
    // with diagnostic "550 5.1.1 user unknown" gives the diagnostic unchanged, since it holds the
    // code. With diagnostic "user unknown" the result is "5.1.1 user unknown".
    if (r.diagnostic.isEmpty())
        return r.status;
    if (r.status.isEmpty() || r.diagnostic.contains(r.status))
        return r.diagnostic;
    return r.status + QLatin1Char(' ') + r.diagnostic;
}

} // namespace

// The mailbox is read on a worker thread while this thread runs a local event loop; the rows the
// notices name are marked afterwards. The progress callback receives done and total, and answers
// false to ask for a stop.
Dlg_Mail::BounceSummary Dlg_Mail::Mail_ReadBounces(bool removeUsed, const std::function<bool(int, int)> &progress)
{
    BounceSummary summary;
    const MailRules::HostPort server = POPServer();
    // Without a host there is nothing to connect to, so the summary returns with only its error
    // set.
    if (server.host.trimmed().isEmpty()) {
        summary.error = QStringLiteral("Nessun server POP3 indicato per l'account del documento");
        return summary;
    }
    PopMailboxAccount account;
    account.host = server.host.trimmed();
    account.port = server.port;
    account.user = ED_POPAccountID.text();
    account.password = ED_POPPassword.text();
    account.apop = PopAuth.listIndex() == 3;
    account.tls = Popup_POPSSL.listIndex() > 0;
    account.extraCAFile = m_main.Prefs_ExtraCAFile;

    // The worker asks a copy of the list's addresses: the list itself may
    // change while the mailbox is read.
    QHash<QString, QString> addresses;
    // Keys are case-folded, so a notice finds its row whatever the case of the address it gives. A
    // second row with the same folded address replaces the first. The value is the list's trimmed
    // spelling, which each Hit's address carries back.
    for (int r = 0; r < LB_AddrList.rowCount(); ++r) {
        if (!Recipient_IsRow(r))
            continue;
        const QString address = LB_AddrList.cell(r, ColEmail).trimmed();
        if (!address.isEmpty())
            addresses.insert(address.toCaseFolded(), address);
    }
    const auto lookup = [&addresses](const QString &address) {
        return addresses.value(address.trimmed().toCaseFolded());
    };

    BounceCollector collector(account, lookup);
    BounceCollector::Result result;
    // The worker writes result and reads the collector, the lookup and its addresses by reference.
    // All of them stay valid because this function waits for the thread before leaving.
    QThread *worker = QThread::create([&] { result = collector.run(removeUsed); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(100);
    // Every 100 ms the progress callback sees the counters. A false answer sets the collector's
    // atomic cancel flag, which the worker reads.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (progress && !progress(collector.done, collector.total))
            collector.cancel = true;
    });
    worker->start();
    tick.start();
    loop.exec();
    // The finished signal has quit the loop. Waiting makes sure the thread has fully stopped
    // before it is deleted and result is read.
    worker->wait();
    delete worker;
    // One last call after the worker ends, so the progress shown reaches the final counts.
    if (progress)
        progress(collector.done, collector.total);

    summary.ok = result.ok;
    summary.cancelled = result.cancelled;
    summary.error = result.error;
    summary.messages = result.messages;
    summary.notices = int(result.used.size());
    summary.removed = result.removed;
    // QMap::value gives 0 for a reason that never occurred.
    summary.ordinary = result.ignored.value(BounceCollector::Ignored::NotANotice);
    summary.notFailures = result.ignored.value(BounceCollector::Ignored::NotFailure);
    summary.notInList = result.ignored.value(BounceCollector::Ignored::NotInList);
    summary.unreadable = result.ignored.value(BounceCollector::Ignored::Unreadable);

    // What was found is kept even when the reading stopped half way.
    QHash<QString, int> rowOf;
    // Maps each exact trimmed address to its row, the same spelling the lookup returned as a Hit's
    // address. A hit whose address no longer names a recipient row gets -1 and is skipped.
    for (int r = 0; r < LB_AddrList.rowCount(); ++r)
        if (Recipient_IsRow(r))
            rowOf.insert(LB_AddrList.cell(r, ColEmail).trimmed(), r);
    for (const BounceCollector::Notice &notice : std::as_const(result.used)) {
        for (const BounceCollector::Hit &hit : notice.hits) {
            const int row = rowOf.value(hit.address, -1);
            if (row < 0)
                continue;
            const QString detail = failureText(hit.recipient);
            // A row already Failed with the same words is counted as already marked. Reading the
            // same notices again therefore changes nothing.
            if (LB_AddrList.cell(row, ColStatus) == QLatin1String("Failed") &&
                LB_AddrList.cell(row, ColDetail) == detail) {
                ++summary.already;
                continue;
            }
            LB_AddrList.setCell(row, ColStatus, QStringLiteral("Failed"));
            LB_AddrList.setCell(row, ColDetail, detail);
            LB_AddrList.setRowPicture(row, IconStop);
            ++summary.marked;
            summary.newlyMarked.append({hit.address, detail});
        }
    }
    // Only a real change marks the document as changed and refreshes the counters.
    if (summary.marked > 0) {
        DocHasChanged = true;
        List_UpdateCounters();
    }
    return summary;
}

void Dlg_Mail::_MailMenuBounces_Action()
{
    Main &m = main();
    // Checked before the dialog opens, so the user is told where to set the server.
    if (POPServer().host.trimmed().isEmpty()) {
        m.ShowAlert(QStringLiteral("Per leggere le notifiche di mancato recapito indica il server POP3 "
                                   "dell'account nella pagina delle opzioni."),
                    false, Main::AlertCaution, this);
        return;
    }
    bool go = false;
    // The dialog sets go when the user confirms. Its checkbox decides whether the used notices are
    // deleted from the server.
    Dlg_Bounces ask(ED_POPAccountID.text() + QLatin1Char('@') + ED_POPHostAddress.text().trimmed(), go);
    m.ShowDialog(ask, this, true);
    if (!go)
        return;

    Dlg_BounceProgress progress;
    m.ShowDialog(progress, this, false);
    Interface_ShowStatusMessage(QStringLiteral("Leggo le notifiche di mancato recapito..."), StatusNormal, true);
    const BounceSummary s = Mail_ReadBounces(ask.CK_RemoveUsed.value(), [&](int done, int total) {
        // Percent of messages read: 30 of 120 gives 25, and with total still 0 the bar stays at 0.
        // Returning false, when the progress dialog or the presenter reports a cancel, asks the
        // worker to stop.
        progress.ProgressBar1.setValue(total > 0 ? done * 100 / total : 0);
        return !progress.cancelled && !m.presenter().userCancelled();
    });
    progress.close();
    Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);

    QString text;
    if (!s.error.isEmpty())
        text = QStringLiteral("Lettura delle notifiche non riuscita: ") + s.error + QStringLiteral("\r\r");
    else if (s.cancelled)
        text = QStringLiteral("Lettura delle notifiche annullata.\r\r");
    // The counts are reported even after an error or a cancel, since rows marked before the stop
    // stay marked. Lines are separated by carriage returns.
    text += QStringLiteral("Messaggi letti: %1\rDestinatari contrassegnati come \"Failed\": %2").arg(s.messages).arg(s.marked);
    if (s.already > 0)
        text += QStringLiteral("\rGià contrassegnati: %1").arg(s.already);
    text += QStringLiteral("\rNotifiche eliminate dal server: %1").arg(s.removed);
    const int ignored = s.ordinary + s.notFailures + s.notInList + s.unreadable;
    if (ignored > 0) {
        text += QStringLiteral("\r\rMessaggi non usati: %1").arg(ignored);
        if (s.notInList > 0)
            text += QStringLiteral("\r- indirizzi che non sono nella lista: %1").arg(s.notInList);
        if (s.notFailures > 0)
            text += QStringLiteral("\r- avvisi di ritardo o di consegna: %1").arg(s.notFailures);
        if (s.ordinary > 0)
            text += QStringLiteral("\r- posta che non è una notifica: %1").arg(s.ordinary);
        if (s.unreadable > 0)
            text += QStringLiteral("\r- messaggi illeggibili o troppo grandi: %1").arg(s.unreadable);
    }
    // An error shows the stop alert; a cancelled or complete reading shows a note.
    m.ShowAlert(text, false, s.error.isEmpty() ? Main::AlertNote : Main::AlertStop, this);
}

} // namespace qlm
