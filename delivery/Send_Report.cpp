#include "delivery/Send_Report.h"

#include "app/Main.h"
#include "delivery/cInterfaceHandler.h"
#include "document/Dlg_Mail.h"
#include "mime/moToolbox.h"
#include "platform/NumberFormat.h"

namespace qlm {

namespace {

const QByteArray CRLF = "\r\n";

QByteArray dashes() { return QByteArray(71, '-'); }

} // namespace

Send_Report::Send_Report(MessageSink &sink, Dlg_Mail &doc) : m_sink(sink), m_doc(doc)
{
    const int size = doc.main().Prefs_SMTPChunkSize;
    m_chunkSize = size > 0 ? size : 65536;
}

QByteArray Send_Report::build()
{
    Main &m = m_doc.main();
    const QString line = m_sink.currentRecipientLine();
    auto word = [&](const QString &t) { return m_doc.IsoQuotedPrintableEncode(QString(t).replace(QLatin1Char(','), QLatin1Char(' '))); };
    const QString toName = (word(Dlg_Mail::Mail_RecipientField(line, 1)) + QLatin1Char(' ') + word(Dlg_Mail::Mail_RecipientField(line, 4))).trimmed();

    QByteArray h;
    auto header = [&](const QByteArray &name, const QByteArray &value) { h += name + ": " + value + CRLF; };
    header("Message-Id", Send_Message::headerSafe(m_sink.newMessageId()).toUtf8());
    header("Date", moToolbox::Date_EncodeInternetDate().toUtf8());
    header("To", Send_Message::headerSafe(toName + QStringLiteral(" <") + Dlg_Mail::Mail_RecipientField(line, 2) + QLatin1Char('>')).toUtf8());
    header("From", m_doc.ConvertString(QStringLiteral("Quilmar Mailer")) + " <" +
                       Send_Message::headerSafe(m_doc.ED_From.text()).toUtf8() + '>');
    header("Subject", Send_Message::headerSafe(m_doc.IsoQuotedPrintableEncode(
                                                   QStringLiteral("[Resoconto di invio di Quilmar Mailer #") +
                                                   NumberFormat::grouped(m.Prefs_DeliveryNumber) +
                                                   QStringLiteral("] ") + m_doc.ED_Subject.text()))
                          .toUtf8());
    header("X-Mailer", m.Prefs_MailerVersion.toUtf8());
    header("Mime-version", "1.0");
    header("Content-type", "text/plain; charset=\"" + m_doc.Prefs_CharSet.toLatin1() + '"');
    header("Content-transfer-encoding", "quoted-printable");
    h += CRLF;

    QByteArray body = m_doc.EncodeBodyText(m_doc.Report_Body);
    if (!body.endsWith(CRLF) && !body.isEmpty())
        body += CRLF;
    if (m.Prefs_DeliveryReportType == 1 && !m_doc.CK_TestMode.value()) {
        const ListBox &list = m_doc.LB_AddrList;
        QByteArray sent, failed;
        int sentCount = 0, failedCount = 0;
        for (int r = 0; r < list.rowCount(); ++r) {
            const QString status = list.cell(r, Dlg_Mail::ColStatus);
            if (status == QLatin1String("Sent")) {
                sent += "     Sent OK: " + list.cell(r, Dlg_Mail::ColEmail).toUtf8() + CRLF;
                ++sentCount;
            } else if (status == QLatin1String("Failed")) {
                failed += "  SMTP Error: " + list.cell(r, Dlg_Mail::ColEmail).toUtf8() + CRLF;
                ++failedCount;
            }
        }
        body += "Detailed Report" + CRLF + dashes() + CRLF + "Message was properly delivered to following recipients:" +
                CRLF + sent;
        if (sentCount > 0)
            body += CRLF + QByteArray(14, ' ') + NumberFormat::grouped(sentCount).toUtf8() + " mail(s) sent." + CRLF;
        else
            body += "     > No mail sent" + CRLF;
        body += CRLF + "Following recipients was not delivered due to some SMTP error:" + CRLF + failed;
        if (failedCount > 0)
            body += CRLF + QByteArray(14, ' ') + NumberFormat::grouped(failedCount).toUtf8() + " error(s) detected." +
                    CRLF;
        else
            body += "     > No error detected" + CRLF;
        QByteArray unknown;
        for (const int r : m_doc.InterfaceHandler->replyUnknownRows())
            if (r >= 0 && r < list.rowCount())
                unknown += " Reply unknown: " + list.cell(r, Dlg_Mail::ColEmail).toUtf8() + CRLF;
        if (!unknown.isEmpty())
            body += CRLF + "Following recipients got the message twice without a valid reply; it may or may not" +
                    CRLF + "have been delivered:" + CRLF + unknown;
    }

    // SMTP transparency: a line starting with "." gets a second one.
    QByteArray text = h + body;
    QByteArray out;
    out.reserve(text.size() + 8);
    bool lineStart = true;
    for (const char c : std::as_const(text)) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    return out + "." + CRLF;
}

void Send_Report::start()
{
    if (m_running)
        return;
    m_running = true;
    m_text = build();
    m_pos = 0;
    pump();
}

void Send_Report::resume() { pump(); }

void Send_Report::pump()
{
    if (m_inPump || !m_running)
        return;
    m_inPump = true;
    while (m_running) {
        if (m_waiting) {
            if (!m_sink.isOpen() || m_sink.hasTimedOut()) {
                m_running = false;
                m_sink.messageEnded(false);
                break;
            }
            if (!m_sink.dataSent())
                break;
            m_waiting = false;
        }
        if (m_pos >= m_text.size()) {
            m_running = false;
            m_doc.Report_Stage = 2;
            m_sink.messageEnded(true);
            break;
        }
        const QByteArray chunk = m_text.mid(m_pos, m_chunkSize);
        m_pos += chunk.size();
        m_sink.clearDataSent();
        m_waiting = true;
        m_sink.write(chunk);
    }
    m_inPump = false;
}

} // namespace qlm
