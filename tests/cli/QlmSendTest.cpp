// qlm send: a real delivery from the command line, statuses written back,
// the exit status telling whether everyone got the message.
#include "cli/Cli.h"
#include "delivery/DeliverySupport.h"
#include "support/QlmProcess.h"
#include "support/RealSmtpServer.h"
#include "support/ScriptedServer.h"
#include "support/StartOrSkip.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <unistd.h>

using namespace qlm;
using namespace qlm::test;

namespace {

// These tests run the real qlm program against a document saved by the fixture, then read back
// from disk the statuses qlm wrote.
class QlmSend : public DeliveryFixture {
protected:
    // The preferences qlm reads are the ones saved with the document; the
    // report is mailed unless a test says otherwise, as for a new user.
    void SetUp() override
    {
        // The report is switched on here. Tests that count server messages must allow for it, and
        // the report goes to the sender's address.
        DeliveryFixture::SetUp();
        main->Prefs_DeliveryReport = 1;
    }

    // The name may include a folder, as "ro/c.qlm" does. That folder must already exist for the
    // save to succeed.
    QString saveDocument(const QString &name = QStringLiteral("campagna.qlm"))
    {
        doc->Mailfile = home.path() + "/" + name;
        EXPECT_TRUE(doc->Document_Save());
        return doc->Mailfile;
    }
    // A fresh window loads the file, so what is read is what qlm wrote, not the fixture's document
    // in memory.
    QStringList statusesIn(const QString &file)
    {
        Dlg_Mail *d = main->Document_NewWindow();
        d->Mailfile = file;
        EXPECT_TRUE(d->Document_Load());
        QStringList out;
        for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
            out << d->LB_AddrList.cell(r, Dlg_Mail::ColStatus);
        return out;
    }
    // A report is told apart from deliveries only by the start of its subject.
    static bool isReport(const QByteArray &message) { return message.contains("Subject: [Resoconto di invio"); }
    static QList<ReceivedMail> deliveries(const RealSmtpServer &smtp)
    {
        QList<ReceivedMail> out;
        for (const ReceivedMail &m : smtp.messages())
            if (!isReport(m.data))
                out << m;
        return out;
    }
};

// Each test here runs twice, once with the report mailed and once without it. GetParam decides
// which.
class QlmSendWithReport : public QlmSend, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        QlmSend::SetUp();
        main->Prefs_DeliveryReport = GetParam() ? 1 : 0;
    }
};

TEST_P(QlmSendWithReport, SendsWritesBackAndTellsWhatIsLeft)
{
    // Each run that mails a report adds one message on the server. That is either 0 or 1 per run.
    const int reports = GetParam() ? 1 : 0;
    RealSmtpServer smtp;
    // The server accepts only the user bob with the password "pw 9".
    QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "pw 9", .authRequired = true});
    // Six rows plus "Senza" make seven recipients, matching "Inviati: 7" below.
    addRows(6);
    addRow("Senza", "nobody@example.org");
    setConnections(2);
    doc->PopAuth.setListIndex(2);
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPAccountID.setText("bob");
    doc->ED_POPPassword.setText("pw 9"); // goes to the keyring, which qlm cannot reach here
    setServer(smtp.port());
    const QString file = saveDocument();
    // The trailing newline must not become part of the password, or the second run would be
    // refused like the first.
    writeFile(home.path() + "/pw.txt", "pw 9\n");

    // Without the password the server refuses: nothing is marked.
    QlmRun run = runQlm(home, {"send", file});
    // The first run has no way to get the password, so the server refuses it and qlm exits with 1
    // without delivering.
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_EQ(smtp.messages().size(), 0);

    run = runQlm(home, {"send", file, "--password-file", home.path() + "/pw.txt"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString() << run.text().toStdString();
    EXPECT_TRUE(run.text().contains("Inviati: 7")) << run.text().toStdString();
    EXPECT_FALSE(run.err.contains("not sent")) << run.err.toStdString();
    // Seven deliveries, plus one report when reports are on.
    ASSERT_TRUE(smtp.waitForMessages(7 + reports, 5000));
    EXPECT_EQ(deliveries(smtp).size(), 7);
    EXPECT_EQ(smtp.messages().size(), 7 + reports);
    EXPECT_EQ(statusesIn(file), QStringList(7, "Sent"));

    // Everything went already: nothing left to send is a refusal.
    run = runQlm(home, {"send", file, "--password-file", home.path() + "/pw.txt"});
    // Every row is already Sent, so this third run has nobody to send to and ends with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Errore - nessun destinatario!")) << run.err.toStdString();

    // A test run goes to the sender, marks nothing and says so in JSON.
    run = runQlm(home, {"send", file, "--test", "--json", "--password-file", home.path() + "/pw.txt"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.text().startsWith("{\"client\":\"qlm\"")) << run.text().toStdString();
    // The test run adds one delivery and, with reports on, a second report: 8 + 2 × reports in
    // all.
    ASSERT_TRUE(smtp.waitForMessages(8 + 2 * reports, 5000));
    ASSERT_EQ(deliveries(smtp).size(), 8);
    // The test message goes to the document's sender and not to the recipients.
    EXPECT_EQ(deliveries(smtp).last().to, QList<QByteArray>{"info@bianchi.example"});
    // Without a document, send is a usage error and exits with 2.
    EXPECT_EQ(runQlm(home, {"send"}).status, 2);
}

// The two runs are named Mailed (param true) and Off (param false).
INSTANTIATE_TEST_SUITE_P(QlmSend, QlmSendWithReport, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Mailed") : std::string("Off");
                         });

TEST_F(QlmSend, ARefusedRecipientFailsTheRunWhileTheReportIsMailed)
{
    ScriptedServer srv;
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    setServer(srv.port());
    // Mario is refused with 550, then RSET clears the transaction before Luisa's message goes
    // through on the same connection.
    QStringList script{"S: 220 a",   "C~ ^EHLO ", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                       "S: 250 ok",  "C: RCPT TO:<mario@example.org>", "S: 550 5.1.1 unknown user",
                       "C: RSET",    "S: 250 ok"};
    script << oneMessage("luisa@example.org", true);
    srv.addConnection(script);
    QStringList report{"S: 220 a", "C~ ^EHLO ", "S: 250 a"};
    report << oneMessage("info@bianchi.example", true);
    // The report opens a second connection and goes to the sender.
    srv.addConnection(report);
    const QString file = saveDocument();

    const auto process = startQlm(home, {"send", file, "--json"});
    const QlmRun run = finishQlm(*process);
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    // Refused and not sent are counted apart. Mario's 550 is a refusal, and nobody is left unsent.
    EXPECT_TRUE(run.err.contains("qlm send: 0 not sent, 1 refused\n")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("550 5.1.1 unknown user")) << run.err.toStdString();
    // The JSON on standard output counts 1 message but 2 recipients, so the refused recipient is
    // counted among the recipients.
    const QJsonObject figures = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(figures.value("messages").toInt(-1), 1) << run.text().toStdString();
    EXPECT_EQ(figures.value("recipients").toInt(-1), 2);
    EXPECT_EQ(figures.value("refused").toInt(-1), 1);
    EXPECT_EQ(figures.value("unsent").toInt(-1), 0);
    // The refused row is written back as Failed. The accepted one is written back as Sent.
    EXPECT_EQ(statusesIn(file), QStringList({"Failed", "Sent"}));
}

TEST_F(QlmSend, StopSignalsCancelTheRunAndKeepWhatWasSent)
{
    // The server below stops answering, so only the signal may end the run.
    main->Prefs_SMTPTimeOut = 60000; // the silent server must not time out first
    addRow("Mario", "mario@example.org");
    addRow("Luisa", "luisa@example.org");
    // Each signal gets a fresh server and a fresh script.
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ScriptedServer srv;
        setServer(srv.port());
        QStringList first{"S: 220 a", "C~ ^EHLO ", "S: 250 a"};
        // Mario's message goes through. The next MAIL FROM, which opens Luisa's message, gets no
        // reply, so qlm hangs there.
        first << oneMessage("mario@example.org") << "C: MAIL FROM:<info@bianchi.example>" << "silence";
        srv.addConnection(first);
        QStringList report{"S: 220 a", "C~ ^EHLO ", "S: 250 a"};
        report << oneMessage("info@bianchi.example", true);
        srv.addConnection(report);
        // The statuses are cleared because the previous signal's save could otherwise keep Mario's
        // row as Sent, and this run would skip it.
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            doc->LB_AddrList.setCell(r, Dlg_Mail::ColStatus, QString());
        const QString file = saveDocument();

        const auto process = startQlm(home, {"send", file});
        // The second MAIL FROM means Mario is done and Luisa's message is stuck in the silence.
        ASSERT_TRUE(runUntil([&] { return srv.received().count("MAIL FROM:<info@bianchi.example>") == 2; }, 30000))
            << srv.transcript().toStdString();
        signalQlm(*process, sig);
        const QlmRun run = finishQlm(*process);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("qlm send: 1 not sent, 0 refused\n")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(sig == SIGTERM ? "cancelled by SIGTERM" : "cancelled by SIGHUP"))
            << run.err.toStdString();
        EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
        // There are two messages: Mario's and the report. The report names the cancelled
        // recipient.
        ASSERT_EQ(srv.messages().size(), 2);
        EXPECT_TRUE(srv.messages().at(1).contains("1 non inviati [Invio annullato dall'utente]"));
        // Mario stays Sent after the cancel. Luisa's row is left empty, not Failed.
        EXPECT_EQ(statusesIn(file), QStringList({"Sent", ""}));
    }
}

TEST_F(QlmSend, RefusesToSendWhatItCouldNotWriteBack)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {});
    addRows(2);
    setServer(smtp.port());
    // Root can write despite permissions, so two of the cases below cannot fail for it.
    const bool root = geteuid() == 0;
    // The save puts a new file beside the document and renames it over it:
    // a name with no room for the temporary file's suffix stops it for any
    // user; permissions stop everyone but root, who writes anyway.
    struct Case {
        const char *what;
        std::function<QString(const QString &file)> spoil;
        std::function<void(const QString &file)> mend;
        bool failsForRoot;
    };
    const Case cases[] = {
        {"name too long for the temporary file",
         [&](const QString &file) {
             // 250 letters plus ".qlm" make 254 characters. Common filesystems allow 255 bytes for
             // a name, which leaves no room for the temporary file's suffix.
             const QString longName = home.path() + "/" + QString(250, 'n') + ".qlm";
             EXPECT_TRUE(QFile::rename(file, longName));
             return longName;
         },
         [](const QString &) {}, true},
        {"read-only file",
         [](const QString &file) {
             // Only read permissions are kept, so the owner can no longer write the file.
             QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
             return file;
         },
         [](const QString &) {}, false},
        {"read-only folder",
         [&](const QString &file) {
             // Without write permission on the folder, no temporary file can be created beside the
             // document.
             QFile::setPermissions(home.path() + "/ro", QFile::ReadOwner | QFile::ExeOwner);
             return file;
         },
         [&](const QString &) {
             // Write permission is given back so that the file can be removed and the next case
             // can save into the folder again.
             QFile::setPermissions(home.path() + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         false},
    };
    // The folder is created once, and every case saves into it.
    QDir().mkpath(home.path() + "/ro");
    for (const Case &c : cases) {
        if (root && !c.failsForRoot)
            continue; // root writes read-only files and folders: the save would succeed
        SCOPED_TRACE(c.what);
        // Each case saves a fresh document into ro/, then spoils it, and goes on with the path
        // spoil returns.
        const QString file = c.spoil(saveDocument(QStringLiteral("ro/c.qlm")));
        const QByteArray before = readFile(file);
        const QlmRun run = runQlm(home, {"send", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("the statuses could not be written back to")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing was sent")) << run.err.toStdString();
        // The document's bytes must be unchanged: a refused run leaves the file as it was.
        EXPECT_EQ(readFile(file), before);

        // A test run writes no statuses, so it may go.
        const QlmRun test = runQlm(home, {"send", file, "--test"});
        EXPECT_EQ(test.status, 0) << test.err.toStdString();
        c.mend(file);
        // The file is removed after mend, so the next case starts from a new save.
        QFile::remove(file);
    }
    // Each case that runs sends one test message plus one report. Non-root runs three cases (3 × 2
    // = 6), and root runs only the first (2).
    ASSERT_TRUE(smtp.waitForMessages(root ? 2 : 6, 5000));
    EXPECT_EQ(deliveries(smtp).size(), root ? 1 : 3) << "only the test messages";
}

TEST_F(QlmSend, SaysWhyRecipientsWereLeftUnsent)
{
    // Each case makes the login fail in a different way, and the message must name the reason.
    struct Case {
        const char *what;
        SmtpServerTls tls;
        int sslIndex;
        const char *says;
    };
    const Case cases[] = {
        {"login refused", SmtpServerTls::None, 0, "535 "},
        {"certificate refused", SmtpServerTls::Implicit, 5, "TLS ERROR - "},
    };
    addRows(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RealSmtpServer smtp;
        QLM_START_OR_SKIP(smtp, {.user = "bob", .password = "right", .authRequired = true, .tls = c.tls});
        doc->PopAuth.setListIndex(2);
        doc->Popup_ESMTPAuth.setListIndex(1);
        doc->Popup_SMTPSSL.setListIndex(c.sslIndex);
        doc->ED_POPAccountID.setText("bob");
        setServer(smtp.port(), "localhost");
        const QString file = saveDocument();
        writeFile(home.path() + "/pw.txt", "wrong\n");
        // The password file holds a wrong password, so the server's login check refuses it.
        const QlmRun run = runQlm(home, {"send", file, "--password-file", home.path() + "/pw.txt"});
        EXPECT_EQ(run.status, 1);
        // All three rows are counted as not sent, not refused, because the failure came before any
        // recipient was offered.
        EXPECT_TRUE(run.err.contains("qlm send: 3 not sent, 0 refused\n")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_EQ(smtp.messages().size(), 0);
    }
}

TEST_F(QlmSend, AddressesThatAreNoMailboxNeverReachTheEnvelope)
{
    ScriptedServer srv;
    setServer(srv.port());
    // An address with a NUL character inside it.
    const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("y@example.org");
    // These addresses are no mailbox: one would append an ESMTP parameter after a closing bracket,
    // one holds NUL, one a space, and one is wrapped in brackets.
    const QStringList bad{"d@example.test> NOTIFY=SUCCESS", nul, "b c@example.org", "<e@example.org>"};
    addRow("Anna", "anna@example.org");
    for (const QString &address : bad)
        addRow("Zeta", address);
    QStringList script{"S: 220 a", "C~ ^EHLO ", "S: 250 a"};
    script << oneMessage("anna@example.org", true);
    // Only Anna's message is scripted. A bad address reaching RCPT TO would break the script and
    // fail allScriptsUsed.
    srv.addConnection(script);
    QStringList report{"S: 220 a", "C~ ^EHLO ", "S: 250 a"};
    report << oneMessage("info@bianchi.example", true);
    srv.addConnection(report);
    const QString file = saveDocument();

    const auto process = startQlm(home, {"send", file});
    const QlmRun run = finishQlm(*process);
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    // The four bad addresses count as refused, so the run exits with 1 even though Anna's message
    // went through.
    EXPECT_TRUE(run.err.contains("qlm send: 0 not sent, 4 refused\n")) << run.err.toStdString();
    EXPECT_TRUE(run.text().contains("Difettosi")) << run.text().toStdString();
    EXPECT_EQ(statusesIn(file), QStringList({"Sent", "Failed", "Failed", "Failed", "Failed"}));
    const QByteArray saved = readFile(file);
    // The saved file logs each bad address with "Difettoso". The NUL is written as the escape
    // \x00.
    for (const char *logged : {"d@example.test> NOTIFY=SUCCESS\tDifettoso", "x\\x00y@example.org\tDifettoso",
                               "b c@example.org\tDifettoso", "<e@example.org>\tDifettoso"})
        EXPECT_TRUE(saved.contains(logged)) << logged;

    // With nobody left to send to, the run still ends, and reports.
    doc->LB_AddrList.removeRow(0);
    // The report script is added again for the second run, which has no delivery connection of its
    // own.
    srv.addConnection(report);
    const auto onlyBad = startQlm(home, {"send", saveDocument()});
    const QlmRun none = finishQlm(*onlyBad);
    EXPECT_EQ(none.status, 1) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains("qlm send: 0 not sent, 4 refused\n")) << none.err.toStdString();
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    // The document was saved again without Anna, so the file now holds only the four bad rows, all
    // Failed.
    EXPECT_EQ(statusesIn(file), QStringList(4, "Failed"));

    // A sender that is no mailbox stops the run before any connection.
    const QString senders[] = {"s@example.test> SIZE=1 AUTH=<x@evil.test>",
                               QStringLiteral("s@exa") + QChar(0) + QStringLiteral("mple.test"), "s @example.test",
                               "\"s\"@example.test"};
    for (const QString &sender : senders) {
        SCOPED_TRACE(sender.toStdString());
        doc->ED_From.setText(sender);
        // Each sender is refused with the message for a missing From, and the run exits with 1.
        const QlmRun refused = runQlm(home, {"send", saveDocument()});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.contains("Errore - Manca il campo From!")) << refused.err.toStdString();
    }
    // Three connections in all: the delivery and report of the first run, and the report of the
    // second. No bad sender opened one.
    EXPECT_EQ(srv.connectionCount(), 3);
}

TEST_F(QlmSend, MailboxRules)
{
    const struct {
        const char *address;
        bool mailbox;
    } cases[] = {
        {"anna@example.org", true},
        {"anna.o'neil+news@sub.example-shop.museum", true},
        {"root@localhost", true},
        {"x@[192.0.2.1]", true},
        {"x@[IPv6:2001:db8::1]", true},
        {"d@example.test> NOTIFY=SUCCESS", false},
        {"s@example.test> SIZE=1 AUTH=<x@evil.test>", false},
        {"<e@example.org>", false},
        {"b c@example.org", false},
        {"\"q\"@example.org", false},
        {"a@b@example.org", false},
        {"@example.org", false},
        {"a@", false},
        {".a@example.org", false},
        {"a..b@example.org", false},
        {"a@example..org", false},
        {"a@-example.org", false},
        {"a@example.org\r\nRSET", false},
        {"a@example.org\t", false},
        {"a@[1.2.3.4", false},
    };
    // Mail_IsMailbox is static, so it is called here without any document. Plain, quoted-character
    // and bracketed IP addresses pass. Brackets, spaces, quotes, a second @, empty parts, stray
    // dots and hyphens, and CR, LF or tab are refused.
    for (const auto &c : cases)
        EXPECT_EQ(Dlg_Mail::Mail_IsMailbox(QString::fromUtf8(c.address)), c.mailbox) << c.address;
    // NUL in the local part and U+0085 in the domain are refused, while accented letters pass in
    // both parts.
    EXPECT_FALSE(Dlg_Mail::Mail_IsMailbox(QStringLiteral("a") + QChar(0) + QStringLiteral("@example.org")));
    EXPECT_FALSE(Dlg_Mail::Mail_IsMailbox(QStringLiteral("a@exam") + QChar(0x85) + QStringLiteral("ple.org")));
    EXPECT_TRUE(Dlg_Mail::Mail_IsMailbox(QString::fromUtf8("jos\xc3\xa9@caf\xc3\xa9.example")));
}

// The reason as the run meets it, from a server never reached: a connection
// the system refuses, a host name nobody knows (a run here, with short
// time-outs; qlm would wait minutes for its own).
TEST_F(QlmSend, TheReasonOfAServerNeverReached)
{
    // The probe asks the system for a free port and then closes at the end of the block, so a
    // connection to that port is refused.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    // A single retry keeps the failing runs short.
    main->Prefs_SMTPRetries = 1;
    addRows(2);
    const struct {
        QString host;
        quint16 port;
        const char *reason;
    } cases[] = {
        {QStringLiteral("127.0.0.1"), closed, "Connection refused"},
        {QStringLiteral("no-such-host.invalid"), 25, "Host not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        setServer(c.port, c.host);
        // RunTrouble watches the document while the run goes on and keeps the reason the run met.
        cli::RunTrouble trouble(*doc);
        // This sends in this process instead of starting qlm, so the 20-second limit stays in the
        // test's hands.
        ASSERT_TRUE(send(Dlg_Mail::ModeRun, 20000));
        EXPECT_TRUE(trouble.reason().contains(c.reason)) << trouble.reason().toStdString();
        // Both rows end up in the status's third figure, and none in the first two.
        EXPECT_EQ(doc->DeliveryStatus, "0/0/2");
    }
}

TEST_F(QlmSend, TheProgressBarKeepsItsWidthAndTheRunsFigures)
{
    // The report stage counts its own single recipient.
    doc->SMTP_TotalRecipients = 1;
    // The bar's total comes from Report_TotalRecipients, not from SMTP_TotalRecipients: 3000
    // against 1 here.
    doc->Report_TotalRecipients = 3000;
    const struct {
        int sent;
        const char *starts;
    } cases[] = {
        {3000, "[##############################] 3000/3000  "},
        {1500, "[###############               ] 1500/3000  "},
        {0, "[                              ] 0/3000  "},
        {4000, "[##############################] 4000/3000  "},
    };
    for (const auto &c : cases) {
        doc->SMTP_TotalMailSent = c.sent;
        const QString line = cli::progressLine(*doc);
        EXPECT_TRUE(line.startsWith(c.starts)) << line.toStdString();
        // Whatever the figures, the line stays within 90 characters.
        EXPECT_LE(line.size(), 90) << line.toStdString();
    }
}

} // namespace
