/*
 * Tests the spam check: the rule findings shown in one report window that is reused across checks,
 * the single alert shown when nothing is found, the message built for SpamAssassin from the
 * recipient a run would send to first, and a real SpamAssassin score when the program is
 * installed. The fixture fills a document with a capitalised subject, a "clicca qui" body, a
 * free-mail sender and four recipients in different states. withoutSpamAssassin points the check
 * at a program that does not exist, so the report does not depend on the machine. rowTexts
 * collects one column of a list for comparison.
 */
#include "content/Dlg_SpamReport.h"
#include "content/SpamAssassin.h"
#include "content/SpamRules.h"
#include "support/EventLoop.h"
#include "support/MainFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qlm::test {
namespace {

class SpamCheckTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The subject is in capitals and holds a month and a year; neither counts as missing a
        // date or a serial number.
        doc->ED_Subject.setText(QStringLiteral("OFFERTA DI MARZO 2025"));
        doc->ED_Body.setText(QStringLiteral("Ciao [Nome],\rclicca qui per vedere i prezzi di marzo.\r"));
        doc->ED_From.setText(QStringLiteral("offerte@gmail.com"));
        doc->Ed_Name.setText(QStringLiteral("Negozio"));
        doc->ED_SMTPHostAdress.setText(QStringLiteral("smtp.example.com"));
        // With CheckCustom on, the bulk-mode (Bcc) finding is absent. Turned off later, with a
        // default To header set, it brings that finding.
        doc->CheckCustom.setValue(true);
        // Bruno is unticked and Dario already sent; Carla failed and is sent again, so she is the
        // first recipient a run would send to.
        const struct {
            const char *first, *email;
            bool ticked;
            const char *status;
        } rows[] = {
            {"Bruno", "abuse@example.org", false, ""},
            {"Dario", "dario@example.org", true, "Sent"},
            {"Carla", "carla@example.org", true, "Failed"},
            {"Anna", "anna@example.org", true, ""},
        };
        for (const auto &r : rows) {
            const int row = doc->LB_AddrList.addFolder({QString(), r.first, QStringLiteral("Verdi"), r.email});
            doc->LB_AddrList.setCellCheck(row, r.ticked);
            doc->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, r.status);
        }
        // The document is cleared after the setup, and the menus refreshed, so the checks can show
        // that the spam check itself changes nothing.
        doc->DocHasChanged = false;
        doc->EnableMenuItems();
    }

    // No SpamAssassin, whatever the machine has.
    void withoutSpamAssassin() { doc->Spam_AssassinCheck().program = home.path() + QStringLiteral("/no-such-program"); }

    // Collects column col of every row, in row order.
    static QStringList rowTexts(const ListBox &list, int col = 0)
    {
        QStringList texts;
        for (int r = 0; r < list.rowCount(); ++r)
            texts << list.cell(r, col);
        return texts;
    }
};

TEST_F(SpamCheckTest, TheMessageMenuShowsTheFindingsInOneReusedWindow)
{
    withoutSpamAssassin();
    const QString status = doc->StatusMessage.text();
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("JunkscopeApplyRules")));

    // A single beep comes with the report.
    EXPECT_EQ(presenter.beeps, 1);
    // The progress dialog is shown first, then the report.
    EXPECT_EQ(presenter.shownDialogs, (QStringList{"Dlg_FileProgress", "Dlg_SpamReport"}));
    ASSERT_TRUE(doc->Spam_Report);
    Dlg_SpamReport &report = *doc->Spam_Report;
    EXPECT_TRUE(report.isOpen());

    // The expected count comes from the same rules applied to the same document, so adding a rule
    // does not break this test.
    const QList<SpamRules::Finding> expected = SpamRules::findings(doc->Mail_Junkscope());
    const QStringList texts = rowTexts(report.LB_SpamAlerts);
    ASSERT_EQ(texts.size(), expected.size());
    EXPECT_EQ(report.title(), QStringLiteral("%1 avvisi trovati.").arg(texts.size()));
    const struct {
        const char *text;
        int picture;
    } rows[] = {
        {"Subject is capitalized", Dlg_SpamReport::IconStop},
        {"Subject doesn't start with a header like [News], [List], [In review]", Dlg_SpamReport::IconNote},
        {"Body contains \"clicca qui\"", Dlg_SpamReport::IconStop},
        {"From is an anonymous free address: \"offerte@gmail.com\"", Dlg_SpamReport::IconAlert},
        // Row 0 is unticked, yet it is on the list.
        {"Current recipient list contains an e-mail address containing \"abuse@\" [Line:0]", Dlg_SpamReport::IconAlert},
    };
    // Each expected finding is looked up by its text, and its icon is checked; the whole list is
    // printed when a finding is missing.
    for (const auto &row : rows) {
        const int at = int(texts.indexOf(QString::fromUtf8(row.text)));
        ASSERT_GE(at, 0) << row.text << "\n" << qPrintable(texts.join('\n'));
        EXPECT_EQ(report.LB_SpamAlerts.rowPicture(at), row.picture) << row.text;
    }
    // A year is a serial number; the month is a date; one message each is no bulk.
    for (const char *absent : {"Subject doesn't contain a frequency serial number",
                               "Subject doesn't contain date or month name (e.g December 10, 2004)",
                               "Message is set to be sent in bulk mode (Bcc)"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(absent))) << absent;
    // With the program missing, the report says so and hides the SpamAssassin test list.
    EXPECT_EQ(report.ST_SpamAssassin.text(), QStringLiteral("SpamAssassin non è disponibile su questo computer."));
    EXPECT_FALSE(report.LB_SpamAssassinTests.visible());

    // The check changed nothing of the document.
    EXPECT_FALSE(doc->DocHasChanged);
    EXPECT_EQ(doc->StatusMessage.text(), status);
    // The failed status of Carla's row is still there, so the check wrote nothing to the list.
    EXPECT_EQ(doc->LB_AddrList.cell(2, Dlg_Mail::ColStatus), QStringLiteral("Failed"));

    // Checked again while it is open, the same window shows the new findings.
    doc->CheckCustom.setValue(false);
    doc->ED_DefaultToHeader.setText(QStringLiteral("Clienti <clienti@example.com>"));
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("JunkscopeApplyRules")));
    // The window is still shown only once: the second check refills the open report instead of
    // showing it again.
    EXPECT_EQ(presenter.shownDialogs.count(QStringLiteral("Dlg_SpamReport")), 1);
    EXPECT_TRUE(rowTexts(report.LB_SpamAlerts).contains(QStringLiteral("Message is set to be sent in bulk mode (Bcc)")));
    report.PB_Close.push();
    EXPECT_FALSE(report.isOpen());

    // Shown again once closed; closing it stops a SpamAssassin still at work.
    const QString slow = home.path() + QStringLiteral("/slow-spamassassin");
    // The script reads its input and then sleeps for 30 seconds, so the check is still running
    // when the report is closed.
    QFile script(slow);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncat >/dev/null\nexec sleep 30\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    doc->Spam_AssassinCheck().program = slow;
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("JunkscopeApplyRules")));
    // Once closed, the report is shown again, so it now counts two showings.
    EXPECT_EQ(presenter.shownDialogs.count(QStringLiteral("Dlg_SpamReport")), 2);
    EXPECT_TRUE(doc->Spam_AssassinCheck().isRunning());
    report.PB_Close.push();
    EXPECT_FALSE(doc->Spam_AssassinCheck().isRunning());
}

TEST_F(SpamCheckTest, WithoutFindingsOnlyAMessageShows)
{
    withoutSpamAssassin();
    doc->ED_Subject.setText(QStringLiteral("[News] Novità di Marzo 12"));
    // A body of exactly BodyLengthLimit characters raises no finding.
    doc->ED_Body.setText(QString(SpamRules::BodyLengthLimit, QLatin1Char('x')));
    doc->ED_From.setText(QStringLiteral("news@example.com"));
    doc->LB_AddrList.deleteAllRows();
    // The item is chosen by its text, so the index of "100" is not hard-coded.
    doc->Pop_BulkNum.setListIndex(int(doc->Pop_BulkNum.indexOfText(QStringLiteral("100"))));
    ASSERT_EQ(doc->Pop_BulkNum.currentText(), QStringLiteral("100"));

    // With no findings, Mail_Junkscope returns an empty string, and Mail_SpamCheck only beeps and
    // shows the alert.
    EXPECT_EQ(doc->Mail_Junkscope(), QString());
    doc->Mail_SpamCheck();
    EXPECT_EQ(presenter.beeps, 1);
    EXPECT_EQ(presenter.alertMessages,
              QStringList{"Il testo non contiene alcuna parola tipicamente usata in messaggi di posta indesiderata."});
    EXPECT_FALSE(presenter.shownDialogs.contains(QStringLiteral("Dlg_SpamReport")));
}

// What SpamAssassin reads is the message a run would send first: the first
// ticked row not yet sent (a failed one is sent again), merged.
TEST_F(SpamCheckTest, TheFirstRecipientsMessageIsBuiltAsARunWould)
{
    QString why;
    // The why argument is filled only when no message can be built.
    const QByteArray eml = doc->Spam_FirstRecipientMessage(&why);
    ASSERT_FALSE(eml.isEmpty()) << why.toStdString();
    EXPECT_TRUE(eml.contains("\r\nSubject: OFFERTA DI MARZO 2025\r\n")) << eml.left(400).toStdString();
    EXPECT_TRUE(eml.contains("To: Carla Verdi <carla@example.org>\r\n"));
    EXPECT_TRUE(eml.contains("Ciao Carla,"));
    // The message is given without the SMTP end-of-data line.
    EXPECT_FALSE(eml.endsWith("\r\n.\r\n"));
    EXPECT_TRUE(doc->msgSubject.isEmpty()); // the run's working copies were only borrowed

    // The changes add up: the web-page case runs with the rows already deleted, yet its reason
    // must still name the web page.
    for (const auto &[change, reason] :
         {std::pair<std::function<void()>, const char *>{[this] { doc->LB_AddrList.deleteAllRows(); },
                                                         "nessun destinatario"},
          {[this] { doc->PopupFormat.setListIndex(Dlg_Mail::FormatWebPage); }, "pagina web"}}) {
        change();
        why.clear();
        EXPECT_TRUE(doc->Spam_FirstRecipientMessage(&why).isEmpty());
        EXPECT_TRUE(why.contains(QLatin1String(reason))) << why.toStdString();
    }
}

TEST_F(SpamCheckTest, TheRealSpamAssassinScoresTheMessageInTheReport)
{
    if (QStandardPaths::findExecutable(QStringLiteral("spamassassin")).isEmpty())
        GTEST_SKIP() << "spamassassin is not installed (Debian package spamassassin)";
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("JunkscopeApplyRules")));
    Dlg_SpamReport &report = doc->Spam_ReportDialog();
    SpamAssassinCheck &check = doc->Spam_AssassinCheck();
    // While SpamAssassin works, the status line says it is examining the message; the wait below
    // allows up to 90 seconds.
    EXPECT_TRUE(report.ST_SpamAssassin.text().contains(QLatin1String("sta esaminando")));
    ASSERT_TRUE(runUntil([&] { return !check.isRunning(); }, 90000));

    const SpamAssassinCheck::Result &r = check.result();
    ASSERT_EQ(r.status, SpamAssassinCheck::Status::Done) << r.error.toStdString();
    EXPECT_GT(r.required, 0);
    ASSERT_FALSE(r.tests.isEmpty());
    QStringList names;
    for (const SpamAssassinCheck::Test &t : r.tests) {
        // Every test name reported is made of capitals, digits and underscores.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9_]+$")).match(t.name).hasMatch()) << t.name.toStdString();
        names << t.name;
    }
    // The sender's free-mail address is in the message it read.
    EXPECT_TRUE(names.contains(QStringLiteral("FREEMAIL_FROM"))) << names.join(' ').toStdString();
    EXPECT_TRUE(report.ST_SpamAssassin.text().startsWith(QLatin1String("Punteggio SpamAssassin: ")));
    // Column 1 of the report's test list holds the same names, in the same order as the result.
    EXPECT_EQ(rowTexts(report.LB_SpamAssassinTests, 1), names);
    EXPECT_TRUE(report.LB_SpamAssassinTests.visible());
}

} // namespace
} // namespace qlm::test
