// How documents come and go: new, open, save, save as, close.
#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/DocumentDialogs.h"
#include "document/FileTypes.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFileInfo>

namespace qlm {

namespace {
// Fallback name for a document with no usable subject or title; Document_ProposedName also rejects
// any window title that contains this text, so the placeholder is never built into a longer
// proposed name.
const QString kUntitled = QStringLiteral("senza titolo");

// Both paths are first made absolute against the current directory and then compared ignoring
// case, so a relative and an absolute spelling of the same file, or two that differ only in letter
// case, count as equal.
bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Window set-up and state shown

void Dlg_Mail::Document_OpenWindow()
{
    main().Log_DebugInfo(0, "Dlg_Mail.Open", "IN");
    ToolbarItem_Cancel.setEnabled(false);
    main().RefreshWindow = true;
    // The flag is cleared here and again at the end, so the window starts out unmodified whatever
    // the set-up steps in between did.
    DocHasChanged = false;
    CheckCustom.setValue(true);
    PushSendCancel.setVisible(false);
    CK_TestMode.setVisible(false);
    SMTP_Rcpt.clear();
    // One slot per allowed connection plus one more; for example, MaxConnections = 5 gives 6
    // entries.
    SMTP_Rcpt.resize(main().MaxConnections + 1);
    // Character set, prefixes and account presets.
    Open();
    Interface_SetTagNames(main().Default_Tag_Opt);
    gAddressBase.clear();
    Status_DocumentFileLocked = false;
    Push_UpdateAddrList.setEnabled(false);
    // The change watchers are connected only after Open() and the tag names have filled the
    // fields, so that filling does not mark the document as edited.
    Document_WatchChanges();
    DocHasChanged = false;
    main().Log_DebugInfo(0, "Dlg_Mail.Open", "OUT");
}

void Dlg_Mail::Document_WatchChanges()
{
    // Every watched signal only sets the flag and nothing here clears it; it is cleared by
    // Document_OpenWindow, Document_SetDefaults and the discard choice in CancelClose.
    auto changed = [this] { DocHasChanged = true; };
    // The first three pointers are cast so that the braced list has one element type, TextField*,
    // for the range-for to deduce.
    for (TextField *f : {static_cast<TextField *>(&ED_Subject), static_cast<TextField *>(&ED_Body),
                         static_cast<TextField *>(&ED_Signature), &ED_AccountID, &ED_SMTPHostAdress,
                         &ED_POPHostAddress, &ED_POPAccountID, &ED_POPPassword, &ED_DefaultToHeader, &ED_From,
                         &Ed_Name, &ED_ReplyTo})
        connect(f, &TextField::textChanged, this, changed);
    connect(&ED_Body, &StyledTextField::alignmentChanged, this, changed);
    connect(&ED_Body, &StyledTextField::stylesChanged, this, changed);
    for (PopupMenu *m : {&Popup_SMTPSSL, &Popup_POPSSL, &PopAuth, &Popup_ESMTPAuth, &Popup_Connections, &Pop_BulkNum,
                         &Pop_Interval, &Pop_Precedence, &Popup_Priority, &Menu_Subject, &PopUp_Encoding,
                         &Popup_Mailists, &PopupTags, &ContextualMenu1, &PopupFormat})
        connect(m, &PopupMenu::change, this, changed);
    // The log option is saved with the document too ("LogToFile").
    for (CheckBox *c : {&CheckCustom, &Check_ReturnRecept, &CheckLogOutput})
        connect(c, &CheckBox::action, this, changed);
    // For list boxes, added rows, removed rows and in-cell edits all count as changes.
    for (ListBox *l : {&LB_AddrList, &ListAttachments}) {
        connect(l, &ListBox::rowsInserted, this, changed);
        connect(l, &ListBox::rowsRemoved, this, changed);
        connect(l, &ListBox::cellAction, this, changed);
    }
}

// One counter for every caller: detail lines are no recipients.
void Dlg_Mail::Interface_UpdateListCounters() { List_UpdateCounters(); }

void Dlg_Mail::Interface_UpdateFileStatus()
{
    // Where the picture goes the view decides; the model only names it.
    Canvas_StatusPicture = Status_DocumentFileLocked ? int(IconLocked) : int(IconNone);
    emit fileStatusChanged();
}

// A non-blank subject wins and is returned untrimmed. Otherwise the title is cut at " | " and then
// at " [", so "Report [locked]" becomes "Report". A blank result, or one containing kUntitled,
// falls back to kUntitled.
QString Dlg_Mail::Document_ProposedName() const
{
    if (!ED_Subject.text().trimmed().isEmpty())
        return ED_Subject.text();
    QString t = title();
    for (const QString &cut : {QStringLiteral(" | "), QStringLiteral(" [")}) {
        const qsizetype i = t.indexOf(cut);
        if (i >= 0)
            t.truncate(i);
    }
    if (!t.trimmed().isEmpty() && !t.contains(kUntitled))
        return t;
    return kUntitled;
}

// Codes 100, 101, 103, 104 and 105 get a fixed reason. Every other code, 102 included, gets the
// privileges text naming the folder of file.
QString Dlg_Mail::Document_SaveErrorText(int code, const QString &file)
{
    QString reason;
    switch (code) {
    case 100:
        reason = QStringLiteral("Reason: File does not exist.");
        break;
    case 101:
        reason = QStringLiteral("Reason: File not found.");
        break;
    case 103:
        reason = QStringLiteral("Reason: Not enough memory.");
        break;
    case 104:
        reason = QStringLiteral("Reason: File is in use.");
        break;
    case 105:
        reason = QStringLiteral("Reason: File name invalid.");
        break;
    default: {
        QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
        folder.remove(QLatin1Char('\\'));
        reason = QStringLiteral("Reason: Destination directory '") + folder +
                 QStringLiteral("' has wrong privileges or is set as Read Only. Please repair privileges on your "
                                "computer or set this folder as Read/Write.");
        break;
    }
    }
    // For code 104 the text reads "Error 104 Unable to save file.", then two carriage returns,
    // then "Reason: File is in use.".
    return QStringLiteral("Error ") + QString::number(code) + QStringLiteral(" Unable to save file.\r\r") + reason;
}

// ---------------------------------------------------------------------------
// Save, Save As, Close

bool Dlg_Mail::Document_SaveToMailfile(bool keepCreationDate)
{
    Q_UNUSED(keepCreationDate); // the platform keeps no settable creation date
    // With no path there is nothing to write, so this returns false without an alert; both save
    // actions choose a path before calling.
    if (Mailfile.isEmpty())
        return false;
    // A locked file is refused before anything changes: the window gives a beep and an alert, and
    // the title and menu stay as they were.
    if (FileLock::isLocked(Mailfile)) {
        main().presenter().beep();
        Dlg_AlertCantSaveFile alert;
        main().ShowDialog(alert, this, true);
        return false;
    }
    const QString name = QFileInfo(Mailfile).fileName();
    setTitle(name);
    // The Window menu entry is found by its MailWindowNumber tag and renamed to the file name.
    // This happens before the save, so the new name stays even if the save then fails.
    const int idx = main().WindowMenu.indexOfTag(MailWindowNumber);
    if (idx >= 0) {
        main().WindowMenu.item(idx).text = name;
        main().WindowMenu.touch();
    }
    emit main().menusNeedUpdate();
    if (Document_Save())
        return true;
    // An alert appears only when the failure left a non-zero Document_LastError; a failure with
    // code 0 returns false silently.
    if (Document_LastError != 0) {
        main().presenter().beep();
        main().ShowAlert(Document_SaveErrorText(Document_LastError, Mailfile), false, Main::AlertStop, this);
    }
    return false;
}

void Dlg_Mail::_FileSave_Action()
{
    // A path is asked for only when the document has none yet; cancelling the chooser leaves
    // Mailfile empty and nothing is saved.
    if (Mailfile.isEmpty())
        Mailfile = main().presenter().chooseSaveFile(QStringLiteral("Registra il documento come:"),
                                                     Document_ProposedName(), {FileTypes::Document});
    if (Mailfile.isEmpty())
        return;
    Document_SaveToMailfile(true);
}

void Dlg_Mail::_FileSaveas_Action()
{
    const QString previous = Mailfile;
    const QString chosen = main().presenter().chooseSaveFile(QStringLiteral("Registra il documento come:"),
                                                             Document_ProposedName(), {FileTypes::Document});
    // On cancel the document keeps its old path and nothing is written.
    if (chosen.isEmpty()) {
        Mailfile = previous;
        return;
    }
    Mailfile = chosen;
    // After a successful save to the newly chosen path, the window no longer counts as locked.
    if (Document_SaveToMailfile(false))
        Status_DocumentFileLocked = false;
}

// Returns true to keep the window open. Main::SaveOnExit is preset to 1 and read back after each
// dialog, which is given Main: -1 cancels, 1 saves, and 0 discards.
bool Dlg_Mail::CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    // A script-driven session closes without asking anything.
    if (main().isAEVDriven)
        return false;
    Main &m = main();
    m.SaveOnExit = 1;

    if (Push_UpdateAddrList.enabled()) {
        // The recipients page is shown first, so the pending list changes are in view while the
        // question is asked.
        TabPanel1.setValue(PageRecipients);
        Dlg_AlertUpdateListChanges ask(m);
        m.ShowDialog(ask, this, true);
        if (m.SaveOnExit == -1)
            return true;
        if (m.SaveOnExit == 1) {
            // The list is exported only when it is non-empty and an export function is set.
            if (!CurrentAddressList.isEmpty() && List_ExportAddressList)
                List_ExportAddressList(CurrentAddressList);
            Push_UpdateAddrList.setEnabled(false);
        }
    }

    if (DocHasChanged) {
        Dlg_AlertSaveChanges ask(m);
        m.ShowDialog(ask, this, true);
        switch (m.SaveOnExit) {
        case 1:
            // With no path, or a locked file, saving goes through a file chooser. If that chooser
            // is cancelled, DocHasChanged stays true, so the close is cancelled.
            if (Mailfile.isEmpty() || Status_DocumentFileLocked) {
                const QString chosen = m.presenter().chooseSaveFile(QStringLiteral("Registra il documento come:"),
                                                                    Document_ProposedName(), {FileTypes::Document});
                if (!chosen.isEmpty()) {
                    Mailfile = chosen;
                    if (Document_SaveToMailfile(false))
                        Status_DocumentFileLocked = false;
                }
            } else {
                Document_SaveToMailfile(true);
            }
            break;
        case 0:
            DocHasChanged = false;
            break;
        // Any other answer keeps the flag set, which keeps the window open.
        default:
            DocHasChanged = true;
            break;
        }
    }
    // The window may close only when no unsaved change remains.
    return DocHasChanged;
}

void Dlg_Mail::Close()
{
    // Close only releases resources and reports the closing to Main; the object itself is deleted
    // by _FileClose_Action.
    myTextConverter.reset();
    main().Interface_WindowClosed(this);
    isShown = false;
}

bool Dlg_Mail::_FileClose_Action()
{
    if (CancelClose(false))
        return false;
    Close();
    // Deletion waits for the event loop, so callers still on the stack can finish using this
    // object.
    deleteLater();
    return true;
}

// ---------------------------------------------------------------------------
// Main: creating and finding documents

Dlg_Mail *Main::Document_Create(const QString &file, bool isNew)
{
    if (OpenedDoc.isEmpty())
        OpenedDoc.append(nullptr); // entry 0 is never used
    Dlg_Mail *w = nullptr;
    if (isNew) {
        w = new Dlg_Mail(*this, this);
        MailDlg = w;
        w->Document_OpenWindow();
        Document_SetSize();
        Interface_UpdateWindowMenu(QString());
        ActiveWindow = w;
        w->isShown = true;
        emit w->shown();
    } else {
        // A path that names no file is treated as no file at all.
        if (file.isEmpty() || Document_AlreadyOpened(file) || !QFileInfo(file).isFile())
            return nullptr;
        Startingup = false;
        w = new Dlg_Mail(*this, this);
        MailDlg = w;
        w->Document_OpenWindow();
        const QString name = QFileInfo(file).fileName();
        w->setTitle(name);
        // The absolute path is stored, so later samePath checks and the recent-items entry use a
        // stable path.
        w->Mailfile = QFileInfo(file).absoluteFilePath();
        w->Document_Load();
        MailDlg = w;
        Interface_UpdateWindowMenu(name);
        ActiveWindow = w;
        Interface_UpdateRecentItemMenu(w->Mailfile);
        Prefs_Save();
        w->Journal_ShowRecovered();
    }
    OpenedDoc.append(w);
    // DocumentNumber equals the window's index; the first document goes into [nullptr, w] and gets
    // 1.
    w->DocumentNumber = int(OpenedDoc.size()) - 1;
    return w;
}

bool Main::Document_AlreadyOpened(const QString &file)
{
    if (file.isEmpty())
        return false;
    for (int i = 1; i < OpenedDoc.size(); ++i) {
        Dlg_Mail *w = OpenedDoc.at(i);
        // Empty slots and windows without a path are skipped. A match becomes the active window
        // and is raised to the front.
        if (w && !w->Mailfile.isEmpty() && samePath(w->Mailfile, file)) {
            ActiveWindow = w;
            MailDlg = w;
            emit w->bringToFront();
            return true;
        }
    }
    return false;
}

void Main::Document_SetDefaults()
{
    Log_DebugInfo(0, "Main.Document_SetDefaults", "IN");
    // Defaults go to MailDlg, the window most recently set up by Document_Create.
    Dlg_Mail *w = MailDlg;
    if (!w)
        return;
    if (!Prefs_DefaultAccount.isEmpty()) {
        const int i = w->Pop_accounts.indexOfText(Prefs_DefaultAccount);
        if (i >= 0)
            w->Pop_accounts.setListIndex(i);
    }
    // The first popup entry whose text matches is selected; with no match, the current selection
    // stays.
    if (!Prefs_DefaultList.isEmpty()) {
        for (int i = 0; i < w->Popup_Mailists.listCount(); ++i) {
            if (w->Popup_Mailists.text(i) == Prefs_DefaultList) {
                w->Popup_Mailists.setListIndex(i);
                break;
            }
        }
    }
    // Selecting these entries fires the change signals connected earlier, so the flag is cleared
    // afterwards.
    w->DocHasChanged = false;
    Log_DebugInfo(0, "Main.Document_SetDefaults", "OUT");
}

void Main::Document_NewDocument()
{
    Log_DebugInfo(0, "Main.Document_NewDocument", "IN");
    Startingup = false;
    // A document is created at startup only when the preference is 1, but Startingup is cleared
    // either way.
    if (Prefs_NewDocAtStartup == 1) {
        Document_Create(QString(), true);
        Document_SetDefaults();
    }
    Log_DebugInfo(0, "Main.Document_NewDocument", "OUT");
}

void Main::Document_OpenDocument(const QString &file) { Document_Create(file, false); }

void Main::FileNew()
{
    // Unlike startup, File New always creates a document, whatever the preference.
    Document_Create(QString(), true);
    Document_SetDefaults();
}

void Main::FileOpen()
{
    const QString file = presenter().chooseOpenFile(QStringLiteral("Apri il documento"), {FileTypes::Document},
                                                    Folder_Documents);
    // A cancelled chooser does nothing; an already-open file just brings its window to the front.
    if (!file.isEmpty())
        Document_Create(file, false);
}

void Main::RecentItem_Action(const QString &text, const QString &reference)
{
    // This entry clears the recent-items menu instead of opening a document.
    if (text == QLatin1String("Cancella Menu")) {
        Interface_ClearRecentItemMenu();
        return;
    }
    const QString file = resolveFileReference(reference);
    // The alert is shown only when the reference resolves to no path. A resolved path that
    // Document_Create then rejects gets no alert.
    if (!file.isEmpty()) {
        Document_Create(file, false);
        return;
    }
    AlertMessage.clear();
    ShowAlert(QStringLiteral("Non trovo il documento."));
}

} // namespace qlm
