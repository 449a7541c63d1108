#pragma once

#include "support/EventLoop.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>

#include <signal.h>

namespace qlm::test {

// One run of the qlm program.
struct QlmRun {
    int status = -1; // exit code; -1 when it crashed or did not finish
    QByteArray out;
    QString err;
    QString text() const { return QString::fromUtf8(out); }
};

// qlm in the given home with no session bus, so passwords can only go to
// memory and nothing reaches the user's own keyring.
inline std::unique_ptr<QProcess> startQlm(const TempHome &home, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + "/no-bus");
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(QLM_QLM_BINARY), args);
    return p;
}

// Waits for a started qlm while the test's event loop runs, so a server in
// the test's own thread (ScriptedServer) can answer it.
inline QlmRun finishQlm(QProcess &p, int ms = 60000)
{
    if (!runUntil([&] { return p.state() == QProcess::NotRunning; }, ms)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    p.waitForFinished(5000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Sends a signal to a started qlm, as a logout or a service stop would.
inline void signalQlm(const QProcess &p, int sig)
{
    if (p.processId() > 0)
        ::kill(pid_t(p.processId()), sig);
}

inline QlmRun runQlm(const TempHome &home, const QStringList &args)
{
    const std::unique_ptr<QProcess> p = startQlm(home, args);
    if (!p->waitForFinished(60000)) {
        p->kill();
        p->waitForFinished(5000);
        return {};
    }
    return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, p->readAllStandardOutput(),
            QString::fromUtf8(p->readAllStandardError())};
}

} // namespace qlm::test
