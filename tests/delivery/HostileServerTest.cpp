// Servers that cannot be reached, do not speak SMTP or POP3, never stop
// talking, or leave the fate of a message open: every run ends, with the
// reason, within the connection's reconnection budget.
#include "delivery/DeliverySupport.h"
#include "delivery/SMTP_Socket.h"
#include "support/ScriptedServer.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

using namespace qlm;
using namespace qlm::test;

namespace {

class HostileServer : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        // Long enough that a run waiting on time-outs does not end in the
        // test's time: what is looked at must end it.
        main->Prefs_SMTPTimeOut = 60000;
        main->Prefs_SMTPRetries = 1;
        // The field keeps the last lines only; the day's file has them all.
        doc->CheckLogOutput.setValue(true);
        addRow("Mario", "mario@example.org");
        setServer(srv.port());
    }
    // The whole log since the last call.
    QString fullLog()
    {
        QFile f(doc->connectionLogPath(QDate::currentDate()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(m_logRead);
        const QByteArray bytes = f.readAll();
        m_logRead += bytes.size();
        return QString::fromUtf8(bytes);
    }
    qint64 m_logRead = 0;
    void expectScriptsUsed()
    {
        EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000)) << srv.transcript().toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString() << "\n--- log ---\n"
                                          << shownLog();
    }
    std::string shownLog() const { return log().left(20000).replace('\r', '\n').toStdString(); }

    // The end of data of the first recipient met `answer` twice: the message
    // went twice, its fate is unknown, and the next recipient still gets its
    // own. The detailed report names it.
    void unknownFateTwice(const QString &answer)
    {
        main->Prefs_SMTPRetries = 5;
        main->Prefs_SMTPTimeOut = 300; // a dropped session that delivered nothing retries after a time-out
        main->Prefs_DeliveryReport = 1;
        main->Prefs_DeliveryReportType = 1;
        addRow("Luisa", "luisa@example.org");
        const QStringList hello{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
        QStringList unanswered = hello + oneMessage("mario@example.org");
        unanswered.last() = answer;
        srv.addConnection(unanswered);
        srv.addConnection(unanswered);
        srv.addConnection(hello + oneMessage("luisa@example.org", true));
        srv.addConnection(hello + oneMessage("info@bianchi.example", true));
        ASSERT_TRUE(send()) << shownLog();
        expectScriptsUsed();
        ASSERT_EQ(srv.messages().size(), 4);
        EXPECT_TRUE(srv.messages().at(3).contains(" Reply unknown: mario@example.org\r\n"))
            << srv.messages().at(3).toStdString();
        EXPECT_FALSE(srv.messages().at(3).contains("SMTP Error: mario"));
        EXPECT_EQ(statuses(), QStringList({"", "Sent"}));
        EXPECT_EQ(log().count(" ~ Status: No reply to the end of data for <mario@example.org>, it goes once more [1/2]"),
                  1)
            << shownLog();
        EXPECT_TRUE(log().contains(" ~ Status: Reply unknown for <mario@example.org>, not sent again [1/2]"));
        EXPECT_EQ(doc->Report_ReplyUnknownCount, 1);
        EXPECT_TRUE(doc->Report_Body.contains("Risposta sconosciuta")) << doc->Report_Body.toStdString();
    }
    ScriptedServer srv;
};

TEST_F(HostileServer, AServerThatCannotBeReachedEndsTheRunWithTheReason)
{
    // The retry waits a time-out period, as after silence; no report is
    // tried through a server never reached.
    main->Prefs_SMTPTimeOut = 300;
    main->Prefs_DeliveryReport = 1;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char *what;
        QString host;
        quint16 port;
    };
    const Case cases[] = {
        {"nothing listens", QStringLiteral("127.0.0.1"), closedPort},
        {"unknown host", QStringLiteral("no-such-host.invalid"), 25},
    };
    for (const Case &c : cases) {
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        setServer(c.port, c.host);
        ASSERT_TRUE(send(Dlg_Mail::ModeRun, 20000)) << c.what << shownLog();
        EXPECT_EQ(log().count("*** SMTP ERROR "), 2) << c.what << shownLog();
        EXPECT_TRUE(log().contains("--> Reconnecting attempt 1 of 1\r")) << c.what;
        EXPECT_TRUE(log().contains(" ~ Status: Giving up after 2 attempts (")) << c.what << shownLog();
        const QString shown = doc->StatusMessage.text();
        EXPECT_TRUE(shown.startsWith("Errore - Invio interrotto dopo 2 tentativi: ")) << c.what << shown.toStdString();
        EXPECT_GT(shown.size(), QString("Errore - Invio interrotto dopo 2 tentativi: ").size() + 3) << c.what;
        EXPECT_EQ(status(0), "") << c.what;
        EXPECT_EQ(doc->DeliveryStatus, "0/0/1") << c.what;
        EXPECT_FALSE(log().contains("Sending report")) << c.what;
    }
}

TEST_F(HostileServer, ARepliesThatAreNoRepliesEndTheConnectionAtOnce)
{
    struct Case {
        const char *what;
        QStringList opening; // up to the garbage
        QString logged;
    };
    const Case cases[] = {
        {"five digits", {"S: 99999"}, "\"99999\""},
        {"words", {"S: hello, who is there?"}, "\"hello, who is there?\""},
        {"code without blank", {"S: 220mail.test"}, "\"220mail.test\""},
        {"binary", {"S- \\x01\\x02\\xff\\r\\n"}, "\"??"},
        {"EHLO reply", {"S: 220 a", "C: EHLO client.test", "S: 250-a", "S: 250 ok", "S: 25O ok"}, "\"25O ok\""},
        {"not a code in a multi-line reply", {"S: 220 a", "C: EHLO client.test", "S: 250-a", "S: xyz"}, "\"xyz\""},
    };
    for (const Case &c : cases) {
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        srv.addConnection(c.opening);
        srv.addConnection(c.opening);
        ASSERT_TRUE(send()) << c.what << shownLog();
        expectScriptsUsed();
        EXPECT_EQ(log().count("*** SMTP PROTOCOL ERROR - not a reply: " + c.logged), 2) << c.what << shownLog();
        EXPECT_FALSE(log().contains("TIME-OUT")) << c.what;
        EXPECT_TRUE(doc->StatusMessage.text().startsWith("Errore - Invio interrotto dopo 2 tentativi: ")) << c.what;
        EXPECT_EQ(status(0), "") << c.what;
    }
}

TEST_F(HostileServer, AReplyWithoutEndIsCutOff)
{
    // A line that never ends, lines that never stop, whole replies that
    // never stop and an 8 MB line: each ends the connection well before it
    // is all read, and the log shows the first bytes only.
    const QString huge = QStringLiteral("S: 220 ") + QString(8 << 20, QLatin1Char('x'));
    struct Case {
        const char *what;
        QStringList script;
        QString logged;
    };
    const Case cases[] = {
        {"endless greeting line", {"flood 220 xxxxxxxxxxxxxxxx"}, "reply line too long: \"220 xxxxxxxxxxxxxxxx220 "},
        {"endless EHLO reply", {"S: 220 a", "C: EHLO client.test", "flood 250-more\\r\\n"},
         "reply of more than 500 lines: \"250-more\""},
        {"endless replies to one HELO", {"S: 220 a", "C: EHLO client.test", "flood 250 ok\\r\\n"},
         "reply without a command: \"250 ok\""},
        {"8 MB greeting", {huge}, "reply line too long: \"220 xxxx"},
    };
    for (const Case &c : cases) {
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        srv.addConnection(c.script);
        srv.addConnection(c.script);
        ASSERT_TRUE(send(Dlg_Mail::ModeRun, 30000)) << c.what << shownLog();
        expectScriptsUsed();
        const QString all = fullLog();
        EXPECT_EQ(all.count("*** SMTP PROTOCOL ERROR - " + c.logged), 2) << c.what << all.left(5000).toStdString();
        EXPECT_LT(all.size(), 200000) << c.what;
        EXPECT_EQ(all.contains(" [line cut]"), c.logged.startsWith("reply line too long")) << c.what;
        for (const QString &line : all.split(QRegularExpression("[\r\n]")))
            ASSERT_LT(line.size(), 1100) << c.what << line.left(200).toStdString();
        EXPECT_EQ(status(0), "") << c.what;
    }
}

TEST_F(HostileServer, APopServerThatDoesNotSpeakPop3EndsTheRun)
{
    ScriptedServer pop;
    doc->PopAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("segreto1");
    doc->ED_POPHostAddress.setText("127.0.0.1:" + QString::number(pop.port()));
    struct Case {
        const char *what;
        QString step;
        QString logged;
    };
    const Case cases[] = {
        {"an SMTP greeting", "S: 220 smtp.here ESMTP", "not a reply: \"220 smtp.here ESMTP\""},
        {"a greeting without end", "flood +OK xxxxxxxxxxxxxxxxxxxxxxxxx", "reply line too long: \"+OK xxxx"},
    };
    for (const Case &c : cases) {
        pop.addConnection({c.step});
        ASSERT_TRUE(send()) << c.what << shownLog();
        EXPECT_TRUE(runUntil([&] { return pop.finished(); }, 3000));
        EXPECT_TRUE(pop.allScriptsUsed()) << pop.transcript().toStdString();
        const QString all = fullLog();
        EXPECT_TRUE(all.contains("[POP3 ERROR] protocol error - " + c.logged)) << c.what << all.left(3000).toStdString();
        EXPECT_TRUE(doc->StatusMessage.text().startsWith("Errore - Risposta non valida dal server POP3: ")) << c.what;
        EXPECT_LT(all.size(), 200000) << c.what;
        EXPECT_FALSE(doc->POP_Connected);
    }
    EXPECT_EQ(srv.connectionCount(), 0);
}

TEST_F(HostileServer, AWebPageWithoutEndIsCutOff)
{
    // A body that never ends, and headers that never end: the fetch stops
    // and the run ends with the reason, nothing sent.
    main->Prefs_SMTPTimeOut = 1000;
    ScriptedServer web;
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatWebPage);
    doc->ED_Body.setText("http://127.0.0.1:" + QString::number(web.port()) + "/news.html");
    struct Case {
        const char *what;
        QStringList script;
        QString status;
    };
    const Case cases[] = {
        {"endless body",
         {"C~ ^GET /news.html ", "S- HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n",
          "flood <p>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</p>\r\n"},
         "Errore #299: pagina di oltre 16 MB"},
        {"endless headers", {"C~ ^GET /news.html ", "S- HTTP/1.1 200 OK\r\n", "flood X-Junk: yyyyyyyyyyyyyyyy\r\n"},
         "Errore #299: nessuna risposta valida dal server"},
    };
    for (const Case &c : cases) {
        web.addConnection(c.script);
        ASSERT_TRUE(send()) << c.what << shownLog();
        EXPECT_EQ(doc->StatusMessage.text(), c.status) << c.what;
        EXPECT_TRUE(runUntil([&] { return web.finished(); }, 3000));
        EXPECT_TRUE(web.allScriptsUsed()) << web.transcript().toStdString();
    }
    EXPECT_EQ(srv.connectionCount(), 0);
}

TEST_F(HostileServer, AMessageWithoutAValidReplyGoesOnceMoreAtMost)
{
    unknownFateTwice("S: \\x00\\x00");
}

TEST_F(HostileServer, AMessageWhoseConnectionDropsBeforeItsReplyGoesOnceMoreAtMost)
{
    // A session that has delivered reconnects at once after a drop; the
    // message whose reply the drop took goes once more, not at every drop.
    main->Prefs_SMTPRetries = 5;
    main->Prefs_SMTPTimeOut = 300;
    addRow("Luisa", "luisa@example.org");
    addRow("Anna", "anna@example.org");
    const QStringList hello{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    QStringList dropped = hello + oneMessage("luisa@example.org");
    dropped.last() = "drop";
    srv.addConnection(hello + oneMessage("mario@example.org") + dropped.mid(hello.size()));
    srv.addConnection(dropped);
    srv.addConnection(hello + oneMessage("anna@example.org", true));
    ASSERT_TRUE(send()) << shownLog();
    expectScriptsUsed();
    EXPECT_EQ(srv.messages().size(), 4) << "Luisa's message twice, no more";
    EXPECT_EQ(statuses(), QStringList({"Sent", "", "Sent"}));
    EXPECT_TRUE(log().contains(" ~ Status: Reply unknown for <luisa@example.org>, not sent again [2/3]")) << shownLog();
    EXPECT_EQ(doc->Report_ReplyUnknownCount, 1);
}

TEST_F(HostileServer, APasswordInClearIsSaidSo)
{
    // LOGIN and PLAIN on a plain connection without STARTTLS: said in the log
    // at the moment the password goes. CRAM-MD5 never sends it.
    doc->PopAuth.setListIndex(2);
    doc->ED_POPAccountID.setText("u");
    doc->ED_POPPassword.setText("p");
    struct Case {
        int mechanism;
        QStringList auth;
        bool inClear;
    };
    const Case cases[] = {
        {1, {"C: AUTH PLAIN AHUAcA==", "S: 235 ok"}, true},
        {0, {"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: dQ==", "S: 334 UGFzc3dvcmQ6", "C: cA==", "S: 235 ok"}, true},
        {2, {"C: AUTH CRAM-MD5", "S: 334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+", "C~ ^\\S+$", "S: 235 ok"},
         false},
    };
    for (const Case &c : cases) {
        doc->Popup_ESMTPAuth.setListIndex(c.mechanism);
        doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
        QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 AUTH PLAIN LOGIN CRAM-MD5"};
        script << c.auth << oneMessage("mario@example.org", true);
        srv.addConnection(script);
        QStringList statusLines;
        const auto watch = QObject::connect(&doc->StatusMessage, &Control::changed, doc,
                                            [&] { statusLines << doc->StatusMessage.text(); });
        ASSERT_TRUE(send()) << c.mechanism;
        QObject::disconnect(watch);
        expectScriptsUsed();
        EXPECT_EQ(status(0), "Sent");
        const QString line = " ~ Status: Password sent without encryption\r";
        EXPECT_EQ(log().count(line), c.inClear ? 1 : 0) << c.mechanism;
        EXPECT_EQ(statusLines.contains("Attenzione - password sent without encryption"), c.inClear) << c.mechanism;
        if (c.inClear) { // said before the password went
            EXPECT_LT(log().indexOf(line), log().lastIndexOf(c.mechanism == 1 ? "> AUTH PLAIN" : "> *")) << c.mechanism;
        }
    }
}

} // namespace
