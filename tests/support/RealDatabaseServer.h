#pragma once

#include "support/StartOrSkip.h"
#include "support/TestPki.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qlm::test {


struct DatabaseServerOptions {
    QString user = QStringLiteral("qlm");
    QString password = QStringLiteral("secret");
    QString database = QStringLiteral("qlmtest");
    // Offer TLS with a certificate of a private test CA.
    bool tls = false;
};

// A real database server on 127.0.0.1 and a port of its own, with its data
// in a temporary folder; the system's server, if any, is not touched. One
// account with a password and one database. As root the server runs under
// the package's own account (neither server runs as root). Stopped when the
// object goes.
//
//   RealPostgres pg;
//   QLM_START_OR_SKIP(pg);
//   ASSERT_TRUE(pg.exec({"CREATE TABLE t (a text)"})) << pg.error();
class RealDatabaseServer {
public:
    using Options = DatabaseServerOptions;
    virtual ~RealDatabaseServer();
    RealDatabaseServer(const RealDatabaseServer &) = delete;
    RealDatabaseServer &operator=(const RealDatabaseServer &) = delete;

    bool start(const Options &options = {});
    void stop();

    bool unavailable() const { return m_unavailable; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    const Options &options() const { return m_options; }
    // The Qt driver that talks to it ("QPSQL", "QMYSQL").
    virtual QString driver() const = 0;
    // Runs the statements in order as the account, in the database; false
    // with error() set at the first that fails.
    bool exec(const QStringList &statements);
    QString log() const;

protected:
    RealDatabaseServer() = default;
    // Finds the programs; false (with m_unavailable) when not installed.
    virtual bool findPrograms() = 0;
    // Makes the data folder, with the account and the database.
    virtual bool initialise() = 0;
    virtual QStringList serverCommand() const = 0;
    // Run after the server answers: the account's database and grants.
    virtual bool afterStart() { return true; }
    // The database a login is tried on to tell the server is ready.
    virtual QString readyDatabase() const { return m_options.database; }

    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Runs a program to its end as the server's account; false with error().
    bool runAsOwner(const QStringList &command, int timeoutMs = 120000);
    bool tryConnect(const QString &database, QString *why);
    bool writeOwned(const QString &name, const QByteArray &bytes, bool privateFile = false);

    QTemporaryDir m_dir;
    Options m_options;
    quint16 m_port = 0;
    bool m_unavailable = false;
    QString m_error;
    QString m_account; // the system account the server runs as, as root
    int m_uid = -1;
    int m_gid = -1;

private:
    bool launch();
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<TestPki> m_pki;

protected:
    const TestPki *pki() const { return m_pki.get(); }
};

// PostgreSQL from Debian's postgresql package (initdb and postgres).
class RealPostgres : public RealDatabaseServer {
public:
    RealPostgres() { m_account = QStringLiteral("postgres"); }
    ~RealPostgres() override { stop(); }
    QString driver() const override { return QStringLiteral("QPSQL"); }
    // Where psql lives, for the benchmark's reference.
    QString binDir() const { return m_bin; }

protected:
    bool findPrograms() override;
    bool initialise() override;
    QStringList serverCommand() const override;
    bool afterStart() override;
    QString readyDatabase() const override { return QStringLiteral("postgres"); }

private:
    QString m_bin;
};

// MariaDB from Debian's mariadb-server package (mariadb-install-db and
// mariadbd); the account and database come from an init file, with the
// grant tables in force.
class RealMariaDb : public RealDatabaseServer {
public:
    RealMariaDb() { m_account = QStringLiteral("mysql"); }
    ~RealMariaDb() override { stop(); }
    QString driver() const override { return QStringLiteral("QMYSQL"); }

protected:
    bool findPrograms() override;
    bool initialise() override;
    QStringList serverCommand() const override;
};

} // namespace qlm::test
