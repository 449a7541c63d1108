/*
 * Runs qlm spam on documents the fixture saves, and reads from standard output one line per
 * finding, each with a weight, a tab and the text. A finding of weight 2 makes qlm exit with 1,
 * while weights 0 and 1 alone give 0. Argument errors give 2, and a missing document gives 1. When
 * spamassassin is installed, the output adds a summary line and one line per spamassassin test.
 */
#include "support/MainFixture.h"
#include "support/QlmProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

using qlm::Dlg_Mail;

namespace {

class QlmSpam : public qlm::test::MainFixture {
protected:
    // Every document has a free-mail sender, one checked recipient, and the given subject and
    // body. Only those two change the findings between tests.
    QString saveDocument(const QString &name, const QString &subject, const QString &body)
    {
        QDir().mkpath(home.path() + QStringLiteral("/docs"));
        main->Prefs_SaveAddressList = 1;
        Dlg_Mail *d = main->Document_Create(QString(), true);
        d->ED_Subject.setText(subject);
        d->ED_Body.setText(body);
        d->ED_From.setText(QStringLiteral("offerte@gmail.com"));
        d->Ed_Name.setText(QStringLiteral("Negozio"));
        d->CheckCustom.setValue(true);
        d->Pop_BulkNum.setListIndex(d->Pop_BulkNum.indexOfText(QStringLiteral("100")));
        // addFolder returns the new row, which is then checked so that the recipient counts.
        const int row = d->LB_AddrList.addFolder({QString(), QStringLiteral("Anna"), QStringLiteral("Bianchi"),
                                                  QStringLiteral("anna@example.org")});
        d->LB_AddrList.setCellCheck(row, true);
        d->Mailfile = home.path() + QStringLiteral("/docs/") + name;
        EXPECT_TRUE(d->Document_Save());
        return d->Mailfile;
    }

    // qlm runs with the fixture's home.
    qlm::test::QlmRun qlm(const QStringList &args) const { return qlm::test::runQlm(home, args); }
};

TEST_F(QlmSpam, PrintsTheFindingsAndExitsOneOnASpamSign)
{
    const QString shouting = saveDocument(QStringLiteral("a.qlm"), QStringLiteral("OFFERTA 2025"),
                                          QStringLiteral("Ciao [Nome], clicca qui.\r"));
    // --no-spamassassin limits the output to qlm's own checks, as the line after confirms.
    qlm::test::QlmRun r = qlm({"spam", shouting, "--no-spamassassin"});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QStringList lines = r.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The capitalized subject weighs 2 and comes first.
    EXPECT_EQ(lines.first(), QStringLiteral("2\tSubject is capitalized"));
    EXPECT_TRUE(lines.contains(QStringLiteral("2\tBody contains \"clicca qui\""))) << r.text().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1\tFrom is an anonymous free address: \"offerte@gmail.com\"")));
    EXPECT_FALSE(r.text().contains(QLatin1String("spamassassin")));

    // Advice and warnings alone are no failure.
    const QString mild = saveDocument(QStringLiteral("b.qlm"), QStringLiteral("Novità di marzo"),
                                      QStringLiteral("Ciao [Nome], ecco le novità.\r"));
    r = qlm({"spam", mild, "--no-spamassassin"});
    EXPECT_EQ(r.status, 0) << r.text().toStdString();
    // The mild document's first line is advice of weight 0, and no line weighs 2.
    EXPECT_TRUE(r.text().startsWith(QLatin1String("0\tSubject doesn't start with a header like")));
    EXPECT_FALSE(r.text().contains(QLatin1String("\n2\t")));

    const struct {
        QStringList args;
        int status;
        const char *said;
    } failures[] = {
        {{"spam"}, 2, "one document expected"},
        {{"spam", mild, mild}, 2, "one document expected"},
        {{"spam", mild, "--score"}, 2, "one document expected"},
        {{"spam", home.path() + "/docs/none.qlm"}, 1, "no such document"},
    };
    for (const auto &f : failures) {
        r = qlm(f.args);
        EXPECT_EQ(r.status, f.status) << qPrintable(f.args.join(' '));
        EXPECT_TRUE(r.err.contains(QLatin1String(f.said))) << r.err.toStdString();
        // A failure prints nothing on standard output: the message goes to standard error alone.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(QlmSpam, AddsSpamAssassinsScoreAndTests)
{
    if (QStandardPaths::findExecutable(QStringLiteral("spamassassin")).isEmpty())
        GTEST_SKIP() << "spamassassin is not installed (Debian package spamassassin)";
    const QString doc = saveDocument(QStringLiteral("c.qlm"), QStringLiteral("OFFERTA 2025"),
                                     QStringLiteral("Ciao [Nome], clicca qui.\r"));
    const qlm::test::QlmRun r = qlm({"spam", doc});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QStringList lines = r.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("2\tSubject is capitalized")));
    const QStringList summary = lines.filter(QRegularExpression(QStringLiteral("^spamassassin\\t")));
    // There must be exactly one summary line.
    ASSERT_EQ(summary.size(), 1) << r.text().toStdString() << r.err.toStdString();
    EXPECT_TRUE(summary.first().startsWith(QLatin1String("spamassassin\tPunteggio SpamAssassin: ")));
    // A test line holds a signed score, the test's name in capitals, and then its description.
    const QStringList tests = lines.filter(QRegularExpression(QStringLiteral("^spamassassin test\\t-?[0-9.]+\\t[A-Z0-9_]+\\t")));
    EXPECT_FALSE(tests.isEmpty());
    // The gmail sender must show up among spamassassin's tests.
    EXPECT_FALSE(lines.filter(QStringLiteral("\tFREEMAIL_FROM\t")).isEmpty()) << r.text().toStdString();
    // No terminal, no progress.
    EXPECT_FALSE(r.err.contains(QLatin1String("reading")));
}

} // namespace
