// qlm send --at waits for its moment and --resume-after goes on after the
// recipient named, both with the real program.
#include "cli/Cli.h"
#include "delivery/DeliverySupport.h"
#include "support/QlmProcess.h"
#include "support/ScriptedServer.h"

#include <QFile>

#include <signal.h>

using namespace qlm;
using namespace qlm::test;

namespace {

// Every test starts from the same document: it is aimed at the scripted server, and Mario, Luisa
// and Anna are added in that order. statusesIn returns the statuses in this same row order.
class QlmSendSchedule : public DeliveryFixture {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it provides the document that setServer and
        // addRow change.
        DeliveryFixture::SetUp();
        setServer(srv.port());
        addRow(QStringLiteral("Mario"), QStringLiteral("mario@example.org"));
        addRow(QStringLiteral("Luisa"), QStringLiteral("luisa@example.org"));
        addRow(QStringLiteral("Anna"), QStringLiteral("anna@example.org"));
    }
    // The document is saved as campagna.qlm in the test home and its path is returned. EXPECT_TRUE
    // marks a failed save but lets the test go on to report what qlm then says.
    QString saveDocument()
    {
        doc->Mailfile = home.path() + QStringLiteral("/campagna.qlm");
        EXPECT_TRUE(doc->Document_Save());
        return doc->Mailfile;
    }
    QStringList statusesIn(const QString &file)
    {
        // The file is loaded into a fresh window, so the statuses come from what qlm wrote to disk
        // and not from the fixture's document in memory.
        Dlg_Mail *d = main->Document_NewWindow();
        d->Mailfile = file;
        EXPECT_TRUE(d->Document_Load());
        QStringList out;
        for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
            out << d->LB_AddrList.cell(r, Dlg_Mail::ColStatus);
        return out;
    }
    static QStringList session(const QStringList &messages)
    {
        // The greeting and the EHLO reply open every connection, and the exchanges for each
        // message follow them.
        return QStringList{"S: 220 a", "C~ ^EHLO ", "S: 250 a"} + messages;
    }
    // The signals a waiting qlm ends its wait on are in its hands.
    static bool catchesStopSignals(const QProcess &p)
    {
        // This reads Linux's per-process status file. If the file cannot be opened, for example
        // because the process has already gone, the answer is false and runUntil keeps polling.
        QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:")) {
                // SigCgt is a hexadecimal mask in which bit n-1 stands for signal n. SIGINT,
                // signal 2, is bit 1 and SIGTERM, signal 15, is bit 14, so wanted is 0x4002.
                const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
                const quint64 wanted = (quint64(1) << (SIGINT - 1)) | (quint64(1) << (SIGTERM - 1));
                // Both handlers must be in place, because the test sends each signal in turn.
                return (mask & wanted) == wanted;
            }
        }
        return false;
    }
    // As a member, the server already listens when SetUp runs, so its port can go into the
    // document.
    ScriptedServer srv;
};

// An invalid QDateTime means the text is refused. Whole minutes and seconds are both accepted, and
// so is the leap day of 2028. Days the calendar lacks (31 April, 29 February 2030), hour 24, a
// date with no time and words are all refused.
TEST_F(QlmSendSchedule, MomentsAreParsedAsTheCalendarHasThem)
{
    const struct {
        const char *text;
        QDateTime moment; // invalid: refused
    } cases[] = {
        {"2030-04-10 10:30", QDateTime(QDate(2030, 4, 10), QTime(10, 30))},
        {"2030-04-10 09:05:30", QDateTime(QDate(2030, 4, 10), QTime(9, 5, 30))},
        {"2028-02-29 00:00", QDateTime(QDate(2028, 2, 29), QTime(0, 0))},
        {"2030-04-31 10:00", {}},
        {"2030-02-29 10:00", {}},
        {"2030-04-10 24:00", {}},
        {"2030-04-10", {}},
        {"domani 10:00", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cli::parseSendMoment(QString::fromLatin1(c.text)), c.moment) << c.text;
    // With now at 10:30:59, a moment at 10:30, in the same minute, has not passed. A moment at
    // 10:29 has passed.
    const QDateTime now(QDate(2030, 4, 10), QTime(10, 30, 59));
    EXPECT_FALSE(cli::sendMomentHasPassed(QDateTime(QDate(2030, 4, 10), QTime(10, 30)), now));
    EXPECT_TRUE(cli::sendMomentHasPassed(QDateTime(QDate(2030, 4, 10), QTime(10, 29)), now));
}

TEST_F(QlmSendSchedule, BadMomentsAndUnknownRecipientsSendNothing)
{
    // Every case runs against the same saved file, so the checks at the end prove that no case
    // connected or marked anything.
    const QString file = saveDocument();
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"--at", "2001-01-01 10:00"}, 2, "2001-01-01 10:00 has passed already; nothing was sent"},
        {{"--at", "2030-04-31 10:00"}, 2, "--at expects a moment of the calendar"},
        {{"--at"}, 2, "a document expected"},
        {{"--resume-after", ""}, 2, "a document expected"},
        {{"--resume-after", "nessuno@example.org"}, 1,
         "no recipient matches \"nessuno@example.org\" (names, addresses, fields 1 to 10 and companies are "
         "searched); nothing was marked or sent"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        // An exit status of 2 answers arguments qlm cannot use, and a value or document missing
        // after --at or --resume-after counts as one. An unknown recipient gives 1.
        const QlmRun run = runQlm(home, QStringList{"send", file} + c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    EXPECT_EQ(srv.connectionCount(), 0);
    // Three empty statuses: nothing was marked Sent, so --resume-after marked nothing either.
    EXPECT_EQ(statusesIn(file), QStringList(3, ""));
}

// A document that could not be sent is refused before the wait, not when
// its moment comes.
TEST_F(QlmSendSchedule, AFailingDocumentIsRefusedBeforeTheWait)
{
    // An empty subject makes the document fail its check, and qlm must say so at once rather than
    // an hour later.
    doc->ED_Subject.setText(QString());
    const QString file = saveDocument();
    const QString later = QDateTime::currentDateTime().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QlmRun run = runQlm(home, {"send", file, "--at", later});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Errore - manca il campo soggetto!")) << run.err.toStdString();
}

TEST_F(QlmSendSchedule, TheRunWaitsForItsMomentAndGoesOnAfterTheRecipientNamed)
{
    // Only Anna's message is scripted. Mario and Luisa come before the recipient named, so the run
    // must not send to them.
    QStringList script = session(oneMessage(QStringLiteral("anna@example.org"), true));
    srv.addConnection(script);
    const QString file = saveDocument();
    const QDateTime moment = QDateTime::currentDateTime().addSecs(2);
    // The name is given with other capitals and only part of the address, so the match ignores
    // case and accepts a partial address.
    const auto process = startQlm(home, {"send", file, "--at", moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                         "--resume-after", "LUISA@example"});
    QDateTime firstConnection;
    ASSERT_TRUE(runUntil(
        [&] {
            // This records the moment the server first sees a connection, so it can later be
            // compared with the scheduled moment.
            if (!firstConnection.isValid() && srv.connectionCount() > 0)
                firstConnection = QDateTime::currentDateTime();
            return process->state() == QProcess::NotRunning;
        },
        30000));
    const QlmRun run = finishQlm(*process);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    ASSERT_TRUE(firstConnection.isValid());
    // The moment is passed to qlm with whole seconds only, so its milliseconds are dropped before
    // comparing. For example, 10:00:02.750 is compared as 10:00:02.000.
    EXPECT_GE(firstConnection, moment.addMSecs(-moment.time().msec())) << "nothing before the moment";
    // All three rows end as Sent, but only Anna's message was scripted, so the rows up to Luisa
    // were marked without a message.
    EXPECT_EQ(statusesIn(file), QStringList(3, "Sent"));
    // Not on a terminal: no countdown line.
    EXPECT_FALSE(run.err.contains("the run starts at")) << run.err.toStdString();
}

TEST_F(QlmSendSchedule, AStopSignalEndsTheWaitWithoutSending)
{
    const QString file = saveDocument();
    const QString later = QDateTime::currentDateTime().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const struct {
        int sig;
        const char *name;
    } cases[] = {{SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"}};
    // Each signal gets its own run against the same file. That file stays unsent because the wait
    // always ends first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = startQlm(home, {"send", file, "--at", later});
        // Signalling before qlm catches the signal would let the default action kill it, and then
        // no cancel message would appear.
        ASSERT_TRUE(runUntil([&] { return catchesStopSignals(*process); }, 30000));
        signalQlm(*process, c.sig);
        const QlmRun run = finishQlm(*process, 10000);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("cancelled by %1 while waiting for the moment; nothing was sent")
                                         .arg(QString::fromLatin1(c.name))))
            << run.err.toStdString();
    }
    // No connection in either run, and no status written.
    EXPECT_EQ(srv.connectionCount(), 0);
    EXPECT_EQ(statusesIn(file), QStringList(3, ""));
}

} // namespace
