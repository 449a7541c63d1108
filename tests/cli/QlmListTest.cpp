/*
 * Runs qlm list export on a document written directly in its text form, checks the saved list file
 * field by field, and then checks exit code 2 for bad use and 1 for a missing document.
 */
#include "support/QlmProcess.h"

#include <gtest/gtest.h>

using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

TEST(QlmList, ExportWritesTheRecipientsAsASavedList)
{
    qlm::test::TempHome home;
    const QString doc = home.path() + "/offerta.qlm";
    const QString list = home.path() + "/Clienti";
    // Fields are separated by tabs and records by \r; Luca's recipient line carries an extra
    // trailing field, 0.
    writeFile(doc, "Subject\tOfferta\r/recip\tAnna\tanna@example.org\r/recip\tLuca\tluca@example.org\t0\r");

    const qlm::test::QlmRun r = qlm::test::runQlm(home, {"list", "export", doc, list});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Splitting on \r gives four pieces: the header, the two rows, and the empty piece after the
    // last \r.
    const QList<QByteArray> lines = readFile(list).split('\r');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Nome\tCognome\tAzienda\tIndirizzo E-Mail\t"));
    EXPECT_EQ(lines[1], "Anna\t\t\tanna@example.org" + QByteArray(21, '\t'));
    // The recipient whose line ends in 0 gets an X after the 21 trailing tabs; Anna's row ends
    // empty there.
    EXPECT_EQ(lines[2], "Luca\t\t\tluca@example.org" + QByteArray(21, '\t') + "X");

    // A bare "list" and the "import" action both exit with 2.
    for (const QStringList &bad : {QStringList{"list"}, QStringList{"list", "import", doc, list}})
        EXPECT_EQ(qlm::test::runQlm(home, bad).status, 2) << bad.join(' ').toStdString();
    EXPECT_EQ(qlm::test::runQlm(home, {"list", "export", home.path() + "/nessuno.qlm", list}).status, 1);
}

} // namespace
