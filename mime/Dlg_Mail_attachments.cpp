// The document's attachment list: adding and removing files, content
// identifiers, the copies to transmit, and attachment references in the text.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Attachments.h"
#include "platform/NumberFormat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace qlm {

namespace {

// Sixtieths of a second since the program started.
qint64 tickCount()
{
    // The lambda runs once, as the initializer of a function-local static, so the clock starts on
    // the first call and every later call measures from that moment.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Milliseconds to sixtieths, truncated: 2500 ms gives 2500 * 60 / 1000 = 150.
    return clock.elapsed() * 60 / 1000;
}

} // namespace

QString Dlg_Mail::attachmentTag(const QString &fileName) { return Attachments::tag(fileName); }

// Below 1024 the exact count is shown; above it, one decimal in KB or MB, e.g. 1536 gives 1.5 KB
// and 3145728 gives 3.0 MB.
QString Dlg_Mail::sizeForDisplay(qint64 bytes)
{
    if (bytes < 1024)
        return NumberFormat::grouped(bytes) + QStringLiteral(" Bytes");
    if (bytes < 1048576)
        return NumberFormat::groupedDecimal(bytes / 1024.0, 1) + QStringLiteral(" KB");
    return NumberFormat::groupedDecimal(bytes / 1048576.0, 1) + QStringLiteral(" MB");
}

// Returns false, with a beep, for a path that is missing or a folder, and returns false silently
// for a file already listed; only a new file changes the list, the total and the document state.
bool Dlg_Mail::Attachment_AddToList(const QString &file)
{
    const QFileInfo fi(file);
    if (!fi.exists() || fi.isDir()) {
        main().presenter().beep();
        return false;
    }
    const QString reference = fi.absoluteFilePath();
    // Duplicates are found by comparing absolute paths with the AttColFile cell, so two relative
    // spellings of one file count as the same attachment.
    for (int r = 0; r < ListAttachments.rowCount(); ++r)
        if (ListAttachments.cell(r, AttColFile) == reference)
            return false;

    // Files here have a data fork only.
    const qint64 bytes = fi.size();
    // Seven empty cells; AttColCopy stays empty until Attachment_Encode fills it.
    QStringList cells(7);
    cells[AttColName] = fi.fileName();
    cells[AttColSize] = sizeForDisplay(bytes);
    cells[AttColFile] = reference;
    // The size is also kept as plain digits so that removal can subtract the exact byte count from
    // AttachmentTotalSize.
    cells[AttColBytes] = QString::number(bytes);
    // The content identifier is made once, when the file is added, and stays with the row.
    cells[AttColCID] = Attachment_CreateCID(fi.fileName());
    const int row = ListAttachments.addRow(cells);
    ListAttachments.setRowPicture(row, IconAttachment);
    AttachmentTotalSize += bytes;
    ListAttachments.setListIndex(row);
    Push_RemoveAttachment.setEnabled(true);
    DocHasChanged = true;
    Interface_UpdateEnclosuresCount();
    return true;
}

void Dlg_Mail::Attachment_Remove()
{
    if (ListAttachments.selCount() == 0)
        return;
    // Rows are walked from last to first, so removing one does not shift the indices of the rows
    // still to be visited.
    for (int r = ListAttachments.rowCount() - 1; r >= 0; --r) {
        if (!ListAttachments.selected(r))
            continue;
        AttachmentTotalSize -= ListAttachments.cell(r, AttColBytes).toLongLong();
        ListAttachments.removeRow(r);
    }
    DocHasChanged = true;
    Interface_UpdateEnclosuresCount();
    // After a removal the button stays usable while rows remain.
    Push_RemoveAttachment.setEnabled(ListAttachments.rowCount() > 0);
}

void Dlg_Mail::ProcessFolder(const QString &folder)
{
    // Hidden entries are listed so hidden folders are still entered; hidden files are skipped
    // below. Entries come sorted by name, with folders after files.
    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsLast);
    for (const QFileInfo &fi : items) {
        if (fi.isSymLink() && fi.isDir())
            continue; // a link back up the tree would never end
        if (fi.isDir())
            ProcessFolder(fi.filePath());
        else if (!fi.isHidden())
            Attachment_AddToList(fi.filePath());
    }
}

QString Dlg_Mail::Attachment_CreateCID(const QString &fileName) const
{
    // The padding "=" is dropped from the Base64 of the UTF-8 name: "a.png" gives "YS5wbmc=",
    // which becomes "YS5wbmc".
    QString name = QString::fromLatin1(fileName.toUtf8().toBase64());
    name.remove(QLatin1Char('='));
    const QString from = ED_From.text().trimmed();
    QString domain = QStringLiteral("message");
    if (!from.isEmpty()) {
        const QString afterAt = from.section(QLatin1Char('@'), 1);
        domain = afterAt.section(QLatin1Char('.'), 0, 0);
    }
    // Result is name$ticks$random@domain; the tick count and a random number below 1000000 keep
    // two attachments with the same name apart.
    return name + QLatin1Char('$') + QString::number(tickCount()) + QLatin1Char('$') +
           QString::number(QRandomGenerator::global()->bounded(1000000)) + QLatin1Char('@') + domain;
}

// Returns the display name of the first row whose file is not a regular file or cannot be opened
// for reading, or an empty string when every file can be read.
QString Dlg_Mail::Attachment_FirstUnreadable() const
{
    for (int r = 0; r < ListAttachments.rowCount(); ++r) {
        QFile f(ListAttachments.cell(r, AttColFile));
        if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly))
            return ListAttachments.cell(r, AttColName);
    }
    return {};
}

bool Dlg_Mail::Attachment_Encode()
{
    Interface_ShowStatusMessage(QStringLiteral("Codifico gli allegati..."), StatusNormal, true);
    // A file that vanished since it was added would go out as a broken part:
    // the run stops here, before anything is sent.
    const QString missing = Attachment_FirstUnreadable();
    if (!missing.isEmpty()) {
        Interface_ShowStatusMessage(QStringLiteral("L'allegato \"%1\" non si trova o non si può leggere.").arg(missing),
                                    StatusAlert, true);
        return false;
    }
    // Popup index 0, or -1 with nothing selected, means no encoding: each row's copy is simply its
    // source file.
    const int encoding = qMax(0, PopUp_Encoding.listIndex());
    // The encoder holder is created on first need and kept for later runs.
    if (encoding != 0 && !EncodedCopies)
        EncodedCopies = std::make_unique<FileEncoders::EncodedCopies>();
    for (int r = 0; r < ListAttachments.rowCount(); ++r) {
        const QString source = ListAttachments.cell(r, AttColFile);
        if (encoding == 0) {
            ListAttachments.setCell(r, AttColCopy, source);
            continue;
        }
        // Only AppleSingle and AppleDouble get a creator code; other encodings pass default
        // MacInfo.
        FileEncoders::MacInfo info;
        if (encoding == int(FileEncoders::Encoding::AppleSingle))
            info.creator = "ApSi";
        else if (encoding == int(FileEncoders::Encoding::AppleDouble))
            info.creator = "ApDo";
        QString error;
        // The callback lets the event loop run during long encodes; an empty result means failure,
        // with the reason in error.
        const QString copy = EncodedCopies->encode(FileEncoders::Encoding(encoding), source, info, &error,
                                                   [] { QCoreApplication::processEvents(); });
        if (copy.isEmpty()) {
            Interface_ShowStatusMessage(
                QStringLiteral("L'allegato \"%1\" non si può codificare: %2").arg(ListAttachments.cell(r, AttColName), error),
                StatusAlert, true);
            // The run stops at the first row that fails; rows before it keep the copies already
            // made.
            return false;
        }
        ListAttachments.setCell(r, AttColCopy, copy);
        QCoreApplication::processEvents();
    }
    return true;
}

// Builds a fresh snapshot of name, file, copy and content identifier for each row, in list order,
// so the text helpers below always see the current list and copies.
QList<cAttachment> Dlg_Mail::Mail_AttachmentRows() const
{
    QList<cAttachment> rows;
    rows.reserve(ListAttachments.rowCount());
    for (int r = 0; r < ListAttachments.rowCount(); ++r)
        rows.append({ListAttachments.cell(r, AttColName), ListAttachments.cell(r, AttColFile),
                     ListAttachments.cell(r, AttColCopy), ListAttachments.cell(r, AttColCID)});
    return rows;
}

// HTML text is checked for quoted file names, while plain text is checked for attachment tags.
bool Dlg_Mail::Mail_CheckIfInlinePicturesHTML(const QString &text) const
{
    return Attachments::anyNameQuoted(text, Mail_AttachmentRows());
}

bool Dlg_Mail::Mail_CheckIfInlinePicturesText(const QString &text) const
{
    return Attachments::anyTag(text, Mail_AttachmentRows());
}

QString Dlg_Mail::Mail_ReplaceNamesWithCIDs(const QString &text) const
{
    return Attachments::replaceNamesWithCIDs(text, Mail_AttachmentRows());
}

QString Dlg_Mail::Mail_ReplaceAttachmentsWithCIDs(const QString &text) const
{
    return Attachments::replaceTagsWithCIDs(text, Mail_AttachmentRows());
}

QString Dlg_Mail::Mail_ReplaceAttachmentsWithNames(const QString &text) const
{
    return Attachments::replaceTagsWithNames(text, Mail_AttachmentRows());
}

void Dlg_Mail::Interface_UpdateEnclosuresCount()
{
    const int n = ListAttachments.rowCount();
    const QString total = sizeForDisplay(AttachmentTotalSize);
    if (n == 0)
        ST_EnclosuresCount.setText(QStringLiteral("Nessun Allegato"));
    else if (n == 1)
        ST_EnclosuresCount.setText(QStringLiteral("1 allegato (") + total + QLatin1Char(')'));
    else
        ST_EnclosuresCount.setText(QString::number(n) + QStringLiteral(" allegati (") + total + QLatin1Char(')'));
}

void Dlg_Mail::ListAttachments_Change()
{
    Interface_UpdateEnclosuresCount();
    Push_RemoveAttachment.setEnabled(ListAttachments.selCount() > 0);
}

bool Dlg_Mail::ListAttachments_KeyDown(QChar key)
{
    // Only Backspace (character 8) with something selected is handled; returning false leaves
    // every other key to default handling.
    if (key != QChar(8) || ListAttachments.selCount() == 0)
        return false;
    Attachment_Remove();
    return true;
}

void Dlg_Mail::ListAttachments_DoubleClick()
{
    const int row = ListAttachments.listIndex();
    if (row < 0)
        return;
    const Qt::KeyboardModifiers mods = main().presenter().keyboardModifiers();
    // With Control or Alt held, the row is swapped for a newly chosen file instead of being
    // opened.
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
        const QString chosen = main().presenter().chooseOpenFile(QString(), {QStringLiteral("All")});
        if (chosen.isEmpty())
            return;
        // The old row's bytes come off the total before it goes, and the new file gets a new row
        // and a new content identifier.
        AttachmentTotalSize -= ListAttachments.cell(row, AttColBytes).toLongLong();
        ListAttachments.removeRow(row);
        Attachment_AddToList(chosen);
        // Needed when Attachment_AddToList refuses the chosen file, because then it never
        // refreshes the count after the removal.
        Interface_UpdateEnclosuresCount();
        return;
    }
    main().presenter().openFile(ListAttachments.cell(row, AttColFile));
}

void Dlg_Mail::Push_AddAttachment_Action()
{
    const QString chosen = main().presenter().chooseOpenFile(QStringLiteral("Scegli l'archivio da allegare"),
                                                             {QStringLiteral("All")});
    if (!chosen.isEmpty())
        Attachment_AddToList(chosen);
}

void Dlg_Mail::ListAttachments_DropFiles(const QStringList &paths)
{
    for (const QString &p : paths) {
        // Dropped folders are walked recursively, and dropped files are added one by one.
        if (QFileInfo(p).isDir())
            ProcessFolder(p);
        else
            Attachment_AddToList(p);
    }
    // Afterwards the last row is selected, even when every dropped item was refused.
    if (ListAttachments.rowCount() > 0)
        ListAttachments.setListIndex(ListAttachments.rowCount() - 1);
}

} // namespace qlm
