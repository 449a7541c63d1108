// One SMTP connection built from the run's plain records and a recording
// run: no Main, no document, no home folder.
#include "delivery/SMTP_Socket.h"
#include "delivery/Send_Report.h"
#include "delivery/cInterfaceHandler.h"
#include "delivery/DeliverySupport.h"
#include "support/EventLoop.h"
#include "support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

using namespace qlm;
using namespace qlm::test;

namespace {

// What a run's owner would do with the reports: rows as a status column,
// the log as lines, and the end.
class RecordingRun : public cInterfaceHandler {
public:
    // Row index to the text the socket's reports leave there: "*" while this connection holds the
    // row, then "Sent" or "Failed"; a row the socket never reports on has no entry, and that is
    // what the expected status hashes compare against.
    QHash<int, QString> status;
    QSet<int> lockedElsewhere; // rows another connection holds
    QStringList log;
    int finished = 0;
    int sent = 0;
    std::shared_ptr<cBulkSettings> settings; // the run's, which it alone changes

    void Send_LockRecipient(int row) override { status[row] = QStringLiteral("*"); }
    // A row counts as taken if another connection holds it or this run already marked it "*". This
    // is how the second case makes the socket skip row 0 and send only row 1.
    bool Send_isRecipientLocked(int row) const override
    {
        return lockedElsewhere.contains(row) || status.value(row) == QLatin1String("*");
    }
    void Send_Error(int row) override { status[row] = QStringLiteral("Failed"); }
    // Clears the row rather than failing it, so the row reads as neither locked nor sent.
    void Send_ReplyUnknown(int row) override { status[row].clear(); }
    // Besides marking the row, counts it so that Send_TotalMailSent reports what this run has
    // sent.
    void Send_MessageSent(int row, bool) override
    {
        status[row] = QStringLiteral("Sent");
        ++sent;
    }
    void Send_PreviewMessage(int, int) override {}
    void Send_UpdateStatusMsg(const QString &, int) override {}
    void Send_ShowStatusMsg(const QString &, int) override {}
    void Send_LogConnection(const QString &text, int) override { log << text; }
    void Send_SetProgressBar(int, int) override {}
    void Send_ShowCountdown(int) override {}
    int Send_CountdownShown() const override { return -1; }
    void Send_SetReportStage(int) override {}
    int Send_GetReportStage() const override { return 0; }
    bool Send_isDeliveryDone() const override { return false; }
    bool Send_isCancelled() const override { return false; }
    int Send_TotalMailSent() const override { return sent; }
    void Send_ConnectionDrop() override {}
    void Send_SetTotalRetries(int) override {}
    // The test's wait condition polls this counter to know the socket has ended the run.
    void Send_Finish() override { ++finished; }
    // Writes into the settings object that the socket also holds, so the switch reaches the
    // connection itself. The third case expects the value 2 here after a relaying refusal.
    void Send_SwitchToAuthentication() override { settings->Account_Authentication = 2; }
    cReport Send_GetReport() const override { return {}; }
    bool Send_isPOPConnected() const override { return false; }
    void Send_SetPOPConnected(bool) override {}
    void Send_POPLoggedIn() override {}
    void Send_RunFailed(const QString &) override {}
};

// Builds one tab-separated record of name, address and row index; the merge below reads field 0 of
// it as the name.
QString line(const QString &name, const QString &address, int row)
{
    return name + QLatin1Char('\t') + address + QLatin1Char('\t') + QString::number(row);
}

} // namespace

TEST(SmtpConnection, WorksFromThePlainRecordsOfARun)
{
    // One settings object shared by the socket and the recording run; the loop reuses it across
    // cases.
    auto settings = std::make_shared<cBulkSettings>();
    settings->Sender_Email = QStringLiteral("info@bianchi.example");
    settings->HostName = QStringLiteral("client.test");
    settings->TimeOut = 5000;
    settings->Account_UserID = QStringLiteral("utente");
    settings->Account_Password = QStringLiteral("pw");
    // With one message per recipient, each case's script carries one oneMessage block per row that
    // is sent.
    settings->Delivery_Singly = true; // one message per recipient
    auto message = std::make_shared<cMessage>();
    message->Subject = QStringLiteral("Offerta per [Nome]");
    message->Body = QStringLiteral("Caro [Nome],");
    message->SenderEmail = settings->Sender_Email;
    message->ToRecipient = true;
    message->CharSet.converter = Charsets::TextConverter::open("ISO-8859-1");
    // The run's merge, reduced to the one tag the message holds.
    auto merge = [](const QString &text, const QStringList &recipients, int pointer) {
        return QString(text).replace(QStringLiteral("[Nome]"), recipients.value(pointer - 1).section('\t', 0, 0));
    };

    struct Case {
        const char *what;
        QSet<int> lockedElsewhere;
        QStringList script;
        QHash<int, QString> statuses;
        // This is compared with settings->Account_Authentication once the case has run.
        int authentication; // the shared settings afterwards
    };
    const QStringList greeting{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    const Case cases[] = {
        {"each recipient gets its own merged message",
         {},
         greeting + oneMessage("mario@example.org") + oneMessage("luisa@example.org", true),
         {{0, "Sent"}, {1, "Sent"}},
         0},
        {"a row another connection holds is left to it",
         {0},
         greeting + oneMessage("luisa@example.org", true),
         {{1, "Sent"}},
         0},
        {"a relaying refusal switches the whole run to authentication",
         {},
         greeting + QStringList{"C: MAIL FROM:<info@bianchi.example>", "S: 250 ok", "C: RCPT TO:<mario@example.org>",
                                "S: 550 relaying denied", "C: EHLO client.test", "S: 250 AUTH LOGIN", "C: AUTH LOGIN",
                                "S: 334 VXNlcm5hbWU6", "C: dXRlbnRl", "S: 334 UGFzc3dvcmQ6", "C: cHc=", "S: 235 ok"} +
             oneMessage("mario@example.org") + oneMessage("luisa@example.org", true),
         {{0, "Sent"}, {1, "Sent"}},
         2},
    };
    for (const Case &c : cases) {
        // The settings are shared and the third case leaves the value at 2. Without this reset,
        // any case run after it would start out authenticating and would no longer match its
        // script.
        settings->Account_Authentication = 0;
        // A fresh server for each case, holding just one scripted connection.
        ScriptedServer srv;
        srv.addConnection(c.script);
        RecordingRun run;
        run.lockedElsewhere = c.lockedElsewhere;
        run.settings = settings;
        // The socket gets the run's two plain records, with row indices 0 and 1, rather than a
        // document of rows.
        SMTP_Socket socket(run, settings, message, merge, 1, 1,
                           {line("Mario", "mario@example.org", 0), line("Luisa", "luisa@example.org", 1)}, 0);
        socket.setAddress(QStringLiteral("127.0.0.1"), srv.port());
        socket.Connect();
        // Waits up to 5000 ms for both the run's finish report and the end of the server's script;
        // a failure names the case.
        EXPECT_TRUE(runUntil([&] { return run.finished > 0 && srv.finished(); }, 5000)) << c.what;
        EXPECT_TRUE(srv.allScriptsUsed()) << c.what << "\n" << srv.transcript().toStdString();
        QHash<int, QString> statuses = run.status;
        EXPECT_EQ(statuses, c.statuses) << c.what;
        EXPECT_EQ(settings->Account_Authentication, c.authentication) << c.what;
        const QList<QByteArray> messages = srv.messages();
        // Exactly one message per row reported "Sent": one in the second case, two in the others.
        EXPECT_EQ(messages.size(), c.statuses.size()) << c.what;
        for (const QByteArray &m : messages) {
            // Each delivered message must carry one recipient's To header together with that
            // recipient's merged body. The subject check then expects the matching merged name.
            const bool mario = m.contains("To: Mario <mario@example.org>") && m.contains("Caro Mario,");
            const bool luisa = m.contains("To: Luisa <luisa@example.org>") && m.contains("Caro Luisa,");
            EXPECT_TRUE(mario || luisa) << c.what << "\n" << m.toStdString();
            EXPECT_TRUE(m.contains(mario ? "Subject: Offerta per Mario\r\n" : "Subject: Offerta per Luisa\r\n"))
                << c.what;
        }
        // Closes this case's socket before the loop builds the next server and socket.
        socket.Close();
    }
}
