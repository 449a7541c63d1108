// One SMTP connection against a scripted server: stages, replies, sessions,
// groups, authentication, refusals, drops and time-outs.
#include "delivery/DeliverySupport.h"
#include "delivery/SMTP_Socket.h"
#include "support/ScriptedServer.h"

using namespace qlm;
using namespace qlm::test;

namespace {

class SmtpSession : public DeliveryFixture {
protected:
    // Waits up to 3000 ms for the server to reach the end of its scripts, then requires every
    // scripted line to have been used. On failure it prints the transcript and the log, with '\r'
    // turned into '\n' so the log is readable.
    void expectScriptsUsed()
    {
        EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString() << "\n--- log ---\n"
                                          << log().replace('\r', '\n').toStdString();
    }
    // Scripts queue up in the order they are added; the client's first connection meets the first
    // script, its second the second, and so on.
    ScriptedServer srv;
};

TEST_F(SmtpSession, OneSessionOneMessagePerRecipient)
{
    // Three rows in one session. Only the last oneMessage block is passed true, and only that
    // block also scripts QUIT and its reply.
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    addRow("Anna", "anna@example.org");
    setServer(srv.port());
    QStringList script{"S: 220 mail.test ESMTP", "C: EHLO client.test", "S: 250 hello"};
    script << oneMessage("mario@example.org") << oneMessage("luisa@example.org") << oneMessage("anna@example.org", true);
    srv.addConnection(script);

    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList({"Sent", "Sent", "Sent"}));
    EXPECT_EQ(doc->SMTP_TotalMailSent, 3);
    // The expected status reads sent/failed/total: three sent, none failed, out of three rows.
    EXPECT_EQ(doc->DeliveryStatus, "3/0/3");
    ASSERT_EQ(srv.messages().size(), 3);
    EXPECT_TRUE(srv.messages().at(1).contains("Subject: Offerta per Luisa\r\n"));
    EXPECT_TRUE(srv.messages().at(1).contains("To: Luisa <luisa@example.org>"));
    EXPECT_TRUE(srv.messages().at(2).contains("Caro Anna,"));
    EXPECT_TRUE(log().contains("> RCPT TO:<luisa@example.org> [2/3]"));
    // The exact stage counters are pinned here, including the closing "[4/3]".
    EXPECT_TRUE(log().contains(" ~ Status: Stage 3 dispatch done [4/3]"));
    EXPECT_TRUE(log().contains(" ~ Status: Finished."));
    // After the run the send button returns to its idle caption and the dialog no longer reports a
    // run.
    EXPECT_EQ(doc->PushSendCancel.caption(), "Invia");
    EXPECT_FALSE(doc->isRunning());
}


// Multi-line replies may arrive whole or split, with 60 ms waits between raw "S-" chunks. The
// client must act only on the final line without a hyphen; sending AUTH after an earlier line
// would break the script. Credentials go as a single AUTH PLAIN line.
TEST_F(SmtpSession, MultiLineRepliesActOnceOnTheirLastLine)
{
    // EHLO's reply in one block and in pieces; the greeting itself in two lines.
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    // Authentication is turned on here, and the PLAIN mechanism is chosen below, so the server
    // offers AUTH and the client answers with PLAIN.
    doc->PopAuth.setListIndex(2);
    doc->Popup_ESMTPAuth.setListIndex(1); // PLAIN
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("segreta!");
    setServer(srv.port());
    QStringList script{"S: 220-mail.test ESMTP",
                       "S: 220 welcome",
                       "C: EHLO client.test",
                       "S- 250-mail.test\r\n",
                       "wait 60",
                       "S- 250-SIZE 1000000\r\n250-8BITMIME\r\n",
                       "wait 60",
                       "S- 250 AUTH PLAIN LOGIN\r\n",
                       "C: AUTH PLAIN AHV0ZW50ZQBzZWdyZXRhIQ==",
                       "S: 235 ok"};
    script << oneMessage("mario@example.org") << oneMessage("luisa@example.org", true);
    srv.addConnection(script);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList({"Sent", "Sent"}));
    // In the log, the command shows the user name with the password masked by asterisks. Neither
    // the password nor the encoded argument sent on the wire appears anywhere in the log.
    EXPECT_TRUE(log().contains("> AUTH PLAIN utente ********\r"));
    EXPECT_FALSE(log().contains("segreta"));
    EXPECT_FALSE(log().contains("AHV0ZW50ZQBzZWdyZXRhIQ=="));
}

// The static challenge-response helper is checked on its own first: user, password and server
// challenge must yield this exact encoded answer.
TEST_F(SmtpSession, LoginAndChallengeResponse)
{
    // RFC 2195's own example.
    EXPECT_EQ(SMTP_Socket::SMTP_CRAMMD5Auth("tim", "tanstaaftanstaaf",
                                            "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+"),
              "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");

    // mechanism is the Popup_ESMTPAuth index; the scripts show index 0 leading to AUTH LOGIN and
    // index 2 to AUTH CRAM-MD5.
    struct Case {
        int mechanism;
        QStringList steps;
    };
    const Case cases[] = {
        {0,
         {"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: dGlt", "S: 334 UGFzc3dvcmQ6", "C: dGFuc3RhYWZ0YW5zdGFhZg==",
          "S: 235 ok"}},
        {2,
         {"C: AUTH CRAM-MD5", "S: 334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+",
          "C: dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw", "S: 235 ok"}},
    };
    addRow("Mario", "mario@example.org");
    doc->PopAuth.setListIndex(2);
    doc->ED_POPAccountID.setText("tim");
    doc->ED_POPPassword.setText("tanstaaftanstaaf");
    setServer(srv.port());
    // The loop reuses one row, so each pass clears its status to make send() treat the row as
    // unsent again.
    for (const Case &c : cases) {
        doc->Popup_ESMTPAuth.setListIndex(c.mechanism);
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        QStringList script{"S: 220 mail.test", "C: EHLO client.test", "S: 250 AUTH LOGIN CRAM-MD5"};
        script << c.steps << oneMessage("mario@example.org", true);
        srv.addConnection(script);
        ASSERT_TRUE(send());
        expectScriptsUsed();
        EXPECT_EQ(status(0), "Sent") << c.mechanism;
        // Neither the password, its encoded form, nor any part of the challenge answer may appear
        // in the log.
        EXPECT_FALSE(log().contains("tanstaaf")) << c.mechanism;
        EXPECT_FALSE(log().contains("dGFuc3RhYWZ0YW5zdGFhZg")) << c.mechanism;
        EXPECT_FALSE(log().contains("YjkxM2E2MDJj")) << c.mechanism;
    }
}

// Setting CheckCustom to false together with setGroup(3) makes each message carry several
// recipients. Each group gets a connection of its own that ends with QUIT, so two scripts yield
// two messages for seven rows.
TEST_F(SmtpSession, GroupsAreSessionsOfTheirOwn)
{
    // Seven lines in groups of three, all recipients of a group in one message:
    // the first session carries lines 1-3, the second 4-7.
    addRows(7);
    doc->CheckCustom.setValue(false);
    setGroup(3);
    setServer(srv.port());
    // Yields a RCPT TO and "250 ok" pair for each index; for example, rcpts(4, 7) gives eight
    // lines for r4 through r7.
    auto rcpts = [](int from, int to) {
        QStringList s;
        for (int i = from; i <= to; ++i)
            s << QStringLiteral("C: RCPT TO:<r%1@example.org>").arg(i) << "S: 250 ok";
        return s;
    };
    QStringList first{"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>", "S: 250 ok"};
    first << rcpts(1, 3) << "C: DATA" << "S: 354 go" << "accept-data" << "S: 250 ok" << "C: QUIT" << "S: 221 bye";
    QStringList second{"S: 220 b", "C: EHLO client.test", "S: 250 b", "C: MAIL FROM:<info@bianchi.example>", "S: 250 ok"};
    second << rcpts(4, 7) << "C: DATA" << "S: 354 go" << "accept-data" << "S: 250 ok" << "C: QUIT" << "S: 221 bye";
    srv.addConnection(first);
    srv.addConnection(second);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList(7, "Sent"));
    EXPECT_EQ(srv.messages().size(), 2);
    EXPECT_TRUE(log().contains(" ~ Status: Stage 3 dispatch done [4/7]"));
}

TEST_F(SmtpSession, RefusedRecipientsAreFailedAndTheRestGoes)
{
    // No credentials: a 550 gives up on that recipient; the transaction is
    // reset before the next message. In a group, the accepted ones still get it.
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    setServer(srv.port());
    // Without credentials the 550 fails this recipient, and RSET must come before the next MAIL
    // FROM. Omitting it would leave the refused transaction open.
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                       "S: 250 ok", "C: RCPT TO:<mario@example.org>", "S: 550 no such user", "C: RSET", "S: 250 ok"};
    script << oneMessage("luisa@example.org", true);
    srv.addConnection(script);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList({"Failed", "Sent"}));
    EXPECT_EQ(doc->Report_ErrorCount, 1);
    EXPECT_TRUE(log().contains(" ~ Status: Relaying denied error, giving up!"));
    // One sent and one failed, out of two rows.
    EXPECT_EQ(doc->DeliveryStatus, "1/1/2");

    // Grouped: the refused one is failed, the other two are sent, nobody twice.
    doc->LB_AddrList.deleteAllRows();
    addRows(3);
    doc->CheckCustom.setValue(false);
    // A 450 inside a group fails only r2. DATA still goes once, carrying the message to r1 and r3.
    srv.addConnection({"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>", "S: 250 ok",
                       "C: RCPT TO:<r1@example.org>", "S: 250 ok", "C: RCPT TO:<r2@example.org>", "S: 450 busy",
                       "C: RCPT TO:<r3@example.org>", "S: 250 ok", "C: DATA", "S: 354 go", "accept-data", "S: 250 ok",
                       "C: QUIT", "S: 221 bye"});
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList({"Sent", "Failed", "Sent"}));
    // The total counts the two accepted rows, not the single message that reached them.
    EXPECT_EQ(doc->SMTP_TotalMailSent, 2);
}

TEST_F(SmtpSession, RelayingDeniedSwitchesToAuthenticationAndOffersTheRecipientAgain)
{
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("pw");
    setServer(srv.port());
    // With credentials set, a 550 on RCPT leads to a fresh EHLO and AUTH LOGIN on the same
    // connection. The refused recipient then gets its message there, followed by the next one.
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>", "S: 250 ok",
                       "C: RCPT TO:<mario@example.org>", "S: 550 relaying denied", "C: EHLO client.test",
                       "S: 250 AUTH LOGIN", "C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: dXRlbnRl",
                       "S: 334 UGFzc3dvcmQ6", "C: cHc=", "S: 235 ok"};
    script << oneMessage("mario@example.org") << oneMessage("luisa@example.org", true);
    srv.addConnection(script);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList({"Sent", "Sent"}));
    EXPECT_TRUE(log().contains(" ~ Status: Relaying denied error, let's try ESMTP authentication scheme [1/2]"));
}

TEST_F(SmtpSession, AConnectionRefusedAfterAnotherSwitchedAuthenticatesToo)
{
    // Neither connection authenticates at first; the second meets its 550 only after
    // the first has met its own and switched the run to authentication. The
    // second's session has not authenticated, so it switches as well.
    addRows(2);
    // Two connections run at once. The regex lines "C~" accept either row, because which
    // connection takes which row is not fixed.
    setConnections(2);
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("pw");
    setServer(srv.port());
    // A long time-out keeps the scripted 200 ms and 600 ms waits from counting as silence.
    main->Prefs_SMTPTimeOut = 5000;
    // The staggered waits make the second connection meet its 550 only after the first has already
    // switched the run to authentication.
    for (const char *wait : {"wait 200", "wait 600"}) {
        srv.addConnection({"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                           "S: 250 ok", "C~ ^RCPT TO:<r[12]@example.org>$", wait, "S: 550 5.7.1 relaying denied",
                           "C: EHLO client.test", "S: 250 AUTH LOGIN", "C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6",
                           "C: dXRlbnRl", "S: 334 UGFzc3dvcmQ6", "C: cHc=", "S: 235 ok",
                           "C: MAIL FROM:<info@bianchi.example>", "S: 250 ok", "C~ ^RCPT TO:<r[12]@example.org>$",
                           "S: 250 ok", "C: DATA", "S: 354 go", "accept-data", "S: 250 ok", "C: QUIT", "S: 221 bye"});
    }
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList({"Sent", "Sent"}));
    // Each connection switches on its own refusal, so the switch is logged twice and no recipient
    // is given up.
    EXPECT_EQ(log().count("Relaying denied error, let's try ESMTP authentication scheme"), 2);
    EXPECT_FALSE(log().contains("giving up"));
}

TEST_F(SmtpSession, RepliesOfTheCodeAlone)
{
    // RFC 5321 lets the text go: "250" is a whole reply, also as the last
    // line of a multi-line one.
    struct Case {
        const char *what;
        int auth;
        QStringList greeting;
    };
    // The first case runs without authentication; the second authenticates, with index 2, over
    // multi-line replies whose last line is a bare code.
    const Case cases[] = {
        {"session without authentication", 0, {"S: 220", "C: EHLO client.test", "S: 250"}},
        {"EHLO and AUTH", 2,
         {"S: 220-mail.test", "S: 220", "C: EHLO client.test", "S: 250-mail.test", "S: 250-AUTH PLAIN", "S: 250",
          "C: AUTH PLAIN AHUAcA==", "S: 235"}},
    };
    addRow("Mario", "mario@example.org");
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("u");
    doc->ED_POPPassword.setText("p");
    setServer(srv.port());
    for (const Case &c : cases) {
        doc->PopAuth.setListIndex(c.auth);
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        srv.addConnection(c.greeting + QStringList{"C: MAIL FROM:<info@bianchi.example>", "S: 250",
                                                   "C: RCPT TO:<mario@example.org>", "S: 250", "C: DATA", "S: 354",
                                                   "accept-data", "S: 250", "C: QUIT", "S: 221"});
        ASSERT_TRUE(send()) << c.what;
        expectScriptsUsed();
        EXPECT_EQ(status(0), "Sent") << c.what;
        // No time-out may appear: a bare code must end the reply, rather than leaving the client
        // waiting for text.
        EXPECT_FALSE(log().contains("TIME-OUT")) << c.what;
    }
}

TEST_F(SmtpSession, ADropResumesAtTheFirstUnconfirmedMessage)
{
    // The connection drops in the middle of the second message and again
    // right after the third was accepted: every recipient gets exactly one copy.
    addRows(4);
    setServer(srv.port());
    QStringList first{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    // The first connection drops after 354, before the data is confirmed, so r2's message does not
    // count as delivered there.
    first << oneMessage("r1@example.org")
          << QStringList{"C: MAIL FROM:<info@bianchi.example>", "S: 250 ok", "C: RCPT TO:<r2@example.org>", "S: 250 ok",
                         "C: DATA", "S: 354 go", "wait 30", "drop"};
    QStringList second{"S: 220 b", "C: EHLO client.test", "S: 250 b"};
    // The second connection carries r2 and r3, then drops with r3 already confirmed; the third
    // connection therefore starts at r4.
    second << oneMessage("r2@example.org") << oneMessage("r3@example.org") << "drop";
    QStringList third{"S: 220 c", "C: EHLO client.test", "S: 250 c"};
    third << oneMessage("r4@example.org", true);
    srv.addConnection(first);
    srv.addConnection(second);
    srv.addConnection(third);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList(4, "Sent"));
    EXPECT_EQ(srv.messages().size(), 4);
    EXPECT_EQ(doc->Report_ConnectionDropsCount, 2);
    // Two drops are counted, and the log shows the server's closing.
    EXPECT_TRUE(log().contains(" ~ Status: Remote server has closed the connection (#102)."));
}

TEST_F(SmtpSession, AWriteThatFailsIsADropLikeAnyOther)
{
    // The server resets the connection right after accepting a recipient, so
    // the DATA that answers it meets a closed connection at once; after the
    // message has gone, the same with the next MAIL FROM. Each time the
    // session starts again at the recipient whose message was not confirmed.
    addRows(2);
    setServer(srv.port());
    const QStringList hello{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    // "reset" resets the connection after a reply, so the client's next write, DATA here, meets a
    // closed socket.
    srv.addConnection(hello + QStringList{"C: MAIL FROM:<info@bianchi.example>", "S: 250 ok",
                                          "C: RCPT TO:<r1@example.org>", "S: 250 ok", "reset"});
    // Here the reset comes after r1 is confirmed, so the next MAIL FROM fails to write and the
    // third connection starts at r2.
    srv.addConnection(hello + oneMessage("r1@example.org") + QStringList{"reset"});
    srv.addConnection(hello + oneMessage("r2@example.org", true));
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList(2, "Sent"));
    EXPECT_EQ(srv.messages().size(), 2);
    EXPECT_EQ(doc->Report_ConnectionDropsCount, 2);
    // A write into a reset connection is the server's closing too.
    EXPECT_EQ(log().count(" ~ Status: Remote server has closed the connection (#102)."), 2);
    EXPECT_FALSE(doc->isRunning());
}

TEST_F(SmtpSession, SilenceTimesOutAndTheSixthTimeOutGivesUp)
{
    // A 200 ms time-out. Each of the six connections falls silent after EHLO, so each one times
    // out.
    main->Prefs_SMTPTimeOut = 200;
    addRow("Mario", "mario@example.org");
    setServer(srv.port());
    for (int i = 0; i < 6; ++i)
        srv.addConnection({"S: 220 a", "C: EHLO client.test", "silence"});
    // Passes a 10000 ms limit so that all six time-outs fit in the wait.
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 10000));
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    EXPECT_TRUE(log().contains("*** SMTP TIME-OUT 1 - 0.2 s\r"));
    EXPECT_TRUE(log().contains("--> Reconnecting attempt 5 of 5\r"));
    EXPECT_TRUE(log().contains("*** SMTP TIME-OUT 6 - 0.2 s\r"));
    // The fifth reconnection is the last one: the sixth time-out gives up rather than opening a
    // seventh connection.
    EXPECT_FALSE(log().contains("Reconnecting attempt 6"));
    // The row is released rather than left locked; the status reads none sent, none failed, of one
    // row, and the report lists the row as not sent.
    EXPECT_EQ(status(0), "") << "never left locked";
    EXPECT_EQ(doc->DeliveryStatus, "0/0/1");
    EXPECT_TRUE(doc->Report_Body.contains("1 non inviati [Connessione interrotta dal server]"));
}

TEST_F(SmtpSession, FatalRepliesEndTheConnection)
{
    // 421 and 502 come as replies to MAIL FROM, 535 as the reply to AUTH PLAIN. Each ends the
    // connection with no retry.
    for (const char *reply : {"421 closing", "502 not implemented", "535 bad credentials"}) {
        doc->LB_AddrList.deleteAllRows();
        addRow("Mario", "mario@example.org");
        // Only the 535 case authenticates; the others run without authentication, so the script
        // goes straight to MAIL FROM.
        doc->PopAuth.setListIndex(QByteArray(reply).startsWith("535") ? 2 : 0);
        doc->Popup_ESMTPAuth.setListIndex(1);
        doc->ED_POPAccountID.setText("u");
        doc->ED_POPPassword.setText("p");
        setServer(srv.port());
        if (QByteArray(reply).startsWith("535"))
            srv.addConnection({"S: 220 a", "C: EHLO client.test", "S: 250 AUTH PLAIN", "C~ ^AUTH PLAIN ", QString("S: ") + reply});
        else
            srv.addConnection({"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                               QString("S: ") + reply});
        ASSERT_TRUE(send()) << reply;
        expectScriptsUsed();
        EXPECT_EQ(status(0), "") << reply;
        // After a fatal reply the test expects SendRetries at exactly 1000.
        EXPECT_EQ(doc->SendRetries, 1000) << reply;
        EXPECT_TRUE(log().contains(" ~ Status: Fatal error, giving up!")) << reply;
    }
}

TEST_F(SmtpSession, TestRunSendsOneMessageToTheSenderAndMarksNoRow)
{
    addRow("Mario", "mario@example.org");
    // In test mode the one message goes to the sender's own address, which is why the script's
    // recipient is that address.
    doc->CK_TestMode.setValue(true);
    setServer(srv.port());
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    script << oneMessage("info@bianchi.example", true);
    srv.addConnection(script);
    // Starts the run through the dialog's own command rather than send(), then waits for
    // runsEnded.
    doc->Mail_SendCommand();
    ASSERT_TRUE(runUntil([&] { return runsEnded == 1; }, 5000));
    expectScriptsUsed();
    // No row is marked, the test-message counter rises to one, and the report notes the test
    // message.
    EXPECT_EQ(status(0), "");
    EXPECT_EQ(doc->Report_TestMessagesSent, 1);
    EXPECT_TRUE(doc->Report_Body.contains("Email di prova"));
}

TEST_F(SmtpSession, TheReportIsMailedAfterTheRun)
{
    // Both report preferences are set to 1, which makes the run mail a report once the run ends.
    // The server's second script takes that report, sent to the sender's address.
    main->Prefs_DeliveryReport = 1;
    main->Prefs_DeliveryReportType = 1;
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    setServer(srv.port());
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                       "S: 250 ok", "C: RCPT TO:<mario@example.org>", "S: 550 unknown", "C: RSET", "S: 250 ok"};
    script << oneMessage("luisa@example.org", true);
    srv.addConnection(script);
    QStringList report{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    report << oneMessage("info@bianchi.example", true);
    srv.addConnection(report);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    ASSERT_EQ(srv.messages().size(), 2);
    const QByteArray mail = srv.messages().at(1);
    // The report's subject carries the run number and the unmerged original subject, tag included.
    EXPECT_TRUE(mail.contains("Subject: [Resoconto di invio di Quilmar Mailer #1] Offerta per [Nome]\r\n"))
        << mail.toStdString();
    EXPECT_TRUE(mail.contains("     Sent OK: luisa@example.org\r\n"));
    EXPECT_TRUE(mail.contains("  SMTP Error: mario@example.org\r\n"));
    EXPECT_TRUE(mail.contains("              1 error(s) detected."));
    // The delivery number stands at 1 after the first mailed report, matching the "#1" in its
    // subject.
    EXPECT_EQ(main->Prefs_DeliveryNumber, 1);
}

} // namespace
