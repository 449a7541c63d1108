/*
 * Runs a private dovecot POP3 server for tests, with its configuration, run folder, mailbox and
 * logs all inside a temporary folder. start() checks that dovecot is installed, writeConfig()
 * prepares the folders and the password file once, and launch() writes dovecot.conf with fresh
 * ports, starts dovecot and waits for its greeting. launch() can run more than once in a single
 * start(), but only after a bind failure. addMessage() and messageCount() work on the maildir
 * files directly, next to the running server. Its log file and the captured output are read
 * together by log(), and start() reads that text to decide whether to retry.
 */
#include "support/RealPopServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qlm::test {

namespace {

const char kDovecot[] = "/usr/sbin/dovecot";
// Only the pop3 binary's presence is checked, not whether it can be executed.
const char kPop3[] = "/usr/lib/dovecot/pop3";
const char kDhParams[] = "/usr/share/dovecot/dh.pem";

// A port that was free a moment ago; the caller retries if another process
// takes it in between.
quint16 freePort()
{
    // Listening on port 0 lets the system pick a port; the probe closes when it goes out of scope,
    // so the port is free again for dovecot, and 0 means no port could be had.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// True only when the file opened and every byte was written; an existing file is emptied first.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Falls back to the number as text when the account has no passwd entry, so the config still names
// something.
QByteArray userName(uid_t uid)
{
    const passwd *pw = getpwuid(uid);
    return pw ? QByteArray(pw->pw_name) : QByteArray::number(uid);
}

QByteArray groupName(gid_t gid)
{
    const group *gr = getgrgid(gid);
    return gr ? QByteArray(gr->gr_name) : QByteArray::number(gid);
}

} // namespace

bool RealPopServer::start(const Options &options)
{
    // Stopping first makes start() safe to call again on a running object; the error and
    // unavailable flag are reset so they describe only this attempt.
    stop();
    m_error.clear();
    m_unavailable = false;
    // These failures set unavailable so a test can skip; the later failures leave it false and
    // count as faults.
    if (!QFileInfo(QString::fromLatin1(kDovecot)).isExecutable() || !QFileInfo::exists(QString::fromLatin1(kPop3))) {
        m_unavailable = true;
        m_error = QStringLiteral("dovecot is not installed (packages dovecot-core, dovecot-pop3d)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for dovecot");
        return false;
    }
    // m_user must be set before writeConfig(), because maildir() builds the mailbox path from it.
    m_user = options.user;
    if (options.tls) {
        // The certificates are made anew on each start with tls and must exist before launch(),
        // which puts their paths into dovecot.conf.
        m_pki = std::make_unique<TestPki>();
        if (!m_pki->isValid()) {
            m_error = m_pki->error();
            return false;
        }
    }
    if (!writeConfig(options))
        return false;
    // A port picked free may be taken before dovecot binds it: try again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (launch(options))
            return true;
        // Only a bind clash is retried, with up to four launches in all; any other failure ends
        // start() at once.
        if (!log().contains(QLatin1String("Address already in use")))
            break;
    }
    return false;
}

bool RealPopServer::writeConfig(const Options &options)
{
    // Root needs separate accounts because dovecot runs none of these processes as root; otherwise
    // everything runs as the current user.
    const bool root = geteuid() == 0;
    if (root) {
        // Dovecot runs neither its login nor its internal processes as root,
        // nor reads mail as root: Debian's package has accounts for that.
        const passwd *dovecot = getpwnam("dovecot");
        const passwd *dovenull = getpwnam("dovenull");
        if (!dovecot || !dovenull) {
            m_unavailable = true;
            m_error = QStringLiteral("the dovecot and dovenull accounts are missing (package dovecot-core)");
            return false;
        }
        // The mail files will belong to the dovecot account, and the static userdb in launch()
        // gives every login this same uid and gid.
        m_mailUid = int(dovecot->pw_uid);
        m_mailGid = int(dovecot->pw_gid);
        // Those accounts must reach the password file and the mailbox.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    } else {
        m_mailUid = -1;
        m_mailGid = -1;
    }
    // Without root, -1 means the current effective user and group.
    const uid_t mailUid = m_mailUid >= 0 ? uid_t(m_mailUid) : geteuid();
    const gid_t mailGid = m_mailGid >= 0 ? gid_t(m_mailGid) : getegid();

    QDir dir(m_dir.path());
    const QString box = maildir();
    // mkpath also makes home and home/<user>, which the maildir path passes through; cur, new and
    // tmp are the three folders a maildir needs.
    if (!dir.mkpath(QStringLiteral("run")) || !dir.mkpath(QStringLiteral("state")) || !dir.mkpath(box + QStringLiteral("/cur"))
        || !dir.mkpath(box + QStringLiteral("/new")) || !dir.mkpath(box + QStringLiteral("/tmp"))) {
        m_error = QStringLiteral("cannot make dovecot's folders");
        return false;
    }
    if (root) {
        // As root mkpath made every folder owned by root, so each level from home down to the
        // maildir folders is handed to the mail account, which must write there.
        for (const QString &p : {path(QStringLiteral("home")), path(QStringLiteral("home/")) + m_user, box,
                                 box + QStringLiteral("/cur"), box + QStringLiteral("/new"), box + QStringLiteral("/tmp")})
            if (chown(QFile::encodeName(p).constData(), mailUid, mailGid) != 0) {
                m_error = QStringLiteral("cannot hand ") + p + QStringLiteral(" to the dovecot account");
                return false;
            }
    }

    // One passwd-file line per user: with user "alice" and password "secret" it reads
    // "alice:{PLAIN}secret\n".
    if (!writeText(path(QStringLiteral("passwd")), m_user.toUtf8() + ":{PLAIN}" + options.password.toUtf8() + "\n")) {
        m_error = QStringLiteral("cannot write the password file");
        return false;
    }
    // As root the file is owned by root, so it is made readable by others for dovecot's
    // unprivileged processes.
    if (root)
        QFile::setPermissions(path(QStringLiteral("passwd")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                                  | QFile::ReadOther);
    return true;
}

bool RealPopServer::launch(const Options &options)
{
    const bool root = geteuid() == 0;
    // Ports are picked anew on each launch, so a retry after a bind clash tries different ones.
    m_port = freePort();
    m_tlsPort = options.tls ? freePort() : 0;
    // The two probes can return the same port since the first is closed before the second opens,
    // so equal ports are refused.
    if (m_port == 0 || (options.tls && (m_tlsPort == 0 || m_tlsPort == m_port))) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    const uid_t mailUid = m_mailUid >= 0 ? uid_t(m_mailUid) : geteuid();
    const gid_t mailGid = m_mailGid >= 0 ? gid_t(m_mailGid) : getegid();
    const QByteArray d = QFile::encodeName(m_dir.path());
    // Without root both the login and the internal user are the current user, by name.
    const QByteArray loginUser = root ? QByteArray("dovenull") : userName(geteuid());
    const QByteArray internalUser = root ? QByteArray("dovecot") : userName(geteuid());
    const QByteArray internalGroup = root ? groupName(mailGid) : groupName(getegid());

    QByteArray conf;
    conf += "# Written by the test fixture; nothing here comes from /etc/dovecot.\n";
    conf += "base_dir = " + d + "/run\n";
    conf += "state_dir = " + d + "/state\n";
    conf += "protocols = pop3\n";
    conf += "listen = 127.0.0.1\n";
    conf += "log_path = " + d + "/dovecot.log\n";
    conf += "auth_verbose = yes\n";
    // Failed logins are answered without delay, so tests with wrong passwords stay fast.
    conf += "auth_failure_delay = 0\n";
    conf += "disable_plaintext_auth = no\n";
    conf += "auth_mechanisms = plain login cram-md5 apop\n";
    conf += "default_login_user = " + loginUser + "\n";
    conf += "default_internal_user = " + internalUser + "\n";
    conf += "default_internal_group = " + internalGroup + "\n";
    conf += "first_valid_uid = 1\n";
    conf += "first_valid_gid = 0\n";
    // With home set to <folder>/home/%u below, ~/Maildir is the same folder that maildir()
    // returns.
    conf += "mail_location = maildir:~/Maildir\n";
    conf += "passdb {\n  driver = passwd-file\n  args = " + d + "/passwd\n}\n";
    conf += "userdb {\n  driver = static\n  args = uid=" + QByteArray::number(mailUid) + " gid="
        + QByteArray::number(mailGid) + " home=" + d + "/home/%u\n}\n";
    if (options.tls) {
        conf += "ssl = yes\n";
        conf += "ssl_cert = <" + QFile::encodeName(m_pki->server().certPath) + "\n";
        conf += "ssl_key = <" + QFile::encodeName(m_pki->server().keyPath) + "\n";
        // The DH parameter file is only named when the system has it.
        if (QFileInfo::exists(QString::fromLatin1(kDhParams)))
            conf += QByteArray("ssl_dh = <") + kDhParams + "\n";
    } else {
        conf += "ssl = no\n";
    }
    // No growing delay after a wrong password: tests try wrong ones on purpose.
    // Without root there is nothing to chroot with.
    conf += "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n";
    if (!root)
        conf += "  chroot =\n";
    conf += "}\n";
    conf += "service pop3-login {\n";
    if (!root)
        conf += "  chroot =\n";
    conf += "  inet_listener pop3 {\n    port = " + QByteArray::number(m_port) + "\n  }\n";
    // The pop3s listener gets m_tlsPort, which is 0 when tls is off; with tls it speaks TLS from
    // the first byte.
    conf += "  inet_listener pop3s {\n    port = " + QByteArray::number(m_tlsPort) + "\n";
    if (options.tls)
        conf += "    ssl = yes\n";
    conf += "  }\n}\n";
    // The file is rewritten on each launch because the ports in it change.
    if (!writeText(path(QStringLiteral("dovecot.conf")), conf)) {
        m_error = QStringLiteral("cannot write dovecot.conf");
        return false;
    }

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier attempts, and log() returns all of it.
    m_process->setStandardOutputFile(path(QStringLiteral("dovecot.out")), QIODevice::Append);
    // Dies with the test process even when that one crashes.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(QString::fromLatin1(kDovecot),
                     {QStringLiteral("-F"), QStringLiteral("-c"), path(QStringLiteral("dovecot.conf"))});
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("dovecot did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }

    // Ready when it greets on the POP3 port.
    QDeadlineTimer deadline(20000);
    // Polls until dovecot answers on the POP3 port, for at most 20 seconds, with 50 ms between
    // tries.
    while (!deadline.hasExpired()) {
        // An early exit, such as a bind failure, ends the wait at once; the log in m_error then
        // carries the text start() looks for to retry.
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("dovecot stopped at start:\n") + log();
            stop();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500)) {
            QByteArray greeting;
            // Reads until the first line is complete, waiting up to 2 seconds per chunk.
            while (!greeting.contains('\n') && probe.waitForReadyRead(2000))
                greeting += probe.readAll();
            probe.abort();
            // "+OK" begins a POP3 greeting; anything else means not ready yet, and the loop tries
            // again.
            if (greeting.startsWith("+OK"))
                return true;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("dovecot did not greet on port %1:\n").arg(m_port) + log();
    stop();
    return false;
}

void RealPopServer::stop()
{
    // Does nothing when no server was launched, so the destructor and start() can call it freely.
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // SIGTERM lets the master stop its own children.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    // port() and tlsPort() read 0 once the server is gone.
    m_port = 0;
    m_tlsPort = 0;
}

QString RealPopServer::maildir() const
{
    // With user "alice" this gives <temporary folder>/home/alice/Maildir.
    return path(QStringLiteral("home/")) + m_user + QStringLiteral("/Maildir");
}

bool RealPopServer::addMessage(const QByteArray &raw)
{
    // Written under tmp/ and renamed into new/, as a mail delivery does.
    const QString name = QStringLiteral("%1.M%2P%3.qlmtest")
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(++m_serial)
                             .arg(QCoreApplication::applicationPid());
    const QString tmp = maildir() + QStringLiteral("/tmp/") + name;
    if (!writeText(tmp, raw))
        return false;
    // As root the file is created by root and is handed to the mail account so dovecot can read,
    // move and delete it.
    if (m_mailUid >= 0 && chown(QFile::encodeName(tmp).constData(), uid_t(m_mailUid), gid_t(m_mailGid)) != 0)
        return false;
    // tmp and new are in the same maildir, so the rename moves the file whole and dovecot never
    // sees it half written.
    return QFile::rename(tmp, maildir() + QStringLiteral("/new/") + name);
}

int RealPopServer::messageCount() const
{
    // Hidden files are counted too; new holds unread messages and cur those dovecot has already
    // seen.
    const QDir::Filters files = QDir::Files | QDir::Hidden;
    return int(QDir(maildir() + QStringLiteral("/new")).entryList(files).size()
               + QDir(maildir() + QStringLiteral("/cur")).entryList(files).size());
}

QString RealPopServer::log() const
{
    QString text;
    // The captured standard output comes first, then dovecot's own log; a file that cannot be
    // opened is skipped.
    for (const QString &name : {QStringLiteral("dovecot.out"), QStringLiteral("dovecot.log")}) {
        QFile f(path(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

} // namespace qlm::test
