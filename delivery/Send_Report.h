#pragma once

#include "mime/Send_Message.h"
#include "mime/cMessage.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace qlm {

// The delivery report as it is mailed: taken from the run when the report
// connection may send it.
struct cReport {
    QString SenderEmail;
    // The subject before encoding, delivery number and document subject included.
    QString Subject;
    QString MailerVersion;
    OutgoingCharset CharSet;
    QString Body;
    // The detailed report lists the addresses by their fate.
    bool Detailed = false;
    QStringList Sent;
    QStringList Failed;
    QStringList ReplyUnknown;
    int ChunkSize = 65536;
};

// Writes the delivery report message to the report connection: its header
// block, the report in quoted-printable and, for a detailed report, the
// lists of delivered and refused addresses. The connection confirms every
// chunk before the next goes, as for the document's message.
class Send_Report : public MessageWriter {
public:
    // delivered runs once the last chunk is confirmed, before the sink hears
    // that the message ended.
    Send_Report(MessageSink &sink, cReport report, std::function<void()> delivered = {});

    void start() override;
    void resume() override;

    // The whole message as written, end-of-data line included.
    QByteArray message() const { return m_text; }

private:
    void pump();
    QByteArray build();

    MessageSink &m_sink;
    cReport m_report;
    std::function<void()> m_delivered;
    QByteArray m_text;
    qsizetype m_pos = 0;
    int m_chunkSize = 65536;
    bool m_running = false;
    bool m_waiting = false;
    bool m_inPump = false;
};

} // namespace qlm
