/*
 * Checks SpamAssassinCheck in two ways. First, the static parse and summary turn spamassassin -t
 * output into a Result. Second, a run feeds a message to a program, signals finished and exposes
 * result(). The parse cases show that only the X-Spam-Status header counts, even when the body
 * carries another X-Spam-Status and table. The run cases write small shell scripts into a
 * temporary directory and drive the event loop with test::runUntil and test::runFor, so a run's
 * outcome is read only after finished has fired.
 */
#include "content/SpamAssassin.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qlm {
namespace {

using Status = SpamAssassinCheck::Status;

// What spamassassin -t writes for a message it finds clean: the message with
// its headers added, a body, and the report appended.
const char kCleanOutput[] =
    "Received: from localhost by host\r\n"
    "\twith SpamAssassin (version 4.0.1);\r\n"
    "Subject: Novità di marzo\r\n"
    "X-Spam-Checker-Version: SpamAssassin 4.0.1 (2024-03-25) on host\r\n"
    "X-Spam-Status: No, score=1.3 required=5.0 tests=FREEMAIL_FROM,\r\n"
    "\tMISSING_DATE,NO_RECEIVED autolearn=disabled version=4.0.1\r\n"
    "\r\n"
    "X-Spam-Status: Yes, score=99.0 required=1.0 tests=IN_THE_BODY\r\n"
    "---- ---------------------- --------------------------------------------------\r\n"
    " 9.9 IN_THE_BODY            a table in the message itself\r\n"
    "\r\n"
    "Content analysis details:   (1.3 points, 5.0 required)\r\n"
    "\r\n"
    " pts rule name              description\r\n"
    "---- ---------------------- --------------------------------------------------\r\n"
    "-0.0 NO_RECEIVED            Informational: message has no Received headers\r\n"
    " 1.4 MISSING_DATE           Missing Date: header\r\n"
    " 0.0 FREEMAIL_FROM          Sender email is commonly abused enduser mail\r\n"
    "                            provider [offerte(at)gmail.com]\r\n"
    "\r\n";

TEST(SpamAssassin, ReadsScoreThresholdAndTestsOfItsOutput)
{
    // The header's status is folded onto a tab-indented continuation line, and the body holds a
    // second status of score 99.0. Parsing must give the header's 1.3, so reading stops at the
    // blank line ending the headers.
    const SpamAssassinCheck::Result clean = SpamAssassinCheck::parse(kCleanOutput);
    ASSERT_EQ(clean.status, Status::Done) << clean.error.toStdString();
    EXPECT_DOUBLE_EQ(clean.score, 1.3);
    EXPECT_DOUBLE_EQ(clean.required, 5.0);
    // Not spam: the header says No and 1.3 is below the required 5.0.
    EXPECT_FALSE(clean.isSpam());
    // In the header's order, with the points and words of the last table.
    EXPECT_EQ(clean.tests,
              (QList<SpamAssassinCheck::Test>{
                  {QStringLiteral("FREEMAIL_FROM"), QStringLiteral("0.0"),
                   QStringLiteral("Sender email is commonly abused enduser mail provider [offerte(at)gmail.com]")},
                  {QStringLiteral("MISSING_DATE"), QStringLiteral("1.4"), QStringLiteral("Missing Date: header")},
                  {QStringLiteral("NO_RECEIVED"), QStringLiteral("-0.0"),
                   QStringLiteral("Informational: message has no Received headers")}}));
    // The summary writes its numbers with a decimal comma, 1,3 and 5,0, not a full stop.
    EXPECT_EQ(SpamAssassinCheck::summary(clean),
              QStringLiteral("Punteggio SpamAssassin: 1,3 (soglia 5,0): il messaggio non sarebbe considerato posta "
                             "indesiderata."));

    // Bare LF line ends are accepted too, and tests=none yields an empty list rather than a test
    // named none.
    const SpamAssassinCheck::Result spam =
        SpamAssassinCheck::parse("X-Spam-Status: Yes, score=7.0 required=5.0 tests=none\n\nbody\n");
    EXPECT_EQ(spam.status, Status::Done);
    EXPECT_TRUE(spam.isSpam());
    EXPECT_TRUE(spam.tests.isEmpty());

    // Failed covers a header section without X-Spam-Status, a status with no score or required,
    // and empty input; each must come with a non-empty error.
    for (const char *broken : {"Subject: no status\r\n\r\n", "X-Spam-Status: Yes, tests=A\r\n\r\n", ""}) {
        const SpamAssassinCheck::Result r = SpamAssassinCheck::parse(broken);
        EXPECT_EQ(r.status, Status::Failed) << broken;
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// Stand-ins for the program, to see the run's plumbing: the message goes in
// on standard input and is closed, the time-out kills, a failure says why.
TEST(SpamAssassin, RunsTheProgramBoundedAndSaysWhatWentWrong)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a /bin/sh script and returns its path; the owner execute bit is set so the file can
    // be started directly as the program.
    const auto script = [&dir](const char *name, const QByteArray &body) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // The echoing script exits 9 unless its first three arguments are -L -t -x, then counts
    // Subject lines on standard input; grep ends only at end of input, so SEEN_1 shows the message
    // arrived and was closed. silent reads its input and sleeps 30 s, past the 1 s limit. A path
    // with no file gives NotInstalled. An empty message gives NoMessage, whose error is the text
    // passed as start's second argument.
    const struct {
        QString program;
        QByteArray message;
        Status status;
        const char *said; // part of the error, or of the first test's name
    } table[] = {
        {script("echoing",
                "[ \"$1 $2 $3\" = \"-L -t -x\" ] || exit 9\n"
                "n=$(grep -c Subject)\n"
                "printf 'X-Spam-Status: No, score=0.5 required=5.0 tests=SEEN_%s\\n\\n' \"$n\"\n"),
         "Subject: a\r\n\r\nbody\r\n", Status::Done, "SEEN_1"},
        {script("silent", "cat >/dev/null\nexec sleep 30\n"), "Subject: a\r\n\r\n", Status::TimedOut, "entro 1 secondi"},
        {script("failing", "echo 'config: cannot read rules' >&2\nexit 2\n"), "Subject: a\r\n\r\n", Status::Failed,
         "config: cannot read rules"},
        {dir.filePath(QStringLiteral("missing")), "Subject: a\r\n\r\n", Status::NotInstalled, "non è installato"},
        {script("unused", "exit 0\n"), QByteArray(), Status::NoMessage, "nessun destinatario"},
    };
    // said is matched against the error, or against the first test's name when the run produced
    // tests.
    for (const auto &row : table) {
        SCOPED_TRACE(qPrintable(row.program));
        SpamAssassinCheck check;
        check.program = row.program;
        // 1000 ms keeps the silent row's time-out well inside the 20000 ms that runUntil waits.
        check.timeoutMs = 1000;
        int finished = 0;
        QObject::connect(&check, &SpamAssassinCheck::finished, [&finished] { ++finished; });
        check.start(row.message, QStringLiteral("nessun destinatario riceverebbe il messaggio"));
        EXPECT_TRUE(test::runUntil([&] { return finished > 0; }, 20000));
        // finished fires exactly once per run, whatever the outcome.
        EXPECT_EQ(finished, 1);
        const SpamAssassinCheck::Result &r = check.result();
        EXPECT_EQ(r.status, row.status);
        const QString said = r.tests.isEmpty() ? r.error : r.tests.first().name;
        EXPECT_TRUE(said.contains(QString::fromUtf8(row.said))) << said.toStdString();
    }

    // A check stopped on its way tells nothing more.
    SpamAssassinCheck check;
    // The silent script, which would otherwise run for 30 s.
    check.program = table[1].program;
    int finished = 0;
    QObject::connect(&check, &SpamAssassinCheck::finished, [&finished] { ++finished; });
    // start also accepts just the message, without the second text.
    check.start("Subject: a\r\n\r\n");
    EXPECT_TRUE(check.isRunning());
    // After stop, 50 ms of event processing must leave nothing running and no finished signal,
    // even though the process was killed.
    check.stop();
    test::runFor(50);
    EXPECT_FALSE(check.isRunning());
    EXPECT_EQ(finished, 0);
}

} // namespace
} // namespace qlm
