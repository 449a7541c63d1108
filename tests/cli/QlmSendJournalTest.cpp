// qlm send killed outright in the middle of a large run and started again
// until it ends: the run's journal keeps everyone who got the message from
// getting it again.
#include "delivery/DeliverySupport.h"
#include "delivery/RunJournal.h"
#include "support/QlmProcess.h"
#include "support/RealSmtpServer.h"
#include "support/StartOrSkip.h"

#include <QFile>
#include <QHash>

#include <iostream>
#include <random>

using namespace qlm;
using namespace qlm::test;

namespace {

class QlmSendJournal : public DeliveryFixture {
protected:
    static constexpr int Recipients = 3000;
    static constexpr int Connections = 5;

    static QString address(int i) { return QStringLiteral("r%1@example.org").arg(i); }

    // How often each address got a message (the report, when mailed, is not one).
    static QHash<QByteArray, int> receivedPerRecipient(const RealSmtpServer &smtp)
    {
        QHash<QByteArray, int> counts;
        for (const ReceivedMail &m : smtp.messages())
            if (!m.data.contains("Subject: [Resoconto di invio"))
                for (const QByteArray &to : m.to)
                    ++counts[to];
        return counts;
    }
    static int twice(const QHash<QByteArray, int> &counts)
    {
        int extra = 0;
        for (const int n : counts)
            extra += n - 1;
        return extra;
    }
};

TEST_F(QlmSendJournal, KilledRunsStartedAgainSendToEveryoneOnce)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {});
    // A slow reply under load is no lost one: only the kills may cost a copy.
    main->Prefs_SMTPTimeOut = 30000;
    for (int i = 0; i < Recipients; ++i)
        addRow(QStringLiteral("N%1").arg(i), address(i));
    setConnections(Connections);
    setServer(smtp.port());
    doc->Mailfile = home.path() + QStringLiteral("/campagna.qlm");
    ASSERT_TRUE(doc->Document_Save());
    const QString file = doc->Mailfile;
    const QString journal = doc->Journal_File();

    // Kills at moments the server's count of messages sets, drawn once.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> at(Recipients / 20, Recipients * 17 / 20);
    QList<int> moments;
    for (int k = 0; k < 4; ++k)
        moments << at(random);
    std::sort(moments.begin(), moments.end());

    // A kill's copies show in the run after it: the server still takes what
    // was on its way, and the next run sends again what was never noted.
    int before = 0;
    for (int k = 0; k <= moments.size(); ++k) {
        const bool last = k == moments.size();
        QlmRun run;
        if (last) {
            run = runQlm(home, {"send", file});
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
        } else {
            const auto process = startQlm(home, {"send", file});
            ASSERT_TRUE(smtp.waitForMessages(moments.at(k), 30000)) << smtp.log().toStdString();
            ASSERT_EQ(process->state(), QProcess::Running) << "the run ended before the kill";
            signalQlm(*process, SIGKILL);
            ASSERT_TRUE(process->waitForFinished(10000));
            EXPECT_EQ(process->exitStatus(), QProcess::CrashExit);
            run.err = QString::fromUtf8(process->readAllStandardError());
            EXPECT_TRUE(QFile::exists(journal));
        }
        if (k > 0) {
            EXPECT_TRUE(run.err.contains("qlm send: the statuses of ")) << run.err.toStdString();
        }
        const QHash<QByteArray, int> counts = receivedPerRecipient(smtp);
        const int extra = twice(counts);
        if (k > 0) {
            std::cout << "[ journal  ] kill " << k << " at " << moments.at(k - 1) << " messages: " << extra - before
                      << " recipients sent twice (at most " << Connections << ")" << std::endl;
            // Only a message whose reply came as the kill fell can go twice:
            // one a connection.
            EXPECT_LE(extra - before, Connections);
        }
        before = extra;

        if (k == 0) {
            // What qlm info sees of a run cut short.
            const QlmRun info = runQlm(home, {"info", file});
            EXPECT_EQ(info.status, 0) << info.err.toStdString();
            EXPECT_TRUE(info.err.contains("qlm info: the statuses of "))
                << info.err.toStdString();
            const QString sent = info.text().section(QStringLiteral("\nsent\t"), 1).section(QLatin1Char('\n'), 0, 0);
            EXPECT_GE(sent.toInt(), int(counts.size()) - Connections) << info.text().toStdString();
            EXPECT_LE(sent.toInt(), int(counts.size())) << info.text().toStdString();
        }
    }

    const QHash<QByteArray, int> counts = receivedPerRecipient(smtp);
    std::cout << "[ journal  ] " << moments.size() << " kills, " << counts.size() << " recipients reached, "
              << twice(counts) << " sent twice in all" << std::endl;
    EXPECT_EQ(counts.size(), Recipients);
    for (int i = 0; i < Recipients; ++i) {
        EXPECT_GE(counts.value(address(i).toUtf8()), 1) << i;
    }
    EXPECT_LE(twice(counts), Connections * int(moments.size()));
    EXPECT_FALSE(QFile::exists(journal));

    Dlg_Mail *d = main->Document_NewWindow();
    d->Mailfile = file;
    ASSERT_TRUE(d->Document_Load());
    int sent = 0;
    for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
        sent += d->LB_AddrList.cell(r, Dlg_Mail::ColStatus) == QLatin1String("Sent") ? 1 : 0;
    EXPECT_EQ(sent, Recipients);
}

} // namespace
