#pragma once

#include "mime/Send_Message.h"

#include <QByteArray>

namespace qlm {

class Dlg_Mail;

// Writes the delivery report message to the report connection: its header
// block, the report in quoted-printable and, for a detailed report, the
// lists of delivered and refused addresses. The connection confirms every
// chunk before the next goes, as for the document's message.
class Send_Report : public MessageWriter {
public:
    Send_Report(MessageSink &sink, Dlg_Mail &doc);

    void start() override;
    void resume() override;

    // The whole message as written, end-of-data line included.
    QByteArray message() const { return m_text; }

private:
    void pump();
    QByteArray build();

    MessageSink &m_sink;
    Dlg_Mail &m_doc;
    QByteArray m_text;
    qsizetype m_pos = 0;
    int m_chunkSize = 65536;
    bool m_running = false;
    bool m_waiting = false;
    bool m_inPump = false;
};

} // namespace qlm
