// Pipelined SMTP against a scripted server: the envelope of a message goes
// as one group, the replies are matched in order, and refusals, the
// relaying fallback, drops and resumption keep their rules. A script lists
// the client's whole group before the first reply, so a client that waited
// for a reply inside the group would never get one.
#include "delivery/DeliverySupport.h"
#include "support/ScriptedServer.h"

using namespace qlm;
using namespace qlm::test;

namespace {

const QStringList pipelining{"S: 220 mail.test ESMTP", "C: EHLO client.test", "S: 250-mail.test",
                             "S: 250-8BITMIME", "S: 250 PIPELINING"};

// The client's group: MAIL FROM, a RCPT TO per address, DATA.
QStringList group(const QStringList &addresses)
{
    QStringList s{"C: MAIL FROM:<info@bianchi.example>"};
    for (const QString &a : addresses)
        s << "C: RCPT TO:<" + a + ">";
    return s << "C: DATA";
}

// The server takes one message of n recipients, replies one line each.
QStringList accepted(int n, bool last = false)
{
    QStringList s{"S: 250 ok"};
    for (int i = 0; i < n; ++i)
        s << "S: 250 ok";
    s << "S: 354 go" << "accept-data" << "S: 250 queued";
    if (last)
        s << "C: QUIT" << "S: 221 bye";
    return s;
}

const QStringList authLogin{"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: dXRlbnRl", "S: 334 UGFzc3dvcmQ6", "C: cHc=",
                            "S: 235 ok"};

class SmtpPipelining : public DeliveryFixture {
protected:
    void expectScriptsUsed()
    {
        EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString() << "\n--- log ---\n"
                                          << log().replace('\r', '\n').toStdString();
    }
    ScriptedServer srv;
};

TEST_F(SmtpPipelining, TheEnvelopeGoesAsOneGroupAndRepliesAreMatchedInOrder)
{
    // Each next group follows the end of the message's data before its
    // reply. The second message's replies come in pieces cut inside a line;
    // the third's all in one block.
    addRows(3);
    setServer(srv.port());
    QStringList script = pipelining + group({"r1@example.org"}) + QStringList{"S: 250 ok", "S: 250 ok", "S: 354 go",
                                                                              "accept-data"};
    script << group({"r2@example.org"})
           << QStringList{"S: 250 queued", "S- 250 ok\r\n25", "wait 50", "S- 0 ok\r\n354 ", "wait 50", "S- go\r\n",
                          "accept-data"};
    script << group({"r3@example.org"})
           << QStringList{"S: 250 queued", "S- 250 ok\r\n250 ok\r\n354 go\r\n", "accept-data", "S: 250 queued",
                          "C: QUIT", "S: 221 bye"};
    srv.addConnection(script);
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList(3, "Sent"));
    ASSERT_EQ(srv.messages().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(srv.messages().at(i).contains(QStringLiteral("Caro N%1,").arg(i + 1).toUtf8()));
    }
    // The log shows every command as it went and every reply as it came:
    // the recipient is logged before the reply to MAIL FROM.
    const QString l = log();
    EXPECT_LT(l.indexOf("> RCPT TO:<r1@example.org> [1/3]\r"), l.indexOf("250 ok\r"));
    for (const char *line : {"> MAIL FROM:<info@bianchi.example>\r", "> RCPT TO:<r1@example.org> [1/3]\r",
                             "> RCPT TO:<r2@example.org> [2/3]\r",
                             "354 go\r", "250 queued\r", "> QUIT "})
        EXPECT_TRUE(l.contains(line)) << line;
    EXPECT_EQ(l.count("> MAIL FROM:"), 3);
    EXPECT_EQ(l.count("> RCPT TO:"), 3);
}

TEST_F(SmtpPipelining, RefusalsInsideAGroupKeepTheirRules)
{
    struct Case {
        const char *what;
        int group;        // 0: one message per recipient, else recipients per message
        bool credentials; // a relaying refusal switches to authentication
        int rows;
        QList<QStringList> connections;
        QStringList statuses;
        int messages;
        const char *logged;
    };
    const QStringList quit{"C: QUIT", "S: 221 bye"};
    const Case cases[] = {
        {"a refused recipient inside a group: the others get the message", 3, false, 3,
         {pipelining + group({"r1@example.org", "r2@example.org", "r3@example.org"}) +
          QStringList{"S: 250 ok", "S: 250 ok", "S: 550 no such user", "S: 250 ok", "S: 354 go", "accept-data",
                      "S: 250 queued"} +
          quit},
         {"Sent", "Failed", "Sent"},
         1,
         " ~ Status: Relaying denied error, giving up!"},
        {"the only recipient refused, DATA refused: the transaction is reset", 0, false, 2,
         {pipelining + group({"r1@example.org"}) +
          QStringList{"S: 250 ok", "S: 550 no such user", "S: 554 no valid recipients", "C: RSET", "S: 250 ok"} +
          group({"r2@example.org"}) + accepted(1, true)},
         {"Failed", "Sent"},
         1,
         "554 no valid recipients"},
        {"the only recipient refused, DATA opened all the same: closed empty", 0, false, 2,
         {pipelining + group({"r1@example.org"}) +
          QStringList{"S: 250 ok", "S: 550 no such user", "S: 354 go", "C: .", "S: 554 no valid recipients",
                      "C: RSET", "S: 250 ok"} +
          group({"r2@example.org"}) + accepted(1, true)},
         {"Failed", "Sent"},
         1,
         " ~ Status: Data opened for a transaction without recipients, closed empty"},
        {"relaying denied inside a group: authentication, and the same recipient again", 0, true, 2,
         {pipelining + group({"r1@example.org"}) +
          QStringList{"S: 250 ok", "S: 550 5.7.1 relaying denied", "S: 503 no valid recipients",
                      "C: EHLO client.test", "S: 250-AUTH LOGIN", "S: 250 PIPELINING"} +
          authLogin + group({"r1@example.org"}) + accepted(1) + group({"r2@example.org"}) + accepted(1, true)},
         {"Sent", "Sent"},
         2,
         " ~ Status: Relaying denied error, let's try ESMTP authentication scheme [1/2]"},
        {"relaying denied after an accepted recipient, DATA opened: nothing goes on that connection", 2, true, 2,
         {pipelining + group({"r1@example.org", "r2@example.org"}) +
              QStringList{"S: 250 ok", "S: 250 ok", "S: 550 5.7.1 relaying denied", "S: 354 go"},
          QStringList{"S: 220 b", "C: EHLO client.test", "S: 250-AUTH LOGIN", "S: 250 PIPELINING"} + authLogin +
              group({"r1@example.org", "r2@example.org"}) + accepted(2, true)},
         {"Sent", "Sent"},
         1,
         " ~ Status: Data opened for a transaction already given up, the connection is closed"},
        {"a message refused at its end with the next group behind it: that group goes on a new connection", 0, false,
         2,
         {pipelining + group({"r1@example.org"}) + QStringList{"S: 250 ok", "S: 250 ok", "S: 354 go", "accept-data"} +
              group({"r2@example.org"}) +
              QStringList{"S: 554 5.7.1 content rejected", "S: 250 ok", "S: 250 ok", "S: 354 go"},
          QStringList{"S: 220 b", "C: EHLO client.test", "S: 250 PIPELINING"} + group({"r2@example.org"}) +
              accepted(1, true)},
         {"Failed", "Sent"},
         2, // the refused one too, as the server read it
         " ~ Status: Data opened for a transaction already given up, the connection is closed"},
    };
    setServer(srv.port());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        doc->LB_AddrList.deleteAllRows();
        addRows(c.rows);
        doc->CheckCustom.setValue(c.group == 0);
        if (c.group > 0)
            setGroup(c.group);
        else
            doc->Pop_BulkNum.setListIndex(0); // all in one session
        doc->ED_POPAccountID.setText(c.credentials ? "utente" : "");
        doc->ED_POPPassword.setText(c.credentials ? "pw" : "");
        const qsizetype before = srv.messages().size();
        for (const QStringList &script : c.connections)
            srv.addConnection(script);
        ASSERT_TRUE(send());
        expectScriptsUsed();
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(doc->DeliveryStatus, QStringLiteral("%1/%2/%3")
                                           .arg(c.statuses.count("Sent"))
                                           .arg(c.statuses.count("Failed"))
                                           .arg(c.rows));
        EXPECT_EQ(srv.messages().size() - before, c.messages);
        EXPECT_TRUE(log().contains(c.logged)) << log().replace('\r', '\n').toStdString();
    }
}

TEST_F(SmtpPipelining, ADropInsideAGroupResumesAtTheFirstUnconfirmedMessage)
{
    // After a confirmed message the connection drops with the next group's
    // replies half out; the new session drops before DATA's reply. Each time
    // the session starts again at the recipient whose message was not
    // confirmed, and every recipient gets exactly one copy.
    addRows(3);
    setServer(srv.port());
    srv.addConnection(pipelining + group({"r1@example.org"}) + accepted(1) + group({"r2@example.org"}) +
                      QStringList{"S: 250 ok", "drop"});
    srv.addConnection(pipelining + group({"r2@example.org"}) + QStringList{"S- 250 ok\r\n250 ok\r\n", "drop"});
    srv.addConnection(pipelining + group({"r2@example.org"}) + accepted(1) + group({"r3@example.org"}) +
                      accepted(1, true));
    ASSERT_TRUE(send());
    expectScriptsUsed();
    EXPECT_EQ(statuses(), QStringList(3, "Sent"));
    EXPECT_EQ(srv.messages().size(), 3);
    EXPECT_EQ(doc->Report_ConnectionDropsCount, 2);
}

TEST_F(SmtpPipelining, WithoutTheOfferEachCommandWaitsForItsReply)
{
    // The greeting is EHLO in every session; a server that does not know it
    // gets HELO. Neither offers pipelining: one command at a time.
    struct Case {
        const char *what;
        QStringList greeting;
    };
    const Case cases[] = {
        {"EHLO without PIPELINING", {"S: 220 a", "C: EHLO client.test", "S: 250-a", "S: 250 8BITMIME"}},
        {"EHLO unknown (500)", {"S: 220 a", "C: EHLO client.test", "S: 500 unknown", "C: HELO client.test", "S: 250 a"}},
        {"EHLO not implemented (502)",
         {"S: 220 a", "C: EHLO client.test", "S: 502 not implemented", "C: HELO client.test", "S: 250 a"}},
    };
    addRows(2);
    setServer(srv.port());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        doc->LB_AddrList.setCell(1, Dlg_Mail::ColStatus, QString());
        srv.addConnection(c.greeting + oneMessage("r1@example.org") + oneMessage("r2@example.org", true));
        ASSERT_TRUE(send());
        expectScriptsUsed();
        EXPECT_EQ(statuses(), QStringList(2, "Sent"));
    }
}

} // namespace
