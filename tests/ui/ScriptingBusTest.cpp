// The desktop program driven by scripts over a session bus of the test's
// own: the real quilmar-mailer, offscreen, in a private home, commanded with
// qlm script and gdbus, its document read back with Describe.
#include "support/EventLoop.h"
#include "support/PrivateSessionBus.h"
#include "support/QlmProcess.h"
#include "support/RealSmtpServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include <unistd.h>

using namespace qlm::test;

namespace {

// Two folder paths, either left empty when the program's report lacks its line.
struct Folders {
    QString prefs;
    QString lists;
};

// Where the program of this home keeps its settings and lists.
Folders foldersOf(const TempHome &home)
{
    // Runs the command-line tool's env command for this home and keeps, for the lines starting
    // with preferences or lists and a tab, everything after the first tab.
    Folders f;
    const QlmRun env = runQlm(home, {"env"});
    for (const QString &line : env.text().split('\n')) {
        if (line.startsWith("preferences\t"))
            f.prefs = line.section('\t', 1);
        else if (line.startsWith("lists\t"))
            f.lists = line.section('\t', 1);
    }
    return f;
}

// Each test gets its own session bus and home; SetUp points the child processes' environment at
// them.
class ScriptingBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an address the daemon did not start, and nothing below could reach the program.
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.config());
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // Offscreen lets the program start with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        // gui stays null when the test never called startProgram, as in a skipped test.
        if (gui) {
            gui->kill();
            gui->waitForFinished(10000);
        }
    }

    // Starts the program and waits until its scripting object answers.
    void startProgram()
    {
        gui = std::make_unique<QProcess>();
        gui->setProcessEnvironment(env);
        // The program's error output goes straight to the test's own, so its warnings appear in
        // the test log.
        gui->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gui->start(QStringLiteral(QLM_GUI_BINARY), {});
        ASSERT_TRUE(gui->waitForStarted(10000));
        // Polls Describe for up to 60 s and stops early if the program has exited; the next check
        // tells the two outcomes apart.
        ASSERT_TRUE(runUntil([&] { return script({"Describe"}).status == 0 || gui->state() != QProcess::Running; },
                             60000));
        ASSERT_EQ(gui->state(), QProcess::Running);
    }

    // Runs program with args, or through a wrapper: prefix's first item is started and the rest of
    // prefix precedes program, e.g. setpriv, its options, then gdbus call. After 120 s the process
    // is killed and a default QlmRun comes back.
    QlmRun runWith(const QString &program, const QStringList &args, const QStringList &prefix = {})
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(prefix.isEmpty() ? program : prefix.first(),
                prefix.isEmpty() ? args : prefix.mid(1) + QStringList{program} + args);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(5000);
            return {};
        }
        // A crash reports status -1, so it never passes as exit code 0.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QlmRun script(const QStringList &args)
    {
        return runWith(QStringLiteral(QLM_QLM_BINARY), QStringList{"script"} + args);
    }
    // The reply of a command that must succeed.
    QString ok(const QStringList &args)
    {
        const QlmRun r = script(args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        // The trimmed reply, for comparing with a fixed text.
        return r.text().trimmed();
    }
    QJsonObject document()
    {
        const QlmRun r = script({"Describe"});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // Describe prints JSON whose document object holds the fields; output that does not parse
        // yields an empty object.
        return QJsonDocument::fromJson(r.out).object().value("document").toObject();
    }
    static QStringList emails(const QJsonObject &doc)
    {
        QStringList out;
        for (const QJsonValue &row : doc.value("rows").toArray())
            out << row.toObject().value("email").toString();
        return out;
    }
    // Returns three strings: the exit status as text, trimmed output and trimmed errors; callers
    // compare item 0 with "0" and search item 2.
    QStringList gdbus(const QString &method, const QStringList &args = {}, const QStringList &asUser = {})
    {
        const QlmRun r = runWith(QStringLiteral("gdbus"),
                                 QStringList{"call", "--session", "--dest", "it.torvane.QuilmarMailer",
                                             "--object-path", "/Scripting", "--method",
                                             "it.torvane.QuilmarMailer.Scripting." + method} +
                                     args,
                                 asUser);
        return {QString::number(r.status), r.text().trimmed(), r.err.trimmed()};
    }

    // Members are built before SetUp runs, so the bus and home already exist when the environment
    // is filled.
    PrivateSessionBus bus{true};
    TempHome home;
    QProcessEnvironment env;
    std::unique_ptr<QProcess> gui;
};

} // namespace

TEST_F(ScriptingBus, EveryCommandReachesTheRunningProgram)
{
    // Read before the program starts, so the account file can be written into the preferences
    // folder first.
    const Folders folders = foldersOf(home);
    ASSERT_FALSE(folders.prefs.isEmpty());
    RealSmtpServer smtp;
    // A missing server only skips the mail parts; any other start failure fails the test.
    const bool haveSmtp = smtp.start({});
    ASSERT_TRUE(haveSmtp || smtp.unavailable()) << smtp.error().toStdString();
    if (haveSmtp) {
        // One account line aimed at the local server's port, selected later by name in lower case.
        ASSERT_TRUE(writeFile(folders.prefs + "/Accounts",
                              QStringLiteral("Locale\t\t127.0.0.1:%1\tprova@example.org\t\tProva\t\t0\t\t\t0\t\t0"
                                             "\t0\t\t0\t0\t0\t0\t0\n")
                                  .arg(smtp.port())
                                  .toUtf8()));
    }
    // A small regular file with a PDF header, to attach later.
    ASSERT_TRUE(writeFile(home.path() + "/listino.pdf", "%PDF-1.4 listino"));

    startProgram();

    // Recipients: a record, a free list through gdbus, a removal.
    EXPECT_EQ(ok({"ImportRecord", "Mario\\Rossi\\ACME\\a@x.it,b@x.it,d@x.it\\uno"}), "3 utenti nella Lista");
    // The reply tuple reads 4 users, so the text without an address adds nobody.
    EXPECT_EQ(gdbus("AddRecipients", {"Luisa <c@x.it>, missing value"}),
              QStringList({"0", "('4 utenti nella Lista',)", ""}));
    EXPECT_EQ(ok({"DELE", "b@x.it"}), "3 utenti nella Lista");

    // The message.
    ok({"SetSubject", "Offerta per [Nome]"});
    ok({"SetBody", "Gentile [Nome],\necco il listino."});
    // The values set here come back differently from Describe: format 3 as 4 and prio 9 as
    // priority 2.
    ok({"SetFormat", "3"});
    ok({"prio", "9"});
    ok({"SetAttachmentEncoding", "2"});
    ok({"AddAttachment", home.path() + "/listino.pdf"});
    // A device is refused with status 1 because it is not a regular file.
    QlmRun refused = script({"AddAttachment", "/dev/zero"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("non è un file normale")) << refused.err.toStdString();

    // Lists.
    EXPECT_EQ(ok({"SaveListAs", "Clienti"}), "3 utenti nella Lista");
    const QString listFile = folders.lists + "/Clienti";
    EXPECT_TRUE(QFile::exists(listFile));
    // The name clash ignores case, and SelectList below likewise finds the list by its lower-case
    // name.
    refused = script({"SaveListAs", "CLIENTI"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Esiste già")) << refused.err.toStdString();
    ok({"AddRecipients", "e@x.it"});
    ok({"SaveList"});
    EXPECT_TRUE(readFile(listFile).contains("e@x.it"));
    // An empty list name clears the recipients.
    ok({"SelectList", ""});
    EXPECT_TRUE(emails(document()).isEmpty());
    EXPECT_EQ(ok({"SelectList", "clienti"}), "4 utenti nella Lista");

    QJsonObject doc = document();
    EXPECT_EQ(emails(doc), QStringList({"a@x.it", "d@x.it", "c@x.it", "e@x.it"}));
    const QJsonObject first = doc.value("rows").toArray().first().toObject();
    EXPECT_EQ(first.value("firstName").toString(), "Mario");
    EXPECT_EQ(first.value("company").toString(), "ACME");
    EXPECT_EQ(first.value("optional").toArray().first().toString(), "uno");
    EXPECT_EQ(doc.value("subject").toString(), "Offerta per [Nome]");
    // The body's line break comes back as a carriage return.
    EXPECT_EQ(doc.value("body").toString(), "Gentile [Nome],\recco il listino.");
    EXPECT_EQ(doc.value("format").toInt(), 4);
    EXPECT_EQ(doc.value("priority").toInt(), 2);
    EXPECT_EQ(doc.value("attachmentEncoding").toInt(), 2);
    EXPECT_EQ(doc.value("attachments").toArray().size(), 1);
    EXPECT_EQ(doc.value("list").toString(), "Clienti");

    // Sending: refused while the document lacks a sender, then a test run
    // that goes to the sender alone.
    refused = script({"Send", "0"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Invio rifiutato")) << refused.err.toStdString();
    if (haveSmtp) {
        ok({"SelectAccount", "locale"});
        ok({"SetTestMode", "1"});
        // In test mode only the sender receives the message, with a return-receipt header; the
        // test then waits until Describe stops reporting sending.
        EXPECT_EQ(ok({"Send", "1"}), "Invio avviato");
        ASSERT_TRUE(smtp.waitForMessages(1, 30000)) << smtp.log().toStdString();
        EXPECT_EQ(smtp.messages().first().to, QList<QByteArray>{"prova@example.org"});
        EXPECT_TRUE(smtp.messages().first().data.contains("Disposition-Notification-To"))
            << "the return receipt asked for";
        EXPECT_TRUE(runUntil([&] { return !document().value("sending").toBool(); }, 30000));
    }

    // Documents: a new one, closed again; the first stays.
    ok({"NewDocument"});
    EXPECT_TRUE(emails(document()).isEmpty());
    ok({"SetSubject", "Seconda"});
    ok({"CloseDocument"});
    // Closing the new document brings the first one back, so the subject is not Seconda.
    EXPECT_NE(document().value("subject").toString(), "Seconda");

    // The example script fills a document of its own and sends it in test mode.
    if (haveSmtp) {
        // runWith reads the member env, so the example script learns where the tool is through
        // QLM.
        env.insert("QLM", QStringLiteral(QLM_QLM_BINARY));
        const QlmRun example =
            runWith(QStringLiteral("bash"), {QStringLiteral(QLM_TEST_FIXTURES "/../../examples/test-mailing.sh"),
                                             "Locale", home.path() + "/listino.pdf"});
        EXPECT_EQ(example.status, 0) << example.err.toStdString();
        // Finds the example's message by its subject and requires that it went only to the sender
        // and carries the attachment.
        const auto exampleArrived = [&] {
            for (const ReceivedMail &m : smtp.messages())
                if (m.data.contains("Subject: Le offerte di questo mese per"))
                    return m.to == QList<QByteArray>{"prova@example.org"} && m.data.contains("listino.pdf");
            return false;
        };
        EXPECT_TRUE(runUntil(exampleArrived, 30000)) << smtp.log().toStdString();
        doc = document();
        EXPECT_EQ(emails(doc).size(), 3);
        EXPECT_TRUE(doc.value("testMode").toBool());
    }

    // What the caller gets wrong.
    EXPECT_EQ(script({"Nonesiste"}).status, 2);
    EXPECT_EQ(script({"SetFormat", "tre"}).status, 2);
    EXPECT_EQ(script({"SetSubject"}).status, 2);
    EXPECT_EQ(script({"NewDocument", "x"}).status, 2);
    EXPECT_EQ(gui->state(), QProcess::Running);
}

TEST_F(ScriptingBus, OnlyTheUserWhoRunsTheProgramMayCommandIt)
{
    // Switching to uid and gid 65534 needs root and setpriv; otherwise the test is skipped.
    if (::getuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to call as another user";
    startProgram();
    ok({"SetSubject", "Mia"});
    const QStringList nobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // Calls made as the other user fail with AccessDenied and change nothing, so the subject stays
    // as set.
    const QStringList other = gdbus("SetSubject", {"Altrui"}, nobody);
    EXPECT_NE(other.at(0), "0");
    EXPECT_TRUE(other.at(2).contains("AccessDenied")) << other.join(" | ").toStdString();
    EXPECT_NE(gdbus("Describe", {}, nobody).at(0), "0");
    EXPECT_EQ(document().value("subject").toString(), "Mia");
}
