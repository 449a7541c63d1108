/*
 * Runs a real PostgreSQL or MariaDB server from the system's packages, inside a temporary folder,
 * for tests. start() first stops any earlier run and locates the programs. When running as root,
 * it hands the folder to the server's account. With TLS on, it copies in a certificate and key
 * from TestPki. It then lets the subclass set up the data folder and launches the server on a free
 * local port, waiting until the configured user can log in. Each subclass supplies findPrograms,
 * initialise, serverCommand and afterStart, while exec() and log() serve tests once the server is
 * up.
 */
#include "support/RealDatabaseServer.h"

#include "support/TestPki.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

#include <atomic>

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qlm::test {

namespace {

// Listens on port 0 to get a free port and returns its number as the probe closes. Another process
// can take that port before the server binds it, and start() retries in that case.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Gives every Qt SQL connection a unique name, so probes, exec calls and setup connections never
// reuse a name that is still registered.
std::atomic<int> g_serial{0};

// The child drops to the account (when set) and dies with the test.
void configureChild(QProcess &p, int uid, int gid)
{
    // Runs in the child between fork and exec. The group is changed before the user, since after
    // dropping root the process may no longer change its group. Exit code 126 marks a failed
    // change of account.
    p.setChildProcessModifier([uid, gid] {
        if (gid >= 0 && setgid(gid_t(gid)) != 0)
            _exit(126);
        if (uid >= 0 && setuid(uid_t(uid)) != 0)
            _exit(126);
        // After the change of account, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

} // namespace

RealDatabaseServer::~RealDatabaseServer() = default;

// Writes with truncation, and treats a short write as failure. Without privateFile the file is
// also readable by group and others. The file is handed to the server account only when start()
// found one, meaning the test runs as root.
bool RealDatabaseServer::writeOwned(const QString &name, const QByteArray &bytes, bool privateFile)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        m_error = QStringLiteral("cannot write ") + name;
        return false;
    }
    f.close();
    f.setPermissions(privateFile ? QFile::ReadOwner | QFile::WriteOwner
                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (m_uid >= 0 && chown(QFile::encodeName(path(name)).constData(), uid_t(m_uid), gid_t(m_gid)) != 0) {
        m_error = QStringLiteral("cannot hand ") + name + QStringLiteral(" to ") + m_account;
        return false;
    }
    return true;
}

// Runs a set-up program as the server account inside the folder. A program that fails to start,
// runs past timeoutMs, crashes or exits non-zero leaves its file name and the last 2000 characters
// of its output in m_error.
bool RealDatabaseServer::runAsOwner(const QStringList &command, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir.path());
    configureChild(p, m_uid, m_gid);
    p.start(command.first(), command.mid(1));
    if (!p.waitForStarted(10000) || !p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        m_error = QFileInfo(command.first()).fileName() + QStringLiteral(" failed: ") +
                  QString::fromLocal8Bit(p.readAll()).right(2000);
        return false;
    }
    return true;
}

// m_unavailable is set only when the account or a program is missing, which separates an absent
// installation from a real failure.
bool RealDatabaseServer::start(const Options &options)
{
    stop();
    m_options = options;
    m_error.clear();
    m_unavailable = false;
    if (!findPrograms())
        return false;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // -1 means children keep the test's own account; only an effective uid of 0 switches to the
    // server account.
    m_uid = m_gid = -1;
    if (geteuid() == 0) {
        const passwd *pw = getpwnam(m_account.toLatin1().constData());
        if (!pw) {
            m_unavailable = true;
            m_error = QStringLiteral("the %1 account is missing").arg(m_account);
            return false;
        }
        m_uid = int(pw->pw_uid);
        m_gid = int(pw->pw_gid);
        if (chown(QFile::encodeName(m_dir.path()).constData(), uid_t(m_uid), gid_t(m_gid)) != 0) {
            m_error = QStringLiteral("cannot hand the data folder to ") + m_account;
            return false;
        }
    }
    if (options.tls) {
        m_pki = std::make_unique<TestPki>();
        if (!m_pki->isValid()) {
            m_error = m_pki->error();
            return false;
        }
        // The certificate and key are copied into the folder so that the server account can read
        // them; the key is written readable by its owner only.
        QFile cert(m_pki->server().certPath), key(m_pki->server().keyPath);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly) ||
            !writeOwned(QStringLiteral("server.crt"), cert.readAll()) ||
            !writeOwned(QStringLiteral("server.key"), key.readAll(), true))
            return false;
    }
    if (!initialise())
        return false;
    // Makes up to four launches, but tries again only when the log reports the address already in
    // use, that is, when the free port was taken before the server bound it; any other failure
    // ends the loop.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (launch())
            return afterStart();
        if (!log().contains(QLatin1String("already in use")))
            break;
    }
    return false;
}

// Each attempt picks a new port. Server output is appended to server.out, so log() also shows
// output from earlier attempts.
bool RealDatabaseServer::launch()
{
    m_port = freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(path(QStringLiteral("server.out")), QIODevice::Append);
    m_process->setWorkingDirectory(m_dir.path());
    configureChild(*m_process, m_uid, m_gid);
    const QStringList command = serverCommand();
    m_process->start(command.first(), command.mid(1));
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("the server did not start: ") + m_process->errorString();
        return false;
    }
    // Ready once the account logs in; the server's own start-up files (the
    // init file, recovery) are done by then.
    const QDeadlineTimer deadline(60000);
    QString why;
    // Checks every 200 ms for up to 60 seconds. A server that exits meanwhile fails at once, with
    // the end of its log attached.
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("the server ended: ") + log().right(2000);
            return false;
        }
        if (tryConnect(readyDatabase(), &why))
            return true;
        QThread::msleep(200);
    }
    m_error = QStringLiteral("the server did not answer: ") + why + QLatin1Char('\n') + log().right(2000);
    // On timeout, the server that is still running is stopped before returning.
    stop();
    return false;
}

// Opens and closes a throwaway connection. The QSqlDatabase handle lives in its own block, so it
// is destroyed before removeDatabase is called. why is written only on failure.
bool RealDatabaseServer::tryConnect(const QString &database, QString *why)
{
    const QString name = QStringLiteral("qlm-test-probe-%1").arg(++g_serial);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver(), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(m_options.user);
        db.setPassword(m_options.password);
        db.setDatabaseName(database);
        ok = db.open();
        if (!ok && why)
            *why = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Runs the statements in order on one connection and stops at the first one that fails, recording
// the error together with the first 200 characters of the statement. An empty list returns true as
// long as the connection opens.
bool RealDatabaseServer::exec(const QStringList &statements)
{
    const QString name = QStringLiteral("qlm-test-exec-%1").arg(++g_serial);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver(), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(m_options.user);
        db.setPassword(m_options.password);
        db.setDatabaseName(m_options.database);
        if (!db.open()) {
            m_error = db.lastError().text();
            ok = false;
        }
        for (const QString &sql : statements) {
            if (!ok)
                break;
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                m_error = q.lastError().text() + QStringLiteral(" in: ") + sql.left(200);
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Asks the server to stop, waits up to 20 seconds, then kills it. With no process running, it only
// drops the object, so start() can call it first every time.
void RealDatabaseServer::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(20000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

// Joins server.out and MariaDB's server.log and skips any file that does not exist.
QString RealDatabaseServer::log() const
{
    QString text;
    for (const QString &name : {QStringLiteral("server.out"), QStringLiteral("server.log")}) {
        QFile f(path(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(f.readAll());
    }
    return text;
}

// ---------------------------------------------------------------------------

bool RealPostgres::findPrograms()
{
    // Version folders are sorted by number, so 16 comes after 9. The newest folder that has both
    // initdb and postgres is used.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/") + *it + QStringLiteral("/bin");
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/postgres")).isExecutable()) {
            m_bin = bin;
            return true;
        }
    }
    m_unavailable = true;
    m_error = QStringLiteral("PostgreSQL is not installed (package postgresql)");
    return false;
}

// The password reaches initdb through a private file instead of the command line. SCRAM
// authentication means the later logins check the password.
bool RealPostgres::initialise()
{
    if (!writeOwned(QStringLiteral("pwfile"), m_options.password.toUtf8() + '\n', true))
        return false;
    return runAsOwner({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), path(QStringLiteral("data")),
                       QStringLiteral("-U"), m_options.user, QStringLiteral("--pwfile=") + path(QStringLiteral("pwfile")),
                       QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                       QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
}

QStringList RealPostgres::serverCommand() const
{
    QStringList c{m_bin + QStringLiteral("/postgres"),
                  QStringLiteral("-D"),
                  path(QStringLiteral("data")),
                  QStringLiteral("-p"),
                  QString::number(m_port),
                  QStringLiteral("-k"),
                  m_dir.path(),
                  QStringLiteral("-c"),
                  QStringLiteral("listen_addresses=127.0.0.1"),
                  QStringLiteral("-c"),
                  QStringLiteral("fsync=off")};
    if (m_options.tls)
        c << QStringLiteral("-c") << QStringLiteral("ssl=on") << QStringLiteral("-c")
          << QStringLiteral("ssl_cert_file=") + path(QStringLiteral("server.crt")) << QStringLiteral("-c")
          << QStringLiteral("ssl_key_file=") + path(QStringLiteral("server.key"));
    return c;
}

// Connects to the "postgres" database that initdb creates and creates the test's database there,
// with its name quoted as an identifier.
bool RealPostgres::afterStart()
{
    // The account's own database exists from the start; the test's is made.
    const QString name = QStringLiteral("qlm-test-create-%1").arg(++g_serial);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver(), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(m_options.user);
        db.setPassword(m_options.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        ok = db.open();
        QSqlQuery q(db);
        // If the connection failed, the CREATE is not run, and m_error joins the query and
        // connection errors.
        ok = ok && q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_options.database));
        if (!ok)
            m_error = q.lastError().text() + db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// ---------------------------------------------------------------------------

bool RealMariaDb::findPrograms()
{
    // Looks only at these fixed paths.
    if (QFileInfo(QStringLiteral("/usr/sbin/mariadbd")).isExecutable() &&
        QFileInfo(QStringLiteral("/usr/bin/mariadb-install-db")).isExecutable())
        return true;
    m_unavailable = true;
    m_error = QStringLiteral("MariaDB is not installed (package mariadb-server)");
    return false;
}

// init.sql is run by the server itself through --init-file each time it starts. The IF NOT EXISTS
// clauses let it run again without error. The user may connect from any host ('%'). The file is
// private because it holds the password.
bool RealMariaDb::initialise()
{
    const QByteArray user = m_options.user.toUtf8();
    const QByteArray init = "CREATE DATABASE IF NOT EXISTS `" + m_options.database.toUtf8() +
                            "` CHARACTER SET utf8mb4;\n"
                            "CREATE USER IF NOT EXISTS '" + user + "'@'%' IDENTIFIED BY '" +
                            m_options.password.toUtf8() + "';\n"
                            "GRANT ALL ON `" + m_options.database.toUtf8() + "`.* TO '" + user + "'@'%';\n";
    if (!writeOwned(QStringLiteral("init.sql"), init, true))
        return false;
    // A temporary folder of its own: servers set up side by side in the
    // shared one trip over each other's temporary tables.
    if (!QDir(m_dir.path()).mkpath(QStringLiteral("tmp")) ||
        (m_uid >= 0 && chown(QFile::encodeName(path(QStringLiteral("tmp"))).constData(), uid_t(m_uid),
                             gid_t(m_gid)) != 0)) {
        m_error = QStringLiteral("cannot make the server's temporary folder");
        return false;
    }
    // --no-defaults keeps the system's option files out of the set-up.
    return runAsOwner({QStringLiteral("/usr/bin/mariadb-install-db"), QStringLiteral("--no-defaults"),
                       QStringLiteral("--tmpdir=") + path(QStringLiteral("tmp")),
                       QStringLiteral("--datadir=") + path(QStringLiteral("data")),
                       QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")});
}

// The socket, pid file, temporary folder and error log all stay inside the folder. Binary logging
// is skipped, and log flushing is relaxed, to make the run faster.
QStringList RealMariaDb::serverCommand() const
{
    QStringList c{QStringLiteral("/usr/sbin/mariadbd"),
                  QStringLiteral("--no-defaults"),
                  QStringLiteral("--datadir=") + path(QStringLiteral("data")),
                  QStringLiteral("--tmpdir=") + path(QStringLiteral("tmp")),
                  QStringLiteral("--port=") + QString::number(m_port),
                  QStringLiteral("--bind-address=127.0.0.1"),
                  QStringLiteral("--socket=") + path(QStringLiteral("mysqld.sock")),
                  QStringLiteral("--pid-file=") + path(QStringLiteral("mysqld.pid")),
                  QStringLiteral("--init-file=") + path(QStringLiteral("init.sql")),
                  QStringLiteral("--skip-log-bin"),
                  QStringLiteral("--innodb-flush-log-at-trx-commit=0"),
                  QStringLiteral("--log-error=") + path(QStringLiteral("server.log"))};
    // TLS adds only the certificate and key options; the server has no other settings beyond
    // these.
    if (m_options.tls)
        c << QStringLiteral("--ssl-cert=") + path(QStringLiteral("server.crt"))
          << QStringLiteral("--ssl-key=") + path(QStringLiteral("server.key"));
    return c;
}

} // namespace qlm::test
