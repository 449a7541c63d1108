/*
 * Prepares a run's recipients and message text. It checks that an address is a plain mailbox,
 * picks the checked list rows to send to, and splits them across the SMTP connections.
 * Mail_PrepareRCPTList resets the statuses an earlier run left, fails the rows whose address is no
 * mailbox, and fills SMTP_Rcpt: slot 0 holds the preview lines, and each slot from 1 holds one
 * connection's lines. Mail_PrepareWorkingCopies builds the subject, body and signature the
 * connections send. It strips NUL characters and trailing blanks from them, and merges hyperlink
 * tags separately into the plain part and the HTML part of a body.
 */
#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "content/cStyledtextToHTML.h"
#include "mime/moToolbox.h"

namespace qlm {

namespace {

// isSpace counts tabs, line breaks and Unicode spaces as blanks, not only the space character.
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

// NUL characters are dropped from the subject, signature and body before they are sent.
QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

} // namespace

bool Dlg_Mail::Mail_IsMailbox(const QString &address)
{
    // Letters, digits and the other characters of an unquoted local part
    // (RFC 5321 dot-string); letters beyond ASCII for international ones.
    static const QLatin1String localSigns("!#$%&'*+-/=?^_`{|}~.");
    auto plain = [](QChar c) {
        // Accepts ASCII letters and digits, or any non-space character from U+00A0 up. The C1
        // controls, U+0080 to U+009F, are refused.
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || (c.unicode() > 0x9F && !c.isSpace());
    };
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // Rejects an address over 254 characters and a local part over 64. It also rejects an empty
    // local part: no @ gives -1 and a leading @ gives 0. More than one @ fails as well.
    if (address.size() > 254 || at < 1 || at > 64 || at != address.lastIndexOf(QLatin1Char('@')))
        return false;
    const QStringView local = QStringView(address).left(at);
    const QStringView domain = QStringView(address).mid(at + 1);
    // Dots may only separate the parts of the local part, so ".a@x", "a.@x" and "a..b@x" all fail.
    if (local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) || local.contains(QLatin1String("..")))
        return false;
    for (const QChar c : local)
        if (!plain(c) && !localSigns.contains(c))
            return false;
    if (domain.isEmpty())
        return false;
    if (domain.startsWith(QLatin1Char('['))) {
        // An address literal: [192.0.2.1] or [IPv6:2001:db8::1].
        if (!domain.endsWith(QLatin1Char(']')) || domain.size() < 3)
            return false;
        // Inside the brackets, after an optional IPv6: prefix, only hex digits, dots and colons
        // may appear. "[]" fails on its size, and "[IPv6:]" fails because nothing is left.
        QStringView inside = domain.mid(1, domain.size() - 2);
        if (inside.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive))
            inside = inside.mid(5);
        for (const QChar c : inside)
            if (!(c.unicode() < 0x80 && (c.isDigit() || QStringLiteral("abcdefABCDEF.:").contains(c))))
                return false;
        return !inside.isEmpty();
    }
    // Each dot-separated label must be 1 to 63 characters and may neither start nor end with a
    // hyphen. A trailing dot, as in "x.com.", leaves an empty label and fails.
    for (const QStringView label : domain.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!plain(c) && c != QLatin1Char('-'))
                return false;
    }
    return true;
}

QList<int> Dlg_Mail::Mail_RunRecipientRows(bool sentToo) const
{
    QList<int> rows;
    for (int r = 0; r < LB_AddrList.rowCount(); ++r) {
        // Only checked recipient rows whose address holds an @ are taken. With sentToo false, rows
        // already Sent are skipped, so a new run sends only to those not yet reached.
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
    // The sender's own line is used when the preference is 1, or when the other address is empty
    // or no mailbox.
    if (m.Prefs_DeliveryReportToSender == 1 || other.isEmpty() || !Mail_IsMailbox(other))
        return Mail_SenderRecipientLine();
    return Mail_ReportRecipientLine(other);
}

void Dlg_Mail::Mail_PrepareRCPTList(int mode)
{
    // Old lines are cleared before the resize, so every slot the resize keeps starts empty.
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

    // Report and test runs send one message, to the report address, on connection 1.
    if (mode == ModeReport || mode == ModeTest) {
        SMTP_Rcpt[1].append(Mail_ReportAddressLine());
        SMTP_TotalRecipients = 1;
        return;
    }

    // A preview lists Sent rows too, all in slot 0, and does not touch invalid addresses.
    QList<int> rows = Mail_RunRecipientRows(mode == ModePreview);
    if (mode == ModePreview) {
        for (int r : rows)
            SMTP_Rcpt[0].append(Mail_RecipientLine(r));
        return;
    }

    // An address that is no mailbox never reaches RCPT TO, where it could
    // end the command or add parameters: its row fails here, with its reason.
    // The run logs them once its log is started.
    Report_InvalidAddresses.clear();
    rows.removeIf([this](int r) {
        const QString address = LB_AddrList.cell(r, ColEmail);
        if (Mail_IsMailbox(address))
            return false;
        Report_InvalidAddresses.append(address);
        LB_AddrList.setCell(r, ColStatus, QStringLiteral("Failed"));
        LB_AddrList.setRowPicture(r, IconStop);
        return true;
    });
    // Each invalid address counts as an error, and also as one of the run's recipients.
    Report_ErrorCount += int(Report_InvalidAddresses.size());

    // Connection 1 takes the first Q lines, every later one `step` lines,
    // the last one the rest; with fewer rows than connections all go to 1.
    const qsizetype eligible = rows.size();
    // Example: 10 rows over 3 connections gives q 3 and step 4. Connection 1 takes rows 1 to 3,
    // connection 2 rows 4 to 7 and connection 3 rows 8 to 10. With 2 rows and 3 connections, q and
    // limit are 0, which k never equals after its increment, so both rows stay on connection 1.
    const qsizetype connections = qMax(1, Delivery_Connections());
    const qsizetype q = eligible / connections;
    const qsizetype step = eligible % connections > 0 ? q + 1 : q;
    qsizetype limit = q;
    int c = 1;
    // The failed ones count among the run's recipients, as refused ones do.
    SMTP_TotalRecipients = int(Report_InvalidAddresses.size());
    qsizetype k = 0;
    for (int r : rows) {
        SMTP_Rcpt[c].append(Mail_RecipientLine(r));
        ++SMTP_TotalRecipients;
        // c never passes MaxConnections, the last slot of SMTP_Rcpt, so any rows left over stay on
        // that last connection.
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

    // Styled text is converted to HTML only at report stage 0. When there are attachments, the
    // references to them in the body are then replaced by content IDs.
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
    // A web page format sends neither body text nor signature, so both are cleared.
    if (format == FormatWebPage) {
        msgBody.clear();
        msgSig.clear();
        return;
    }

    const QString body = withoutNul(withoutTrailingBlanks(MailRules::bodyAfterMarker(ED_Body.text())));
    const QString start = moToolbox::HTML_GetStartTagFromCode(body);
    // With no start tag found, the whole body is merged in plain form. Otherwise the text before
    // the tag is merged plain and the text after it as HTML. That HTML loses its leading blanks,
    // and with attachments its inline picture names become content IDs.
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
