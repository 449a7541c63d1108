/*
 * Connects the delivery connections to the mail document: rows of its address list get status text
 * and icons, and counters, progress bar, title and log are updated. Each call does nothing without
 * a document, and row calls also check the row. The status cell holds the recipient's state: "*"
 * while locked, then "Sent" or "Failed", or empty again after an unknown reply. Row -1 stands for
 * a test message. Finishing and previewing are emitted as signals.
 */
#include "delivery/cInterfaceHandler.h"

#include "document/Dlg_Mail.h"
#include "platform/NumberFormat.h"

#include <cmath>

namespace qlm {

cInterfaceHandler::cInterfaceHandler(Dlg_Mail *doc, QObject *parent) : QObject(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("InterfaceHandler"));
}

bool cInterfaceHandler::rowExists(int row) const
{
    // Row -1 and rows past the list fail here.
    return m_doc && row >= 0 && row < m_doc->LB_AddrList.rowCount();
}

void cInterfaceHandler::Send_LockRecipient(int row)
{
    if (rowExists(row))
        m_doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("*"));
}

bool cInterfaceHandler::Send_isRecipientLocked(int row) const
{
    return rowExists(row) && m_doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus) == QLatin1String("*");
}

void cInterfaceHandler::Send_UpdateStatusMsg(const QString &text, int kind)
{
    // A status text that is already shown is not shown again.
    if (m_doc && m_doc->StatusMessage.text() != text)
        m_doc->Interface_ShowStatusMessage(text, kind, false);
}

void cInterfaceHandler::Send_LogConnection(const QString &text, int connection)
{
    if (m_doc)
        m_doc->Log_Connection(text, connection);
}

void cInterfaceHandler::Send_SetReportStage(int stage)
{
    if (m_doc)
        m_doc->Report_Stage = stage;
}

int cInterfaceHandler::Send_GetReportStage() const { return m_doc ? m_doc->Report_Stage : 0; }

bool cInterfaceHandler::Send_isDeliveryDone() const { return m_doc && m_doc->isDeliveriesDone; }

void cInterfaceHandler::Send_ConnectionDrop()
{
    if (m_doc)
        ++m_doc->Report_ConnectionDropsCount;
}

void cInterfaceHandler::Send_Error(int row)
{
    if (!rowExists(row))
        return;
    ++m_doc->Report_ErrorCount;
    // Each call counts once, even for a row already marked Failed.
    m_doc->LB_AddrList.setRowPicture(row, Dlg_Mail::IconStop);
    m_doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("Failed"));
}

void cInterfaceHandler::Send_ReplyUnknown(int row)
{
    if (!m_doc)
        return;
    ++m_doc->Report_ReplyUnknownCount;
    // The row is recorded even when it is not in the list; Send_RunStarted clears the record.
    m_replyUnknownRows.append(row);
    // Only a locked row is cleared; a Sent or Failed mark stays.
    if (rowExists(row) && m_doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus) == QLatin1String("*"))
        m_doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QString());
}

QList<int> cInterfaceHandler::replyUnknownRows() const { return m_replyUnknownRows; }

void cInterfaceHandler::Send_RunStarted() { m_replyUnknownRows.clear(); }

void cInterfaceHandler::Send_Finish()
{
    if (m_doc)
        emit finishRequested();
}

void cInterfaceHandler::Send_SetTotalRetries(int count)
{
    if (m_doc)
        m_doc->SendRetries = count;
}

void cInterfaceHandler::Send_MessageSent(int row, bool updateTitle)
{
    if (m_doc && row == -1 && updateTitle)
        ++m_doc->Report_TestMessagesSent; // a test message (not the report): no row to mark
    // A recipient already marked sent is never counted twice.
    if (!rowExists(row) || m_doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus) == QLatin1String("Sent"))
        return;
    Dlg_Mail &d = *m_doc;
    ++d.SMTP_TotalMailSent;
    // The percentage is rounded, e.g. 3 of 8 sent gives lround(37.5) = 38.
    if (d.SMTP_TotalRecipients > 0)
        d.SMTP_ProgressBar.setValue(int(std::lround(100.0 * d.SMTP_TotalMailSent / d.SMTP_TotalRecipients)));
    if (updateTitle) {
        const QString dash = QStringLiteral(" – ");
        // The count after the first dash replaces the old one, e.g. "Mailing – 2/10" becomes
        // "Mailing – 3/10"; a title without a dash gets one appended.
        const qsizetype at = d.title().indexOf(dash);
        d.setTitle((at < 0 ? d.title() : d.title().left(at)) + dash + NumberFormat::grouped(d.SMTP_TotalMailSent) +
                   QLatin1Char('/') + NumberFormat::grouped(d.SMTP_TotalRecipients));
    }
    d.LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("Sent"));
    d.LB_AddrList.setRowPicture(row, Dlg_Mail::IconSent);
}

bool cInterfaceHandler::Send_isPOPConnected() const { return m_doc && m_doc->POP_Connected; }

void cInterfaceHandler::Send_SetProgressBar(int value, int maximum)
{
    if (!m_doc)
        return;
    m_doc->SMTP_ProgressBar.setMaximum(maximum);
    m_doc->SMTP_ProgressBar.setValue(value);
}

void cInterfaceHandler::Send_PreviewMessage(int connection, int pointer)
{
    // Preview is requested only while the preview page is showing.
    if (!m_doc || m_doc->TabPanel1.value() != Dlg_Mail::PagePreview)
        return;
    emit previewRequested(connection, pointer);
    m_doc->CurrentStep.setText(NumberFormat::grouped(m_doc->SMTP_TotalMailSent));
}

} // namespace qlm
