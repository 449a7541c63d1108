// Commands from other programs: the dispatcher and one function a command.
#include "app/ScriptCommands.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "recipients/Dlg_Mail_rows.h"
#include "recipients/ImportedText.h"
#include "recipients/MailParsingLib_v1_Lite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qlm::ScriptCommands {

namespace {

// Every address taken from a script goes through ZapBadChars before use.
QString clean(const QString &address) { return MailParsingLib_v1_Lite::ZapBadChars(address); }

QStringList commaList(const QString &text)
{
    // Empty text gives no entries; QString::split alone would give one empty entry.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// Failure carries the message and an empty third value.
Result fail(const QString &why) { return {false, why, {}}; }

// Entries of Popup_Mailists or Pop_accounts that name a list or a preset:
// all but the trailing separator and commands.
constexpr int TrailingItems = 3;

// Matches names without regard to case and returns the first one found, or -1. Separators and the
// last TrailingItems entries are skipped; a menu with three entries or fewer never matches.
int findEntry(const PopupMenu &menu, const QString &name)
{
    for (int i = 0; i < menu.listCount() - TrailingItems; ++i)
        if (!menu.isSeparator(i) && menu.text(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The list counters and the update button after rows came or went. The
// button is only ever switched on here: changes the list already had stay
// to be saved.
void listChanged(Dlg_Mail &doc, bool changed)
{
    // The counters are always refreshed. The document is marked changed only when rows were added
    // or removed.
    doc.List_UpdateCounters();
    if (changed) {
        doc.DocHasChanged = true;
        if (!doc.CurrentAddressList.isEmpty())
            doc.Push_UpdateAddrList.setEnabled(true);
    }
}

// Success, with the visible recipient count as the reply text.
Result listReply(Dlg_Mail &doc) { return {true, {}, doc.ST_UserCount.text()}; }

// ---- The commands ----

Result importRecord(Main &m, Dlg_Mail &doc, const QString &text)
{
    // One DATA record can carry several addresses. Each accepted address becomes its own row with
    // the record's names, company and optional fields.
    doc.TabPanel1.setValue(Dlg_Mail::PageRecipients);
    const Record record = parseDataRecord(text);
    const int n = int(record.addresses.size());
    QString errors;
    if (n > 25)
        doc.SMTP_ProgressBar.setVisible(true);
    if (n == 0)
        errors += ImportedText::errorLine(QStringLiteral("Nessuna"), QStringLiteral("Script ('DATA' field)"));
    doc.SMTP_ProgressBar.setMaximum(100);
    doc.SMTP_ProgressBar.setValue(0);
    doc.Interface_ShowStatusMessage(QStringLiteral("Importo destinatari..."), Dlg_Mail::StatusNormal, false);

    const bool dupCheck = m.Prefs_Recipients_DupCheck != 0;
    // Rows are flushed and the bar moved once every tenth of the work. For example, n = 37 gives
    // step 3, so it updates after every third address and the bar shows (i+1)*100/37. Below 10
    // addresses step is 0 and only the final flush happens.
    const int step = n >= 10 ? n / 10 : 0;
    bool cancelled = false;
    {
        ImportRows rows(doc);
        for (int i = 0; i < n && !cancelled; ++i) {
            const QString &address = record.addresses.at(i);
            // An invalid address never reaches the duplicate index.
            const bool valid = doc.Recipient_isValid(address);
            // The duplicate index is only queried for valid addresses.
            const bool duplicate = valid && doc.Recipient_isDuplicate(address);
            // An address is accepted when it is valid and is either not a duplicate or the
            // duplicate check is off. A blank address is reported once as ''. Otherwise it gets a
            // duplicate line when the check is on, a defective line when it is invalid, or both.
            if (valid && (!duplicate || !dupCheck)) {
                rows.add(record.firstName, record.surname, address, record.company, record.optional);
            } else if (address.trimmed().isEmpty()) {
                errors += ImportedText::errorLine(QStringLiteral("''"), QStringLiteral("Difettoso"));
            } else {
                if (duplicate && dupCheck)
                    errors += ImportedText::errorLine(address, QStringLiteral("Duplicato"));
                if (!valid)
                    errors += ImportedText::errorLine(address, QStringLiteral("Difettoso"));
            }
            if (step > 0 && (i + 1) % step == 0) {
                rows.flush();
                rows.showCounters();
                doc.SMTP_ProgressBar.setValue((i + 1) * 100 / n);
            }
            // Cancelling is checked after each address, so the loop stops after the current one.
            // The rows added so far are kept by the flush below.
            if (m.presenter().userCancelled()) {
                doc.Interface_ShowStatusMessage(QStringLiteral("Operazione annullata dall'utente!"),
                                                Dlg_Mail::StatusNormal, false);
                cancelled = true;
            }
        }
        rows.flush();
        // The final flush catches what is left after the last step, before the rows are marked
        // changed.
        rows.markChanged();
    }
    if (!cancelled)
        doc.Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), Dlg_Mail::StatusNormal, false);
    doc.List_UpdateCounters();
    doc.SMTP_ProgressBar.setValue(100);
    doc.SMTP_ProgressBar.setVisible(false);
    // The error text is handed over even when it is empty.
    doc.List_ImportErrors(errors, false);
    return listReply(doc);
}

Result selectList(Dlg_Mail &doc, const QString &name)
{
    // An empty name removes every recipient and leaves the menu choice as it is.
    if (name.isEmpty()) {
        doc.Recipient_RemoveAll();
        return listReply(doc);
    }
    const int i = findEntry(doc.Popup_Mailists, name);
    // An unknown name fails before any row is touched. Selecting the list that is already chosen
    // keeps its rows.
    if (i < 0)
        return fail(QStringLiteral("Nessuna lista si chiama \"%1\".").arg(name));
    if (i != doc.Popup_Mailists.listIndex()) {
        // No rows left, so choosing the list asks nothing about them.
        doc.Recipient_RemoveAll();
        doc.Popup_Mailists.setListIndex(i);
    }
    return listReply(doc);
}

Result selectAccount(Dlg_Mail &doc, const QString &name)
{
    if (name.isEmpty()) {
        // An empty name deselects the account, blanks every account field and sets authentication
        // to its first entry.
        doc.Pop_accounts.setListIndex(-1);
        // The cast gives every element of the braced list the same type, TextField*, which the
        // range-for over an initializer list requires.
        for (TextField *f : {&doc.ED_AccountID, &doc.ED_SMTPHostAdress, &doc.ED_From, &doc.ED_ReplyTo, &doc.Ed_Name,
                             static_cast<TextField *>(&doc.ED_Signature), &doc.ED_POPAccountID,
                             &doc.ED_POPHostAddress, &doc.ED_POPPassword})
            f->setText(QString());
        doc.PopAuth.setListIndex(0);
        return {};
    }
    const int i = findEntry(doc.Pop_accounts, name);
    if (i < 0)
        return fail(QStringLiteral("Nessun account si chiama \"%1\".").arg(name));
    doc.Pop_accounts.setListIndex(i);
    return {};
}

Result addRecipients(Main &m, Dlg_Mail &doc, const QString &text)
{
    // Unlike DATA, an address here needs only an '@' and is not checked with Recipient_isValid.
    // Duplicates are skipped only when the duplicate check is on.
    const AddRecipients parsed = parseAddRecipients(text);
    const bool dupCheck = m.Prefs_Recipients_DupCheck != 0;
    ImportRows rows(doc);
    for (const Record &r : parsed.records)
        for (const QString &address : r.addresses)
            if (address.contains(QLatin1Char('@')) && (!doc.Recipient_isDuplicate(address) || !dupCheck))
                rows.add(r.firstName, r.surname, address, r.company, r.optional);
    rows.flush();
    listChanged(doc, rows.added() > 0);
    return listReply(doc);
}

Result deleteRecipients(Dlg_Mail &doc, const QString &text)
{
    // Each address in the parameter removes one row: the lowest matching one in the list. To
    // remove more copies, the address must be repeated. An empty list removes nothing, but the
    // counters are still refreshed.
    ListBox &list = doc.LB_AddrList;
    bool changed = false;
    if (list.rowCount() > 0) {
        for (const QString &address : parseDeleteAddresses(text)) {
            // Only recipient rows count, not their detail lines, and emails are compared without
            // regard to case.
            const auto holds = [&](int r) {
                return doc.Recipient_IsRow(r) &&
                       list.cell(r, Dlg_Mail::ColEmail).compare(address, Qt::CaseInsensitive) == 0;
            };
            int found = -1;
            for (int r = list.rowCount() - 1; r >= 0 && found < 0; --r)
                if (holds(r))
                    found = r;
            if (found < 0)
                continue;
            // The index keeps the address while an upper row still has it.
            bool kept = false;
            for (int r = 0; r < found && !kept; ++r)
                kept = holds(r);
            // Because found is the last match, only rows above it can still hold the address. The
            // address leaves gAddressBase only when none of them does.
            if (!kept)
                doc.gAddressBase.remove(address);
            // The checked count drops only when the removed row was checked.
            if (list.cellCheck(found))
                --doc.gCheckedRecipients;
            // The row goes with its detail lines.
            int count = 1;
            // Detail lines follow their row with a depth above 0. For example, row 5 with two
            // detail lines gives count 3, and rows 5 to 7 are removed.
            while (found + count < list.rowCount() && list.rowDepth(found + count) > 0)
                ++count;
            list.removeRows(found, count);
            changed = true;
        }
    }
    listChanged(doc, changed);
    return listReply(doc);
}

Result attach(Main &m, Dlg_Mail &doc, const QString &path)
{
    QString why;
    // attachmentFile resolves the path and explains any refusal, and that explanation becomes the
    // failure text.
    const QString file = attachmentFile(path, m.applicationFolder, &why);
    if (file.isEmpty())
        return fail(why);
    if (!doc.Attachment_AddToList(file))
        return fail(QStringLiteral("Il file \"%1\" non è stato allegato.").arg(file));
    return {};
}

Result send(Dlg_Mail &doc, qint64 returnReceipt)
{
    // Refused while the document is sending or waiting for a scheduled send.
    if (!doc.isIdle())
        return fail(QStringLiteral("Il documento sta già inviando o attende un invio pianificato."));
    // A value of 1 or more sets the return receipt; 0 or a negative value clears it.
    doc.Check_ReturnRecept.setValue(returnReceipt >= 1);
    // As the send command: test mode is honoured and the document checked
    // first, so a script never mails every recipient of a test document,
    // nor sends from a sender the check would refuse.
    doc.Mail_SendCommand();
    // Success is judged by whether a run actually started; otherwise the status line holds the
    // reason.
    if (!doc.isRunning())
        return fail(QStringLiteral("Invio rifiutato: %1").arg(doc.StatusMessage.text()));
    return {true, {}, QStringLiteral("Invio avviato")};
}

Result closeDocument(Dlg_Mail &doc)
{
    // Closing would end the run's connections under it.
    if (!doc.isIdle())
        return fail(QStringLiteral("Il documento sta inviando: annulla l'invio prima di chiuderlo."));
    doc.Recipient_RemoveAll();
    if (!doc._FileClose_Action())
        return fail(QStringLiteral("Il documento non è stato chiuso."));
    return {};
}

Result saveList(Dlg_Mail &doc)
{
    // Saving needs a list file the document already has.
    if (doc.CurrentAddressList.isEmpty())
        return fail(QStringLiteral("Il documento non ha una lista registrata da aggiornare."));
    doc.List_Update();
    return listReply(doc);
}

Result saveListAs(Main &m, Dlg_Mail &doc, const QString &name)
{
    QString why;
    // listFileName refuses empty names, paths and names that begin with a dot; the refusal beeps
    // and returns the reason.
    const QString fileName = listFileName(name, &why);
    if (fileName.isEmpty()) {
        m.presenter().beep();
        return fail(why);
    }
    const QString file = QDir(m.Folder_Lists).absoluteFilePath(fileName);
    // Lists are chosen by name without regard to letter case: two names
    // that differ only in case could not be told apart.
    const QStringList existing = QDir(m.Folder_Lists).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const bool taken = std::any_of(existing.cbegin(), existing.cend(), [&fileName](const QString &e) {
        return e.compare(fileName, Qt::CaseInsensitive) == 0;
    });
    if (taken || QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        m.presenter().beep();
        return fail(QStringLiteral("Esiste già una lista \"%1\".").arg(fileName));
    }
    // The exporter is a callable member. When it is not set, that counts as failure, just as a
    // failed export does.
    if (!doc.List_ExportAddressList || !doc.List_ExportAddressList(file))
        return fail(QStringLiteral("La Lista '%1' non è stata registrata.").arg(fileName));
    // The rows are what the file holds: it becomes the current list without
    // being read back.
    PopupMenu &menu = doc.Popup_Mailists;
    // The new name goes in just before the trailing items, among the entries findEntry searches.
    // List_MenuQuiet is true only while the menu is changed here.
    const int at = menu.listCount() - TrailingItems;
    doc.List_MenuQuiet = true;
    menu.insertRow(at, fileName, file);
    menu.setListIndex(at);
    doc.List_MenuQuiet = false;
    doc.CurrentListRow = at;
    doc.CurrentAddressList = file;
    // The rows match the new file, so there is nothing left to update.
    doc.Push_UpdateAddrList.setEnabled(false);
    return listReply(doc);
}

Dlg_Mail *currentDocument(Main &m)
{
    // Uses the shown document if there is one; otherwise a new one is created. The result can
    // still be null, and the caller checks for that.
    Dlg_Mail *doc = m.MailDlg;
    if (doc && doc->isShown)
        return doc;
    // Creating the document enters it in the Window menu too.
    return m.Document_Create(QString(), true);
}

Result dispatch(Main &m, Dlg_Mail &doc, const QString &code, const QVariant &p)
{
    // Both forms come from the same parameter, and each command uses only one.
    // QVariant::toLongLong gives 0 when the parameter is not numeric.
    const QString text = p.toString();
    const qint64 number = p.toLongLong();
    if (code == QLatin1String("DATA"))
        return importRecord(m, doc, text);
    if (code == QLatin1String("SELE"))
        return selectList(doc, text);
    if (code == QLatin1String("ACCO"))
        return selectAccount(doc, text);
    if (code == QLatin1String("ADDF"))
        return addRecipients(m, doc, text);
    if (code == QLatin1String("DELE"))
        return deleteRecipients(doc, text);
    if (code == QLatin1String("SUBJ")) {
        // A one-line field: a line break would end the header early.
        QString subject = text;
        // CR LF is replaced first so it becomes one space, not two.
        subject.replace(QLatin1String("\r\n"), QLatin1String(" "));
        subject.replace(QLatin1Char('\r'), QLatin1Char(' '));
        subject.replace(QLatin1Char('\n'), QLatin1Char(' '));
        doc.ED_Subject.setText(subject);
        return {};
    }
    if (code == QLatin1String("MSGC")) {
        // Lines end with CR inside the program.
        QString body = text;
        // CR LF is replaced first so it becomes one CR, not two.
        body.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        doc.ED_Body.setText(body);
        return {};
    }
    if (code == QLatin1String("FORM")) {
        // Script values 0 to 3 map to menu entries through formatEntry.
        doc.PopupFormat.setListIndex(formatEntry(number));
        return {};
    }
    if (code == QLatin1String("PRIO")) {
        // An out-of-range priority falls back to entry 2, and an out-of-range attachment encoding,
        // below, to entry 0.
        doc.Popup_Priority.setListIndex(entryOrFallback(number, doc.Popup_Priority.listCount(), 2));
        return {};
    }
    if (code == QLatin1String("ATTE")) {
        doc.PopUp_Encoding.setListIndex(entryOrFallback(number, doc.PopUp_Encoding.listCount(), 0));
        return {};
    }
    if (code == QLatin1String("ATTC"))
        return attach(m, doc, text);
    if (code == QLatin1String("SEND"))
        return send(doc, number);
    if (code == QLatin1String("NDOC")) {
        m.Document_Create(QString(), true);
        return {};
    }
    if (code == QLatin1String("CDOC"))
        return closeDocument(doc);
    if (code == QLatin1String("SLIS"))
        return saveList(doc);
    if (code == QLatin1String("SLIA"))
        return saveListAs(m, doc, text);
    if (code == QLatin1String("TMOD")) {
        if (!doc.isIdle())
            return fail(QStringLiteral("Il documento sta inviando."));
        // As the menu's check item: the box, then its title mark.
        doc.CK_TestMode.setValue(number != 0);
        doc.Interface_UpdateTestModeTitle();
        return {};
    }
    return fail(QStringLiteral("Comando sconosciuto: %1").arg(code));
}

// Holds isAEVDriven for the life of a command.
class Driven {
public:
    // The flag is set on construction and cleared on destruction, so every return path clears it,
    // early failures included. Copying is deleted so exactly one object resets the flag.
    explicit Driven(Main &m) : m_main(m) { m_main.isAEVDriven = true; }
    ~Driven() { m_main.isAEVDriven = false; }
    Driven(const Driven &) = delete;
    Driven &operator=(const Driven &) = delete;

private:
    Main &m_main;
};

} // namespace

// Each command is a four-letter code, a method name and a parameter kind. The list is built once,
// and findCommand returns pointers into it.
const QList<Command> &commands()
{
    using K = ParameterKind;
    static const QList<Command> all{
        {"DATA", "ImportRecord", K::String},      {"SELE", "SelectList", K::String},
        {"ACCO", "SelectAccount", K::String},     {"ADDF", "AddRecipients", K::String},
        {"DELE", "RemoveRecipients", K::String},  {"SUBJ", "SetSubject", K::String},
        {"MSGC", "SetBody", K::String},           {"FORM", "SetFormat", K::Integer},
        {"PRIO", "SetPriority", K::Integer},      {"ATTC", "AddAttachment", K::String},
        {"ATTE", "SetAttachmentEncoding", K::Integer}, {"SEND", "Send", K::Integer},
        {"NDOC", "NewDocument", K::None},         {"CDOC", "CloseDocument", K::None},
        {"SLIS", "SaveList", K::None},            {"SLIA", "SaveListAs", K::String},
        {"TMOD", "SetTestMode", K::Integer},
    };
    return all;
}

const Command *findCommand(const QString &codeOrMethod)
{
    // Matches either the code or the method name, without regard to case; returns nullptr when
    // neither matches.
    for (const Command &c : commands())
        if (codeOrMethod.compare(QLatin1String(c.code), Qt::CaseInsensitive) == 0 ||
            codeOrMethod.compare(QLatin1String(c.method), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QByteArray describe(Main &m)
{
    QJsonObject out;
    Dlg_Mail *doc = m.MailDlg;
    // Without a shown document the reply is just {"document":null}.
    if (!doc || !doc->isShown) {
        out.insert(QStringLiteral("document"), QJsonValue::Null);
        return QJsonDocument(out).toJson(QJsonDocument::Compact);
    }
    QJsonObject d;
    d.insert(QStringLiteral("title"), doc->title());
    d.insert(QStringLiteral("file"), doc->Mailfile);
    d.insert(QStringLiteral("subject"), doc->ED_Subject.text());
    d.insert(QStringLiteral("body"), doc->ED_Body.text());
    d.insert(QStringLiteral("format"), doc->PopupFormat.listIndex());
    d.insert(QStringLiteral("priority"), doc->Popup_Priority.listIndex());
    d.insert(QStringLiteral("attachmentEncoding"), doc->PopUp_Encoding.listIndex());
    d.insert(QStringLiteral("returnReceipt"), doc->Check_ReturnRecept.value());
    d.insert(QStringLiteral("testMode"), doc->CK_TestMode.value());
    d.insert(QStringLiteral("sending"), !doc->isIdle());
    d.insert(QStringLiteral("account"),
             doc->Pop_accounts.listIndex() >= 0 ? doc->Pop_accounts.currentText() : QString());
    d.insert(QStringLiteral("smtpHost"), doc->ED_SMTPHostAdress.text());
    d.insert(QStringLiteral("list"), doc->CurrentAddressList.isEmpty() ? QString()
                                                                     : QFileInfo(doc->CurrentAddressList).fileName());
    d.insert(QStringLiteral("listChanged"), doc->Push_UpdateAddrList.enabled());
    d.insert(QStringLiteral("status"), doc->StatusMessage.text());
    QJsonArray rows;
    const ListBox &list = doc->LB_AddrList;
    for (int r = 0; r < list.rowCount(); ++r) {
        // Only recipient rows are described, not their detail lines.
        if (!doc->Recipient_IsRow(r))
            continue;
        QJsonObject row;
        row.insert(QStringLiteral("send"), list.cellCheck(r));
        row.insert(QStringLiteral("firstName"), list.cell(r, Dlg_Mail::ColFirstName));
        row.insert(QStringLiteral("surname"), list.cell(r, Dlg_Mail::ColSurname));
        row.insert(QStringLiteral("company"), list.cell(r, Dlg_Mail::ColCompany));
        row.insert(QStringLiteral("email"), list.cell(r, Dlg_Mail::ColEmail));
        row.insert(QStringLiteral("status"), list.cell(r, Dlg_Mail::ColStatus));
        QJsonArray optional;
        // The optional array stops at the last non-empty field of 20. If only fields 1 and 3 are
        // set, it holds three entries with the middle one empty.
        int last = 0;
        for (int k = 1; k <= 20; ++k)
            if (!list.cell(r, Dlg_Mail::ColOpt1 + k - 1).isEmpty())
                last = k;
        for (int k = 1; k <= last; ++k)
            optional.append(list.cell(r, Dlg_Mail::ColOpt1 + k - 1));
        row.insert(QStringLiteral("optional"), optional);
        rows.append(row);
    }
    d.insert(QStringLiteral("rows"), rows);
    QJsonArray attachments;
    for (int r = 0; r < doc->ListAttachments.rowCount(); ++r)
        attachments.append(doc->ListAttachments.cell(r, Dlg_Mail::AttColFile));
    d.insert(QStringLiteral("attachments"), attachments);
    out.insert(QStringLiteral("document"), d);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

Result HandleAppleEvent(Main &m, const QString &code, const QVariant &parameter)
{
    // Only four-letter codes are accepted here, matched after upper-casing. Method names, which
    // findCommand also accepts, are not.
    const QString c = code.toUpper();
    const bool known = std::any_of(commands().cbegin(), commands().cend(),
                                   [&c](const Command &k) { return c == QLatin1String(k.code); });
    if (!known)
        return fail(QStringLiteral("Comando sconosciuto: %1").arg(code));
    // A command that waits for something (a dialog, a run starting) lets
    // the event loop run; another arriving meanwhile must wait its turn.
    if (m.isAEVDriven)
        return fail(QStringLiteral("Il programma sta eseguendo un altro comando."));
    // From here until the return, isAEVDriven is set, including while a document is being created.
    Driven driven(m);
    Dlg_Mail *doc = currentDocument(m);
    if (!doc)
        return fail(QStringLiteral("Nessun documento."));
    return dispatch(m, *doc, c, parameter);
}

// ---- Parameters ----

Record parseDataRecord(const QString &text)
{
    const QStringList f = text.split(QLatin1Char('\\'));
    Record r;
    r.firstName = f.value(0);
    r.surname = f.value(1);
    r.company = f.value(2);
    for (const QString &a : commaList(f.value(3)))
        r.addresses << clean(a);
    r.optional = f.mid(4, 20);
    return r;
}

AddRecipients parseAddRecipients(const QString &input)
{
    QString text = input;
    // The text "missing value" is removed wherever it appears, in any case, before splitting, so
    // such fields come out empty.
    text.remove(QStringLiteral("missing value"), Qt::CaseInsensitive);
    AddRecipients out;
    const QStringList f = text.split(QLatin1Char(';'));
    // The text counts as structured when it contains a semicolon and the fourth field holds an
    // '@'. That gives exactly one record with at most 10 optional fields. Otherwise each
    // comma-separated entry gives at most one record, named from its text.
    if (text.contains(QLatin1Char(';')) && f.value(3).contains(QLatin1Char('@'))) {
        out.structured = true;
        Record r;
        r.firstName = f.value(0);
        r.surname = f.value(1);
        r.company = f.value(2);
        for (const QString &a : commaList(f.value(3)))
            r.addresses << clean(a);
        r.optional = f.mid(4, 10);
        out.records << r;
        return out;
    }
    for (const QString &entry : commaList(text)) {
        const QString address = clean(MailParsingLib_v1_Lite::ExtractMailFromText(entry));
        if (!address.contains(QLatin1Char('@')))
            continue;
        Record r;
        r.firstName = MailParsingLib_v1_Lite::ExtractNameFromText(entry);
        r.addresses << address;
        out.records << r;
    }
    return out;
}

QStringList parseDeleteAddresses(const QString &text)
{
    QStringList raw;
    const QStringList f = text.split(QLatin1Char('\\'));
    // A backslash-separated record like DATA's contributes only its address field. Otherwise the
    // entries are taken from a comma list. Entries that are blank after cleaning are dropped.
    if (text.contains(QLatin1Char('\\')) && f.value(3).contains(QLatin1Char('@'))) {
        raw = commaList(f.value(3));
    } else {
        for (const QString &entry : commaList(text))
            raw << MailParsingLib_v1_Lite::ExtractMailFromText(entry);
    }
    QStringList out;
    for (const QString &a : std::as_const(raw))
        if (const QString c = clean(a); !c.trimmed().isEmpty())
            out << c;
    return out;
}

int formatEntry(qint64 value)
{
    // Values 0 to 2 keep their entry, 3 selects entry 4, and anything else selects 0, so entry 3
    // is never chosen from a script.
    switch (value) {
    case 0:
    case 1:
    case 2: return int(value);
    case 3: return 4;
    default: return 0;
    }
}

int entryOrFallback(qint64 value, int count, int fallback)
{
    // For example, a count of 5 with a value of 7 or -1 returns the fallback.
    return value >= 0 && value < count ? int(value) : fallback;
}

QString attachmentFile(const QString &path, const QString &applicationFolder, QString *why)
{
    // why is written on every failure path without a null check, so callers must pass a valid
    // pointer. Success returns the absolute path.
    if (path.trimmed().isEmpty()) {
        *why = QStringLiteral("Nessun file indicato.");
        return {};
    }
    // A relative path is resolved against the application folder, not the current directory.
    const QString full = QDir::isAbsolutePath(path) ? path : QDir(applicationFolder).absoluteFilePath(path);
    const QFileInfo info(full);
    if (!info.exists()) {
        *why = QStringLiteral("Il file \"%1\" non esiste.").arg(full);
        return {};
    }
    // A folder, a device or a pipe would hang or fail the run that encodes it.
    if (!info.isFile()) {
        *why = QStringLiteral("\"%1\" non è un file normale.").arg(full);
        return {};
    }
    if (!info.isReadable()) {
        *why = QStringLiteral("Il file \"%1\" non si può leggere.").arg(full);
        return {};
    }
    return info.absoluteFilePath();
}

QString listFileName(const QString &name, QString *why)
{
    // The name is trimmed before it is checked and returned.
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        *why = QStringLiteral("Manca il nome della lista.");
        return {};
    }
    // The name is a file in the lists folder, never a path out of it.
    if (n.contains(QLatin1Char('/')) || n.contains(QChar(0)) || n.startsWith(QLatin1Char('.'))) {
        *why = QStringLiteral("\"%1\" non è un nome di lista valido.").arg(n);
        return {};
    }
    return n;
}

} // namespace qlm::ScriptCommands
