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
