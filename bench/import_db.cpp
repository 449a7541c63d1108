// Imports 1,000,000 rows (by default) of a query from a real PostgreSQL
// server into a new document as the database import does it (duplicate check
// on, addresses written "Name <address>"), next to psql's \copy writing the
// same query's result to a file in the same run.
// Usage: bench_import_db [rows]
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "bench/ProcStatus.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "support/RealDatabaseServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// Runs in a fixed order: start a local PostgreSQL, fill a table, time psql's export three times,
// then time the document's import three times and print both best times. It exits 1 on any
// failure, and also when the imported row count differs from the table's.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir home;
    qlm::bench::useHome(home.path());
    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());

    qlm::test::RealPostgres pg;
    if (!pg.start()) {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(pg.error()));
        return 1;
    }
    const QString query = QStringLiteral(
        "SELECT first_name, last_name, company, contact, city FROM people ORDER BY id");
    if (!pg.exec({QStringLiteral("CREATE TABLE people AS SELECT i AS id, 'Nome' || i AS first_name, "
                                 "'Cognome' || (i % 977) AS last_name, 'Ditta ' || (i % 100) AS company, "
                                 "'Nome ' || i || ' <cliente' || i || '@example.it>' AS contact, "
                                 "CASE WHEN i % 5 = 0 THEN NULL ELSE 'Città ' || (i % 7) END AS city "
                                 "FROM generate_series(1, %1) AS i")
                      .arg(rows),
                  QStringLiteral("VACUUM ANALYZE people")})) {
        std::fprintf(stderr, "cannot load the table: %s\n", qPrintable(pg.error()));
        return 1;
    }

    // psql writing the result to a file, best of three.
    const QString out = home.path() + QStringLiteral("/people.txt");
    // psql takes the password from PGPASSWORD, so it never stops to ask for one; the rest of the
    // environment is inherited.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), pg.options().password);
    qint64 psqlBest = -1;
    QElapsedTimer t;
    for (int round = 0; round < 3; ++round) {
        QProcess psql;
        psql.setProcessEnvironment(env);
        // The timer starts before the process is launched, so psql's time includes starting it and
        // connecting.
        t.start();
        psql.start(pg.binDir() + QStringLiteral("/psql"),
                   {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(pg.port()),
                    QStringLiteral("-U"), pg.options().user, QStringLiteral("-d"), pg.options().database,
                    QStringLiteral("-q"), QStringLiteral("-c"),
                    QStringLiteral("\\copy (%1) to '%2'").arg(query, out)});
        // Each round may take ten minutes at most; a timeout or a non-zero exit ends the whole run
        // with psql's error text.
        if (!psql.waitForFinished(600000) || psql.exitCode() != 0) {
            std::fprintf(stderr, "psql failed: %s\n", psql.readAllStandardError().constData());
            return 1;
        }
        const qint64 ms = t.elapsed();
        psqlBest = psqlBest < 0 ? ms : qMin(psqlBest, ms);
    }

    qlm::RemoteImport::Settings s;
    s.server = qlm::RemoteImport::Server::PostgreSql;
    s.host = QStringLiteral("127.0.0.1");
    s.port = pg.port();
    s.user = pg.options().user;
    s.password = pg.options().password;
    s.database = pg.options().database;
    s.query = query;
    // Names the query's result columns 1 to 5, each followed by a tab, in the order they are
    // selected.
    s.order = QStringLiteral("1\t2\t3\t4\t5\t");

    // VmRSS is the resident memory now and VmHWM its peak over the process's whole life, so the
    // peak covers the three import rounds and everything before them.
    const double before = qlm::bench::statusMB("VmRSS:");
    qint64 best = -1;
    int imported = 0;
    for (int round = 0; round < 3; ++round) {
        // Each round works on a document of its own, deleted at the end of the round; a failed
        // import stops the run before any figure is printed.
        qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
        t.start();
        const qlm::RemoteImport::Outcome o = doc->List_ImportFromServer(s, true);
        const qint64 ms = t.elapsed();
        if (!o.ok) {
            std::fprintf(stderr, "the import failed: %s\n", qPrintable(o.error));
            return 1;
        }
        best = best < 0 ? ms : qMin(best, ms);
        imported = doc->LB_AddrList.rowCount();
        delete doc;
    }
    const double peak = qlm::bench::statusMB("VmHWM:");

    std::printf("rows                %d (psql's file %.1f MB)\n", rows, double(QFileInfo(out).size()) / 1e6);
    std::printf("psql \\copy to file  %lld ms (best of 3)\n", static_cast<long long>(psqlBest));
    std::printf("import into list    %lld ms (best of 3), %d rows\n", static_cast<long long>(best), imported);
    // qMax keeps the divisor at 1 ms or more, so a psql time of 0 still gives a ratio; the
    // difference is shown in seconds.
    std::printf("ratio import/psql   %.2f, difference %.1f s\n", double(best) / double(qMax<qint64>(1, psqlBest)),
                double(best - psqlBest) / 1000.0);
    std::printf("memory              %.0f MB before, %.0f MB peak\n", before, peak);
    return imported == rows ? 0 : 1;
}
