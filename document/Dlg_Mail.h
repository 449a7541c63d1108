#pragma once

#include "app/KeyedList.h"
#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/PopupMenu.h"
#include "controls/StyledTextField.h"
#include "controls/Timer.h"
#include "controls/WindowModel.h"
#include "document/MailRules.h"
#include "document/cMessage.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <array>

namespace qlm {

class Main;
class SMTP_Socket;
class POP3_Socket;

// A mailing document. The window is the document: its named controls and
// properties are everything that is saved, edited and sent. Each area of the
// program defines its own members of this class in its own folder.
class Dlg_Mail : public WindowModel {
    Q_OBJECT
public:
    // Message formats (PopupFormat / SMTP_HTML).
    enum { FormatPlain = 0, FormatTextAndHTML = 1, FormatHTML = 2, FormatWebPage = 3, FormatStyled = 4 };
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
    enum { StatusAlert = -1, StatusNormal = 0, StatusInfo = 1, StatusWarning = 2 };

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
    // ---- end of message content ----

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
    // The line made from the sender (test runs).
    QString Mail_SenderRecipientLine() const;
    // The line that sends the delivery report to an address.
    static QString Mail_ReportRecipientLine(const QString &address);

    cMessage Mail_BuildMessage() const;
    cBulkSettings Mail_BuildBulkSettings() const;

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

signals:
    // The window should come to the front (a Window-menu choice).
    void bringToFront();

private:
    void setUpControls();
    void setUpPresetHandlers();
    void Account_ControlChanged(TextField *singleLine);
    bool m_quietPresetMenus = false;

    Main &m_main;
};

} // namespace qlm
