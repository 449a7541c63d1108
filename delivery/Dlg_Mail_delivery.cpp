#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "content/cStyledtextToHTML.h"
#include "mime/moToolbox.h"

namespace qlm {

namespace {

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype from = 0;
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    return text.mid(from);
}

QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

} // namespace

QList<int> Dlg_Mail::Mail_RunRecipientRows(bool sentToo) const
{
    QList<int> rows;
    for (int r = 0; r < LB_AddrList.rowCount(); ++r) {
        if (!Recipient_IsRow(r) || !LB_AddrList.cellCheck(r))
            continue;
        if (!LB_AddrList.cell(r, ColEmail).contains(QLatin1Char('@')))
            continue;
        if (!sentToo && LB_AddrList.cell(r, ColStatus) == QLatin1String("Sent"))
            continue;
        rows << r;
    }
    return rows;
}

QString Dlg_Mail::Mail_ReportAddressLine() const
{
    const Main &m = main();
    const QString other = m.Prefs_DeliveryReportToOther;
    if (m.Prefs_DeliveryReportToSender == 1 || other.isEmpty() || !other.contains(QLatin1Char('@')))
        return Mail_SenderRecipientLine();
    return Mail_ReportRecipientLine(other);
}

void Dlg_Mail::Mail_PrepareRCPTList(int mode)
{
    for (QStringList &lines : SMTP_Rcpt)
        lines.clear();
    SMTP_Rcpt.resize(m_main.MaxConnections + 1);

    // Statuses of an earlier run: "*" and "Failed" recipients are sent again.
    // The report keeps them: its detailed part lists the refused ones.
    for (int r = 0; mode != ModeReport && r < LB_AddrList.rowCount(); ++r) {
        const QString status = LB_AddrList.cell(r, ColStatus);
        if (status == QLatin1String("*")) {
            LB_AddrList.setCell(r, ColStatus, QString());
        } else if (status == QLatin1String("Failed")) {
            LB_AddrList.setCell(r, ColStatus, QString());
            LB_AddrList.setRowPicture(r, IconRecipient);
        }
    }

    if (mode == ModeReport || mode == ModeTest) {
        SMTP_Rcpt[1].append(Mail_ReportAddressLine());
        SMTP_TotalRecipients = 1;
        return;
    }

    const QList<int> rows = Mail_RunRecipientRows(mode == ModePreview);
    if (mode == ModePreview) {
        for (int r : rows)
            SMTP_Rcpt[0].append(Mail_RecipientLine(r));
        return;
    }

    // Connection 1 takes the first Q lines, every later one `step` lines,
    // the last one the rest; with fewer rows than connections all go to 1.
    const qsizetype eligible = rows.size();
    const qsizetype connections = qMax(1, Delivery_Connections());
    const qsizetype q = eligible / connections;
    const qsizetype step = eligible % connections > 0 ? q + 1 : q;
    qsizetype limit = q;
    int c = 1;
    SMTP_TotalRecipients = 0;
    qsizetype k = 0;
    for (int r : rows) {
        SMTP_Rcpt[c].append(Mail_RecipientLine(r));
        ++SMTP_TotalRecipients;
        if (++k == limit && c < m_main.MaxConnections) {
            ++c;
            limit += step;
        }
    }
}

void Dlg_Mail::Mail_PrepareWorkingCopies()
{
    const int format = qMax(0, PopupFormat.listIndex());
    const bool attachments = ListAttachments.rowCount() > 0;

    if (format == FormatStyled && Report_Stage == 0) {
        Interface_ShowStatusMessage(QStringLiteral("Codifica Testo con Stile..."), StatusNormal, true);
        cStyledtextToHTML converter;
        converter.HyperlinkMerge = [this](const QString &t) { return m_main.HyperlinkTagsMerge(t, true); };
        converter.UserCancelled = [this] { return isCancelled; };
        StyledTextField work;
        StyledTextHTMLCode = converter.GenerateHTML(ED_Body, work, StatusMessage, true, Prefs_CharSet);
        StyledTextSigCode = converter.GenerateHTML(ED_Signature, work, StatusMessage, true, Prefs_CharSet);
        if (attachments)
            StyledTextHTMLCode = Mail_ReplaceAttachmentsWithCIDs(StyledTextHTMLCode);
    }

    msgSubject = withoutNul(ED_Subject.text());
    msgSig = withoutNul(withoutTrailingBlanks(ED_Signature.text()));
    if (format == FormatWebPage) {
        msgBody.clear();
        msgSig.clear();
        return;
    }

    const QString body = withoutNul(withoutTrailingBlanks(MailRules::bodyAfterMarker(ED_Body.text())));
    const QString start = moToolbox::HTML_GetStartTagFromCode(body);
    const qsizetype at = body.indexOf(start, 0, Qt::CaseInsensitive);
    if (at < 0) {
        msgBody = m_main.HyperlinkTagsMerge(body, false);
        return;
    }
    QString html = withoutLeadingBlanks(m_main.HyperlinkTagsMerge(body.mid(at + start.size()), true));
    if (attachments && Mail_CheckIfInlinePicturesHTML(html))
        html = Mail_ReplaceNamesWithCIDs(html);
    msgBody = m_main.HyperlinkTagsMerge(body.left(at), false) + start + html;
}

} // namespace qlm
