// Recipients from delimited text files: the file import (through the
// import dialog or dropped on the list), delete and keep files, and the
// import menu of the window and of its toolbar.
#include "app/Exceptions.h"
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Import.h"
#include "document/Dlg_Mail.h"
#include "document/FileTypes.h"
#include "mime/Charsets.h"
#include "recipients/AddressImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qlm {

namespace {

// The toolbar button's items, in the button's order ("-" a separator).
struct ImportItem {
    const char *command;
    const char *text;
};
// Interface_ImportMenuHandler compares the chosen item's text against these same strings, so the
// texts must stay identical. The empty command of the separator is ignored by
// ToolbarItem_ImportMenu_Action.
constexpr ImportItem kToolbarImport[] = {
    {"FileMenuImportTextFile", "Da un archivio di testo..."},
    {"FileMenuImportClipboard", "Da Appunti"},
    {"FileMenuImportPlainText", "Da testo..."},
    {"", "-"},
    {"FileMenuImportAddressBook", "Da Rubrica Indirizzi..."},
    {"FileMenuImportAppleMail", "Da Apple Mail..."},
    {"FileMenuImportEntourage", "Da Microsoft Entourage..."},
    {"FileMenuImportNowContact", "Da Now Contact..."},
    {"FileMenuImportmySQL", "Da Database remoti..."},
};

// Place name logged with any exception that List_ImportAddressList catches.
const QString kPlace = QStringLiteral("[Dlg_Mail] List_ImportAddressList (method)");

} // namespace

// Sets the default column order before installing the dropped-file importer. That importer reads
// doc.DefaultImportOrder at call time and always passes fallback true. The toolbar menu's choices
// go through ToolbarItem_ImportMenu_Action.
Dlg_Mail::ImportHandlers::ImportHandlers(Dlg_Mail &doc)
{
    doc.DefaultImportOrder = AddressImport::Order::defaultString();
    doc.List_DropImporters.addressList = [&doc](const QString &file, bool dupCheck) {
        return doc.List_ImportAddressList(file, dupCheck, doc.DefaultImportOrder, true);
    };
    connect(&doc.ToolbarItem_ImportMenu, &Menu::action, &doc, &Dlg_Mail::ToolbarItem_ImportMenu_Action);
}

// ---------------------------------------------------------------------------
// Reading the file

QByteArray Dlg_Mail::Import_DecodeText(const QByteArray &bytes, const QByteArray &encoding)
{
    QByteArray text;
    // Converts the bytes to UTF-8, trying each rule in turn. A named, valid encoding wins first.
    // Next, a UTF-16 byte-order mark in either order selects UTF-16. Bytes already valid as UTF-8
    // pass through, with a UTF-8 mark stripped. Anything else is read as windows-1252. A leading
    // U+FEFF left after decoding is removed.
    const auto decode = [&bytes](const QByteArray &name) {
        QString s = Charsets::TextConverter::open(name).toUnicode(bytes);
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s.toUtf8();
    };
    if (!encoding.isEmpty() && Charsets::TextConverter::open(encoding).isValid()) {
        text = decode(encoding);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Spreadsheets save "Unicode text" as UTF-16 with its mark.
        text = decode("UTF-16");
    } else if (QByteArrayView(bytes).isValidUtf8()) {
        // The UTF-8 mark is three bytes, so sliced(3) keeps everything after it.
        text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    } else {
        // What spreadsheets on other desktop systems write for Western Europe.
        text = decode("windows-1252");
    }
    // Any NUL bytes left in the result are removed before it is returned.
    if (text.contains('\0'))
        text.removeIf([](char c) { return c == '\0'; });
    return text;
}

// Reads a delimited file and takes a path chosen by the file name's mode. It either removes the
// listed recipients from the list, or imports the file's lines as new rows. Errors are returned as
// text. An exception, including a file that won't open, is logged and ends the run. In every case
// the status, counters, bar, update button and delimiter are reset afterwards.
QString Dlg_Mail::List_ImportAddressList(const QString &file, bool checkDuplicates, const QString &order,
                                         bool fallback, const QByteArray &encoding)
{
    Main &m = main();
    m.Log_DebugInfo(0, "Dlg_Mail.List_ImportAddressList", "IN");
    const AddressImport::Order columns = AddressImport::Order::parse(order);
    // Without the duplicate check, the address index is emptied before anything is read.
    if (!checkDuplicates)
        gAddressBase.clear();
    const QString delimiter = m.Delimiter;
    const QString name = QFileInfo(file).fileName();
    bool cancelled = false;
    QString errors;

    std::unique_ptr<Dlg_ImportProgress> progress;
    QElapsedTimer clock;
    clock.start();
    // A cancel comes either from the progress window, once it exists, or from the presenter.
    const auto userCancelled = [&] {
        return (progress && progress->cancelled) || m.presenter().userCancelled();
    };

    if (!file.isEmpty()) {
        try {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                throw NilObjectException();
            const QByteArray text = Import_DecodeText(in.readAll(), encoding);
            in.close();
            const qint64 n = AddressImport::countLines(text);
            // The bar shows only for files of more than 25 lines, and counts in percent.
            SMTP_ProgressBar.setVisible(n > 25);
            SMTP_ProgressBar.setValue(0);
            SMTP_ProgressBar.setMaximum(100);

            const AddressImport::Mode mode = AddressImport::modeForFileName(name);
            // Any mode other than Import removes rows instead of adding them.
            if (mode != AddressImport::Mode::Import) {
                Interface_ShowStatusMessage(
                    QStringLiteral("Sto eliminando i messaggi dal documento \"%1\"").arg(name), StatusNormal, true);
                const AddressImport::Removal gone = AddressImport::rowsToRemove(
                    text, mode, LB_AddrList, ColEmail, [this](int row) { return Recipient_IsRow(row); },
                    userCancelled);
                cancelled = gone.cancelled;
                // rowsToRemove marks recipient rows. The walk below extends the marks, counts the
                // ticked rows that go, and collects their addresses. A detail line of depth above
                // 0 is marked only when it follows a removed recipient, so any mark it had from
                // rowsToRemove is overwritten.
                std::vector<char> marked = gone.removed;
                int ticked = 0;
                QSet<QString> removedAddresses;
                bool parentGone = false;
                for (int r = 0; r < LB_AddrList.rowCount(); ++r) {
                    if (!Recipient_IsRow(r)) {
                        // A detail line goes with its recipient.
                        marked[size_t(r)] = parentGone && LB_AddrList.rowDepth(r) > 0;
                        continue;
                    }
                    parentGone = marked[size_t(r)] != 0;
                    if (parentGone) {
                        ticked += LB_AddrList.cellCheck(r) ? 1 : 0;
                        removedAddresses.insert(LB_AddrList.cell(r, ColEmail));
                    }
                }
                if (LB_AddrList.removeMarkedRows(marked) > 0)
                    DocHasChanged = true;
                // Keeps the checked count in step with the ticked rows just removed.
                gCheckedRecipients -= ticked;
                // An address no row holds any more is no duplicate of anything.
                if (!removedAddresses.isEmpty()) {
                    QSet<QString> left;
                    for (int r = 0; r < LB_AddrList.rowCount(); ++r)
                        if (Recipient_IsRow(r))
                            left.insert(LB_AddrList.cell(r, ColEmail).toCaseFolded());
                    for (const QString &a : std::as_const(removedAddresses))
                        if (!left.contains(a.toCaseFolded()))
                            gAddressBase.remove(a);
                }
            } else {
                const int before = LB_AddrList.rowCount();
                const int checkedBefore = gCheckedRecipients;
                // Drops the title's bracketed suffix before the new import.
                const qsizetype cut = title().indexOf(QLatin1String(" ["));
                if (cut >= 0)
                    setTitle(title().left(cut));
                Interface_ShowStatusMessage(QStringLiteral("Importo destinatari dal documento \"%1\"").arg(name),
                                            StatusNormal, true);

                AddressImport::Options o;
                o.order = columns;
                // Only the delimiter's first character is used; a tab stands in when none is set.
                o.delimiter = delimiter.isEmpty() ? '\t' : delimiter.at(0).toLatin1();
                o.checkDuplicates = checkDuplicates;
                o.fallback = fallback;
                o.titleCase = m.Prefs_Recipients_Titlecase == 1;
                o.extractName = m.Prefs_ExtractRecipientName == 1;
                o.picture = IconRecipient;
                o.columns = {ColFirstName, ColSurname, ColEmail, ColOpt1, ColCompany, ColDetail + 1};
                o.cancelled = userCancelled;
                o.tenth = [&](qint64 line, qint64 lines) {
                    gCheckedRecipients = checkedBefore + (LB_AddrList.rowCount() - before);
                    List_UpdateCounters();
                    // qMax keeps the division by the line count above zero.
                    const int percent = int(line * 100 / qMax<qint64>(1, lines));
                    SMTP_ProgressBar.setValue(percent);
                    if (!progress && clock.elapsed() >= Import_ProgressAfterMs && line < lines) {
                        progress = std::make_unique<Dlg_ImportProgress>();
                        progress->ST_Message.setText(
                            QStringLiteral("Importo destinatari dal documento \"%1\"").arg(name));
                        m.ShowDialog(*progress, this, false);
                    }
                    if (progress)
                        progress->ProgressBar1.setValue(percent);
                    m.presenter().refreshNow(this);
                };
                const AddressImport::Result r =
                    AddressImport::importLines(text, LB_AddrList, gAddressBase, o);
                // settle runs once, after the whole import.
                gAddressBase.settle();
                // Each row the import added counts as checked, as in the progress callback.
                gCheckedRecipients = checkedBefore + r.rows;
                errors = r.errors;
                cancelled = r.cancelled;
                if (LB_AddrList.rowCount() != before)
                    DocHasChanged = true;
            }
        } catch (...) {
            m.Log_Exception(kPlace, QString::fromLatin1(exceptionLogText(std::current_exception())));
        }
    }
    if (progress)
        progress->close();

    Interface_ShowStatusMessage(cancelled ? QStringLiteral("Operazione annullata dall'utente!")
                                          : QStringLiteral("Inattivo..."),
                                StatusNormal, false);
    List_UpdateCounters();
    SMTP_ProgressBar.setValue(100);
    SMTP_ProgressBar.setVisible(false);
    // QFileInfo compares the files themselves, so two different path strings for the same file
    // count as the document's own list.
    const bool ownList = !CurrentAddressList.isEmpty() && QFileInfo(CurrentAddressList) == QFileInfo(file);
    // The update button turns on only if the document changed, the file isn't a connection log,
    // isn't the document's own list, and a list is current.
    Push_UpdateAddrList.setEnabled(DocHasChanged && !name.contains(QLatin1String("Connection log ")) && !ownList &&
                                   !CurrentAddressList.isEmpty());
    // The delimiter goes back to tab after each call, so a caller's choice applies to one import
    // only.
    m.Delimiter = QStringLiteral("\t");
    m.Log_DebugInfo(0, "Dlg_Mail.List_ImportAddressList", "OUT");
    return errors;
}

// ---------------------------------------------------------------------------
// The dialog, the menus

void Dlg_Mail::List_ImportRecipients()
{
    Main &m = main();
    const QString file = m.presenter().chooseOpenFile(QStringLiteral("Scegli l'archivio di testo da importare"),
                                                      {FileTypes::ImportFile, FileTypes::All});
    if (file.isEmpty())
        return;
    m.ImportFile = file;
    Dlg_Import dialog(m, Tag_Opt);
    m.ShowDialog(dialog, this, true);
    // An empty order after the dialog means nothing is imported. The order is cleared afterwards
    // so the next run starts with none.
    if (m.ImportationOrder.isEmpty())
        return;
    // Dialog imports pass the duplicate preference, no fallback and the chosen encoding. Drops, by
    // contrast, pass fallback true and no encoding.
    const QString errors = List_ImportAddressList(m.ImportFile, m.Prefs_Recipients_DupCheck == 1,
                                                  m.ImportationOrder, false, m.Importation_Encoding);
    m.ImportationOrder.clear();
    if (List_DropImporters.showErrors)
        List_DropImporters.showErrors(errors);
}

void Dlg_Mail::Interface_ImportMenuHandler(const QString &itemText)
{
    // Does nothing while the document is busy. The recipients page is shown and drawn first, then
    // the item is matched by its text.
    if (!isIdle())
        return;
    Main &m = main();
    if (TabPanel1.value() != PageRecipients) {
        TabPanel1.setValue(PageRecipients);
        m.presenter().refreshNow(this);
    }
    if (itemText == QLatin1String("Da un archivio di testo...")) {
        List_ImportRecipients();
    } else if (itemText == QLatin1String("Da Appunti")) {
        const DropImporters &in = List_DropImporters;
        if (in.freeText) {
            const QString errors = in.freeText(m.presenter().clipboardText());
            if (in.showErrors)
                in.showErrors(errors);
        }
    } else if (itemText == QLatin1String("Da testo...")) {
        List_ImportPlainText();
    } else if (itemText == QLatin1String("Da Rubrica Indirizzi...")) {
        List_ImportErrors(List_ImportAddressBook(), true);
    } else if (itemText == QLatin1String("Da Database remoti...")) {
        List_ImportRemote();
    }
    // The other mail programs have no export here.
}

void Dlg_Mail::Interface_BuildImportMenu()
{
    QList<MenuItem> items;
    for (const ImportItem &i : kToolbarImport) {
        MenuItem item;
        item.text = QString::fromUtf8(i.text);
        item.tag = QString::fromLatin1(i.command);
        // Separators and items whose command Menus disables are greyed out, and every item is
        // greyed while the document is busy.
        item.enabled = item.text != QLatin1String("-") && isIdle() && Menus.isEnabled(item.tag.toString());
        items.append(item);
    }
    ToolbarItem_ImportMenu.setItems(items);
}

void Dlg_Mail::ToolbarItem_ImportMenu_Action(const QVariant &command)
{
    // The separator's empty tag picks no command.
    const QString c = command.toString();
    if (!c.isEmpty())
        Menu_Choose(c);
}

} // namespace qlm
