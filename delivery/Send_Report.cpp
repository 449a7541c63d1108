/*
 * Builds the delivery report message once and hands it to a MessageSink in chunks, each chunk
 * confirmed by the sink before the next is written. build() takes the header fields from the
 * sink's current recipient line and the cReport, appends the detailed address lists when asked,
 * then applies SMTP dot-stuffing and the end-of-data line. start() builds the text and runs
 * pump(); resume() runs pump() again once the sink's state has changed. While a chunk is
 * unconfirmed, a closed or timed-out sink ends the message as incomplete.
 */
#include "delivery/Send_Report.h"

#include "content/MailRules.h"
#include "mime/moToolbox.h"
#include "platform/NumberFormat.h"

namespace qlm {

namespace {

const QByteArray CRLF = "\r\n";

QByteArray dashes() { return QByteArray(71, '-'); }

} // namespace

Send_Report::Send_Report(MessageSink &sink, cReport report, std::function<void()> delivered)
    : m_sink(sink), m_report(std::move(report)), m_delivered(std::move(delivered))
{
    // A zero or negative ChunkSize falls back to 64 KiB, so every chunk moves m_pos forward.
    m_chunkSize = m_report.ChunkSize > 0 ? m_report.ChunkSize : 65536;
}

QByteArray Send_Report::build()
{
    const cReport &r = m_report;
    const QString line = m_sink.currentRecipientLine();
    // A comma in an unencoded display name would separate addresses in the To field, so commas
    // become blanks before the header encoding.
    auto word = [&](const QString &t) { return r.CharSet.headerText(QString(t).replace(QLatin1Char(','), QLatin1Char(' '))); };
    // Fields 1 and 4 of the recipient line, joined by a blank; trimming drops the blank when one
    // is empty, e.g. "Ann" and "" give "Ann".
    const QString toName = (word(MailRules::recipientField(line, 1)) + QLatin1Char(' ') + word(MailRules::recipientField(line, 4))).trimmed();

    QByteArray h;
    auto header = [&](const QByteArray &name, const QByteArray &value) { h += name + ": " + value + CRLF; };
    header("Message-Id", Send_Message::headerSafe(m_sink.newMessageId()).toUtf8());
    header("Date", moToolbox::Date_EncodeInternetDate().toUtf8());
    header("To", Send_Message::headerSafe(toName + QStringLiteral(" <") + MailRules::recipientField(line, 2) + QLatin1Char('>')).toUtf8());
    header("From", r.CharSet.convert(QStringLiteral("Quilmar Mailer")) + " <" +
                       Send_Message::headerSafe(r.SenderEmail).toUtf8() + '>');
    header("Subject", Send_Message::headerSafe(r.CharSet.headerText(r.Subject)).toUtf8());
    header("X-Mailer", r.MailerVersion.toUtf8());
    header("Mime-version", "1.0");
    header("Content-type", "text/plain; charset=\"" + r.CharSet.name.toLatin1() + '"');
    header("Content-transfer-encoding", "quoted-printable");
    h += CRLF;

    QByteArray body = r.CharSet.bodyText(r.Body);
    // Makes the detailed lists start on a line of their own; an empty body gets no CRLF.
    if (!body.endsWith(CRLF) && !body.isEmpty())
        body += CRLF;
    if (r.Detailed) {
        QByteArray sent, failed;
        for (const QString &address : r.Sent)
            sent += "     Sent OK: " + address.toUtf8() + CRLF;
        for (const QString &address : r.Failed)
            failed += "  SMTP Error: " + address.toUtf8() + CRLF;
        body += "Detailed Report" + CRLF + dashes() + CRLF + "Message was properly delivered to following recipients:" +
                CRLF + sent;
        if (!r.Sent.isEmpty())
            body += CRLF + QByteArray(14, ' ') + NumberFormat::grouped(r.Sent.size()).toUtf8() + " mail(s) sent." + CRLF;
        else
            body += "     > No mail sent" + CRLF;
        body += CRLF + "Following recipients was not delivered due to some SMTP error:" + CRLF + failed;
        if (!r.Failed.isEmpty())
            body += CRLF + QByteArray(14, ' ') + NumberFormat::grouped(r.Failed.size()).toUtf8() + " error(s) detected." +
                    CRLF;
        else
            body += "     > No error detected" + CRLF;
        QByteArray unknown;
        for (const QString &address : r.ReplyUnknown)
            unknown += " Reply unknown: " + address.toUtf8() + CRLF;
        if (!unknown.isEmpty())
            body += CRLF + "Following recipients got the message twice without a valid reply; it may or may not" +
                    CRLF + "have been delivered:" + CRLF + unknown;
    }

    // SMTP transparency: a line starting with "." gets a second one.
    QByteArray text = h + body;
    QByteArray out;
    out.reserve(text.size() + 8);
    bool lineStart = true;
    // Every line starting with a dot gets a second dot, the first line included; e.g. "a\r\n.b"
    // becomes "a\r\n..b".
    for (const char c : std::as_const(text)) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // The text always ends in CRLF, either the body's or the header block's, so the final "."
    // stands on a line of its own.
    return out + "." + CRLF;
}

void Send_Report::start()
{
    // A start while running is ignored. Once finished, start builds the text again, with a new
    // Message-Id and Date.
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
    // A write may call resume() before it returns; the guard stops a nested loop, and the outer
    // loop sees the new state on its next pass.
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
            // Not confirmed yet: the loop stops, and resume() continues from here.
            if (!m_sink.dataSent())
                break;
            m_waiting = false;
        }
        if (m_pos >= m_text.size()) {
            m_running = false;
            // The callback runs before the sink hears that the message ended, as the header
            // promises.
            if (m_delivered)
                m_delivered();
            m_sink.messageEnded(true);
            break;
        }
        const QByteArray chunk = m_text.mid(m_pos, m_chunkSize);
        m_pos += chunk.size();
        // The flag is cleared before the write, so a confirmation raised during write() is seen on
        // the loop's next pass.
        m_sink.clearDataSent();
        m_waiting = true;
        m_sink.write(chunk);
    }
    m_inPump = false;
}

} // namespace qlm
