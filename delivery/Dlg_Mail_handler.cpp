// The document's side of a run: what its connections report and ask.
#include "delivery/Dlg_Mail_handler.h"

#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "platform/NumberFormat.h"

#include <cmath>

namespace qlm {

DocumentInterfaceHandler::DocumentInterfaceHandler(Dlg_Mail *doc, QObject *parent) : QObject(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("InterfaceHandler"));
}

bool DocumentInterfaceHandler::rowExists(int row) const
{
    // Every row operation goes through this check, so a row number out of range or a detached
    // document leaves the list untouched.
    return m_doc && row >= 0 && row < m_doc->LB_AddrList.rowCount();
}

void DocumentInterfaceHandler::Send_LockRecipient(int row)
{
    // The "*" marks a recipient in progress. Mail_PrepareRCPTList clears it before the next run,
    // and Send_ReplyUnknown clears it when the outcome is unknown.
    if (rowExists(row))
        m_doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("*"));
}

bool DocumentInterfaceHandler::Send_isRecipientLocked(int row) const
{
    return rowExists(row) && m_doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus) == QLatin1String("*");
}

void DocumentInterfaceHandler::Send_UpdateStatusMsg(const QString &text, int kind)
{
    // Skipped when the status line already shows this text, so repeated updates are not redrawn;
    // Send_ShowStatusMsg shows the text every time.
    if (m_doc && m_doc->StatusMessage.text() != text)
        m_doc->Interface_ShowStatusMessage(text, kind, false);
}

void DocumentInterfaceHandler::Send_LogConnection(const QString &text, int connection)
{
    if (m_doc)
        m_doc->Log_Connection(text, connection);
}

void DocumentInterfaceHandler::Send_SetReportStage(int stage)
{
    if (m_doc)
        m_doc->Report_Stage = stage;
}

int DocumentInterfaceHandler::Send_GetReportStage() const { return m_doc ? m_doc->Report_Stage : 0; }

bool DocumentInterfaceHandler::Send_isDeliveryDone() const { return m_doc && m_doc->isDeliveriesDone; }

void DocumentInterfaceHandler::Send_ConnectionDrop()
{
    if (m_doc)
        ++m_doc->Report_ConnectionDropsCount;
}

void DocumentInterfaceHandler::Send_Error(int row)
{
    if (!rowExists(row))
        return;
    // The failure is written to the journal before the row is marked, so a run cut short still has
    // it on disk.
    m_doc->Journal_Note(row, false);
    ++m_doc->Report_ErrorCount;
    m_doc->LB_AddrList.setRowPicture(row, Dlg_Mail::IconStop);
    m_doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("Failed"));
}

void DocumentInterfaceHandler::Send_ReplyUnknown(int row)
{
    if (!m_doc)
        return;
    ++m_doc->Report_ReplyUnknownCount;
    // The row is kept even when it is out of range, because Send_GetReport checks it again.
    // Clearing the "*" leaves the row blank in the list.
    m_replyUnknownRows.append(row);
    if (rowExists(row) && m_doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus) == QLatin1String("*"))
        m_doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QString());
}

QList<int> DocumentInterfaceHandler::replyUnknownRows() const { return m_replyUnknownRows; }

void DocumentInterfaceHandler::Send_RunStarted() { m_replyUnknownRows.clear(); }

void DocumentInterfaceHandler::Send_Finish()
{
    if (m_doc)
        emit finishRequested();
}

void DocumentInterfaceHandler::Send_SetTotalRetries(int count)
{
    if (m_doc)
        m_doc->SendRetries = count;
}

void DocumentInterfaceHandler::Send_MessageSent(int row, bool updateTitle)
{
    // Row -1 with updateTitle counts a test message; any other call for row -1 counts nothing.
    if (m_doc && row == -1 && updateTitle)
        ++m_doc->Report_TestMessagesSent; // a test message (not the report): no row to mark
    // The journal note comes before the Sent check, so a row already Sent is noted again but not
    // counted again.
    if (rowExists(row))
        m_doc->Journal_Note(row, true);
    // A recipient already marked sent is never counted twice.
    if (!rowExists(row) || m_doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus) == QLatin1String("Sent"))
        return;
    Dlg_Mail &d = *m_doc;
    ++d.SMTP_TotalMailSent;
    if (d.SMTP_TotalRecipients > 0)
        d.SMTP_ProgressBar.setValue(int(std::lround(100.0 * d.SMTP_TotalMailSent / d.SMTP_TotalRecipients)));
    if (updateTitle) {
        const QString dash = QStringLiteral(" – ");
        // Everything from the first " – " is replaced, so "News – 3/7" becomes "News – 4/7"
        // instead of growing a new suffix each time.
        const qsizetype at = d.title().indexOf(dash);
        d.setTitle((at < 0 ? d.title() : d.title().left(at)) + dash + NumberFormat::grouped(d.SMTP_TotalMailSent) +
                   QLatin1Char('/') + NumberFormat::grouped(d.SMTP_TotalRecipients));
    }
    d.LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("Sent"));
    d.LB_AddrList.setRowPicture(row, Dlg_Mail::IconSent);
}

bool DocumentInterfaceHandler::Send_isPOPConnected() const { return m_doc && m_doc->POP_Connected; }

void DocumentInterfaceHandler::Send_SetProgressBar(int value, int maximum)
{
    if (!m_doc)
        return;
    m_doc->SMTP_ProgressBar.setMaximum(maximum);
    m_doc->SMTP_ProgressBar.setValue(value);
}

void DocumentInterfaceHandler::Send_PreviewMessage(int connection, int pointer)
{
    // Acts only while the preview page is shown. The signal asks that page to draw the message at
    // this connection and pointer.
    if (!m_doc || m_doc->TabPanel1.value() != Dlg_Mail::PagePreview)
        return;
    emit previewRequested(connection, pointer);
    m_doc->CurrentStep.setText(NumberFormat::grouped(m_doc->SMTP_TotalMailSent));
}

void DocumentInterfaceHandler::Send_ShowStatusMsg(const QString &text, int kind)
{
    if (m_doc)
        m_doc->Interface_ShowStatusMessage(text, kind, false);
}

void DocumentInterfaceHandler::Send_ShowCountdown(int seconds)
{
    if (!m_doc)
        return;
    // Example: 3725 seconds gives h 1, m 2 and s 5, shown as 01:02:05.
    const int h = seconds / 3600, m = (seconds - h * 3600) / 60, s = seconds - h * 3600 - m * 60;
    m_countdownText = QStringLiteral("Spedizione seguente in %1:%2:%3")
                          .arg(h, 2, 10, QLatin1Char('0'))
                          .arg(m, 2, 10, QLatin1Char('0'))
                          .arg(s, 2, 10, QLatin1Char('0'));
    m_countdown = seconds;
    Send_UpdateStatusMsg(m_countdownText, Dlg_Mail::StatusNormal);
}

int DocumentInterfaceHandler::Send_CountdownShown() const
{
    // Only while the status line still shows it: any other message ends it.
    return m_doc && !m_countdownText.isEmpty() && m_doc->StatusMessage.text() == m_countdownText ? m_countdown : -1;
}

bool DocumentInterfaceHandler::Send_isCancelled() const { return m_doc && m_doc->isCancelled; }

int DocumentInterfaceHandler::Send_TotalMailSent() const { return m_doc ? m_doc->SMTP_TotalMailSent : 0; }

void DocumentInterfaceHandler::Send_SwitchToAuthentication()
{
    if (m_doc)
        m_doc->Mail_SwitchToAuthentication();
}

cReport DocumentInterfaceHandler::Send_GetReport() const
{
    cReport r;
    if (!m_doc)
        return r;
    const Dlg_Mail &d = *m_doc;
    const Main &m = d.main();
    r.SenderEmail = d.ED_From.text();
    r.Subject = QStringLiteral("[Resoconto di invio di Quilmar Mailer #") + NumberFormat::grouped(m.Prefs_DeliveryNumber) +
                QStringLiteral("] ") + d.ED_Subject.text();
    r.MailerVersion = m.Prefs_MailerVersion;
    r.CharSet = d.Mail_OutgoingCharset();
    r.Body = d.Report_Body;
    r.ChunkSize = m.Prefs_SMTPChunkSize;
    // Addresses are listed by status only when the report type preference is 1 and the document is
    // not in test mode.
    r.Detailed = m.Prefs_DeliveryReportType == 1 && !d.CK_TestMode.value();
    if (r.Detailed) {
        const ListBox &list = d.LB_AddrList;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QString status = list.cell(row, Dlg_Mail::ColStatus);
            if (status == QLatin1String("Sent"))
                r.Sent.append(list.cell(row, Dlg_Mail::ColEmail));
            else if (status == QLatin1String("Failed"))
                r.Failed.append(list.cell(row, Dlg_Mail::ColEmail));
        }
        // Rows are checked again here, because Send_ReplyUnknown stores any row number it is
        // given.
        for (const int row : m_replyUnknownRows)
            if (row >= 0 && row < list.rowCount())
                r.ReplyUnknown.append(list.cell(row, Dlg_Mail::ColEmail));
    }
    return r;
}

void DocumentInterfaceHandler::Send_SetPOPConnected(bool connected)
{
    if (m_doc)
        m_doc->POP_Connected = connected;
}

void DocumentInterfaceHandler::Send_POPLoggedIn()
{
    // A POP login leads on to the document's SMTP connection.
    if (m_doc)
        m_doc->Server_SMTP_Connect();
}

void DocumentInterfaceHandler::Send_RunFailed(const QString &logLine)
{
    if (m_doc)
        m_doc->Mail_Error(logLine);
}

} // namespace qlm
