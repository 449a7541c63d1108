// Delivery notices read back from a real POP3 mailbox (Debian's dovecot):
// from the window's Mail menu and from qlm bounces.
#include "document/Dlg_Bounces.h"
#include "support/MainFixture.h"
#include "support/QlmProcess.h"
#include "support/RealPopServer.h"

#include <QFile>

namespace qlm::test {
namespace {

// Reads a file from the fixtures' bounces folder. If it cannot be opened, the test records a
// failure naming the file, and the empty result then goes to the mailbox as it is.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(QLM_TEST_FIXTURES "/bounces/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A notice about an address the list does not hold, and plain mail.
const QByteArray kStranger = "From: MAILER-DAEMON@mx.example.net\r\nTo: news@bounce.test\r\n"
                             "Subject: failure notice\r\n\r\n<sconosciuto@example.net>:\r\n"
                             "550 5.1.1 no such user\r\n";
// These two are added after the five fixture notices, which puts seven messages in the mailbox,
// the count both summaries report.
const QByteArray kOrdinary = "From: Anna <anna@example.org>\r\nTo: news@bounce.test\r\nSubject: Re: Novita\r\n\r\n"
                             "Grazie, ricevuto!\r\n";

// Each test gets a real POP3 server holding seven messages, a document pointed at it as user news,
// and six list rows for the notices to mark.
class BounceMailbox : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A server that cannot run here skips the test. Any other start failure fails it. In both
        // cases nothing after this in SetUp runs.
        if (!pop.start({.user = QStringLiteral("news"), .password = QStringLiteral("pw")})) {
            if (pop.unavailable())
                GTEST_SKIP() << pop.error().toStdString();
            FAIL() << pop.error().toStdString();
        }
        for (const char *f : {"remote-refused.eml", "remote-full-orcpt-headers-only.eml", "local-unknown-user.eml",
                              "two-refused-one-delivered.eml", "delayed.eml"})
            ASSERT_TRUE(pop.addMessage(fixture(f)));
        ASSERT_TRUE(pop.addMessage(kStranger));
        ASSERT_TRUE(pop.addMessage(kOrdinary));

        // The server listens on a port it picks, so the address always carries the port.
        doc->ED_POPHostAddress.setText(QStringLiteral("127.0.0.1:%1").arg(pop.port()));
        doc->ED_POPAccountID.setText(QStringLiteral("news"));
        doc->PopAuth.setListIndex(1);
        // Rows start either as "Sent" or with no status. The empty ones must still become
        // "Failed". Uno's mixed-case address must still match the notice that writes it in lower
        // case.
        struct Row {
            const char *name, *address, *status;
        } rows[] = {{"Mario", "dead.rossi@list.example", "Sent"}, {"Anna", "full.bianchi@list.example", ""},
                    {"Uno", "Dead.Uno@List.Example", "Sent"},     {"Due", "dead.due@list.example", ""},
                    {"Luca", "slow.verdi@list.example", "Sent"},  {"Vivo", "vivo@list.example", "Sent"}};
        for (const Row &r : rows) {
            // Only the name (second cell) and the address (fourth cell) are filled.
            const int row = doc->LB_AddrList.addFolder(
                {QString(), QString::fromUtf8(r.name), QString(), QString::fromUtf8(r.address)});
            doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, QString::fromUtf8(r.status));
        }
    }

    // Returns "status|detail" for the first row whose address matches without regard to case. With
    // no such row it returns "(no row)", so the comparison fails and shows why.
    QString statusOf(const Dlg_Mail &d, const QString &address) const
    {
        for (int r = 0; r < d.LB_AddrList.rowCount(); ++r)
            if (d.LB_AddrList.cell(r, Dlg_Mail::ColEmail).compare(address, Qt::CaseInsensitive) == 0)
                return d.LB_AddrList.cell(r, Dlg_Mail::ColStatus) + QLatin1Char('|') +
                       d.LB_AddrList.cell(r, Dlg_Mail::ColDetail);
        return QStringLiteral("(no row)");
    }

    // Both tests call this, so the menu command and qlm bounces must leave the same marks. Each
    // failure carries the server's reply text as its detail.
    void expectMarked(const Dlg_Mail &d)
    {
        EXPECT_EQ(statusOf(d, "dead.rossi@list.example"),
                  "Failed|550 5.1.1 <dead.rossi@list.example>: Recipient address rejected: User unknown in virtual "
                  "mailbox table");
        EXPECT_EQ(statusOf(d, "full.bianchi@list.example"),
                  "Failed|552 5.2.2 <full.bianchi@list.example>: Mailbox full");
        EXPECT_TRUE(statusOf(d, "dead.uno@list.example").startsWith("Failed|550 5.1.1 <dead.uno@list.example>"));
        EXPECT_TRUE(statusOf(d, "dead.due@list.example").startsWith("Failed|550 5.1.1 <dead.due@list.example>"));
        // A delay is no failure, and nobody else is touched.
        EXPECT_EQ(statusOf(d, "slow.verdi@list.example"), "Sent|");
        EXPECT_EQ(statusOf(d, "vivo@list.example"), "Sent|");
    }

    RealPopServer pop;
};

TEST_F(BounceMailbox, TheMenuCommandMarksTheRowsAndDeletesOnlyTheNoticesUsed)
{
    // When the bounces dialog opens, it ticks removal of the notices used and presses OK, so the
    // command runs without a person.
    presenter.onDialog(QStringLiteral("Dlg_Bounces"), [](DialogModel &d) {
        auto &ask = static_cast<Dlg_Bounces &>(d);
        ask.CK_RemoveUsed.setValue(true);
        ask.PB_Ok.push();
    });
    // The menu path takes the password from the document. The command line takes it from
    // QLM_POP_PASSWORD.
    doc->ED_POPPassword.setText(QStringLiteral("pw"));
    // Clearing the flag first means the later check proves that the marking itself changed the
    // document.
    doc->DocHasChanged = false;
    doc->EnableMenuItems();
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuBounces")));

    expectMarked(*doc);
    EXPECT_TRUE(doc->DocHasChanged);
    ASSERT_FALSE(presenter.alertMessages.isEmpty());
    // The summary is the last alert. Seven messages were read and three were deleted, so 7 − 3 = 4
    // stay on the server.
    const QString summary = presenter.alertMessages.last();
    EXPECT_TRUE(summary.contains("Messaggi letti: 7")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Destinatari contrassegnati come \"Failed\": 4")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Notifiche eliminate dal server: 3")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("indirizzi che non sono nella lista: 2")) << summary.toStdString();
    // The three notices about list rows are gone; the delay, the two strangers and the plain mail stay.
    EXPECT_EQ(pop.messageCount(), 4) << pop.log().toStdString();
}

TEST_F(BounceMailbox, QlmBouncesWritesTheStatusesBackAndDeletesOnlyWhenAsked)
{
    // The address list is saved in the file so that the separate qlm process finds the rows to
    // mark.
    const QString file = home.path() + QStringLiteral("/notizie.qlm");
    main->Prefs_SaveAddressList = 1;
    doc->Mailfile = file;
    ASSERT_TRUE(doc->Document_Save());

    // The TLS library keeps per-thread state that a sanitized qlm would
    // report when the thread that read the mailbox ends.
    writeFile(home.path() + QStringLiteral("/lsan.supp"), "leak:libcrypto.so\nleak:libssl.so\n");
    // These variables go into this process's environment, which the qlm runs below start from.
    // They are unset after the refused login.
    qputenv("LSAN_OPTIONS", ("suppressions=" + home.path() + "/lsan.supp").toUtf8());
    qputenv("QLM_POP_PASSWORD", "pw");
    QlmRun run = runQlm(home, {"bounces", file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.text().toStdString();
    const QStringList lines = run.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four lines name the marked addresses with their replies, and two summary lines follow.
    ASSERT_EQ(lines.size(), 6) << run.text().toStdString();
    EXPECT_TRUE(lines[0].startsWith("dead.rossi@list.example\t550 5.1.1")) << lines[0].toStdString();
    EXPECT_EQ(lines[4], "messages 7, notices used 3, rows marked 4, deleted 0");
    EXPECT_EQ(lines[5], "left alone: 2 about addresses not in the list, 1 delay or success notices, 1 ordinary "
                        "mail, 0 unreadable");
    // Without --delete nothing leaves the server.
    EXPECT_EQ(pop.messageCount(), 7);

    // A fresh window loads the saved file, which shows that qlm wrote the statuses back.
    Dlg_Mail *read = main->Document_NewWindow();
    read->Mailfile = file;
    ASSERT_TRUE(read->Document_Load());
    expectMarked(*read);

    // Again, deleting: nothing new to mark, the three notices used go.
    run = runQlm(home, {"bounces", file, "--delete"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.text().contains("rows marked 0 (4 marked already), deleted 3")) << run.text().toStdString();
    EXPECT_EQ(pop.messageCount(), 4);

    // A refused login changes nothing and says why.
    qputenv("QLM_POP_PASSWORD", "wrong");
    run = runQlm(home, {"bounces", file, "--delete"});
    qunsetenv("QLM_POP_PASSWORD");
    qunsetenv("LSAN_OPTIONS");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Accesso alla casella POP3 rifiutato")) << run.err.toStdString();
    EXPECT_EQ(pop.messageCount(), 4);

    // A missing file argument and an unknown option are both usage errors and return status 2.
    EXPECT_EQ(runQlm(home, {"bounces"}).status, 2);
    EXPECT_EQ(runQlm(home, {"bounces", file, "--remove"}).status, 2);
}

} // namespace
} // namespace qlm::test
