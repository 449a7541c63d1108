/*
 * Shared setup for delivery tests. DeliveryFixture fills a document with a sender, a subject and
 * body using the [Nome] tag, plain format, no authentication and one connection. Its helpers add
 * rows, point the document at a scripted server and read back statuses and the log. send starts
 * Mail_Send and spins the event loop until the document's runEnded signal raises runsEnded.
 * oneMessage returns the script a ScriptedServer plays for one message.
 */
#pragma once

#include "support/EventLoop.h"
#include "support/MainFixture.h"

#include <QRegularExpression>

namespace qlm::test {

// A document ready to send: a sender, a subject and body with merge tags, one
// connection without authentication, messages one by one, short time-outs.
class DeliveryFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        main->Prefs_SMTPTimeOut = 600;
        main->Prefs_HostName = QStringLiteral("client.test");
        main->Prefs_DeliveryReport = 0;
        doc->Ed_Name.setText(QStringLiteral("Ditta Bianchi"));
        doc->ED_From.setText(QStringLiteral("info@bianchi.example"));
        doc->ED_Subject.setText(QStringLiteral("Offerta per [Nome]"));
        doc->ED_Body.setText(QStringLiteral("Caro [Nome],\recco la nostra offerta."));
        doc->PopupFormat.setListIndex(Dlg_Mail::FormatPlain);
        doc->PopAuth.setListIndex(0);
        doc->CheckCustom.setValue(true);
        setConnections(1);
        // Every runEnded signal bumps this counter, and send waits on it.
        QObject::connect(doc, &Dlg_Mail::runEnded, doc, [this] { ++runsEnded; });
    }

    void setConnections(int n) { doc->Popup_Connections.setListIndex(doc->Popup_Connections.indexOfText(QString::number(n))); }
    void setServer(quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        doc->ED_SMTPHostAdress.setText(host + QLatin1Char(':') + QString::number(port));
    }
    // A group size that the menu does not offer (tests only).
    void setGroup(int size)
    {
        // The size is added only when the menu lacks it, so calling this again with the same size
        // adds no second entry.
        if (doc->Pop_BulkNum.indexOfText(QString::number(size)) < 0)
            doc->Pop_BulkNum.addRow(QString::number(size));
        doc->Pop_BulkNum.setListIndex(doc->Pop_BulkNum.indexOfText(QString::number(size)));
    }

    int addRow(const QString &name, const QString &email, const QString &status = {})
    {
        // One cell per column. Only the first name, the address and the status are set, and the
        // row's check box is ticked.
        QStringList cells(28);
        cells[Dlg_Mail::ColFirstName] = name;
        cells[Dlg_Mail::ColEmail] = email;
        cells[Dlg_Mail::ColStatus] = status;
        const int row = doc->LB_AddrList.addRow(cells);
        doc->LB_AddrList.setCellCheck(row, true);
        return row;
    }
    void addRows(int n)
    {
        for (int i = 1; i <= n; ++i)
            addRow(QStringLiteral("N%1").arg(i), QStringLiteral("r%1@example.org").arg(i));
    }

    QString status(int row) const { return doc->LB_AddrList.cell(row, Dlg_Mail::ColStatus); }
    QStringList statuses() const
    {
        QStringList out;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            out << status(r);
        return out;
    }
    QString log() const { return doc->ED_Log.text(); }

    // Starts a run and waits for its end.
    bool send(int mode = Dlg_Mail::ModeRun, int ms = 15000)
    {
        // The counter is compared with its value before this run. Runs that ended earlier
        // therefore cannot satisfy the wait. The result is false if no run ends within ms.
        const int before = runsEnded;
        doc->Mail_Send(mode, true);
        return runUntil([&] { return runsEnded > before; }, ms);
    }

    int runsEnded = 0;
};

// The SMTP conversation of one message to one recipient after the session is open.
inline QStringList oneMessage(const QString &address, bool last = false)
{
    // Lines marked "C:" are what the client must send, and "S:" lines are what the server answers.
    // The last entry is the reply to the end of data, which tests replace to make that reply go
    // missing. With last set, QUIT and 221 close the session.
    QStringList s{QStringLiteral("C: MAIL FROM:<info@bianchi.example>"), QStringLiteral("S: 250 ok"),
                  QStringLiteral("C: RCPT TO:<") + address + QLatin1Char('>'), QStringLiteral("S: 250 ok"),
                  QStringLiteral("C: DATA"), QStringLiteral("S: 354 go ahead"), QStringLiteral("accept-data"),
                  QStringLiteral("S: 250 queued")};
    if (last)
        s << QStringLiteral("C: QUIT") << QStringLiteral("S: 221 bye");
    return s;
}

} // namespace qlm::test
