// Recipients from database servers: the document's side of the import (the
// duplicate check, the rows, the counters and the status line).
#include "app/Main.h"
#include "document/Dlg_Import_Remote.h"
#include "document/Dlg_Mail.h"

namespace qlm {

namespace {

// Status line suffix telling whether the database connection is encrypted.
QString linkText(bool encrypted)
{
    return encrypted ? QStringLiteral(" - connessione cifrata") : QStringLiteral(" - connessione non cifrata");
}

} // namespace

// Runs the import dialog modally, then clears ImportationOrder whatever the outcome.
void Dlg_Mail::List_ImportRemote()
{
    Main &m = main();
    Dlg_Import_Remote dialog(m, *this);
    m.ShowDialog(dialog, this, true);
    m.ImportationOrder.clear();
}

// Runs RemoteImport::run, which hands rows to sink in batches; each batch is appended at once, and
// the counters are shown from running totals rather than recounted. It returns the outcome of the
// run.
RemoteImport::Outcome Dlg_Mail::List_ImportFromServer(const RemoteImport::Settings &settings, bool checkDuplicates,
                                                      const std::function<void(int, bool)> &progress,
                                                      const std::function<bool()> &cancelled)
{
    Main &m = main();
    m.Log_DebugInfo(0, "Dlg_Mail.List_ImportFromServer", "IN");
    // With the duplicate preference off, the index starts empty.
    if (m.Prefs_Recipients_DupCheck == 0)
        gAddressBase.clear();
    const int before = LB_AddrList.rowCount();
    // Each added row is ticked, so after each batch the checked count is checkedBefore plus added.
    const int checkedBefore = gCheckedRecipients;
    // Counted once: the rows this import adds are all recipients.
    const int recipientsBefore = Recipient_Count();
    int added = 0;
    bool encrypted = false;
    bool started = false;

    // Runs once, at the first batch or after a successful run that produced no batches: it trims
    // the title at " [" and shows the import status with the connection type reported by
    // connected.
    const auto start = [&] {
        if (started)
            return;
        started = true;
        const qsizetype cut = title().indexOf(QLatin1String(" ["));
        if (cut >= 0)
            setTitle(title().left(cut));
        Interface_ShowStatusMessage(QStringLiteral("Importo destinatari...") + linkText(encrypted), StatusNormal,
                                    true);
    };
    const auto connected = [&](bool tls) {
        encrypted = tls;
        Interface_ShowStatusMessage(QStringLiteral("Connesso al database") + linkText(tls), StatusNormal, true);
        // progress(0, tls) lets the caller show the connection before any row arrives.
        if (progress)
            progress(0, tls);
    };

    constexpr int kCells = ColDetail + 1;
    std::array<QByteArrayView, kCells> cells{};
    const auto sink = [&](const RemoteImport::Batch &b) {
        start();
        ListBox::RowBatch rows;
        QString address;
        for (int i = 0; i < b.size(); ++i) {
            const QByteArrayView a = b.cell(i, 3);
            address = QString::fromUtf8(a);
            // Asked for every valid address, so a new one is registered even
            // when the check is off.
            if (Recipient_isDuplicate(address) && checkDuplicates)
                continue;
            // cells is reused for every row and cleared first, so columns the batch does not fill
            // stay empty.
            cells.fill(QByteArrayView());
            // Batch columns 0 to 2 are first name, surname and company, 3 is the address, and 4 to
            // 23 fill the twenty optional columns from ColOpt1.
            cells[ColFirstName] = b.cell(i, 0);
            cells[ColSurname] = b.cell(i, 1);
            cells[ColCompany] = b.cell(i, 2);
            cells[ColEmail] = a;
            for (int k = 1; k <= 20; ++k)
                cells[size_t(ColOpt1 + k - 1)] = b.cell(i, 3 + k);
            rows.add(cells.data(), kCells, {true, true, IconRecipient});
            ++added;
        }
        LB_AddrList.appendRows(rows);
        gCheckedRecipients = checkedBefore + added;
        List_ShowCounters(recipientsBefore + added);
        if (progress)
            progress(added, encrypted);
    };

    RemoteImport::Settings s = settings;
    s.titleCase = m.Prefs_Recipients_Titlecase == 1;
    const RemoteImport::Outcome out = RemoteImport::run(s, sink, cancelled, connected);
    // Called after the run whether or not it succeeded.
    gAddressBase.settle();
    if (out.ok)
        start();
    if (LB_AddrList.rowCount() != before) {
        DocHasChanged = true;
        List_UpdateCounters();
    }
    if (out.cancelled) {
        Interface_ShowStatusMessage(QStringLiteral("Operazione annullata dall'utente!"), StatusNormal, false);
    } else if (out.ok) {
        // The update button is enabled only when the document has changed and a saved list is
        // current.
        Push_UpdateAddrList.setEnabled(DocHasChanged && !CurrentAddressList.isEmpty());
        Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);
    } else {
        Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);
    }
    m.Log_DebugInfo(0, "Dlg_Mail.List_ImportFromServer", "OUT");
    return out;
}

} // namespace qlm
