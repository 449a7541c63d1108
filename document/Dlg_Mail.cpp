/*
 * Builds the mailing window's controls and answers the delivery engine's questions about them. The
 * constructor fixes the window's size and runs the set-up steps. setUpControls fills the pop-ups,
 * lays out the recipient and attachment lists and connects the control events. It then runs the
 * change handlers once, so the mirrored fields (SMTP_HTML, SMTP_Auth, SMTP_Custom) and the
 * dependent controls match the starting choices. The derived-value methods turn control contents
 * into what a run takes: servers, group sizes, pauses, TAB-separated recipient lines, and the
 * cMessage and cBulkSettings snapshots. The interface methods drive the status line, the enabling
 * of controls, the connection picture and the optional field names.
 */
#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "controls/Presenter.h"

namespace qlm {

using MailRules::Val;

Dlg_Mail::Dlg_Mail(Main &main, QObject *parent) : WindowModel(QStringLiteral("Dlg_Mail"), parent), m_main(main)
{
    minWidth = 600;
    minHeight = 440;
    width = 640;
    height = 600;
    setUpControls();
    setUpPresetHandlers();
    setUpDelivery();
    setUpMenus();
    List_SetUp();
}

Dlg_Mail::~Dlg_Mail()
{
    // Main is told only while it is still the application's instance and still lists this window,
    // so a window it has already dropped, or one outliving its Main, makes no call back.
    if (Main::instance() == &m_main && m_main.WindowPtr.contains(this))
        m_main.Interface_WindowClosed(this);
}

void Dlg_Mail::setUpControls()
{
    // PopupFormat_Change stores the row index as SMTP_HTML, so these rows must stay in the order
    // of the cMessage format codes, starting with FormatPlain at 0.
    for (const char *t : {"Testo semplice", "Testo|HTML", "Solo HTML", "Pagina Web", "Testo con Stile"})
        PopupFormat.addRow(QString::fromUtf8(t));
    PopupFormat.setListIndex(FormatPlain);

    for (const char *t : {"Massima", "Alta", "Normale", "Bassa", "Minima"})
        Popup_Priority.addRow(QString::fromUtf8(t));
    // Index 2 is "Normale"; Mail_BuildMessage passes the raw index on as the priority, 0 being
    // "Massima".
    Popup_Priority.setListIndex(2);

    for (const char *t : {"Nessuna", "Bulk", "Junk", "list"})
        Pop_Precedence.addRow(QString::fromUtf8(t));
    Pop_Precedence.setListIndex(0);

    // Both SSL pop-ups get the same rows, because SMTPServer and POPServer pass the raw list index
    // to MailRules.
    for (PopupMenu *ssl : {&Popup_SMTPSSL, &Popup_POPSSL}) {
        ssl->addRow(QStringLiteral("SSL disattivato"));
        ssl->addSeparator();
        for (const char *t : {"SSL v2", "SSL v2/3", "SSL v3", "TLS v1"})
            ssl->addRow(QString::fromUtf8(t));
        ssl->setListIndex(0);
    }

    // PopAuth_Change reads these indexes: 1 (POP) and 3 (APOP) show the POP host and its SSL menu,
    // and 2 (ESMTP) shows the ESMTP method menu.
    for (const char *t : {"Nessuna", "POP", "ESMTP", "APOP"})
        PopAuth.addRow(QString::fromUtf8(t));
    for (const char *t : {"Login", "Plain", "MD5 Challenge-Response"})
        Popup_ESMTPAuth.addRow(QString::fromUtf8(t));
    Popup_ESMTPAuth.setListIndex(0);

    // Index 3 selects "5". Delivery_Connections reads the item's text as a number, so the text
    // itself is the connection count.
    for (const char *t : {"1", "2", "3", "5", "10", "15", "20", "25"})
        Popup_Connections.addRow(QString::fromUtf8(t));
    Popup_Connections.setListIndex(3);

    // Item 0 of each menu means no grouping or no pause: Delivery_GroupSize and
    // Delivery_IntervalMs return 0 for it whatever its text.
    for (const auto &item : MailRules::GroupSizeItems)
        Pop_BulkNum.addRow(QString::fromUtf8(item.text), item.code);
    for (const auto &item : MailRules::PauseItems)
        Pop_Interval.addRow(QString::fromUtf8(item.text), item.code);

    // The chosen index goes unchanged into cMessage::AttachmentEncoding.
    for (const char *t : {"Base64", "UUEncode", "MacBinary", "BinHex", "AppleSingle", "AppleDouble"})
        PopUp_Encoding.addRow(QString::fromUtf8(t));
    PopUp_Encoding.setListIndex(0);

    // Recipient list: columns 24 to 26 are hidden, the 28th value lives only
    // in the row's detail line.
    LB_AddrList.setColumnCount(AddrListColumns);
    // 4 widths for the send, name, surname and address columns, 20 for the optional fields and 3
    // zero widths for the hidden columns 24 to 26: 27 in all, matching AddrListColumns.
    QStringList widths{QStringLiteral("60"), QStringLiteral("142"), QStringLiteral("142"), QStringLiteral("142")};
    for (int i = 0; i < 20; ++i)
        widths << QStringLiteral("180");
    widths << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
    LB_AddrList.setColumnWidths(widths.join(QLatin1Char(',')));
    LB_AddrList.setHasHeading(true);
    LB_AddrList.setHeading(ColSend, QStringLiteral("Invia"));
    LB_AddrList.setHeading(ColFirstName, QStringLiteral("Nome"));
    LB_AddrList.setHeading(ColSurname, QStringLiteral("Cognome"));
    LB_AddrList.setHeading(ColEmail, QStringLiteral("Indirizzo E-Mail"));
    LB_AddrList.setColumnType(ColSend, ListBox::CellType::CheckBox);
    LB_AddrList.setSelectionMode(ListBox::SelectionMode::Multiple);
    // The optional columns take their headings from the default field names held by Main.
    Interface_SetTagNames(m_main.Default_Tag_Opt);

    // Only the icon, name and size columns are visible; the file path, byte count, copy and CID
    // columns have zero width.
    ListAttachments.setColumnCount(7);
    ListAttachments.setColumnWidths(QStringLiteral("30,70%,20%,0,0,0,0"));
    ListAttachments.setSelectionMode(ListBox::SelectionMode::Multiple);
    Push_RemoveAttachment.setEnabled(false);
    ST_EnclosuresCount.setText(QStringLiteral("Nessun Allegato"));
    connect(&ListAttachments, &ListBox::change, this, &Dlg_Mail::ListAttachments_Change);
    connect(&Push_RemoveAttachment, &PushButton::action, this, &Dlg_Mail::Attachment_Remove);
    connect(&Push_AddAttachment, &PushButton::action, this, &Dlg_Mail::Push_AddAttachment_Action);
    connect(&LB_AddrList, &ListBox::cellGotFocus, this, &Dlg_Mail::LB_AddrList_CellGotFocus);
    connect(&LB_AddrList, &ListBox::cellLostFocus, this, &Dlg_Mail::LB_AddrList_CellLostFocus);
    connect(&LB_AddrList, &ListBox::cellAction, this, &Dlg_Mail::LB_AddrList_CellAction);

    // One recipient list per connection index from 0 to MaxConnections, so index MaxConnections is
    // still valid.
    SMTP_Rcpt.resize(m_main.MaxConnections + 1);

    ToolbarItem_Cancel.setEnabled(false);
    SMTP_ProgressBar.setVisible(false);
    ED_Log.setReadOnly(true);

    connect(&PopupFormat, &PopupMenu::change, this, &Dlg_Mail::PopupFormat_Change);
    connect(&PopAuth, &PopupMenu::change, this, &Dlg_Mail::PopAuth_Change);
    connect(&CheckCustom, &CheckBox::action, this, &Dlg_Mail::CheckCustom_Action);
    connect(&Pop_BulkNum, &PopupMenu::change, this, &Dlg_Mail::Pop_BulkNum_Change);

    // Setting the indexes and then calling the handlers directly makes the mirrors and the
    // dependent controls right whether or not setting an index raises a change.
    PopAuth.setListIndex(0);
    Pop_BulkNum.setListIndex(0);
    Pop_Interval.setListIndex(0);
    PopupFormat_Change();
    PopAuth_Change();
    CheckCustom_Action();
    Pop_BulkNum_Change();
}

// ---------------------------------------------------------------------------
// Control events

void Dlg_Mail::PopupFormat_Change() { SMTP_HTML = qMax(0, PopupFormat.listIndex()); }

void Dlg_Mail::PopAuth_Change()
{
    // qMax turns "no selection" (-1) into 0, which means no authentication.
    SMTP_Auth = qMax(0, PopAuth.listIndex());
    Popup_ESMTPAuth.setVisible(SMTP_Auth == 2);
    const bool pop = SMTP_Auth == 1 || SMTP_Auth == 3;
    ED_POPHostAddress.setVisible(pop);
    Popup_POPSSL.setVisible(pop);
}

void Dlg_Mail::CheckCustom_Action()
{
    SMTP_Custom = CheckCustom.value();
    // With one message per recipient the To header is built per recipient, so the default To
    // header cannot be edited.
    ED_DefaultToHeader.setEnabled(!SMTP_Custom);
    ST_DefaultToHeader.setEnabled(!SMTP_Custom);
}

void Dlg_Mail::Pop_BulkNum_Change()
{
    // A pause between groups only applies when the list is split into groups (index above 0).
    const bool grouped = Pop_BulkNum.listIndex() > 0;
    Pop_Interval.setEnabled(grouped);
    ST_Interval.setEnabled(grouped);
}

// ---------------------------------------------------------------------------
// Derived values

MailRules::HostPort Dlg_Mail::SMTPServer() const
{
    return MailRules::smtpServer(ED_SMTPHostAdress.text(), qMax(0, Popup_SMTPSSL.listIndex()));
}

MailRules::HostPort Dlg_Mail::POPServer() const
{
    return MailRules::popServer(ED_POPHostAddress.text(), qMax(0, Popup_POPSSL.listIndex()));
}

int Dlg_Mail::Delivery_GroupSize() const
{
    // Any index above 0 gives the numeric value of the item's text.
    return Pop_BulkNum.listIndex() <= 0 ? 0 : int(Val(Pop_BulkNum.currentText()));
}

qint64 Dlg_Mail::Delivery_IntervalMs() const
{
    return Pop_Interval.listIndex() <= 0 ? 0 : MailRules::pauseMilliseconds(Pop_Interval.currentText());
}

// There is no index guard here: the current text is read directly.
int Dlg_Mail::Delivery_Connections() const { return int(Val(Popup_Connections.currentText())); }

namespace {
// A TAB inside a value would shift every later field of the line.
QString lineField(const QString &value)
{
    // Most values hold no TAB and are returned as they are.
    if (!value.contains(QLatin1Char('\t')))
        return value;
    QString v = value;
    v.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return v;
}
} // namespace

QString Dlg_Mail::Mail_RecipientField(const QString &line, int n) { return MailRules::recipientField(line, n); }

// The line has 25 TAB-separated fields: first name, address, row number, surname, company, then
// optional fields 1 to 20. This numbering is the one Mail_RecipientField reads.
QString Dlg_Mail::Mail_RecipientLine(int row) const
{
    // Built in place: a run asks for one line per recipient.
    QString line;
    line.reserve(160);
    // Only the first field goes without a leading TAB.
    auto add = [&line](const QString &value, bool first = false) {
        if (!first)
            line += QLatin1Char('\t');
        line += lineField(value);
    };
    add(LB_AddrList.cell(row, ColFirstName), true);
    add(LB_AddrList.cell(row, ColEmail));
    // The row number as field 3 ties the line back to its list row.
    add(QString::number(row));
    add(LB_AddrList.cell(row, ColSurname));
    add(LB_AddrList.cell(row, ColCompany));
    for (int i = 0; i < 20; ++i)
        add(LB_AddrList.cell(row, ColOpt1 + i));
    return line;
}

QString Dlg_Mail::Mail_SenderRecipientLine() const
{
    // The sender line keeps the 25-field layout. Row -1 matches no list row, surname and company
    // are empty, and the optional fields hold the field names Tag_Opt[1] to Tag_Opt[20].
    QStringList f;
    f.reserve(25);
    f << lineField(Ed_Name.text()) << lineField(ED_From.text()) << QStringLiteral("-1") << QString() << QString();
    for (int i = 1; i <= 20; ++i)
        f << lineField(Tag_Opt[i]);
    return f.join(QLatin1Char('\t'));
}

QString Dlg_Mail::Mail_ReportRecipientLine(const QString &address)
{
    // Only three fields: the first name "Postmaster", the address, and row -1 so that no list row
    // is marked.
    return QStringLiteral("Postmaster\t") + lineField(address) + QStringLiteral("\t-1");
}

cMessage Dlg_Mail::Mail_BuildMessage() const
{
    // The texts come from the working copies, not from the editors, so they must be prepared
    // before the snapshot is taken.
    cMessage m;
    m.Subject = msgSubject;
    m.Body = msgBody;
    m.Signature = msgSig;
    m.StyledHTML = StyledTextHTMLCode;
    m.StyledSignatureHTML = StyledTextSigCode;
    m.Format = SMTP_HTML;
    m.SenderName = Ed_Name.text();
    m.SenderEmail = ED_From.text();
    m.ReplyTo = ED_ReplyTo.text();
    m.DefaultToHeader = ED_DefaultToHeader.text();
    m.ToRecipient = SMTP_Custom;
    m.Priority = Popup_Priority.listIndex();
    m.ReturnReceipt = Check_ReturnRecept.value();
    for (const Main::HeaderRow &row : m_main.CustomHeader)
        m.CustomHeader.append({row.name, row.value});
    m.CharSet = Mail_OutgoingCharset();
    m.Attachments = Mail_AttachmentRows();
    m.AttachmentEncoding = qMax(0, PopUp_Encoding.listIndex());
    m.ChunkSize = m_main.Prefs_SMTPChunkSize;
    // The preference is kept as an integer; only 1 turns the preview on.
    m.PreviewOnDelivery = m_main.Prefs_PreviewOnDelivery == 1;
    return m;
}

cMessage Dlg_Mail::Mail_BuildMessage(const QString &subject, const QString &body, const QString &signature) const
{
    // Every other setting comes from the full snapshot; only the three texts are replaced.
    cMessage m = Mail_BuildMessage();
    m.Subject = subject;
    m.Body = body;
    m.Signature = signature;
    return m;
}

Send_Message::MergeFunction Dlg_Mail::Mail_MergeFunction() const
{
    // The function captures this, so it must not be called after the window is gone.
    return [this](const QString &text, const QStringList &recipients, int pointer) {
        return Mail_ProcessTags(text, recipients, pointer);
    };
}

cBulkSettings Dlg_Mail::Mail_BuildBulkSettings() const
{
    cBulkSettings s;
    s.Account_UserID = ED_POPAccountID.text();
    s.Account_Password = ED_POPPassword.text();
    s.Sender_Email = ED_From.text();
    s.Sender_Name = Ed_Name.text();
    s.Account_Authentication = qMax(0, PopAuth.listIndex());
    // Sending singly follows CheckCustom, the same box that sets SMTP_Custom.
    s.Delivery_Singly = CheckCustom.value();
    s.Delivery_Interval = Delivery_IntervalMs();
    s.Delivery_Group = Delivery_GroupSize();
    s.Delivery_TestMode = CK_TestMode.value();
    s.Account_SMTPAuthType = qMax(0, Popup_ESMTPAuth.listIndex());
    s.Account_POPAddress = ED_POPHostAddress.text();
    s.Account_POPSecureLevel = qMax(0, Popup_POPSSL.listIndex());
    // The interval's text is passed along as well as its value in milliseconds.
    s.Delivery_IntervalText = Pop_Interval.text(Pop_Interval.listIndex());
    s.TimeOut = m_main.Prefs_SMTPTimeOut;
    s.Retries = m_main.Prefs_SMTPRetries;
    s.SendWait = m_main.Prefs_SMTPSendWait;
    s.HostName = m_main.Prefs_HostName;
    s.DeliveryReport = m_main.Prefs_DeliveryReport == 1;
    s.ExtraCAFile = m_main.Prefs_ExtraCAFile;
    return s;
}

// ---------------------------------------------------------------------------
// Interface

void Dlg_Mail::Interface_ShowStatusMessage(const QString &text, int kind, bool refresh)
{
    StatusMessage.setText(text);
    // Alert beeps and is red, info is blue, warning plays a light warning sound and is red; any
    // other kind, including StatusNormal, is black.
    switch (kind) {
    case StatusAlert:
        m_main.presenter().beep();
        StatusMessage.setTextColor(Qt::red);
        break;
    case StatusInfo:
        StatusMessage.setTextColor(Qt::blue);
        break;
    case StatusWarning:
        m_main.presenter().playSound(Sound::LightWarning);
        StatusMessage.setTextColor(Qt::red);
        break;
    default:
        StatusMessage.setTextColor(Qt::black);
        break;
    }
    // refresh redraws the window at once, so the text shows even before control returns to the
    // event loop.
    if (refresh)
        m_main.presenter().refreshNow(this);
}

void Dlg_Mail::Interface_EnableControls(bool enable)
{
    // These controls are all switched on or off together; the controls with their own rules follow
    // below.
    Control *const editing[] = {
        &ED_Subject,        &ED_Body,           &ED_Signature,      &PopupFormat,     &Ed_Name,
        &ED_From,           &ED_ReplyTo,        &Popup_Priority,    &Check_ReturnRecept, &Pop_Precedence,
        &ED_AccountID,      &ED_SMTPHostAdress, &Popup_SMTPSSL,     &PopAuth,         &Popup_ESMTPAuth,
        &ED_POPHostAddress, &Popup_POPSSL,      &ED_POPAccountID,   &ED_POPPassword,  &Popup_Connections,
        &CheckCustom,       &Pop_BulkNum,       &PopUp_Encoding,    &CK_TestMode,     &CheckLogOutput,
        &LB_AddrList,       &ListAttachments,   &Menu_Subject,      &PopupTags,       &PushConditional,
        &Popup_Mailists,    &ST_CurrentEncoding, &Push_AddAttachment,
    };
    for (Control *c : editing)
        c->setEnabled(enable);
    // Removing needs an attachment, aligning the styled format.
    Push_RemoveAttachment.setEnabled(enable && ListAttachments.rowCount() > 0);
    if (enable) {
        // When re-enabled, the alignment buttons follow their own rule instead of coming on
        // unconditionally.
        Interface_EnableAlignmentButtons();
    } else {
        for (PushButton *b : {&PushLeftJustify, &PushCenter, &PushRight, &PushJustify})
            b->setEnabled(false);
    }
    // The menu states are recomputed after the controls, since they depend on them.
    EnableMenuItems();
    // Controls with their own enabling rule follow it when they come back.
    if (enable) {
        // The handlers re-apply the rules for the default To header and the interval. The POP
        // fields come back only when some authentication is chosen (SMTP_Auth not 0).
        CheckCustom_Action();
        Pop_BulkNum_Change();
        for (Control *c : std::initializer_list<Control *>{&ED_POPHostAddress, &ED_POPAccountID, &ED_POPPassword})
            c->setEnabled(SMTP_Auth != 0);
    } else {
        // The rule calls run only when enabling, so while disabled these controls are forced off
        // here.
        for (Control *c : std::initializer_list<Control *>{&ED_DefaultToHeader, &ST_DefaultToHeader, &Pop_Interval,
                                                           &ST_Interval})
            c->setEnabled(false);
    }
}

void Dlg_Mail::Interface_UpdatePlugStatus(bool connected)
{
    // Picture 31 means connected, 30 unplugged; the signal makes the view redraw
    // CV_ConnectionStatus.
    CV_ConnectionStatusPicture = connected ? int(IconPlugged) : int(IconUnplugged);
    emit connectionStatusChanged();
}

void Dlg_Mail::Interface_SetTagNames(const std::array<QString, 21> &names)
{
    Tag_Opt = names;
    // Entry 0 is unused: name i goes to column ColOpt1 + i - 1, so i = 1 is column 4 and i = 20 is
    // column 23.
    for (int i = 1; i <= 20; ++i)
        LB_AddrList.setHeading(ColOpt1 + i - 1, Tag_Opt[i]);
}

} // namespace qlm
