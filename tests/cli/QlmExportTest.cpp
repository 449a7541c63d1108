/*
 * Checks export and info on documents built from /recip rows. export must write the same bytes as
 * list export. It must refuse a wrong argument count with 2, and a missing document or an
 * unwritable target with 1. info counts rows by their status and their tick. The help text must
 * wrap to the width taken from COLUMNS.
 */
#include "support/QlmProcess.h"

#include <gtest/gtest.h>

using qlm::test::QlmRun;
using qlm::test::readFile;
using qlm::test::runQlm;
using qlm::test::writeFile;

namespace {

// A "/recip" line: first name, address, tick, 21 optional and stored
// fields, detail, status, surname, company.
QByteArray recip(const char *first, const char *address, bool ticked, const char *status, const char *surname = "",
                 const char *company = "")
{
    // The fields between the tick and the status are left empty. Only the name, address, tick,
    // status, surname and company carry values.
    return QByteArray("/recip\t") + first + '\t' + address + '\t' + (ticked ? "1" : "0") + QByteArray(21, '\t') +
           "\t\t" + status + '\t' + surname + '\t' + company + '\r';
}

TEST(QlmExport, WritesWhatListExportWrites)
{
    qlm::test::TempHome home;
    const QString doc = home.path() + "/offerta.qlm";
    writeFile(doc, "Subject\tOfferta\r" + recip("Anna", "anna@example.org", true, "Sent", "Rossi", "Bar, Tabacchi") +
                       recip("Luca", "luca@example.org", false, ""));

    const QlmRun r = runQlm(home, {"export", doc, home.path() + "/esportati.txt"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    ASSERT_EQ(runQlm(home, {"list", "export", doc, home.path() + "/lista"}).status, 0);
    const QByteArray exported = readFile(home.path() + "/esportati.txt");
    EXPECT_EQ(exported, readFile(home.path() + "/lista"));
    // Three CR-ended lines split into four pieces, the last of them empty; pieces 1 and 2 are the
    // two rows.
    const QList<QByteArray> lines = exported.split('\r');
    ASSERT_EQ(lines.size(), 4);
    // Anna's row puts the surname and company before the address, keeps the comma in the company
    // as it is, then ends in 21 empty fields.
    EXPECT_EQ(lines[1], "Anna\tRossi\tBar, Tabacchi\tanna@example.org" + QByteArray(21, '\t'));
    // Luca's row is unticked and has an empty status, so it ends in X, where Anna's sent row ends
    // empty.
    EXPECT_EQ(lines[2], "Luca\t\t\tluca@example.org" + QByteArray(21, '\t') + "X");

    const struct {
        QStringList args;
        int status;
        const char *says;
    } bad[] = {
        {{"export"}, 2, "qlm export: a document and the file to write expected"},
        {{"export", doc}, 2, "qlm export: a document and the file to write expected"},
        {{"export", doc, "a", "b"}, 2, "qlm export: a document and the file to write expected"},
        {{"export", home.path() + "/nessuno.qlm", home.path() + "/x"}, 1, "no such document"},
        {{"export", doc, home.path() + "/manca/x.txt"}, 1, "qlm export: cannot write"},
    };
    // Each bad call must give its status and carry the quoted message on the error stream.
    for (const auto &b : bad) {
        const QlmRun run = runQlm(home, b.args);
        EXPECT_EQ(run.status, b.status) << b.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(b.says))) << run.err.toStdString();
    }
}

TEST(QlmExport, InfoCountsTheRowsByStatusAndTicks)
{
    qlm::test::TempHome home;
    const QString doc = home.path() + "/stato.qlm";
    writeFile(doc, "Subject\tStato\r" + recip("A", "a@example.org", true, "Sent") +
                       recip("B", "b@example.org", true, "Failed") + recip("C", "c@example.org", false, "") +
                       recip("D", "d@example.org", true, "*") + recip("E", "e@example.org", false, "Sent"));
    const QlmRun r = runQlm(home, {"info", doc});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Worked through: sent counts A and E (E although unticked), failed counts B, not sent counts
    // C and D (D with its "*" status), and A, B and D are ticked.
    EXPECT_TRUE(r.text().contains("recipients\t5\nsent\t2\nnot sent\t2\nfailed\t1\nticked\t3\nattachments\t0\n"))
        << r.text().toStdString();
}

// Help lines fit the width they are given: COLUMNS (40 at least), else 80
// off a terminal.
TEST(QlmExport, HelpWrapsToTheTerminalsWidth)
{
    qlm::test::TempHome home;
    // Keeps the caller's COLUMNS so it can be restored after the loop.
    const QByteArray before = qgetenv("COLUMNS");
    for (const int columns : {0, 100, 60, 30}) {
        if (columns > 0)
            qputenv("COLUMNS", QByteArray::number(columns));
        else
            qunsetenv("COLUMNS");
        const QlmRun r = runQlm(home, {"--help"});
        ASSERT_EQ(r.status, 0);
        // With no COLUMNS the width is 80; a COLUMNS of 30 is raised to the minimum of 40.
        const int width = columns == 0 ? 80 : qMax(40, columns);
        int widest = 0;
        for (const QString &line : r.text().split(QLatin1Char('\n'))) {
            EXPECT_LE(line.size(), width) << columns << ": " << line.toStdString();
            widest = qMax(widest, int(line.size()));
        }
        EXPECT_GT(widest, width - 12) << columns; // the width is used, not a narrower one
        // A summary keeps its words in their order.
        EXPECT_TRUE(r.text().simplified().contains(
            "write every recipient of a document to FILE as the desktop's \"Esporta Destinatari...\" does"))
            << columns;
    }
    // Restores COLUMNS as it was, unsetting it if it was not set before.
    if (before.isNull())
        qunsetenv("COLUMNS");
    else
        qputenv("COLUMNS", before);
}

} // namespace
