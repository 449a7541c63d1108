// qlm import --db: recipients from a real PostgreSQL and MariaDB server into
// a document, the password from the environment, never from the arguments.
#include "support/MainFixture.h"
#include "support/PeopleTable.h"
#include "support/QlmProcess.h"
#include "support/RealDatabaseServer.h"

namespace qlm::test {
namespace {

class QlmImportDb : public MainFixture {
protected:
    // Each test then starts its own database server through QLM_START_OR_SKIP before it runs qlm.
    void SetUp() override
    {
        MainFixture::SetUp();
        // The database clients' TLS library keeps per-thread state that a
        // sanitized qlm would report when its reading thread ends.
        const QString rules = path("lsan.supp");
        // The rules file is written into the temporary home and names the two TLS libraries, so
        // leak reports from them are suppressed; LSAN_OPTIONS is set in the test's own environment
        // for the runs that follow.
        writeFile(rules, "leak:libcrypto.so\nleak:libssl.so\n");
        qputenv("LSAN_OPTIONS", ("suppressions=" + rules).toUtf8());
    }
    void TearDown() override
    {
        // Both variables are cleared so that a password or suppression set by one test does not
        // carry into the next test in the same process.
        qunsetenv("QLM_DB_PASSWORD");
        qunsetenv("LSAN_OPTIONS");
    }
    QString path(const QString &name) const { return home.path() + QLatin1Char('/') + name; }
    static QString url(const char *scheme, const RealDatabaseServer &s)
    {
        return QStringLiteral("%1://%2@127.0.0.1:%3/%4")
            .arg(QLatin1String(scheme), s.options().user, QString::number(s.port()), s.options().database);
    }
    QStringList rowsOf(const QString &file)
    {
        Dlg_Mail *d = main->Document_NewWindow();
        d->Mailfile = file;
        EXPECT_TRUE(d->Document_Load()) << file.toStdString();
        QStringList out;
        for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
            out << d->LB_AddrList.cell(r, Dlg_Mail::ColFirstName) + QLatin1Char('|') +
                       d->LB_AddrList.cell(r, Dlg_Mail::ColEmail);
        return out;
    }
};

TEST_F(QlmImportDb, PostgresRowsIntoADocumentWithUsageAndServerErrors)
{
    RealPostgres pg;
    QLM_START_OR_SKIP(pg, {});
    // The table holds 200 rows; the expected import count is always taken from acceptedCount and
    // never written as a number.
    PeopleTable table{200};
    ASSERT_TRUE(pg.exec(table.sql())) << pg.error().toStdString();
    const QString doc = path("clienti.qlm");
    QlmRun run = runQlm(home, {"new", doc});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QString query = QStringLiteral("SELECT contact, first_name FROM people\nORDER BY id");
    // The password reaches qlm only through QLM_DB_PASSWORD; the --db address carries just the
    // user.
    qputenv("QLM_DB_PASSWORD", pg.options().password.toUtf8());
    // --order "4,1" maps the query's columns by position: the first, contact, goes to the address
    // column (4) and the second, first_name, to the first-name column (1).
    run = runQlm(home, {"import", doc, "--db", url("postgresql", pg), "--query", query, "--order", "4,1"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // "of 200 records" counts the rows the query returned; "recipients" counts the document's rows
    // after the import.
    EXPECT_EQ(run.text(), QStringLiteral("imported %1 of 200 records, recipients %1\n").arg(table.acceptedCount()));
    // The local server connection is not encrypted: qlm warns about it on standard error and still
    // exits with 0.
    EXPECT_TRUE(run.err.contains(QLatin1String("not encrypted"))) << run.err.toStdString();
    const QStringList rows = rowsOf(doc);
    ASSERT_EQ(rows.size(), table.acceptedCount());
    EXPECT_EQ(rows.first(), "José|user0@example.com") << "title-cased, as the preferences say by default";

    // Again: every address is there already.
    run = runQlm(home, {"import", doc, "--db", url("postgres", pg), "--query", query, "--order", "4,1"});
    // The "postgres" scheme is accepted as well as "postgresql"; all 200 records are read again,
    // but none is imported, and the recipient count is unchanged.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.text(), QStringLiteral("imported 0 of 200 records, recipients %1\n").arg(table.acceptedCount()));

    struct Case {
        const char *what;
        QStringList args;
        int status;
        const char *reason;
    };
    const QString db = url("postgresql", pg);
    // Adds ":pw" after the user, so the address carries a password, which --db refuses as a usage
    // error.
    const QString withPassword = QString(db).replace(QLatin1String("qlm@"), QLatin1String("qlm:pw@"));
    // Usage errors exit with 2 before any server work; a query the server rejects exits with 1.
    const Case cases[] = {
        {"no query", {"--db", db}, 2, "--query"},
        {"password in the address", {"--db", withPassword, "--query", "SELECT 1"}, 2, "no password in --db"},
        {"unknown kind", {"--db", "oracle://h/x", "--query", "SELECT 1"}, 2, "--db takes"},
        {"bad order", {"--db", db, "--query", "SELECT 1", "--order", "4,x"}, 2, "--order takes"},
        {"bad encoding", {"--db", db, "--query", "SELECT 1", "--encoding", "nope-8"}, 2, "no text encoding"},
        {"failing query", {"--db", db, "--query", "SELECT * FROM nowhere"}, 1, "SQL Query error."},
    };
    for (const Case &c : cases) {
        run = runQlm(home, QStringList{"import", doc} + c.args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << c.what << ": " << run.err.toStdString();
    }

    // A wrong password in the environment fails with the server's own message and exit code 1, and
    // the document keeps the rows from the first import.
    qputenv("QLM_DB_PASSWORD", "wrong");
    run = runQlm(home, {"import", doc, "--db", db, "--query", query});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("password authentication failed"))) << run.err.toStdString();
    EXPECT_EQ(rowsOf(doc).size(), table.acceptedCount()) << "nothing changed";
}

TEST_F(QlmImportDb, MariaDbRowsIntoADocument)
{
    RealMariaDb maria;
    QLM_START_OR_SKIP(maria, {});
    PeopleTable table{100};
    ASSERT_TRUE(maria.exec(table.sql())) << maria.error().toStdString();
    const QString doc = path("clienti.qlm");
    QlmRun run = runQlm(home, {"new", doc});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    qputenv("QLM_DB_PASSWORD", maria.options().password.toUtf8());
    // No --order is given here; the check on the second row shows that first_name lands in the
    // first-name column and contact in the address column.
    run = runQlm(home, {"import", doc, "--db", url("mariadb", maria), "--query",
                        "SELECT first_name, last_name, company, contact FROM people ORDER BY id"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.text(), QStringLiteral("imported %1 of 100 records, recipients %1\n").arg(table.acceptedCount()));
    // value(1) gives an empty string rather than failing when fewer than two rows came back, so a
    // short result fails only this comparison.
    EXPECT_EQ(rowsOf(doc).value(1), "Anna|user1@example.com");
}

} // namespace
} // namespace qlm::test
