#pragma once

#include "support/TempHome.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace qlm::test {

// One run of the qlm program.
struct QlmRun {
    int status = -1; // exit code; -1 when it crashed or did not finish
    QByteArray out;
    QString err;
    QString text() const { return QString::fromUtf8(out); }
};

// Runs qlm in the given home with no session bus, so passwords can only go
// to memory and nothing reaches the user's own keyring.
inline QlmRun runQlm(const TempHome &home, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + "/no-bus");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QLM_QLM_BINARY), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace qlm::test
