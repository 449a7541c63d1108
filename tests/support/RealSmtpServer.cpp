/*
 * Runs a private SMTP server for tests as a python3 child process running smtp_server.py, with its
 * received messages and log in a temporary folder. start() turns the options into command-line
 * flags, launches the script and reads the "PORT n" line it prints on standard output to learn
 * where it listens. The script stores each message as a .json file of envelope data next to a .eml
 * file of the same base name, and messages() pairs them back up into ReceivedMail values. Standard
 * error goes to a log file that log() reads.
 */
#include "support/RealSmtpServer.h"

#include "support/EventLoop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <sys/prctl.h>

namespace qlm::test {

namespace {

const char kPython[] = "/usr/bin/python3";

QString scriptPath()
{
    // The script's path is taken relative to the fixtures folder, and cleanPath removes the "..".
    return QDir::cleanPath(QStringLiteral(QLM_TEST_FIXTURES "/../support/smtp_server.py"));
}

} // namespace

bool RealSmtpServer::start(const Options &options)
{
    // Stopping first lets start() be called again; the error and unavailable flag then describe
    // only this attempt.
    stop();
    m_error.clear();
    m_unavailable = false;
    if (!QFileInfo(QString::fromLatin1(kPython)).isExecutable()) {
        m_unavailable = true;
        m_error = QStringLiteral("no /usr/bin/python3 (package python3)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the messages");
        return false;
    }

    // The messages folder must exist before the script is given it with --dir.
    QDir(m_dir.path()).mkpath(QStringLiteral("messages"));
    QStringList args{scriptPath(), QStringLiteral("--dir"), messageDir()};
    // User and password are passed only together, and only when a user is set.
    if (!options.user.isEmpty())
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    if (options.authRequired)
        args << QStringLiteral("--auth-required");
    if (options.authRequiresTls)
        args << QStringLiteral("--auth-require-tls");
    if (options.refuseRelayUnauthenticated)
        args << QStringLiteral("--refuse-relay-unauthenticated");
    if (options.pipelining)
        args << QStringLiteral("--pipelining");
    if (options.sizeLimit > 0)
        args << QStringLiteral("--size-limit") << QString::number(options.sizeLimit);
    // Given certificate files are used as they are; with no certificate path a fresh TestPki is
    // made and its "server" identity is used, which pki() then returns.
    if (options.tls != Tls::None) {
        QString cert = options.certPath;
        QString key = options.keyPath;
        if (cert.isEmpty()) {
            m_pki = std::make_unique<TestPki>();
            if (!m_pki->isValid()) {
                m_error = m_pki->error();
                return false;
            }
            cert = m_pki->server().certPath;
            key = m_pki->server().keyPath;
        }
        args << QStringLiteral("--cert") << cert << QStringLiteral("--key") << key;
        // Each TLS mode maps to script flags; StartTlsRequired adds --require-starttls to
        // --starttls.
        switch (options.tls) {
        case Tls::StartTls: args << QStringLiteral("--starttls"); break;
        case Tls::StartTlsRequired: args << QStringLiteral("--starttls") << QStringLiteral("--require-starttls"); break;
        case Tls::Implicit: args << QStringLiteral("--implicit-tls"); break;
        case Tls::None: break;
        }
    }

    m_process = std::make_unique<QProcess>();
    // A file, not a pipe: a chatty server can never block on a full pipe.
    m_process->setStandardErrorFile(logPath(), QIODevice::Append);
    // Dies with the test process even when that one crashes.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(QString::fromLatin1(kPython), args);
    // A python3 that will not start counts as unavailable, not as a fault.
    if (!m_process->waitForStarted(10000)) {
        m_unavailable = true;
        m_error = QStringLiteral("python3 did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // The script prints "PORT n" once it listens.
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // Reads standard output until a full line, the 20 second deadline, or the script's exit,
    // whichever comes first.
    while (!out.contains('\n') && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
        // Waits in slices of at most 500 ms, never past the deadline.
        m_process->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500)));
        out += m_process->readAllStandardOutput();
    }
    // A first line "PORT 2525" gives port 2525; any other line, or a number that does not parse,
    // leaves m_port at 0.
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (line.startsWith("PORT "))
        m_port = quint16(line.mid(5).toUInt());
    if (m_port == 0) {
        // A script still running gets 200 ms to exit before its exit code is read.
        const bool exited = m_process->state() != QProcess::Running
            || m_process->waitForFinished(200);
        // Exit code 3: the aiosmtpd module is missing.
        m_unavailable = exited && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 3;
        m_error = (m_unavailable ? QStringLiteral("python3-aiosmtpd is not installed: ")
                                 : QStringLiteral("the SMTP server did not report a port: "))
            + log();
        stop();
        return false;
    }
    return true;
}

void RealSmtpServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // The script is killed at once, without a chance to finish a session.
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    m_port = 0;
}

QList<ReceivedMail> RealSmtpServer::messages() const
{
    QList<ReceivedMail> list;
    const QDir dir(messageDir());
    // Metadata files are taken in name order, and each is paired with the .eml of the same base
    // name.
    const QStringList metas = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : metas) {
        QFile meta(dir.filePath(name));
        QFile data(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".eml")));
        // A message whose .json or .eml cannot be opened is left out.
        if (!meta.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
            continue;
        // Missing keys give empty strings, empty lists and tls false.
        const QJsonObject o = QJsonDocument::fromJson(meta.readAll()).object();
        ReceivedMail m;
        m.from = o.value(QStringLiteral("from")).toString().toUtf8();
        for (const QJsonValue &v : o.value(QStringLiteral("to")).toArray())
            m.to.append(v.toString().toUtf8());
        for (const QJsonValue &v : o.value(QStringLiteral("mail_options")).toArray())
            m.mailOptions.append(v.toString());
        m.login = o.value(QStringLiteral("login")).toString();
        m.tls = o.value(QStringLiteral("tls")).toBool();
        m.helo = o.value(QStringLiteral("helo")).toString();
        m.data = data.readAll();
        list.append(m);
    }
    return list;
}

bool RealSmtpServer::waitForMessages(int n, int ms) const
{
    // Only .json files are counted here, so a message whose .eml is missing counts for the wait
    // but is left out of messages().
    return runUntil([&] { return QDir(messageDir()).entryList({QStringLiteral("*.json")}, QDir::Files).size() >= n; },
                    ms);
}

QString RealSmtpServer::log() const
{
    QFile f(logPath());
    // Empty when nothing was logged or the file is gone.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString RealSmtpServer::messageDir() const
{
    return m_dir.path() + QStringLiteral("/messages");
}

QString RealSmtpServer::logPath() const
{
    return m_dir.path() + QStringLiteral("/server.log");
}

} // namespace qlm::test
