// The delivery run of a document: start, checks, preparation, connections,
// the end of the run, the report and cancelling.
#include "app/ErrorsHandler.h"
#include "app/Main.h"
#include "controls/Presenter.h"
#include "delivery/POP3_Socket.h"
#include "delivery/SMTP_Socket.h"
#include "delivery/Dlg_Mail_handler.h"
#include "document/Dlg_Mail.h"
#include "content/MailRules.h"
#include "mime/Charsets.h"
#include "mime/moToolbox.h"
#include "platform/NumberFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>

namespace qlm {

namespace {

// Runs one mail delivery for the document and ends it. A command calls Mail_Send, which resets the
// run's counters and checks the form. It then encodes the attachments and prepares the message.
// For the web-page format it first fetches the page, and Mail_PageFetched continues the run.
// Server_Connect then opens POP first when the authentication needs it, and then one SMTP_Socket
// per recipient list. The sockets ask for the end through InterfaceHandler. Mail_Finish decides
// when every stream is done, builds the report and, through Report_Stage, may send it as a second
// run. A timer then calls Mail_EndOfRun, which restores the interface and can start a retry.
// m_running keeps a second run from starting while one goes.
const QColor Highlight(254, 243, 237);

// Runs pending events, input included, so the caption and button changes show at once; a handler
// can be entered again from here, which is why callers set their guards first.
void yieldToLoop() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The 71-dash rule that opens and closes the report.
QString dashes() { return QString(71, QLatin1Char('-')); }

// The text of the item now chosen in a popup, as the report prints it.
QString chosen(const PopupMenu &menu) { return menu.text(menu.listIndex()); }

// C0 controls (below 0x20, tab included), DEL and the C1 range 0x7F–0x9F all count as control
// characters.
bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }

// An address as the log can show it: control characters written out, so
// none of them ends or splits a log line.
QString shownAddress(const QString &address)
{
    QString out;
    // Each control character becomes \x and two lowercase hex digits: a newline (0x0A) in "a\nb"
    // gives "a\x0ab".
    for (const QChar c : address)
        out += isControl(c) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Commands

void Dlg_Mail::setUpDelivery()
{
    // Parented to the dialog; the connections report to the run through this object.
    InterfaceHandler = new DocumentInterfaceHandler(this, this);
    // Queued: a connection reports its end from inside its own event handler.
    connect(InterfaceHandler, &DocumentInterfaceHandler::finishRequested, this, &Dlg_Mail::Mail_Finish, Qt::QueuedConnection);
    // Direct connection: a preview request runs at once in the emitting call.
    connect(InterfaceHandler, &DocumentInterfaceHandler::previewRequested, this, &Dlg_Mail::Preview_ShowTextVersion);
    // One-second period; Mail_Send starts the timer in multiple mode and Mail_Error, Mail_Cancel
    // and Mail_EndOfRun stop it.
    Booster.setPeriod(1000);
    // One button both starts and cancels. Mail_Send sets the caption "Annulla" and Mail_Error or
    // Mail_EndOfRun set it back to "Invia", so the caption tells which action is due.
    connect(&PushSendCancel, &PushButton::action, this, [this] {
        if (PushSendCancel.caption() == QLatin1String("Annulla"))
            Mail_CancelCommand();
        else
            Mail_SendCommand();
    });
    connect(&ToolbarItem_Send, &PushButton::action, this, &Dlg_Mail::Mail_SendCommand);
    connect(&ToolbarItem_Cancel, &PushButton::action, this, &Dlg_Mail::Mail_CancelCommand);
}

void Dlg_Mail::Mail_SendCommand()
{
    // A run started by hand counts its retries from zero; Mail_EndOfRun adds one for each
    // automatic resend.
    SendRetries = 0;
    // Test mode builds the test recipient list. Both modes pass check=true so the form is
    // validated.
    if (CK_TestMode.value())
        Mail_Send(ModeTest, true);
    else
        Mail_Send(ModeRun, true);
}

void Dlg_Mail::Mail_CancelCommand()
{
    // Disabled at once so a second click finds nothing to press; Mail_Cancel also ignores a call
    // when no run goes.
    ToolbarItem_Cancel.setEnabled(false);
    // A run that waits for its moment has nothing to close or report.
    if (isScheduled()) {
        Schedule_Cancel();
        return;
    }
    Mail_Cancel();
}

// ---------------------------------------------------------------------------
// Start

void Dlg_Mail::Mail_Send(int mode, bool check)
{
    // Guard against a second start: yieldToLoop below can deliver another click while this call is
    // still setting up.
    if (m_running)
        return;
    m_running = true;

    PushSendCancel.setCaption(QStringLiteral("Annulla"));
    ToolbarItem_Send.setEnabled(false);
    ToolbarItem_Cancel.setEnabled(true);
    yieldToLoop();

    // Starts Booster for the length of the run.
    Booster.setMode(Timer::ModeMultiple);

    // Every per-run flag and counter is reset before the recipient list is built, so nothing of an
    // earlier run reaches this report.
    isCancelled = false;
    isLogLocked = false;
    Report_StartDate = QDateTime::currentDateTime();
    Report_ErrorCount = 0;
    Report_InvalidAddresses.clear();
    Report_ReplyUnknownCount = 0;
    InterfaceHandler->Send_RunStarted();
    Report_ConnectionDropsCount = 0;
    Report_ConnectionStreamsCount = 0;
    Report_TestMessagesSent = 0;
    // Cleared so that Mail_Finish builds a new report for this run.
    m_reportBuilt = false;
    Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);

    // The recipient list comes before the checks: Mail_CheckData rejects a run whose
    // SMTP_TotalRecipients is zero.
    Mail_PrepareRCPTList(mode);
    Report_TotalRecipients = SMTP_TotalRecipients;
    SMTP_TotalMailSent = 0;

    // A retry passes check=false and skips validation. A failed check ends the run through
    // Mail_Error, which also clears m_running.
    if (check && !Mail_CheckData()) {
        Mail_Error();
        return;
    }

    // The log is cleared only once the checks pass, so the error line written by a failed check
    // stays visible.
    ED_Log.setText(QString());
    // Addresses the recipient list rejected are logged first, one line each, with control
    // characters written out.
    for (const QString &address : std::as_const(Report_InvalidAddresses))
        Log_Connection(QStringLiteral(" ~ Status: ") + shownAddress(address) + QStringLiteral("\tDifettoso\r"), 0);
    SMTP_ProgressBar.setValue(0);
    SMTP_ProgressBar.setMaximum(0);
    SMTP_ProgressBar.setVisible(true);
    Interface_EnableControls(false);

    if (!Attachment_Encode()) {
        // A file that cannot be read stops the run before anything is sent.
        Mail_Error(QStringLiteral(" ~ Status: Attachment not readable."));
        return;
    }
    Interface_UpdatePlugStatus(true);

    // Report_Stage 0 marks the main run, 1 the report run and 2 a finished run or one whose report
    // mail is skipped.
    Report_Stage = 0;
    // Cleared so that APOP authentication logs in to POP again before SMTP on this run.
    POP_Connected = false;
    isDeliveriesDone = false;

    // For the web-page format nothing connects here: Mail_PageFetched calls Server_Connect once
    // the page has arrived.
    Mail_Prepare();
    if (qMax(0, PopupFormat.listIndex()) != FormatWebPage)
        Server_Connect();
}

// ---------------------------------------------------------------------------
// Checks

bool Dlg_Mail::Mail_CheckMailBody(const QString &text)
{
    // CRLF and then lone LF become CR, so each line break counts once. For example, "ab\r\ncd"
    // splits into "ab" and "cd".
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // A line of 73 or more characters fails; exactly 72 passes, and empty text passes.
    for (const QStringView line : QStringView(t).split(QLatin1Char('\r')))
        if (line.size() > 72)
            return false;
    return true;
}

bool Dlg_Mail::Mail_CheckData()
{
    // Clears the highlight left by an earlier failed check; fields already white are not touched.
    for (TextField *f : {&ED_Subject, &ED_From, &ED_AccountID, &ED_SMTPHostAdress, &ED_POPPassword, &ED_POPAccountID,
                         &ED_POPHostAddress})
        if (f->backgroundColor() != QColor(Qt::white))
            f->setBackgroundColor(Qt::white);

    // Shows the message as an alert, logs it, opens the tab and focuses the control if it is a
    // text field. A list or nullptr only switches the tab. It returns false so that callers can
    // return fail(...) directly.
    auto fail = [this](const QString &message, int page, Control *focus) {
        Interface_ShowStatusMessage(message, StatusAlert, true);
        Log_Connection(QStringLiteral("*** ERROR ") + message + QLatin1Char('\r'), 0);
        TabPanel1.setValue(page);
        if (auto *field = qobject_cast<TextField *>(focus))
            field->setFocus(true);
        return false;
    };
    auto highlight = [](TextField &f) { f.setBackgroundColor(Highlight); };

    // No selection (-1) counts as the first format.
    const int format = qMax(0, PopupFormat.listIndex());
    const QString body = ED_Body.text();
    const QString start = moToolbox::HTML_GetStartTagFromCode(body);
    const bool hasStart = body.contains(start, Qt::CaseInsensitive);

    // The chosen format and the presence of the HTML start tag must agree, in both directions.
    if ((format == FormatPlain || format == FormatStyled) && hasStart)
        return fail(QStringLiteral("Errore - è presente codice HTML ma l'opzione HTML non è selezionata."), PageMessage,
                    &ED_Body);
    if ((format == FormatTextAndHTML || format == FormatHTML) && !hasStart)
        return fail(QStringLiteral("Errore - Nessun codice HTML in questa mail."), PageMessage, &ED_Body);
    if (SMTP_TotalRecipients == 0)
        return fail(QStringLiteral("Errore - nessun destinatario!"), PageRecipients, &LB_AddrList);
    if (ED_Subject.text().trimmed().isEmpty()) {
        highlight(ED_Subject);
        return fail(QStringLiteral("Errore - manca il campo soggetto!"), PageMessage, &ED_Subject);
    }
    // The control check below reads the untrimmed text, so a trailing line break is caught even
    // though trimming would remove it.
    const QString from = ED_From.text().trimmed();
    // The sender goes into MAIL FROM: one mailbox, no control character anywhere.
    const bool controls = std::any_of(ED_From.text().cbegin(), ED_From.text().cend(), isControl);
    // An '@' and a '.' are both required, and then Mail_IsMailbox must accept the whole trimmed
    // text.
    if (from.isEmpty() || !from.contains(QLatin1Char('@')) || !from.contains(QLatin1Char('.')) || controls ||
        !Mail_IsMailbox(from)) {
        highlight(ED_From);
        ED_From.setSelection(0, int(ED_From.text().size()));
        return fail(QStringLiteral("Errore - Manca il campo From!"), PageOptions, &ED_From);
    }
    // A message is built with the current subject only to test header folding; unfoldableHeader
    // names the first field that cannot fold, and returns empty when all fold.
    cMessage headerCheck = Mail_BuildMessage();
    headerCheck.Subject = ED_Subject.text();
    if (const QString field = Send_Message::unfoldableHeader(headerCheck, Mail_MergeFunction()); !field.isEmpty())
        return fail(QStringLiteral("Errore - il campo ") + field + QStringLiteral(" contiene una parola troppo lunga!"),
                    PageMessage, nullptr);
    if (ED_SMTPHostAdress.text().trimmed().isEmpty()) {
        highlight(ED_SMTPHostAdress);
        return fail(QStringLiteral("Errore - manca l'indirizzo dell’host SMTP!"), PageOptions, &ED_SMTPHostAdress);
    }
    // Authentication index 1 needs POP host, user and password, and index 2 needs user and
    // password; other indexes need none of the three.
    const int auth = qMax(0, PopAuth.listIndex());
    const bool noPassword = ED_POPPassword.text().trimmed().isEmpty();
    const bool noUser = ED_POPAccountID.text().trimmed().isEmpty();
    const bool noHost = ED_POPHostAddress.text().trimmed().isEmpty();
    if ((auth == 1 && (noHost || noPassword || noUser)) || (auth == 2 && (noPassword || noUser))) {
        // Called for its message and tab only; with no focus target, the loop below highlights
        // each empty field. The last empty one in the order password, user, host keeps the focus.
        fail(QStringLiteral("Errore - Non è stato specificato l'indirizzo dell'host POP o la password!"), PageOptions,
             nullptr);
        const std::pair<TextField *, bool> fields[] = {
            {&ED_POPPassword, noPassword}, {&ED_POPAccountID, noUser}, {&ED_POPHostAddress, auth == 1 && noHost}};
        for (const auto &[f, empty] : fields) {
            if (empty) {
                highlight(*f);
                f->setFocus(true);
            }
        }
        return false;
    }

    // Line lengths.
    bool ok = true;
    // The styled format skips the body check. The others check only the text before the HTML start
    // tag, or the whole body when there is none. The signature is checked only when the body
    // passed.
    if (format != FormatStyled) {
        const qsizetype at = body.indexOf(start, 0, Qt::CaseInsensitive);
        ok = Mail_CheckMailBody(at < 0 ? body : body.left(at));
    }
    if (ok)
        ok = Mail_CheckMailBody(ED_Signature.text());
    // Holding Ctrl, or a run driven by AEV, skips the dialog and the run goes on despite long
    // lines.
    if (!ok && !(m_main.presenter().keyboardModifiers() & Qt::ControlModifier) && !m_main.isAEVDriven) {
        // The answer travels through m_main.SendAnyway. It is set false on opening, by "Modifica"
        // and before showing, so closing the dialog any other way counts as "edit". The value is
        // read once ShowDialog returns.
        DialogModel dlg(QStringLiteral("Dlg_AlertBadBody"));
        dlg.setTitle(QStringLiteral("Attenzione"));
        StaticText text(QStringLiteral("ST_Message"), &dlg);
        text.setText(QStringLiteral("Il corpo del messaggio o la firma contengono linee con più di 72 caratteri."));
        StaticText text2(QStringLiteral("ST_Message2"), &dlg);
        text2.setText(QStringLiteral("Riallinea di nuovo il testo!"));
        StaticText hint(QStringLiteral("ST_Hint"), &dlg);
        // Holding Ctrl skips this check, so the hint names that key.
        hint.setText(QStringLiteral("Digita \"Ctrl + Invia\" per evitare il controllo sulla lunghezza delle righe."));
        PushButton edit(QStringLiteral("PushEdit"), QStringLiteral("Modifica"), &dlg);
        PushButton sendAnyway(QStringLiteral("PushSendAnyway"), QStringLiteral("Invia comunque"), &dlg);
        QObject::connect(&dlg, &DialogModel::opened, &dlg, [this] {
            m_main.presenter().beep();
            m_main.SendAnyway = false;
        });
        QObject::connect(&edit, &PushButton::action, &dlg, [this, &dlg] {
            m_main.SendAnyway = false;
            dlg.close();
        });
        QObject::connect(&sendAnyway, &PushButton::action, &dlg, [this, &dlg] {
            m_main.SendAnyway = true;
            dlg.close();
        });
        m_main.SendAnyway = false;
        m_main.ShowDialog(dlg, this, true);
        return m_main.SendAnyway;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Preparing the message

void Dlg_Mail::Mail_Prepare()
{
    // Working copies are made for every format; only the web-page format goes on to fetch a page.
    Mail_PrepareWorkingCopies();
    if (qMax(0, PopupFormat.listIndex()) != FormatWebPage)
        return;
    // The run's page is the run's: no browser preview waits for it.
    Preview_FetchPending = false;
    Mail_FetchPage();
}

void Dlg_Mail::Mail_FetchPage()
{
    const QString address = MailRules::webAddress(ED_Body.text()).trimmed();
    // Replaces any earlier manager; deleting it also removes the replies it owns.
    delete m_pageFetch;
    auto *manager = new QNetworkAccessManager(this);
    m_pageFetch = manager;
    // fromUserInput gives a bare host name a scheme. The redirect policy follows redirects except
    // from HTTPS to HTTP.
    QNetworkRequest request{QUrl::fromUserInput(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    Interface_ShowStatusMessage(QStringLiteral("Download \"") + address + QLatin1Char('"'), StatusNormal, false);
    QNetworkReply *reply = manager->get(request);
    // Logs each HTTP status as the headers arrive, so every redirect step gets its own line.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code > 0)
            Log_Connection(QStringLiteral(" ~ Status: #%1: %2\r").arg(code).arg(ErrorsHandler::HTTP_Error(code)), 0);
    });
    // A page is kept in memory whole: one that never ends is cut off at a
    // size no real page reaches, and its headers must come within the time-out.
    constexpr qint64 maxPage = 16 << 20;
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        if (reply->bytesAvailable() > maxPage) {
            // The property carries the reason, so the finished handler reports it instead of the
            // generic abort error.
            reply->setProperty("qlmFailure", QStringLiteral("pagina di oltre 16 MB"));
            reply->abort();
        }
    });
    // The reply is the timer's context, so the timer is dropped with the reply. It aborts only
    // when no HTTP status has arrived yet, and a body that is slow after its headers is not cut.
    QTimer::singleShot(m_main.Prefs_SMTPTimeOut, reply, [reply] {
        if (reply->isRunning() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            reply->setProperty("qlmFailure", QStringLiteral("nessuna risposta valida dal server"));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // deleteLater keeps the reply usable for the rest of this handler.
        reply->deleteLater();
        const QString failure = reply->property("qlmFailure").toString();
        if (!failure.isEmpty()) {
            // Status 0 sends Mail_PageFetched down its network-error branch, with the failure
            // reason as the error text.
            Mail_PageFetched(0, {}, {}, {}, int(QNetworkReply::UnknownContentError), failure);
            return;
        }
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // When any HTTP status arrived, the network error is passed as 0 and the status alone
        // decides.
        const int error = code > 0 ? 0 : int(reply->error());
        Mail_PageFetched(code, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                         reply->readAll(), reply->rawHeader("Content-Type"), error, reply->errorString());
    });
}

void Dlg_Mail::Mail_PageFetched(int httpStatus, const QString &reason, const QByteArray &content,
                                const QByteArray &contentType, int networkError, const QString &networkErrorText)
{
    Q_UNUSED(reason);
    // A page for the browser preview arrives while no run goes.
    if (!m_running && !Preview_FetchPending)
        return;
    // The text after the "<-- START -->" marker (13 characters) holds the page's lines; without
    // the marker the whole body is used.
    QString body = ED_Body.text();
    const qsizetype marker = body.indexOf(QLatin1String("<-- START -->"));
    if (marker >= 0)
        body = body.mid(marker + 13);
    const QString address = MailRules::webAddress(ED_Body.text()).trimmed();

    // No HTTP status means no reply at all. A run ends through Mail_Error; otherwise the preview
    // is told the page failed.
    if (httpStatus <= 0) {
        const QString tail = QStringLiteral("#%1: %2").arg(networkError).arg(
            ErrorsHandler::HTTP_Error(networkError).isEmpty() ? networkErrorText : ErrorsHandler::HTTP_Error(networkError));
        Interface_ShowStatusMessage(QStringLiteral("Errore ") + tail, StatusAlert, false);
        Log_Connection(QStringLiteral(" ~ Status: Server Error ") + tail + QLatin1Char('\r'), 0);
        if (m_running)
            Mail_Error();
        else
            Preview_PageArrived(false);
        return;
    }
    // Only 4xx and 5xx statuses fail here; any lower status, a 3xx left over after redirects
    // included, goes on as a page.
    if (httpStatus >= 400) {
        const QString tail =
            QStringLiteral("#%1: %2 (%3)").arg(httpStatus).arg(ErrorsHandler::HTTP_Error(httpStatus), address);
        Interface_ShowStatusMessage(QStringLiteral("Errore ") + tail, StatusAlert, false);
        Log_Connection(QStringLiteral(" ~ Status: HTTP Error ") + tail + QLatin1Char('\r'), 0);
        if (m_running)
            Mail_Error();
        else
            Preview_PageArrived(false);
        return;
    }

    QString normalized = body;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // The second line of the text, after the first break, is the base href. When it is empty, a
    // base is guessed from the first line. After the marker the first line is the rest of the
    // marker's own line.
    QString base = normalized.section(QLatin1Char('\r'), 1, 1).trimmed();
    if (base.isEmpty())
        base = moToolbox::GuessBaseHref(normalized.section(QLatin1Char('\r'), 0, 0).trimmed());

    QString charset;
    // The search runs on a lowercase copy, but the value is cut from the original text up to ';'
    // with quotes removed. For example, text/html; charset="UTF-8" gives UTF-8.
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0)
        charset = QString::fromLatin1(contentType.mid(at + 8)).section(QLatin1Char(';'), 0, 0).remove(QLatin1Char('"')).trimmed();
    // Without a charset in the header, a charset from the HTML code is used, then ISO-8859-1.
    if (charset.isEmpty())
        charset = moToolbox::HTML_GetCharsetFromCode(QString::fromLatin1(content));
    if (charset.isEmpty())
        charset = QStringLiteral("ISO-8859-1");
    // When no converter opens for the charset, the content is read as UTF-8.
    const Charsets::TextConverter conv = Charsets::TextConverter::open(moToolbox::Internet_CharsetToEncoding(charset));
    msgBody = conv.isValid() ? conv.toUnicode(content) : QString::fromUtf8(content);

    // Inserts a BASE HREF before the first </HEAD> (7 characters replaced) only when the page has
    // none; the test needs the exact spelling "<BASE HREF=" in any case.
    if (!msgBody.contains(QLatin1String("<BASE HREF="), Qt::CaseInsensitive)) {
        const qsizetype head = msgBody.indexOf(QLatin1String("</HEAD>"), 0, Qt::CaseInsensitive);
        if (head >= 0)
            msgBody.replace(head, 7, QStringLiteral("<BASE HREF=\"") + base + QStringLiteral("\">\r\n</HEAD>"));
    }
    // The caption tells whether the page belongs to a run or to a preview.
    if (PushSendCancel.caption() == QLatin1String("Annulla"))
        Server_Connect();
    else
        Preview_PageArrived(true);
}

// ---------------------------------------------------------------------------
// Connecting

void Dlg_Mail::Server_Connect()
{
    // SMTP_Auth 1 logs in to POP before each SMTP connect. SMTP_Auth 3 does so until POP_Connected
    // is set. Every other value connects to SMTP directly.
    if (SMTP_Auth == 1 || (SMTP_Auth == 3 && !POP_Connected))
        Server_POP_Connect();
    else
        Server_SMTP_Connect();
}

void Dlg_Mail::Server_POP_Connect()
{
    // A socket left from an earlier connect is closed and deleted later, since it may still be
    // inside its own handler.
    if (POPSocket) {
        POPSocket->Close();
        POPSocket->deleteLater();
    }
    PopLogin login;
    login.user = ED_POPAccountID.text();
    login.password = ED_POPPassword.text();
    // SMTP_Auth 3 makes the POP login use APOP.
    login.apop = SMTP_Auth == 3;
    login.sslIndex = qMax(0, Popup_POPSSL.listIndex());
    login.extraCAFile = m_main.Prefs_ExtraCAFile;
    POPSocket = new POP3_Socket(*InterfaceHandler, std::move(login), nullptr, this);
    Interface_ShowStatusMessage(QStringLiteral("Ricerca di ") + ED_POPHostAddress.text(), StatusNormal, false);
    const MailRules::HostPort hp = POPServer();
    POPSocket->setAddress(hp.host, hp.port);
    // The new socket starts by waiting for the server's greeting.
    POPSocket->POP_Stage = POP3_Socket::StageGreeting;
    Log_Connection(QStringLiteral("--> Connecting socket with ") + ED_POPHostAddress.text() + QLatin1Char('\r'), 0);
    POPSocket->Connect();
}

void Dlg_Mail::Mail_SwitchToAuthentication()
{
    // Changes the settings the current sockets share. Server_SMTP_Connect builds new settings on
    // each call, so the switch lasts until the next SMTP connect.
    if (m_runSettings)
        m_runSettings->Account_Authentication = 2;
}

void Dlg_Mail::Server_SMTP_Connect()
{
    // Stops a connect that comes after the run has ended or been cancelled.
    if (!m_running)
        return;
    // Settings and message are built once per connect and shared by all sockets through
    // shared_ptr, the message as const.
    m_runSettings = std::make_shared<cBulkSettings>(Mail_BuildBulkSettings());
    m_runMessage = std::make_shared<const cMessage>(Mail_BuildMessage());

    // The number of streams is held between 1 and m_main.MaxConnections.
    const int connections = qBound(1, Delivery_Connections(), m_main.MaxConnections);
    // The report run comes through here too: sockets of the main run are closed and deleted later.
    for (SMTP_Socket *old : std::as_const(SMTPSocket)) {
        if (old) {
            old->Close();
            old->deleteLater();
        }
    }
    // Slot 0 stays empty so socket n lines up with recipient list SMTP_Rcpt[n].
    SMTPSocket = QList<SMTP_Socket *>(connections + 1, nullptr);
    const int ssl = qMax(0, Popup_SMTPSSL.listIndex());
    const MailRules::HostPort hp = SMTPServer();
    for (int n = 1; n <= connections; ++n) {
        // A slot with no list or an empty one stays null, and Mail_Finish marks it '?'.
        if (n >= SMTP_Rcpt.size() || SMTP_Rcpt.at(n).isEmpty())
            continue;
        auto *socket =
            new SMTP_Socket(*InterfaceHandler, m_runSettings, m_runMessage, Mail_MergeFunction(), n, 1,
                                         SMTP_Rcpt.at(n), ssl, this);
        SMTPSocket[n] = socket;
        Interface_ShowStatusMessage(QStringLiteral("Ricerca di ") + ED_SMTPHostAdress.text(), StatusNormal, false);
        socket->setAddress(hp.host, hp.port);
        Log_Connection(QStringLiteral("--> Connecting socket [%1] with %2 entries to %3 Port:%4\r")
                           .arg(n)
                           .arg(NumberFormat::grouped(SMTP_Rcpt.at(n).size()), ED_SMTPHostAdress.text())
                           .arg(hp.port),
                       0);
        // Each opened stream counts toward the "Usati" figure of the report.
        ++Report_ConnectionStreamsCount;
        socket->Connect();
        yieldToLoop();
    }
    // Every recipient failed before a line was made (addresses that are no
    // mailbox): no connection will end the run, so it ends here.
    if (std::none_of(SMTPSocket.cbegin(), SMTPSocket.cend(), [](const SMTP_Socket *s) { return s != nullptr; }))
        QMetaObject::invokeMethod(this, &Dlg_Mail::Mail_Finish, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// End of a run

void Dlg_Mail::Mail_Finish()
{
    // Finish requests that arrive after the run has ended are dropped.
    if (!m_running)
        return;
    // The list holds one unused slot, so the count of streams is its size minus one.
    const int connections = int(SMTPSocket.size()) - 1;
    bool over = true;
    // A cancelled run skips the check on the streams and ends now.
    if (!isCancelled) {
        QString marks;
        for (int n = 1; n <= connections; ++n) {
            const SMTP_Socket *s = SMTPSocket.at(n);
            if (!s) {
                marks += QLatin1Char('?');
                continue;
            }
            const bool timedOut = s->hasTimedOut(), dropped = s->hasDropped();
            // The run is not over while any socket is connected, timed out or dropped, or
            // unfinished before the deliveries are done. For example, with the first stream
            // connected, the second done and the third empty, the log shows "[+-?]" and the call
            // returns.
            if (s->isConnected() || timedOut || dropped || (!s->isFinished() && !isDeliveriesDone))
                over = false;
            if (timedOut)
                marks += QLatin1Char('~');
            else if (dropped)
                marks += QLatin1Char('!');
            else
                marks += s->isConnected() ? QLatin1Char('+') : QLatin1Char('-');
        }
        Log_Connection(QStringLiteral(" ~ Status: [") + marks + QStringLiteral("]\r"), 0);
        if (!over)
            return;
    }

    // Prefs_DeliveryReport 1 sends the report as a mail and 0 does not.
    const int reports = m_main.Prefs_DeliveryReport;
    // A run cancelled before it sent anything skips the mailing, not the report.
    if (Report_Stage == 0 || reports == 0 || !m_reportBuilt) {
        Log_Connection(QStringLiteral(" ~ Status: Closing all streams\r"), 0);
        for (int n = 1; n <= connections; ++n)
            if (SMTP_Socket *s = SMTPSocket.at(n))
                s->Close();
        Log_Connection(QStringLiteral(" ~ Status: Creating report...\r"), 0);
        Mail_CreateReport();
    }
    // After the main run, with reports on, the report is mailed as a second run; a finished run,
    // or one without reports, waits for the finishing timer.
    if (Report_Stage == 0 && reports == 1) {
        Log_Connection(QStringLiteral(" ~ Status: Sending report...\r"), 0);
        Mail_Report();
    } else if (Report_Stage == 2 || reports == 0) {
        // A non-null SMTPFinish means the finishing timer is already set, so repeated requests do
        // not make a second one.
        if (SMTPFinish)
            return; // already finishing
        Log_Connection(QStringLiteral(" ~ Status: Finishing...\r"), 0);
        // A single shot after Prefs_SMTPSendWait calls Mail_EndOfRun.
        SMTPFinish = new Timer(QStringLiteral("SMTP_Finish"), this);
        SMTPFinish->setPeriod(m_main.Prefs_SMTPSendWait);
        connect(SMTPFinish, &Timer::action, this, &Dlg_Mail::Mail_EndOfRun);
        SMTPFinish->setMode(Timer::ModeSingle);
    }
}

void Dlg_Mail::Mail_Report()
{
    // Only the main run may start a report run; any later call is taken as a finish request.
    if (Report_Stage != 0) {
        Mail_Finish();
        return;
    }
    // Stage 1 is set before the report's recipient list is built and the sockets are opened anew.
    Report_Stage = 1;
    Mail_PrepareRCPTList(ModeReport);
    Server_SMTP_Connect();
}

void Dlg_Mail::Mail_EndOfRun()
{
    // This runs in the timer's own action, so the timer is stopped and deleted later, not at once.
    if (SMTPFinish) {
        SMTPFinish->setMode(Timer::ModeOff);
        SMTPFinish->deleteLater();
        SMTPFinish = nullptr;
    }
    // The report's CRLF line ends become CR for the log.
    QString report = QStringLiteral("\r") + Report_Body;
    report.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    Log_Connection(report, -1);

    PushSendCancel.setCaption(QStringLiteral("Invia"));
    ToolbarItem_Send.setEnabled(true);
    ToolbarItem_Cancel.setEnabled(false);
    SMTP_ProgressBar.setVisible(false);
    Interface_EnableControls(true);

    // Marks the run as ended before the sockets close. Any finish request they cause arrives after
    // m_running is cleared below, and is dropped.
    Report_Stage = 2;
    isDeliveriesDone = true;
    Interface_UpdatePlugStatus(false);
    for (SMTP_Socket *s : std::as_const(SMTPSocket))
        if (s)
            s->Close();
    if (POPSocket)
        POPSocket->Close();

    // A recipient taken by a connection but never confirmed is unsent, not
    // locked. (The report run replaced the run's lines, so every row is looked at.)
    for (int r = 0; r < LB_AddrList.rowCount(); ++r)
        if (LB_AddrList.cell(r, ColStatus) == QLatin1String("*"))
            LB_AddrList.setCell(r, ColStatus, QString());

    // DeliveryStatus is "sent/failed/total" from Mail_CreateReport. For example, "90/4/100" gives
    // 90 sent, 4 failed and 6 unsent; a missing part counts 0.
    const QStringList parts = DeliveryStatus.split(QLatin1Char('/'));
    const int sent = parts.value(0).toInt(), failed = parts.value(1).toInt(), total = parts.value(2).toInt();
    Booster.setMode(Timer::ModeOff);
    m_main.presenter().requestAttention(true);
    // The unsent count is never passed below zero.
    Notify_RunEnded(sent, std::max(0, total - sent - failed), failed);

    // Cleared before the retry question so that Mail_Send can start again.
    m_running = false;
    bool retry = false;
    // The question is asked only when some recipients went unsent, the run was not cancelled or a
    // test, and a callback is set.
    if (sent + failed < total && !isCancelled && !CK_TestMode.value() && Mail_AskRetryUnsent)
        retry = Mail_AskRetryUnsent();
    Log_Connection(QStringLiteral(" ~ Status: Finished.\r"), 0);
    PushSendCancel.setEnabled(true);
    ToolbarItem_Send.setEnabled(true);
    ToolbarItem_Cancel.setEnabled(false);
    m_main.presenter().requestAttention(false);
    if (retry) {
        ++SendRetries;
        // A retry runs with check=false and keeps SendRetries; the report counters restart in
        // Mail_Send.
        Mail_Send(ModeRun, false);
        return;
    }
    // runEnded is sent only when no retry follows.
    emit runEnded();
}

void Dlg_Mail::Mail_Cancel()
{
    if (!m_running)
        return;
    if (POPSocket)
        POPSocket->Close();
    Booster.setMode(Timer::ModeOff);
    // With nothing sent, stage 2 makes Mail_Finish build and log the report but go straight to the
    // finishing timer, with no report mail.
    if (SMTP_TotalMailSent == 0)
        Report_Stage = 2;
    Log_Connection(QStringLiteral(" ~ Status: Canceling process...\r"), 0);
    // Set before Mail_Finish so that it does not wait for the streams.
    isCancelled = true;
    Mail_Finish();
    Interface_ShowStatusMessage(QStringLiteral("Operazione annullata dall'utente!"), StatusNormal, false);
}

// Restores the interface. runEnded goes out only if a run was going, which holds for every error
// raised in Mail_Send after m_running is set.
void Dlg_Mail::Mail_Error(const QString &logLine)
{
    PushSendCancel.setCaption(QStringLiteral("Invia"));
    PushSendCancel.setEnabled(true);
    ToolbarItem_Send.setEnabled(true);
    ToolbarItem_Cancel.setEnabled(false);
    Booster.setMode(Timer::ModeOff);
    Interface_UpdatePlugStatus(false);
    isDeliveriesDone = true;
    SMTP_ProgressBar.setVisible(false);
    Interface_EnableControls(true);
    Log_Connection(logLine + QLatin1Char('\r'), 0);
    const bool wasRunning = m_running;
    m_running = false;
    if (wasRunning)
        emit runEnded();
}

void Dlg_Mail::Recipient_MarkAsSent(bool sent)
{
    // With no selection nothing changes and the document is not marked as changed.
    if (LB_AddrList.selCount() == 0)
        return;
    for (int r = LB_AddrList.rowCount() - 1; r >= 0; --r) {
        if (!LB_AddrList.selected(r))
            continue;
        // Each selected row gets both a status and an icon, "Sent" or an empty status.
        LB_AddrList.setCell(r, ColStatus, sent ? QStringLiteral("Sent") : QString());
        LB_AddrList.setRowPicture(r, sent ? IconSent : IconRecipient);
    }
    DocHasChanged = true;
}

// ---------------------------------------------------------------------------
// The report

void Dlg_Mail::Mail_CreateReport()
{
    Main &m = m_main;
    // Every report takes the next delivery number and saves it in the preferences at once.
    ++m.Prefs_DeliveryNumber;
    m.Prefs_Save();

    Report_EndDate = QDateTime::currentDateTime();
    // The duration is at least one second so the rate below never divides by zero. For example,
    // 3725 s splits into 1 h, 2 min and 5 s.
    const qint64 d = qMax<qint64>(1, Report_StartDate.secsTo(Report_EndDate));
    const qint64 h = d / 3600, mi = (d - 3600 * h) / 60, s = d - 3600 * h - 60 * mi;
    const QLocale locale = QLocale::system();
    const QString crlf = QStringLiteral("\r\n");

    QString r;
    // Report lines end in CRLF; labels are padded to 30 characters.
    auto line = [&](const QString &text) { r += text + crlf; };
    auto labelled = [&](const QString &label, const QString &value) {
        line(moToolbox::Text_Pad(label, 30) + QStringLiteral(": ") + value);
    };
    // The port is the text after the first ':'. For example, "host:25" gives "25", while "host" or
    // "host:abc" (value below 1) gives "Default".
    auto portOf = [](const QString &field) {
        const QString part = field.section(QLatin1Char(':'), 1, 1).trimmed();
        return part.isEmpty() || part.toInt() < 1 ? QStringLiteral("Default") : part;
    };
    // At least one stream, for the retry figure below.
    const int connections = qMax(1, Delivery_Connections());
    const int auth = qMax(0, PopAuth.listIndex());

    line(dashes());
    line(QStringLiteral("Resoconto di invio di Quilmar Mailer [#") + NumberFormat::grouped(m.Prefs_DeliveryNumber) +
         QStringLiteral("] - ") + locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    line(dashes());
    line(QString());
    labelled(QStringLiteral("Versione del Programma"), m.Prefs_AppVersion);
    QString cpu = QStringLiteral("?");
    // Reads up to 64 KiB and takes the first "cpu MHz" value. Above 1000 it shows GHz with two
    // decimals, so 2400.0 gives "2.40Ghz"; otherwise it shows rounded MHz, and "?" when nothing
    // matched.
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(info.read(1 << 16));
        const QRegularExpressionMatch mhz = QRegularExpression(QStringLiteral("cpu MHz\\s*:\\s*([0-9.]+)")).match(text);
        if (mhz.hasMatch()) {
            const double v = mhz.captured(1).toDouble();
            cpu = v > 1000 ? QString::number(v / 1000.0, 'f', 2) + QStringLiteral("Ghz")
                           : QString::number(qRound(v)) + QStringLiteral("Mhz");
        }
    }
    labelled(QStringLiteral("Sistema Operativo/Velocità CPU"),
             QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char('/') + cpu);
    line(QString());
    const QString smtpField = ED_SMTPHostAdress.text();
    labelled(QStringLiteral("Indirizzo Server SMTP"),
             smtpField.section(QLatin1Char(':'), 0, 0) + QStringLiteral(" [Port: ") + portOf(smtpField) +
                 QStringLiteral("] ") +
                 (Popup_SMTPSSL.listIndex() <= 0 ? QStringLiteral("SSL Off") : chosen(Popup_SMTPSSL)));
    QString authText = chosen(PopAuth);
    if (auth == 2)
        authText += QStringLiteral(" (") + chosen(Popup_ESMTPAuth) + QLatin1Char(')');
    if (!m.Prefs_HostName.isEmpty())
        authText += QStringLiteral(" | ") + m.Prefs_HostName;
    labelled(QStringLiteral("Autenticazione"), authText);
    // The POP address is listed only for authentication indexes 1 and 3.
    if (auth == 1 || auth == 3) {
        const QString popField = ED_POPHostAddress.text();
        labelled(QStringLiteral("Indirizzo"),
                 popField.section(QLatin1Char(':'), 0, 0) + QStringLiteral(" [Port: ") + portOf(popField) +
                     QStringLiteral("] ") +
                     (Popup_POPSSL.listIndex() <= 0 ? QStringLiteral("SSL Off") : chosen(Popup_POPSSL)));
    }
    QString streams = chosen(Popup_Connections) + QStringLiteral(" [Usati: %1").arg(Report_ConnectionStreamsCount);
    if (Report_ConnectionDropsCount >= 1)
        streams += QStringLiteral(" | Ignorati: %1").arg(Report_ConnectionDropsCount);
    labelled(QStringLiteral("Stream"), streams + QLatin1Char(']'));
    labelled(QStringLiteral("Modalità di invio"), CheckCustom.value() ? QStringLiteral("Singolo (Elaborazione Tag ON)")
                                                                      : QStringLiteral("Bulk (Elaborazione Tag OFF)"));
    labelled(QStringLiteral("Gruppi"), chosen(Pop_BulkNum));
    labelled(QStringLiteral("Intervallo"), chosen(Pop_Interval));
    line(QString());
    labelled(QStringLiteral("Data di inizio invio"), locale.toString(Report_StartDate.date(), QLocale::ShortFormat) +
                                                         QStringLiteral(" alle ") +
                                                         locale.toString(Report_StartDate.time(), QLocale::LongFormat));
    labelled(QStringLiteral("Fine invio"), locale.toString(Report_EndDate.date(), QLocale::ShortFormat) +
                                               QStringLiteral(" alle ") +
                                               locale.toString(Report_EndDate.time(), QLocale::LongFormat));
    // Zero parts are left out; the seconds part ends the text without a comma.
    QString duration;
    if (h > 0)
        duration += QStringLiteral("%1 ore, ").arg(h);
    if (mi > 0)
        duration += QStringLiteral("%1 minuti, ").arg(mi);
    if (s > 0)
        duration += QStringLiteral("%1 secondi").arg(s);
    if (isCancelled)
        duration += QStringLiteral(" (Annullato dall'utente)");
    else
        duration += QStringLiteral(" - Riprove di invio: %1/%2").arg(SendRetries).arg(connections + 5);
    labelled(QStringLiteral("Durata totale"), duration);
    // The rate counts the sent mails plus Prefs_DeliveryReport, the report mail when reports are
    // on, over the duration in seconds.
    labelled(QStringLiteral("Percentuale"),
             QStringLiteral("%1 destinatari(o)/secondo")
                 .arg(NumberFormat::groupedDecimal(double(SMTP_TotalMailSent + m.Prefs_DeliveryReport) / double(d), 2,
                                                   locale)));
    line(QString());
    if (CK_TestMode.value())
        labelled(QStringLiteral("Per un totale di"), QStringLiteral("Email di prova"));
    else
        labelled(QStringLiteral("Per un totale di"),
                 QStringLiteral("%1 destinatari(o)").arg(NumberFormat::grouped(SMTP_TotalRecipients)) +
                     QStringLiteral(" [") + NumberFormat::grouped(SMTP_TotalRecipients) + QLatin1Char('/') +
                     NumberFormat::grouped(LB_AddrList.rowCount()) + QLatin1Char(']'));
    labelled(QStringLiteral("Inviati"), NumberFormat::grouped(SMTP_TotalMailSent));
    labelled(QStringLiteral("Non riusciti"),
             NumberFormat::grouped(Report_ErrorCount) + QStringLiteral(" (non comprende le email non consegnate)"));
    // Recipients neither sent nor failed. The line appears only when there is at least one, and
    // cancelling picks the reason shown.
    const int unsent = SMTP_TotalRecipients - SMTP_TotalMailSent - Report_ErrorCount;
    if (unsent >= 1)
        labelled(QStringLiteral("Ma"), (isCancelled ? QStringLiteral("%1 non inviati [Invio annullato dall'utente]")
                                                    : QStringLiteral("%1 non inviati [Connessione interrotta dal server]"))
                                           .arg(NumberFormat::grouped(unsent)));
    if (!Report_InvalidAddresses.isEmpty())
        labelled(QStringLiteral("Difettosi"), QStringLiteral("%1 (indirizzi non validi, compresi nei non riusciti)")
                                                  .arg(NumberFormat::grouped(Report_InvalidAddresses.size())));
    if (Report_ReplyUnknownCount >= 1)
        labelled(QStringLiteral("Risposta sconosciuta"),
                 QStringLiteral("%1 (inviati due volte senza risposta valida, non inviati di nuovo)")
                     .arg(NumberFormat::grouped(Report_ReplyUnknownCount)));
    line(QString());
    labelled(QStringLiteral("Oggetto della email"), ED_Subject.text());
    // The priority index is held between 0 and 4, so no selection reads as the first entry.
    static const char *const priorities[] = {"Massima", "Alta", "Normale", "Bassa", "Minima"};
    labelled(QStringLiteral("Priorità della email"),
             QString::fromUtf8(priorities[qBound(0, Popup_Priority.listIndex(), 4)]));
    labelled(QStringLiteral("Ricevuta di ritorno"), Check_ReturnRecept.value() ? QStringLiteral("Sì") : QStringLiteral("No"));
    labelled(QStringLiteral("Formato della email"), chosen(PopupFormat) + QStringLiteral(" [") + Prefs_CharSet + QLatin1Char(']'));
    const qint64 size = msgBody.size();
    QString sizeText;
    // Up to 1024 the size shows plainly, up to 1048576 in KB, and above that in MB, both with two
    // decimals.
    if (size <= 1024)
        sizeText = NumberFormat::grouped(size) + QStringLiteral(" Bytes");
    else if (size <= 1048576)
        sizeText = NumberFormat::groupedDecimal(double(size) / 1024.0, 2, locale) + QStringLiteral(" KB");
    else
        sizeText = NumberFormat::groupedDecimal(double(size) / 1048576.0, 2, locale) + QStringLiteral(" MB");
    labelled(QStringLiteral("Dimensione della email"), sizeText + QStringLiteral(" (non include gli allegati)"));
    const int attachments = ListAttachments.rowCount();
    labelled(QStringLiteral("Allegati"), attachments == 0 ? QStringLiteral("Nessuno")
                                                          : QStringLiteral("%1 (").arg(attachments) +
                                                                sizeForDisplay(AttachmentTotalSize) + QLatin1Char(')'));
    if (attachments > 0)
        labelled(QStringLiteral("Codifica"), chosen(PopUp_Encoding));
    line(QString());
    line(dashes());
    // Stored and marked as built, so Mail_Finish does not rebuild the report after the report run.
    Report_Body = r;
    m_reportBuilt = true;

    // Read back by Mail_EndOfRun for the notice and the retry question.
    DeliveryStatus = QStringLiteral("%1/%2/%3").arg(SMTP_TotalMailSent).arg(Report_ErrorCount).arg(SMTP_TotalRecipients);
}

} // namespace qlm
