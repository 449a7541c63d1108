#pragma once

#include "app/KeyedList.h"
#include "content/MergeTags.h"
#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/Menu.h"
#include "controls/MenuBarModel.h"
#include "controls/PopupMenu.h"
#include "controls/StyledTextField.h"
#include "controls/Timer.h"
#include "controls/WindowModel.h"
#include "delivery/cInterfaceHandler.h"
#include "delivery/RunJournal.h"
#include "document/RemoteImport.h"
#include "content/MailRules.h"
#include "mime/Send_Message.h"
#include "mime/cMessage.h"
#include "platform/FileEncoders.h"
#include "recipients/AddressIndex.h"
#include "mime/Charsets.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QStringConverter>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace qlm {

class Main;
class SMTP_Socket;
class POP3_Socket;
class DocumentInterfaceHandler;
namespace AddressBook {
struct Book;
}

// A mailing document. The window is the document: its named controls and
// properties are everything that is saved, edited and sent. Each area of the
// program defines its own members of this class in its own folder.
class Dlg_Mail : public WindowModel {
    Q_OBJECT
public:
    // Message formats (PopupFormat / SMTP_HTML).
    enum {
        FormatPlain = cMessage::FormatPlain,
        FormatTextAndHTML = cMessage::FormatTextAndHTML,
        FormatHTML = cMessage::FormatHTML,
        FormatWebPage = cMessage::FormatWebPage,
        FormatStyled = cMessage::FormatStyled
    };
    // Pages of TabPanel1.
    enum { PageMessage = 0, PageRecipients = 1, PageOptions = 2, PagePreview = 3, PageDelivery = 4 };
    // Recipient list columns.
    enum {
        ColSend = 0,
        ColFirstName = 1,
        ColSurname = 2,
        ColEmail = 3,
        ColOpt1 = 4, // to 23
        ColStored = 24,
        ColStatus = 25,
        ColCompany = 26,
        ColDetail = 27,
        AddrListColumns = 27
    };
    // Row pictures.
    enum { IconNone = 0, IconRecipient = 1, IconSent = 2, IconStop = 3 };
    // Status-line kinds.
    enum {
        StatusAlert = cInterfaceHandler::StatusAlert,
        StatusNormal = cInterfaceHandler::StatusNormal,
        StatusInfo = cInterfaceHandler::StatusInfo,
        StatusWarning = cInterfaceHandler::StatusWarning
    };

    explicit Dlg_Mail(Main &main, QObject *parent = nullptr);
    ~Dlg_Mail() override;

    Main &main() const { return m_main; }

    // ---- Message ----
    TextField ED_Subject{QStringLiteral("ED_Subject"), this};
    StyledTextField ED_Body{QStringLiteral("ED_Body"), this};
    StyledTextField ED_Signature{QStringLiteral("ED_Signature"), this};
    PopupMenu PopupFormat{QStringLiteral("PopupFormat"), this};
    int SMTP_HTML = 0;

    // Working copies of a run.
    QString msgSubject;
    QString msgBody;
    QString msgSig;
    QString StyledTextHTMLCode;
    QString StyledTextSigCode;

    // ---- Sender and header options ----
    TextField Ed_Name{QStringLiteral("Ed_Name"), this};
    TextField ED_From{QStringLiteral("ED_From"), this};
    TextField ED_ReplyTo{QStringLiteral("ED_ReplyTo"), this};
    TextField ED_DefaultToHeader{QStringLiteral("ED_DefaultToHeader"), this};
    StaticText ST_DefaultToHeader{QStringLiteral("ST_DefaultToHeader"), this};
    PopupMenu Popup_Priority{QStringLiteral("Popup_Priority"), this};
    CheckBox Check_ReturnRecept{QStringLiteral("Check_ReturnRecept"), QString(), this};
    PopupMenu Pop_Precedence{QStringLiteral("Pop_Precedence"), this};

    // ---- Account ----
    TextField ED_AccountID{QStringLiteral("ED_AccountID"), this};
    TextField ED_SMTPHostAdress{QStringLiteral("ED_SMTPHostAdress"), this};
    PopupMenu Popup_SMTPSSL{QStringLiteral("Popup_SMTPSSL"), this};
    PopupMenu PopAuth{QStringLiteral("PopAuth"), this};
    int SMTP_Auth = 0;
    PopupMenu Popup_ESMTPAuth{QStringLiteral("Popup_ESMTPAuth"), this};
    TextField ED_POPHostAddress{QStringLiteral("ED_POPHostAddress"), this};
    PopupMenu Popup_POPSSL{QStringLiteral("Popup_POPSSL"), this};
    TextField ED_POPAccountID{QStringLiteral("ED_POPAccountID"), this};
    TextField ED_POPPassword{QStringLiteral("ED_POPPassword"), this};

    // ---- Delivery options ----
    PopupMenu Popup_Connections{QStringLiteral("Popup_Connections"), this};
    CheckBox CheckCustom{QStringLiteral("CheckCustom"), QStringLiteral("Singolo (suggerito)"), this};
    bool SMTP_Custom = false;
    PopupMenu Pop_BulkNum{QStringLiteral("Pop_BulkNum"), this};
    PopupMenu Pop_Interval{QStringLiteral("Pop_Interval"), this};
    StaticText ST_Interval{QStringLiteral("ST_Interval"), this};
    PopupMenu PopUp_Encoding{QStringLiteral("PopUp_Encoding"), this};
    CheckBox CK_TestMode{QStringLiteral("CK_TestMode"), QStringLiteral("Modo prova"), this};
    CheckBox CheckLogOutput{QStringLiteral("CheckLogOutput"), QStringLiteral("Registra il rapporto in un documento"),
                           this};

    // ---- Recipients ----
    ListBox LB_AddrList{QStringLiteral("LB_AddrList"), this};
    std::array<QString, 21> Tag_Opt; // 1 to 20; entry 0 unused
    int gCheckedRecipients = 0;

    // Editing cells of LB_AddrList in place (defined in recipients/). The
    // checks of a typed address come with the rest of the list's operations.
    QString SelectedAddress;         // column 3 of the row whose cell is edited
    bool AddrListCellFocused = false; // a cell is being edited
    int RecipientListSelectedRow = -1;
    int RecipientListSelectedColumn = -1;
    void LB_AddrList_CellGotFocus(int row, int col);
    void LB_AddrList_CellLostFocus(int row, int col);
    // TAB and Shift-TAB move editing to the next or previous cell of columns
    // 1 to 24, row after row; true when the key was taken.
    bool LB_AddrList_CellKeyDown(int row, int col, QChar key, bool shift);
    void LB_AddrList_CellAction(int row, int col);
    // Gives the send box of the clicked row to every selected row.
    void List_CheckEntries(int row, int col, bool value);

    // ---- Recipient list operations (defined in recipients/) ----
    PushButton Push_add{QStringLiteral("Push_add"), QStringLiteral("Aggiungi"), this};
    PushButton Push_Remove{QStringLiteral("Push_Remove"), QStringLiteral("Rimuovi"), this};
    // The list's contextual menu; an item's tag is what it does.
    Menu ContextualMenu3{QStringLiteral("ContextualMenu3"), this};
    // The warning about adding without a saved list comes once per window.
    bool DisplayNoListSelectedAlert = true;
    // Adds an empty ticked recipient and opens its first name for editing.
    void Recipient_Add();
    // The selected recipients (and their detail lines), after confirmation.
    void Recipient_Remove();
    void Recipient_RemoveAll();
    bool Recipient_isValid(const QString &address) const;
    // The checks of an address typed into column 3 of a recipient row.
    void Recipient_CommitAddress(int row);
    // Selects exactly the rows sent (1), not sent or locked (0) or failed (-1).
    void Recipient_Select(int kind);
    // Every recipient back to unsent.
    void Mail_ResetStatus();
    // Recipient rows, detail lines left out.
    int Recipient_Count() const;
    // ST_UserCount and ST_UserSelected from the rows ("Lista vuota" when none).
    void List_UpdateCounters();
    // The counters for a list known to hold this many recipients.
    void List_ShowCounters(int recipients);
    // Events of LB_AddrList.
    void LB_AddrList_ExpandRow(int row);
    void LB_AddrList_SortColumn(int col);
    void LB_AddrList_Change();
    // The Delete key (code 8) removes the selection; true when taken.
    bool LB_AddrList_KeyDown(QChar key);
    // The selected recipients as vCards, one after the other, lines ended by
    // CR; the view converts it with ConvertString before handing it over.
    QString LB_AddrList_DragText() const;
    // Dropped files and text go to the importers below, their errors to the
    // report; after files the last row becomes the current one.
    void LB_AddrList_DropFiles(const QStringList &paths);
    void LB_AddrList_DropText(const QString &text);
    // The importers a drop hands its files and text to, each giving its
    // error text. They are installed by the import code; while one is
    // missing its drops change nothing.
    struct DropImporters {
        // A delimited address list, read with DefaultImportOrder and the
        // system's encoding; dupCheck is the duplicate check.
        std::function<QString(const QString &file, bool dupCheck)> addressList;
        std::function<QString(const QString &file)> vCardFile;
        std::function<QString(const QString &text)> vCardText;
        std::function<QString(const QString &text)> freeText;
        std::function<void(const QString &errors)> showErrors;
    } List_DropImporters;
    // Fills ContextualMenu3; false when there is nothing to show (no rows).
    bool Interface_BuildListCM();
    void ContextualMenu3_Action(const QVariant &tag);
    struct ListHandlers {
        explicit ListHandlers(Dlg_Mail &doc);
    };
    ListHandlers listHandlers{*this};
    // ---- end of recipient list operations ----

    // ---- Attachments ----
    ListBox ListAttachments{QStringLiteral("ListAttachments"), this};
    qint64 AttachmentTotalSize = 0;

    // ---- Delivery state ----
    QList<QStringList> SMTP_Rcpt;       // 0 to Main::MaxConnections
    QList<SMTP_Socket *> SMTPSocket;    // 0 to the number of connections
    POP3_Socket *POPSocket = nullptr;
    int SMTP_TotalRecipients = 0;
    int SMTP_TotalMailSent = 0;
    int Report_Stage = 0;
    bool POP_Connected = false;
    bool isDeliveriesDone = false;
    bool isCancelled = false;
    int SendRetries = 0;
    Timer *SMTPFinish = nullptr;
    QDateTime Report_StartDate;
    QDateTime Report_EndDate;
    int Report_ErrorCount = 0;
    // Recipients whose message got no valid reply to its end of data, twice.
    int Report_ReplyUnknownCount = 0;
    // The run's own recipients: the report stage sets SMTP_TotalRecipients to
    // its single line, and the run's figures must outlive that.
    int Report_TotalRecipients = 0;
    // Addresses of recipients that are no mailbox: marked "Failed", never sent to.
    QStringList Report_InvalidAddresses;
    int Report_ConnectionDropsCount = 0;
    int Report_ConnectionStreamsCount = 0;
    QString Report_Body;
    QString DeliveryStatus;
    bool isLogLocked = false;
    bool DocHasChanged = false;
    int MailWindowNumber = -1;

    // ---- Run controls ----
    PushButton PushSendCancel{QStringLiteral("PushSendCancel"), QStringLiteral("Invia"), this};
    PushButton ToolbarItem_Send{QStringLiteral("ToolbarItem_Send"), QStringLiteral("Invia"), this};
    PushButton ToolbarItem_Cancel{QStringLiteral("ToolbarItem_Cancel"), QStringLiteral("Annulla"), this};
    ProgressBar SMTP_ProgressBar{QStringLiteral("SMTP_ProgressBar"), this};
    StaticText StatusMessage{QStringLiteral("StatusMessage"), this};
    TextField ED_Log{QStringLiteral("ED_Log"), this};
    StaticText CurrentStep{QStringLiteral("CurrentStep"), this};
    TabPanel TabPanel1{QStringLiteral("TabPanel1"),
                       {QStringLiteral("Messaggio"), QStringLiteral("Destinatari"), QStringLiteral("Opzioni"),
                        QStringLiteral("Anteprima"), QStringLiteral("Spedizione")},
                       this};

    // ---- Character set (defined in mime/) ----
    // The outgoing character set; a new document holds code 0 until
    // SetEncoding runs with the default of the preferences.
    int Prefs_CharEncoding = 0;
    QString Prefs_CharSet = QStringLiteral("ISO-8859-1"); // the name written into headers
    QByteArray ISOEncoding = "ISO-8859-1";                // the converter's encoding
    Charsets::TextConverter myTextConverter = Charsets::TextConverter::open("ISO-8859-1");
    bool Prefs_ASCIIbased = true;
    // Only UTF-16 is false: its bytes are not ASCII (headers in the B form,
    // line ends of bodies escaped).
    bool Prefs_ASCIIcompatible = true;
    StaticText ST_CurrentEncoding{QStringLiteral("ST_CurrentEncoding"), this};
    // The character-set menu, filled when it opens; choosing an item raises
    // its change and calls ContextualMenu1_Action.
    PopupMenu ContextualMenu1{QStringLiteral("ContextualMenu1"), this};

    // Sets the document's character set by code; a code not in the table
    // changes nothing. Without a converter the text goes out as UTF-8, labelled
    // so, and Dlg_AlertEncodingInitFail opens over the window.
    void SetEncoding(int code);
    // The text in the document's set; "?" for what the set cannot hold. With
    // no converter, the text as UTF-8.
    QByteArray ConvertString(const QString &text) const;
    // Header value: unchanged, or RFC 2047 encoded words in the document's set.
    QString IsoQuotedPrintableEncode(const QString &text) const;
    // A body part's text: converted and quoted-printable encoded, line ends
    // CRLF, every "." as "=2E". Right for UTF-16 too, unlike the two steps
    // done separately.
    QByteArray EncodeBodyText(const QString &text) const;
    // The set above as a run takes it.
    OutgoingCharset Mail_OutgoingCharset() const;
    // A mouse-down on ST_CurrentEncoding: fills ContextualMenu1 and returns
    // true when the view should pop it up (false while the label is disabled).
    bool ST_CurrentEncoding_MouseDown();
    void ContextualMenu1_Action(const QString &itemText);
    // ---- end of character set ----

    // ---- Account presets and subject prefixes (defined in app/) ----
    PopupMenu Pop_accounts{QStringLiteral("Pop_accounts"), this};
    PushButton Push_Update{QStringLiteral("Push_Update"), QStringLiteral("Registra"), this};
    PopupMenu Menu_Subject{QStringLiteral("Menu_Subject"), this};
    KeyedList SMTP_Accounts;
    QString CurrentAccount;
    int CurrentAccountRow = -1;
    KeyedList Prefixes;
    QString CurrentPrefix;
    int CurrentPrefixRow = -1;

    void Interface_LoadAccounts();
    void SaveAccounts();
    void Interface_LoadPrefixes();
    void SavePrefixes();
    void Pop_accounts_Change();
    void Push_Update_Action();
    void Menu_Subject_Change();
    // A preset line (20 TAB-separated fields) from the current controls, and back.
    QString Account_BuildLine(const QString &presetName) const;
    void Account_FillControls(const QString &line);
    QString accountsFilePath() const;
    QString prefixesFilePath() const;

    // The window has opened: it reads the presets and prefixes.
    void Open();

    // ---- Message content (defined in content/) ----
    // The text with every merge tag replaced for the recipient line at
    // position pointer (from 1) of recipients; date and time are read once.
    QString Mail_ProcessTags(const QString &text, const QStringList &recipients, int pointer) const;
    // The same at a given moment, in that moment's locale.
    QString Mail_ProcessTags(const QString &text, const QStringList &recipients, int pointer,
                             const MergeTags::Moment &moment) const;

    // The "Inserisci tag" submenu: an item per tag, tagged with its command
    // name ("TagsFirstName" …); choosing one raises its action.
    Menu EditMenuTags{QStringLiteral("EditMenuTags"), this};
    // The tag pop-up button: its entries go into the body.
    PopupMenu PopupTags{QStringLiteral("PopupTags"), this};
    // Opens the conditional statement editor.
    PushButton PushConditional{QStringLiteral("PushConditional"), QString(), this};

    // Subject, body or signature, whichever has the focus; nullptr for none.
    TextField *Tags_FocusedField() const;
    // What a tag command inserts: "[" + name + "]", the current field name
    // for TagsOpt1 to TagsOpt20; empty for an unknown command.
    QString Tags_CommandText(const QString &command) const;
    // A tag command: the focused field's selection becomes the tag.
    void EditMenuTags_Action(const QVariant &command);
    // An entry of PopupTags: the body's selection becomes its tag.
    void PopupTags_Change();
    // The TagsOpt captions and the PopupTags entries from Tag_Opt.
    void Interface_UpdateTagMenus();
    // Tag items are enabled while subject, body or signature has the focus.
    void Interface_EnableTagMenuItems();
    void PushConditional_Action();

    // Wires the controls above as the window is built.
    struct ContentHandlers {
        explicit ContentHandlers(Dlg_Mail &doc);
    };
    ContentHandlers contentHandlers{*this};
    // ---- end of message content ----

    // ---- Attachments (defined in mime/) ----
    StaticText ST_EnclosuresCount{QStringLiteral("ST_EnclosuresCount"), this};
    PushButton Push_RemoveAttachment{QStringLiteral("Push_RemoveAttachment"), QStringLiteral("Rimuovi"), this};
    // The list's file chooser: the chosen file is added.
    PushButton Push_AddAttachment{QStringLiteral("Push_AddAttachment"), QStringLiteral("Aggiungi..."), this};
    void Push_AddAttachment_Action();
    enum { AttColIcon = 0, AttColName, AttColSize, AttColFile, AttColBytes, AttColCopy, AttColCID };
    enum { IconAttachment = 10 };
    // Adds a file as a row; a missing file or a folder only beeps. Returns
    // whether a row was added.
    bool Attachment_AddToList(const QString &file);
    void Attachment_Remove();
    void ProcessFolder(const QString &folder);
    QString Attachment_CreateCID(const QString &fileName) const;
    // Makes the copies to transmit in the chosen encoding; false (with the
    // file named in the status line) when a file cannot be read, so the run
    // can stop before anything is sent.
    bool Attachment_Encode();
    // The first attachment whose file is missing or unreadable, empty when all are fine.
    QString Attachment_FirstUnreadable() const;
    bool Mail_CheckIfInlinePicturesHTML(const QString &text) const;
    bool Mail_CheckIfInlinePicturesText(const QString &text) const;
    QString Mail_ReplaceNamesWithCIDs(const QString &text) const;
    QString Mail_ReplaceAttachmentsWithCIDs(const QString &text) const;
    QString Mail_ReplaceAttachmentsWithNames(const QString &text) const;
    // The rows of ListAttachments as a run takes them.
    QList<cAttachment> Mail_AttachmentRows() const;
    static QString attachmentTag(const QString &fileName);
    static QString sizeForDisplay(qint64 bytes);
    void Interface_UpdateEnclosuresCount();
    void ListAttachments_Change();
    // Events of the list: Backspace removes the selection; a double click
    // opens the file, or with Ctrl/Alt held replaces it by a chosen file;
    // dropped folders and files are added and the last row selected.
    bool ListAttachments_KeyDown(QChar key);
    void ListAttachments_DoubleClick();
    void ListAttachments_DropFiles(const QStringList &paths);
    // The private folder of the run's encoded copies; alive until the next run.
    std::unique_ptr<FileEncoders::EncodedCopies> EncodedCopies;

    // ---- Message writer (defined in mime/) ----
    // What a run sends, prepared once for all its messages (these two in delivery/).
    // The rows a run sends to, in list order: ticked recipient rows with an
    // address holding "@" whose status is not "Sent" ("Failed" and "*" count:
    // a run clears them first). With sentToo, "Sent" rows count as well.
    QList<int> Mail_RunRecipientRows(bool sentToo = false) const;
    // msgSubject, msgBody, msgSig and, for styled text, StyledTextHTMLCode and
    // StyledTextSigCode. A web page's body is left empty: it has to be fetched.
    void Mail_PrepareWorkingCopies();
    // The connection log: a line from the document (0), a connection (1 and
    // up) or a block without time stamp (-1); the caller ends it with CR.
    void Log_Connection(const QString &text, int number);
    // Run modes of Mail_PrepareRCPTList (and of a run).
    enum { ModeReport = -1, ModeTest = 0, ModePreview = 1, ModeRun = 2 };
    // Clears stale statuses, chooses the rows a run sends to and spreads
    // their recipient lines over the connections (SMTP_Rcpt).
    void Mail_PrepareRCPTList(int mode);
    // An address fit for MAIL FROM and RCPT TO: one mailbox and nothing that
    // could end the command or add a parameter (blanks, "<", ">", quotes,
    // control characters).
    static bool Mail_IsMailbox(const QString &address);
    // The line that carries the report address (test runs and the report).
    QString Mail_ReportAddressLine() const;
    QString connectionLogPath(const QDate &day) const;
    // ---- end of message writer ----

    // ---- Delivery run (defined in delivery/) ----
    // The object connections report through (the control "InterfaceHandler").
    DocumentInterfaceHandler *InterfaceHandler = nullptr;
    // Keeps the event loop waking while a run works.
    Timer Booster{QStringLiteral("Booster"), this};
    // Pictures of CV_ConnectionStatus.
    enum { IconUnplugged = 30, IconPlugged = 31 };
    int CV_ConnectionStatusPicture = IconUnplugged;
    // Sets the picture above and tells the view (connectionStatusChanged).
    void Interface_UpdatePlugStatus(bool connected);
    Q_SIGNAL void connectionStatusChanged();
    // Test messages the server accepted in this run (they mark no row).
    int Report_TestMessagesSent = 0;
    // Asks whether the rows left unsent should be tried again (the
    // unsent-messages question); not set, nobody is asked.
    std::function<bool()> Mail_AskRetryUnsent;
    // A run is between Mail_Send and its end (or its refusal).
    bool isRunning() const { return m_running; }

    // Starts a run in a mode (ModeTest or ModeRun); check runs Mail_CheckData.
    void Mail_Send(int mode, bool check);
    bool Mail_CheckData();
    // True when every line (split at CR, LF or CRLF) has at most 72 characters.
    static bool Mail_CheckMailBody(const QString &text);
    void Mail_Prepare();
    void Server_Connect();
    void Server_SMTP_Connect();
    void Server_POP_Connect();
    void Mail_Finish();
    void Mail_Report();
    void Mail_Cancel();
    // The run is refused or ended before it sent anything; the log gets the line.
    void Mail_Error(const QString &logLine = QStringLiteral(" ~ Status: Error in document."));
    // The end-of-run timer's action.
    void Mail_EndOfRun();
    void Mail_CreateReport();
    void Recipient_MarkAsSent(bool sent);
    // The page of a web-page document has arrived (or failed).
    void Mail_PageFetched(int httpStatus, const QString &reason, const QByteArray &body, const QByteArray &contentType,
                          int networkError, const QString &networkErrorText);
    // Menu and toolbar commands.
    void Mail_SendCommand();
    void Mail_CancelCommand();
    // Emitted when a run has ended (end-of-run step or refusal).
    Q_SIGNAL void runEnded();
    // ---- end of delivery run ----

    // ---- Document file and lifecycle (defined in document/) ----
    // The document's file; empty for a document never saved.
    QString Mailfile;
    // Body lines of the file last read ("Lines").
    int BodyLines = 0;
    // Column widths read from the file, applied to LB_AddrList on activation.
    QString ColumnWidths;
    // Down (ticked) while the attachment pane is open.
    CheckBox DisclosureTriangle1{QStringLiteral("DisclosureTriangle1"), QString(), this};
    // The file was locked or not writable when it was read.
    bool Status_DocumentFileLocked = false;
    int DocumentNumber = 0;
    // Shown once its set-up (and a read) is complete; a cancelled read keeps it hidden.
    bool isShown = false;
    Q_SIGNAL void shown();
    // Picture of Canvas_Status: IconLocked while the file is locked, else none.
    enum { IconLocked = 20 };
    int Canvas_StatusPicture = IconNone;
    // Raised by Interface_UpdateFileStatus, for the view of Canvas_Status.
    Q_SIGNAL void fileStatusChanged();

    // Duplicate-address index (keys ignore letter case).
    AddressIndex gAddressBase;
    // True when the address is indexed already; otherwise indexes it.
    // A row of LB_AddrList that is a recipient (not an expanded row's detail line).
    bool Recipient_IsRow(int row) const;
    bool Recipient_isDuplicate(const QString &address);
    StaticText ST_UserCount{QStringLiteral("ST_UserCount"), this};
    StaticText ST_UserSelected{QStringLiteral("ST_UserSelected"), this};
    void Interface_UpdateListCounters();

    // The saved list in use; the button is enabled while the rows differ from it.
    PushButton Push_UpdateAddrList{QStringLiteral("Push_UpdateAddrList"), QStringLiteral("Aggiorna"), this};
    PopupMenu Popup_Mailists{QStringLiteral("Popup_Mailists"), this};
    QString CurrentAddressList;
    // Writes the rows to a saved list file; installed by the list code, false when absent.
    std::function<bool(const QString &file)> List_ExportAddressList;

    // ---- Saved list files (defined in recipients/Dlg_Mail_lists.cpp) ----
    // Index in Popup_Mailists of the current list, -1 for none.
    int CurrentListRow = -1;
    // The name last typed in the save dialog, proposed the next time.
    QString ListName;
    // Installs List_ExportAddressList, wires the menu and the update button
    // and fills the menu.
    void List_SetUp();
    // The lists folder's files in Popup_Mailists, then a separator and the
    // two commands.
    void Interface_LoadLists();
    // Asks a name and writes the rows (0 all, 1 the selected ones) to a new
    // list, which then becomes the current one.
    void List_Save(int rows);
    // Writes every row back to the current list.
    void List_Update();
    // Appends the rows of a file in list format; false when it could not be
    // read. Without the duplicate check the address index starts afresh.
    bool List_Load(const QString &file, bool checkDuplicates,
                   QStringConverter::Encoding encoding = QStringConverter::Utf8, char delimiter = '\t');
    // The rows (0 all, 1 selected, anything else none) in list format;
    // false when nothing could be written.
    bool List_WriteAddressList(const QString &file, QStringConverter::Encoding encoding, int rows);
    void Popup_Mailists_Change();
    void ListNewListMenu();
    void ListNewListfromSelection();
    // Set while the menu is put back on the current list, which loads nothing.
    bool List_MenuQuiet = false;
    // ---- end of saved list files ----

    // The file: false when nothing was written (no file, write failed).
    bool Document_Save();
    // Reads Mailfile into this new window; false when nothing was read, the
    // read was cancelled or an error ended it.
    bool Document_Load();
    // The file's bytes go to `out` (the writer without windows or dialogs).
    bool Document_WriteTo(QIODevice &out);
    // The secret-store key of the password: user name "@" POP host (SMTP host without one).
    QString Document_SecretKey() const;
    // The file last read or written holds the password itself (older files;
    // saves where no keyring took it). Such a file never loses it.
    bool Document_PasswordInFile = false;

    // The set-up every document window runs once, before it is used.
    void Document_OpenWindow();
    // Every edit of document content sets DocHasChanged.
    void Document_WatchChanges();
    void Interface_UpdateFileStatus();
    // The name the save dialog proposes.
    QString Document_ProposedName() const;
    // Writes to Mailfile as the Save command does; false when the file was
    // locked or the write failed (both already reported).
    bool Document_SaveToMailfile(bool keepCreationDate);
    void _FileSave_Action();
    void _FileSaveas_Action();
    // Closes the window unless CancelClose keeps it; true when it closed.
    bool _FileClose_Action();
    // The questions before closing; true keeps the window open.
    bool CancelClose(bool appQuitting);
    // The window's last step.
    void Close();
    // Text of the error box of a failed save, for an error code (100 to 105).
    static QString Document_SaveErrorText(int code, const QString &file);
    // The error code of the last failed write, 0 when it succeeded.
    int Document_LastError = 0;
    // Attachments the last read could not find (and so did not keep).
    int Document_MissingAttachments = 0;
    // ---- end of document file and lifecycle ----

    // ---- Window behaviour and menu commands (defined in document/Dlg_Mail_menus.cpp) ----
    // The menu bar's commands and their states for this window.
    MenuBarModel Menus{this};
    // Toolbar items besides ToolbarItem_Send and ToolbarItem_Cancel; each
    // runs the menu command it stands for.
    PushButton ToolbarItem_Import{QStringLiteral("ToolbarItem_Import"), QStringLiteral("Importa"), this};
    PushButton ToolbarItem_Reset{QStringLiteral("ToolbarItem_Reset"), QStringLiteral("Azzera"), this};
    PushButton ToolbarItem_Print{QStringLiteral("ToolbarItem_Print"), QStringLiteral("Stampa"), this};
    PushButton ToolbarItem_Find{QStringLiteral("ToolbarItem_Find"), QStringLiteral("Cerca"), this};
    PushButton ToolbarItem_Prefs{QStringLiteral("ToolbarItem_Prefs"), QStringLiteral("Preferenze"), this};
    // The body's alignment buttons (the styled format aligns lines with them).
    PushButton PushLeftJustify{QStringLiteral("PushLeftJustify"), QStringLiteral("Allinea a sinistra"), this};
    PushButton PushCenter{QStringLiteral("PushCenter"), QStringLiteral("Centra"), this};
    PushButton PushRight{QStringLiteral("PushRight"), QStringLiteral("Allinea a destra"), this};
    PushButton PushJustify{QStringLiteral("PushJustify"), QStringLiteral("Giustifica"), this};
    // A search has a next match, and where it starts.
    bool FindNext = false;
    int FindNextStart = 0;
    bool isSpeaking = false;
    // The one undo step: the field it belongs to, its text and, for the
    // body, its style runs.
    QString Undo_Buffer;
    QList<StyleRun> Undo_Styles;
    bool Undo_Available = false;
    QPointer<TextField> Undo_Field;
    // Idle: no run and no scheduled wait (the send button reads "Invia").
    bool isIdle() const { return PushSendCancel.caption() == QLatin1String("Invia"); }
    // The text field holding the keyboard focus, nullptr for none.
    TextField *FocusedControl() const;
    // Gives the keyboard focus to a field of this window (the others lose it).
    void Interface_Focus(TextField &field);

    // The window became the front window, or stopped being it.
    void Activate();
    void Deactivate();
    // The page of TabPanel1 changed.
    void TabPanel1_Change();
    // Recomputes every command's state (the menu update).
    void EnableMenuItems();
    void Interface_EnableAlignmentButtons();
    // Runs a command of the menu bar or toolbar: this window's handler when it
    // has one, else Main's. False when the command is disabled or nobody
    // handles it (the view then does the standard editing of the focused field).
    bool Menu_Choose(const QString &command);
    // This window's handlers; true when handled.
    bool Menu_Action(const QString &command);
    // Saves the focused field as the undo step (the body with its styles).
    void Undo_Save(TextField &field);
    void EditUndo();
    // Bold, italic, underline or plain on the body's selection, after an undo step.
    void Style_Command(const QString &command);
    // The title with or without the test-mode mark.
    void Interface_UpdateTestModeTitle();
    // Commands of the standard editing (cut, copy, paste, select all) the
    // view carries out on the focused widget.
    Q_SIGNAL void standardEdit(const QString &command);
    // The window's fonts follow the preferences (raised on activation).
    Q_SIGNAL void fontsChanged();
    // ---- end of window behaviour ----

    // ---- Finding, the recipient dialog and the selector (defined in recipients/) ----
    // The find commands act on the page shown: the body (0), the list (1),
    // the log (4); the options (2) have nothing to search.
    void Interface_Find();
    void Interface_FindNext();
    // Asks for the text (Dlg_Find), then selects the first recipient whose
    // text holds it; beeps when none does.
    void List_Find();
    // The same from the row after the current one, without asking.
    void List_FindNext();
    // The first recipient row from `first` on whose text holds Main's
    // Find_String, letter case ignored; -1 for none. A row's text is its
    // columns 1 to 23 joined by blanks, then the company with no blank.
    int List_FindRow(int first) const;
    // Looks for Main's Find_String in the field's text from position start,
    // optionally asking for it first; a match is selected in the focused
    // field and the next search starts after it (FindNextStart).
    void Text_Find(TextField &field, int start, bool showDialog);
    // Dlg_Find, modal over this window; its answer is Main's Find_String.
    void Find_ShowDialog();

    // The recipient dialog on the current row (ListEdit, a double click on
    // the list); nothing when the current row is no recipient.
    void Recipient_Edit();
    void LB_AddrList_DoubleClick();
    // ListEdit names the recipient it would edit.
    void Interface_UpdateListEditCaption();

    // The selector pane above the list: ticks or unticks every recipient
    // whose chosen field meets a condition.
    CheckBox DisclosureTriangle2{QStringLiteral("DisclosureTriangle2"), QStringLiteral("Selezione per campo"), this};
    PopupMenu Popup_SelectorType{QStringLiteral("Popup_SelectorType"), this};
    PopupMenu Popup_SelectorName{QStringLiteral("Popup_SelectorName"), this};
    PopupMenu Popup_SelectorCondition{QStringLiteral("Popup_SelectorCondition"), this};
    TextField ED_SelectorRule{QStringLiteral("ED_SelectorRule"), this};
    PushButton Push_Selector{QStringLiteral("Push_Selector"), QStringLiteral("Applica"), this};
    void Interface_ShowSelectorPane(bool show);
    // The field menu from Tag_Opt, keeping the entry chosen (activation).
    void Interface_UpdateSelectorNames();
    // The list column an entry of Popup_SelectorName tests; -1 for none.
    static int Selector_Column(int entry);
    // With Ctrl or Shift held the ticks already set stay.
    void Push_Selector_Action();

    // Wires the controls above as the window is built.
    struct FindHandlers {
        explicit FindHandlers(Dlg_Mail &doc);
    };
    FindHandlers findHandlers{*this};
    // ---- end of finding, the recipient dialog and the selector ----

    // ---- Derived values the engine reads ----
    MailRules::HostPort SMTPServer() const;
    MailRules::HostPort POPServer() const;
    // 0 for "Tutti insieme", else the group size of Pop_BulkNum.
    int Delivery_GroupSize() const;
    // 0 for "Nessuno", else the pause of Pop_Interval in milliseconds.
    qint64 Delivery_IntervalMs() const;
    // Number of parallel connections (the item's numeric value).
    int Delivery_Connections() const;

    // The recipient line of a row of LB_AddrList.
    QString Mail_RecipientLine(int row) const;
    // Field n (from 1) of a recipient line: 1 first name, 2 address, 3 row, 4 surname...
    static QString Mail_RecipientField(const QString &line, int n);
    // The line made from the sender (test runs).
    QString Mail_SenderRecipientLine() const;
    // The line that sends the delivery report to an address.
    static QString Mail_ReportRecipientLine(const QString &address);

    // The run's snapshot of the message (from the working copies) and of
    // the settings, taken once as the connections open.
    cMessage Mail_BuildMessage() const;
    // The same with these texts in place of the working copies.
    cMessage Mail_BuildMessage(const QString &subject, const QString &body, const QString &signature) const;
    cBulkSettings Mail_BuildBulkSettings() const;
    // Every connection of the run authenticates from its next greeting on.
    void Mail_SwitchToAuthentication();
    // Mail_ProcessTags, for the message writer.
    Send_Message::MergeFunction Mail_MergeFunction() const;

    // ---- Interface ----
    void Interface_ShowStatusMessage(const QString &text, int kind, bool refresh);
    void Interface_EnableControls(bool enable);
    // Sets the optional field names and the list headings that show them.
    void Interface_SetTagNames(const std::array<QString, 21> &names);

    // ---- Control events ----
    void PopupFormat_Change();
    void PopAuth_Change();
    void CheckCustom_Action();
    void Pop_BulkNum_Change();

    // ---- Spam check (defined in content/Dlg_Mail_spam.cpp) ----
    // Every spam rule over this window: the finding lines ("severity|text",
    // each ended by CR), empty when no rule fired. The document stays as it is.
    QString Mail_Junkscope();
    // Runs the rules and shows their findings in the report window, where
    // SpamAssassin's view of the first recipient's message follows once it
    // is known; without findings only a message says so.
    void Mail_SpamCheck();
    // The message a run would send to its first recipient, as received.
    // Empty, with the reason in why, when there is none to build. Working
    // copies and status line are left as they were.
    QByteArray Spam_FirstRecipientMessage(QString *why);
    // The report window and SpamAssassin's run, made on first use and reused.
    class Dlg_SpamReport &Spam_ReportDialog();
    class SpamAssassinCheck &Spam_AssassinCheck();
    std::shared_ptr<Dlg_SpamReport> Spam_Report;
    std::shared_ptr<SpamAssassinCheck> Spam_Assassin;
    // ---- end of spam check ----
    // ---- Scheduled and partial sending, unsent-messages retry (defined in delivery/Dlg_Mail_schedule.cpp) ----
    // The moment of the scheduled run; the opening moment of the window until one is chosen.
    QDateTime ScheduleDate;
    // On while a run waits for ScheduleDate: each action looks whether it has come.
    Timer TimerSchedule{QStringLiteral("TimerSchedule"), this};
    // The clock the schedule reads (the dialog's proposal, the timer's test).
    std::function<QDateTime()> Schedule_Now;
    // A run waits for its moment: the window is busy, but nothing runs yet.
    bool isScheduled() const { return TimerSchedule.mode() != Timer::ModeOff && !isRunning(); }
    // Checks the document, then asks for the moment (Dlg_Schedule).
    void _MailMenuSchedule_Action();
    // Asks for the last recipient reached (Dlg_PartialSending).
    void _MailMenuPartialSending_Action();
    void TimerSchedule_Action();
    // The window waits for the moment: the send button cancels, editing is
    // off, status line, log and title say when the run starts. False (and
    // nothing changes) for a moment already past.
    bool Schedule_Start(const QDateTime &when);
    // Back to idle without a run.
    void Schedule_Cancel();
    // Every recipient row from the first down to the first whose text holds
    // text (columns 1 to 13, each followed by a blank, then the company;
    // letter case ignored) becomes "Sent"; that row is selected and shown.
    // Returns it, -1 when none matches (then nothing changes).
    int Recipient_MarkSentUpTo(const QString &text);
    // The unsent-messages question over this window; true to send the rest now.
    bool Mail_AskUnsentMessages();
    struct ScheduleHandlers {
        explicit ScheduleHandlers(Dlg_Mail &doc);
    };
    ScheduleHandlers scheduleHandlers{*this};
    // ---- end of scheduled and partial sending ----
    // ---- Import of recipients from delimited text files (defined in recipients/Dlg_Mail_import.cpp) ----
    // Column r of a file goes to destination r: how dropped files are read.
    QString DefaultImportOrder;
    // Asks for a text file, lets Dlg_Import map its columns, imports it and
    // shows what was refused.
    void List_ImportRecipients();
    // Reads a text file as a delete file, a keep file or recipients to add,
    // as its name says. The order string maps its columns (Main's Delimiter
    // splits them); fallback adds the two-field and free-form readings of
    // dropped files. encoding names a converter; empty is the system's,
    // which reads UTF-8 and, for a file that is not, Windows-1252. Returns
    // the error text (empty for delete and keep files).
    QString List_ImportAddressList(const QString &file, bool checkDuplicates, const QString &order, bool fallback,
                                   const QByteArray &encoding = {});
    // The import chosen by its item's text (the import menu, the toolbar).
    void Interface_ImportMenuHandler(const QString &itemText);
    // The toolbar's Importa button: the import items in its own order, each
    // enabled as its command is; an item's tag is its command.
    Menu ToolbarItem_ImportMenu{QStringLiteral("ToolbarItem_ImportMenu"), this};
    void Interface_BuildImportMenu();
    void ToolbarItem_ImportMenu_Action(const QVariant &command);
    // The bytes of an imported file as UTF-8 without NUL characters: read
    // in the named encoding, or, for none, as UTF-8 (a file that is not
    // valid UTF-8 as Windows-1252, a UTF-16 file by its byte-order mark). A
    // leading byte-order mark is dropped.
    static QByteArray Import_DecodeText(const QByteArray &bytes, const QByteArray &encoding);
    // A file import that has run this long shows a progress window with a
    // cancel button.
    int Import_ProgressAfterMs = 600;
    // Installs the delimited-file drop importer and the toolbar menu's action.
    struct ImportHandlers {
        explicit ImportHandlers(Dlg_Mail &doc);
    };
    ImportHandlers importHandlers{*this};
    // ---- end of import of recipients from delimited text files ----
    // ---- Free text, vCards, the import-error report and export (defined in recipients/) ----
    // Free text (the clipboard, dropped text): a line with a TAB is a record
    // (first name, surname, company, address, optional fields 1 to 20), a
    // line with "@" and no TAB gives one recipient per address, named by the
    // text around it (Prefs_ExtractRecipientName). Returns the error text.
    QString List_ImportAddressFromText(const QString &text);
    // Dlg_ImportPlainText, modal over this window.
    void List_ImportPlainText();
    // Every address of a text, with no names: the plain-text dialog's
    // import. Refused addresses are not reported. counted(j) is told the
    // number of every 25th address looked at. Returns the rows added.
    int List_ImportPlainAddresses(const QString &text, const std::function<void(int)> &counted = {});
    // The clipboard's text as free text, its errors reported (Paste Special).
    void EditPasteSpecial();
    // A vCard file read and imported; the error text. A file that cannot be
    // read imports nothing and says so in the status line.
    QString List_ReadVCFFile(const QString &file);
    // The same, then the error report.
    void List_ImportVCFFile(const QString &file);
    // One row per e-mail address of every card, named by the card; file is
    // the file the text came from, for the status line ("" for none).
    QString List_ImportVCFData(const QString &text, const QString &file);
    // Shows an import's error text in a report window (Dlg_ImportErrors),
    // when the preferences ask for reports and there is something to show.
    // Scripted imports share one window; clear empties it first.
    void List_ImportErrors(const QString &errors, bool clear);
    // Every row to a text file the user names, in the saved-list layout.
    void List_ExportRecipients();
    // Installs the drop importers above (List_DropImporters), with or
    // without a window.
    struct TextImportHandlers {
        explicit TextImportHandlers(Dlg_Mail &doc);
    };
    TextImportHandlers textImportHandlers{*this};
    // ---- end of free text, vCards, the import-error report and export ----
    // ---- Text commands, the preview page and tag renaming (defined in content/) ----
    // The format commands on the body's selection, or on the whole body when
    // nothing is selected. In the styled format left, centre and right set
    // the paragraphs' alignment; otherwise they rewrap the text at 72
    // columns (and centre or right-align it), as justify does in every format.
    void Text_JustifySelectedTextLeft();
    void Text_JustifySelectedTextCenter();
    void Text_JustifySelectedTextRight();
    void Text_JustifySelectedText();
    // The body loses its styles (the undo step keeps them) and the styled
    // format becomes plain text.
    void Text_MakePlainText();

    // The preview page: the text preview, its recipient buttons and the
    // browser menu.
    StyledTextField ED_preview{QStringLiteral("ED_preview"), this};
    CheckBox CB_72Chars{QStringLiteral("CB_72Chars"), QStringLiteral("Linee con 72 caratteri"), this};
    PushButton backButton{QStringLiteral("backButton"), QStringLiteral("Precedente"), this};
    PushButton forwardButton{QStringLiteral("forwardButton"), QStringLiteral("Successivo"), this};
    PushButton PreviewBrowserButton{QStringLiteral("PreviewBrowserButton"), QStringLiteral("Apri nel browser"), this};
    // The browser menu; an item's tag is its browser code (0 the default browser).
    Menu CM_PreviewInBrowser{QStringLiteral("CM_PreviewInBrowser"), this};
    // The list rows the page steps through, in list order; the recipient
    // shown is the one at SMTP_RcptPointer - 1 (from 1). Only its recipient
    // line is made, so a list of a million rows previews at once.
    QList<int> Preview_Rows;
    int SMTP_RcptPointer = 2;
    bool isPreview_ShowTextVersionRunning = false;
    // The address under the mouse in the preview, selected while it is there.
    int URL_StartPos = 0;
    int URL_Length = 0;
    bool URL_wasValid = false;

    // Prepares the page for the recipient selected in the list and draws it.
    void PreviewMail();
    void backButton_Action();
    void forwardButton_Action();
    // Draws the copy for line pointer - 1 (from 1) of SMTP_Rcpt(connection);
    // connection 0 is the page's own recipients (Preview_Rows).
    void Preview_ShowTextVersion(int connection, int pointer);
    // The word around a position of the text; sets URL_StartPos and URL_Length.
    QString Preview_GetURL(const QString &text, int position);
    static bool Preview_isValidURL(const QString &address);
    // The mouse over a character of ED_preview (-1 for none). A press on an
    // address opens it and is taken (true).
    void ED_preview_MouseMove(int position);
    bool ED_preview_MouseDown(int position);
    // An entry of the browser menu: the HTML of the recipient shown goes to
    // the browser; a web page is fetched first.
    void CM_PreviewInBrowser_Action(const QVariant &code);
    // The HTML the browser is shown, for the formats that have it in the
    // document (1, 2 and 4): merged for the recipient shown, statements selected.
    QString Preview_BrowserHTML();
    // What the file for the browser holds: hyperlinks merged, in the
    // document's character set (a web page in its own).
    QByteArray Preview_BrowserContent(const QString &html) const;
    // Writes the HTML into a private folder of the program and opens it;
    // returns the file, empty when it could not be written.
    QString PreviewInBrowser(const QString &html, int code);
    // Set: the browser preview is written to this file and not opened.
    QString Preview_OutputFile;
    // A browser preview is written (the file, empty when it failed).
    Q_SIGNAL void previewInBrowserDone(const QString &file);
    // The fetch of a web page's body, for a run or for the browser preview
    // (defined in delivery/).
    void Mail_FetchPage();
    // The fetch for the browser preview has ended (the page is in msgBody).
    void Preview_PageArrived(bool ok);
    int Preview_BrowserCode = 0;
    bool Preview_FetchPending = false;
    // The private folder of the browser previews, removed with the window.
    struct PreviewFolder {
        QString path;
        ~PreviewFolder();
    } Preview_Folder;

    // "Rinomina Tag...": the dialog, the rewriting of the tags and the
    // places that show the field names.
    void _EditRenameTags_Action();
    void Interface_UpdateTags(bool rename);
    void Interface_RenameTagsInDoc();

    struct PreviewHandlers {
        explicit PreviewHandlers(Dlg_Mail &doc);
    };
    PreviewHandlers previewHandlers{*this};
    // ---- end of text commands, the preview page and tag renaming ----

signals:
    // The window should come to the front (a Window-menu choice).
    void bringToFront();

public:
    // ---- Printing, spelling, speech and the end-of-run notice ----
    // (printing in recipients/Dlg_Mail_print.cpp, the rest in document/Dlg_Mail_desktop.cpp)
    // "Stampa...": what the page in front shows; the options page prints nothing.
    void Mail_Print();
    void List_Print();
    // A text field with its styles, every page headed by the document's name.
    void Print(TextField &field);
    // The name print-outs carry: the file's, or the window title without one.
    QString Print_DocumentName() const;
    // "Controlla Ortografia": selects the next misspelt word of the focused
    // subject, body or signature after the selection.
    void Spelling_CheckNext();
    // "Ortografia...": the spelling dialog over that field.
    void Spelling_ShowDialog();
    // "Controlla Ortografia mentre scrivo": the preference, for every window.
    void Spelling_ToggleAsYouType();
    // True while misspelt words are to be marked as the user types.
    bool Spelling_AsYouType() const;
    // A correction chosen from the contextual menu: the word becomes `word`
    // as if typed, after an undo step.
    void Spelling_Replace(TextField &field, int start, int length, const QString &word);
    // The focused field's selection, or its whole text, is read aloud.
    void Speech_Start();
    void Speech_Stop();
    // A run has ended: a desktop notification with its figures when this
    // window is not the one the user is working in.
    void Notify_RunEnded(int sent, int unsent, int refused);
    // ---- end of printing, spelling, speech and the end-of-run notice ----
    // ---- Delivery notices read back from the account's mailbox (defined in delivery/Dlg_Mail_bounces.cpp) ----
    // What one reading of the mailbox did.
    struct BounceSummary {
        bool ok = false;
        bool cancelled = false;
        QString error;
        int messages = 0; // read from the mailbox
        int notices = 0;  // that named a recipient of the list
        int marked = 0;   // rows newly marked "Failed"
        int already = 0;  // rows that held that mark and reason already
        int removed = 0;  // notices deleted from the mailbox
        // Messages left alone, by reason: ordinary mail, delay or success
        // notices, failures of addresses not in the list, unreadable ones.
        int ordinary = 0, notFailures = 0, notInList = 0, unreadable = 0;
        // The rows newly marked: address and reason.
        QList<std::pair<QString, QString>> newlyMarked;
    };
    // Logs into the document's POP account, reads the delivery notices
    // waiting there and marks the recipients they name "Failed", the
    // server's words in the detail column. With removeUsed the notices that
    // named a recipient are deleted, and nothing else. `progress` (done,
    // total) is called on this thread; returning false cancels.
    BounceSummary Mail_ReadBounces(bool removeUsed, const std::function<bool(int, int)> &progress = {});
    // The Mail menu's command: asks, reads with a progress window, tells.
    void _MailMenuBounces_Action();
    // ---- end of delivery notices ----
    // ---- Address-book import (defined in recipients/Dlg_Mail_addressbook.cpp) ----
    // "Da Rubrica Indirizzi...": Dlg_ImportAddressBook asks for the book, a
    // group and whether one address per contact is enough, then the import;
    // the error text (empty when the user cancelled).
    QString List_ImportAddressBook();
    // The contacts of a group of a book (-1: every contact), one row per
    // address, or per contact with firstOnly, where a contact without an
    // address is reported as "Indirizzo E-Mail non trovato". The error text.
    QString List_ImportAddressBookContacts(const AddressBook::Book &book, int group, bool firstOnly);
    // ---- end of address-book import ----

    // ---- The run's journal: statuses on disk as the server gives them ----
    // (delivery/Dlg_Mail_journal.cpp)
    // The journal of this document's file; empty while it has none.
    QString Journal_File() const;
    // A recipient the server accepted (sent) or refused, written down before
    // anything else is done with the reply.
    void Journal_Note(int row, bool sent);
    // Opening: the statuses a journal of an unfinished run holds go to their
    // rows; the number of rows changed, also kept in Journal_Recovered.
    int Journal_Recover();
    // The window's alert telling how many rows were recovered.
    void Journal_ShowRecovered();
    // The file now holds every status: its journal goes.
    void Journal_Saved();
    int Journal_Recovered = 0;
    RunJournal Journal;
    bool Journal_SyncsAtRunEnd = false;
    // ---- end of the run's journal ----
    // ---- Import of recipients from database servers (defined in recipients/Dlg_Mail_remote.cpp) ----
    // Dlg_Import_Remote, modal over this window; its "Importa" runs the import.
    void List_ImportRemote();
    // Connects, runs the query and appends a ticked row for every record
    // with a valid address that is new to the document (or every one when
    // checkDuplicates is false). progress is told the rows added so far
    // after every batch; cancelled is polled while the server is read. A
    // failed connection or query adds nothing and leaves its reason in the
    // outcome; the status line says whether the link is encrypted.
    RemoteImport::Outcome List_ImportFromServer(const RemoteImport::Settings &settings, bool checkDuplicates,
                                                const std::function<void(int rows, bool encrypted)> &progress = {},
                                                const std::function<bool()> &cancelled = {});
    // ---- end of import of recipients from database servers ----

private:
    void setUpControls();
    void setUpPresetHandlers();
    void setUpDelivery();
    void setUpMenus();
    void Account_ControlChanged(TextField *singleLine);
    bool m_quietPresetMenus = false;
    QHash<QString, QString> m_accountPasswordsInFile; // preset name -> password an older Accounts file holds
    bool m_running = false;
    bool m_reportBuilt = false;
    qsizetype m_logReturns = 0;
    qsizetype m_logCountedLength = -1;
    std::shared_ptr<cBulkSettings> m_runSettings;
    std::shared_ptr<const cMessage> m_runMessage;
    QObject *m_pageFetch = nullptr;

    Main &m_main;
};

} // namespace qlm
