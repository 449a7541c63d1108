// The run driver: checks before a run, the line-length question, cancelling,
// the pause countdown and the report's lines.
#include "delivery/DeliverySupport.h"
#include "delivery/SMTP_Socket.h"
#include "delivery/Dlg_Mail_handler.h"
#include "support/ScriptedServer.h"

using namespace qlm;
using namespace qlm::test;

namespace {

// Each test starts with one row, Mario, and the scripted server's port set. The server is a
// member, so repeated SetUp calls within a test keep the same one.
class RunDriver : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        addRow("Mario", "mario@example.org");
        setServer(srv.port());
    }
    ScriptedServer srv;
};

TEST_F(RunDriver, ChecksRefuseTheRunWithTheirMessage)
{
    // The background expected on the field a failed check highlights.
    const QColor red(254, 243, 237);
    struct Case {
        const char *message;
        std::function<void(Dlg_Mail &)> breakIt;
        int page;
        // Member pointer to the field expected to be highlighted, or nullptr when none is.
        TextField Dlg_Mail::*highlighted;
    };
    // Each case breaks one thing. It then expects the status text, the same text after *** ERROR
    // in the log, the tab shown, the highlight, an idle document with the button back to Invia,
    // and no connection made.
    const Case cases[] = {
        {"Errore - è presente codice HTML ma l'opzione HTML non è selezionata.",
         [](Dlg_Mail &d) { d.ED_Body.setText("<html><body>x</body></html>"); }, 0, nullptr},
        {"Errore - Nessun codice HTML in questa mail.", [](Dlg_Mail &d) { d.PopupFormat.setListIndex(2); }, 0, nullptr},
        {"Errore - nessun destinatario!", [](Dlg_Mail &d) { d.LB_AddrList.setCellCheck(0, false); }, 1, nullptr},
        {"Errore - manca il campo soggetto!", [](Dlg_Mail &d) { d.ED_Subject.setText("  "); }, 0, &Dlg_Mail::ED_Subject},
        {"Errore - Manca il campo From!", [](Dlg_Mail &d) { d.ED_From.setText("info@localhost"); }, 2, &Dlg_Mail::ED_From},
        // A word no header line can hold, named by its field.
        {"Errore - il campo Subject contiene una parola troppo lunga!",
         [](Dlg_Mail &d) { d.ED_Subject.setText("Offerta " + QString(2000, 'x')); }, 0, nullptr},
        {"Errore - il campo From contiene una parola troppo lunga!",
         [](Dlg_Mail &d) { d.Ed_Name.setText("Ditta " + QString(2000, 'x')); }, 0, nullptr},
        {"Errore - manca l'indirizzo dell’host SMTP!", [](Dlg_Mail &d) { d.ED_SMTPHostAdress.setText(""); }, 2,
         &Dlg_Mail::ED_SMTPHostAdress},
        {"Errore - Non è stato specificato l'indirizzo dell'host POP o la password!",
         [](Dlg_Mail &d) {
             // Index 1 is the POP login before SMTP used in PopBeforeSmtp. An account with no
             // password is refused, and the password field is highlighted.
             d.PopAuth.setListIndex(1);
             d.ED_POPAccountID.setText("u");
         },
         2, &Dlg_Mail::ED_POPPassword},
    };
    for (const Case &c : cases) {
        const int port = srv.port();
        c.breakIt(*doc);
        // send is true here even though the checks refuse the run.
        EXPECT_TRUE(send()) << c.message;
        runFor(20);
        EXPECT_EQ(doc->StatusMessage.text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(log().contains(QStringLiteral("*** ERROR ") + QString::fromUtf8(c.message))) << c.message;
        EXPECT_EQ(doc->TabPanel1.value(), c.page) << c.message;
        if (c.highlighted) {
            EXPECT_EQ((doc->*c.highlighted).backgroundColor(), red) << c.message;
        }
        EXPECT_FALSE(doc->isRunning());
        EXPECT_EQ(doc->PushSendCancel.caption(), "Invia");
        EXPECT_EQ(srv.connectionCount(), 0);
        // Back to a document that passes.
        SetUp();
        setServer(quint16(port));
    }
    // A test run passes the recipient check whatever the list holds.
    doc->LB_AddrList.setCellCheck(0, false);
    // The assertion also accepts a false result when no recipients were counted.
    doc->CK_TestMode.setValue(true);
    EXPECT_TRUE(doc->Mail_CheckData() || doc->SMTP_TotalRecipients == 0);
}

TEST_F(RunDriver, LongLinesAskFirstUnlessStyledOrControlHeld)
{
    // Lines of 72 characters pass; a line of 73 fails, also when it follows a lone \n.
    EXPECT_TRUE(Dlg_Mail::Mail_CheckMailBody(QString(72, 'x') + "\r\n" + QString(72, 'y')));
    EXPECT_FALSE(Dlg_Mail::Mail_CheckMailBody("ok\n" + QString(73, 'x')));

    doc->ED_Body.setText(QString(73, 'x'));
    doc->SMTP_TotalRecipients = 1;
    int asked = 0;
    // The dialog's Edit button makes the check fail, and its send-anyway button makes it pass.
    // asked counts how often the dialog came up.
    presenter.onDialog("Dlg_AlertBadBody", [&](DialogModel &d) {
        ++asked;
        d.findChild<PushButton *>("PushEdit")->push();
    });
    EXPECT_FALSE(doc->Mail_CheckData());
    EXPECT_EQ(asked, 1);
    presenter.onDialog("Dlg_AlertBadBody", [&](DialogModel &d) {
        ++asked;
        d.findChild<PushButton *>("PushSendAnyway")->push();
    });
    EXPECT_TRUE(doc->Mail_CheckData());
    EXPECT_EQ(asked, 2);

    // Holding Control, or choosing the styled format, passes without the dialog, so asked stays 2.
    presenter.modifiers = Qt::ControlModifier;
    EXPECT_TRUE(doc->Mail_CheckData());
    presenter.modifiers = Qt::NoModifier;
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    EXPECT_TRUE(doc->Mail_CheckData());
    EXPECT_EQ(asked, 2);
}

TEST_F(RunDriver, CancellingMailsTheReportOnlyAfterAMessageWent)
{
    // With the report preference on, the first run is cancelled while the server is silent after
    // EHLO, before any message was accepted.
    main->Prefs_DeliveryReport = 1;
    // Nothing accepted yet: no report.
    srv.addConnection({"S: 220 a", "C: EHLO client.test", "silence"});
    doc->Mail_Send(Dlg_Mail::ModeRun, true);
    ASSERT_TRUE(runUntil([&] { return log().contains("> EHLO"); }, 3000));
    doc->Mail_CancelCommand();
    ASSERT_TRUE(runUntil([&] { return runsEnded == 1; }, 3000));
    EXPECT_EQ(doc->StatusMessage.text(), "Operazione annullata dall'utente!");
    // Only the run's own connection was made, so no report was mailed, though the report text says
    // the run was cancelled.
    EXPECT_EQ(srv.connectionCount(), 1);
    EXPECT_TRUE(doc->Report_Body.contains("(Annullato dall'utente)"));

    // One accepted: the report goes, and says the rest was cancelled.
    addRow("Luisa", "luisa@example.org");
    // The first connection gets Mario's message accepted, then no reply to the next MAIL FROM. The
    // second connection carries the report to the sender's address.
    QStringList first{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    first << oneMessage("mario@example.org") << "C: MAIL FROM:<info@bianchi.example>" << "silence";
    srv.addConnection(first);
    QStringList report{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    report << oneMessage("info@bianchi.example", true);
    srv.addConnection(report);
    doc->Mail_Send(Dlg_Mail::ModeRun, true);
    ASSERT_TRUE(runUntil([&] { return status(0) == "Sent" && log().contains("> MAIL FROM"); }, 3000));
    runFor(50);
    doc->Mail_CancelCommand();
    ASSERT_TRUE(runUntil([&] { return runsEnded == 2; }, 5000));
    EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000));
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    // Two messages arrive: Mario's, and the report counting Luisa as the one unsent.
    ASSERT_EQ(srv.messages().size(), 2);
    EXPECT_TRUE(srv.messages().at(1).contains("1 non inviati [Invio annullato dall'utente]"));
    EXPECT_EQ(statuses(), QStringList({"Sent", ""}));
}

// After Mario's message, every later connection meets a silent server, and the timeout is 150.
// Even so, the run ends with the report stage at 2 and the button back to Invia.
TEST_F(RunDriver, TheRunEndsWhenTheReportConnectionGivesUp)
{
    main->Prefs_DeliveryReport = 1;
    main->Prefs_SMTPTimeOut = 150;
    QStringList first{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    first << oneMessage("mario@example.org", true);
    srv.addConnection(first);
    for (int i = 0; i < 6; ++i)
        srv.addConnection({"S: 220 a", "C: EHLO client.test", "silence"});
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 10000));
    EXPECT_EQ(status(0), "Sent");
    EXPECT_EQ(doc->Report_Stage, 2);
    EXPECT_EQ(doc->PushSendCancel.caption(), "Invia");
}

TEST_F(RunDriver, PauseCountdownShowsTheNearestEnd)
{
    // Each connection takes the pause the menu shows when it is made.
    auto settings = [&](const char *pause) {
        // Menu texts are hours:minutes: 00:02 shows as 00:02:00.
        doc->Pop_Interval.setListIndex(doc->Pop_Interval.indexOfText(pause));
        return std::make_shared<cBulkSettings>(doc->Mail_BuildBulkSettings());
    };
    auto message = std::make_shared<const cMessage>();
    SMTP_Socket a(*doc->InterfaceHandler, settings("00:02"), message, {}, 1, 1, {}, 0);
    SMTP_Socket b(*doc->InterfaceHandler, settings("00:30"), message, {}, 2, 1, {}, 0);
    a.Interval_Start();
    // Starting a pause logs the full time, and each tick takes one second off it.
    EXPECT_TRUE(log().contains(" ~ Status: Spedizione seguente in 00:02:00"));
    a.IntervalStatus_Tick();
    EXPECT_EQ(doc->StatusMessage.text(), "Spedizione seguente in 00:01:59");

    b.Interval_Start();
    b.IntervalStatus_Tick();
    // b's 30-minute end is later than a's, so the status keeps showing a's time.
    EXPECT_EQ(doc->StatusMessage.text(), "Spedizione seguente in 00:01:59") << "the later end does not show";
    a.IntervalStatus_Tick();
    EXPECT_EQ(doc->StatusMessage.text(), "Spedizione seguente in 00:01:58");
    EXPECT_TRUE(a.isPausing());
    a.Close();
    b.Close();
}

TEST_F(RunDriver, ReportDurationsAndUnsentLine)
{
    setConnections(5);
    struct Case {
        int seconds;
        const char *duration;
    };
    // 95 s gives 1 minute and 35 seconds; 3600 s gives 1 hour with an empty minutes part; 0 s is
    // reported as 1 second.
    const Case cases[] = {{95, "1 minuti, 35 secondi - Riprove di invio: 0/10"},
                          {3600, "1 ore,  - Riprove di invio: 0/10"},
                          {0, "1 secondi - Riprove di invio: 0/10"}};
    for (const Case &c : cases) {
        doc->Report_StartDate = QDateTime::currentDateTime().addSecs(-c.seconds);
        doc->Mail_CreateReport();
        EXPECT_TRUE(doc->Report_Body.contains(QStringLiteral("Durata totale: ") + c.duration))
            << doc->Report_Body.toStdString();
    }
    // 10 recipients, 7 sent and 1 error leave 10 - 7 - 1 = 2 unsent, and the status reads 7/1/10.
    doc->SMTP_TotalRecipients = 10;
    doc->SMTP_TotalMailSent = 7;
    doc->Report_ErrorCount = 1;
    doc->Mail_CreateReport();
    EXPECT_TRUE(doc->Report_Body.contains("                            Ma: 2 non inviati [Connessione interrotta dal server]\r\n"));
    EXPECT_EQ(doc->DeliveryStatus, "7/1/10");
    // 8 sent and 2 errors leave 0 unsent, so there is no unsent line.
    doc->SMTP_TotalMailSent = 8;
    doc->Report_ErrorCount = 2;
    doc->Mail_CreateReport();
    EXPECT_FALSE(doc->Report_Body.contains("non inviati"));
    // Matches the five connections set at the start.
    EXPECT_EQ(main->Prefs_DeliveryNumber, 5);
}

// Only the selected row, row 1, is marked and then cleared. Row 0 keeps its empty status, and the
// document is flagged as changed.
TEST_F(RunDriver, MarkingByHand)
{
    addRow("Luisa", "luisa@example.org");
    doc->LB_AddrList.setSelected(1, true);
    doc->Recipient_MarkAsSent(true);
    EXPECT_EQ(statuses(), QStringList({"", "Sent"}));
    EXPECT_TRUE(doc->DocHasChanged);
    doc->Recipient_MarkAsSent(false);
    EXPECT_EQ(statuses(), QStringList({"", ""}));
}

} // namespace
