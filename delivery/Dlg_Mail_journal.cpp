// The run's journal: what the server answered for each recipient reaches the
// disk at once, so a run cut short never sends twice to the same recipient.
#include "app/Main.h"
#include "document/Dlg_Mail.h"

#include <QFile>
#include <QFileInfo>

namespace qlm {

namespace {

// Two names for one file (a link, a relative path) share one journal.
QString canonicalPath(const QString &file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

QString Dlg_Mail::Journal_File() const
{
    if (Mailfile.isEmpty())
        return {};
    // Beside the run's other files: the connection logs.
    return RunJournal::fileFor(m_main.Folder_ConnectionLogs, canonicalPath(Mailfile));
}

void Dlg_Mail::Journal_Note(int row, bool sent)
{
    // A document never saved has no file to take the statuses back to.
    const QString file = Journal_File();
    if (file.isEmpty())
        return;
    if (!Journal_SyncsAtRunEnd) {
        Journal_SyncsAtRunEnd = true;
        connect(this, &Dlg_Mail::runEnded, this, [this] { Journal.sync(); });
    }
    if (!Journal.append(file, canonicalPath(Mailfile), sent ? RunJournal::Status::Sent : RunJournal::Status::Failed,
                        row, LB_AddrList.cell(row, ColEmail)))
        Log_Connection(QStringLiteral("*** ERROR The run's journal cannot be written: %1\r").arg(file), 0);
}

int Dlg_Mail::Journal_Recover()
{
    Journal_Recovered = 0;
    const QString file = Journal_File();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return 0;
    const RunJournal::Contents contents = RunJournal::read(file);
    // Another document's (the names' hashes met): not ours to touch.
    if (!contents.header || contents.documentPath != canonicalPath(Mailfile))
        return 0;
    const QList<RunJournal::Recovery> found = RunJournal::resolve(
        contents.entries, LB_AddrList.rowCount(), [this](int row) { return LB_AddrList.cell(row, ColEmail); });
    int changed = 0;
    for (const RunJournal::Recovery &r : found) {
        const bool sent = r.status == RunJournal::Status::Sent;
        const QString status = sent ? QStringLiteral("Sent") : QStringLiteral("Failed");
        if (LB_AddrList.cell(r.row, ColStatus) == status)
            continue;
        LB_AddrList.setCell(r.row, ColStatus, status);
        LB_AddrList.setRowPicture(r.row, sent ? IconSent : IconStop);
        ++changed;
    }
    if (changed == 0) {
        // The file holds all of it already.
        QFile::remove(file);
        return 0;
    }
    Journal_Recovered = changed;
    DocHasChanged = true;
    Interface_UpdateListCounters();
    return changed;
}

void Dlg_Mail::Journal_ShowRecovered()
{
    if (Journal_Recovered <= 0)
        return;
    const QString rows = Journal_Recovered == 1 ? QStringLiteral("di 1 destinatario")
                                                : QStringLiteral("di %1 destinatari").arg(Journal_Recovered);
    // The run may have been cut short, or ended with the document left unsaved.
    m_main.ShowAlert(QStringLiteral("Il documento non conteneva l'esito dell'ultima spedizione: lo stato %1 "
                                    "è stato recuperato dal registro della spedizione. "
                                    "Registra il documento per conservarlo.")
                         .arg(rows),
                     false, Main::AlertCaution, this);
}

void Dlg_Mail::Journal_Saved()
{
    const QString file = Journal_File();
    // A journal of the file this document came from stays with that file.
    Journal.close();
    if (!file.isEmpty())
        QFile::remove(file);
}

} // namespace qlm
