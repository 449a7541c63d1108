#include "app/GuardedApplication.h"
#include "cli/Cli.h"
#include "cli/CliPresenter.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // No desktop toolkit shares this process's main loop, so Qt's own poll
    // loop serves: it wakes itself far less often per socket event than the
    // GLib one, which counts on long deliveries. Children keep the caller's
    // environment.
    const bool callerChose = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!callerChose)
        qputenv("QT_NO_GLIB", "1");
    qlm::GuardedApplication<QCoreApplication> app(argc, argv);
    if (!callerChose)
        qunsetenv("QT_NO_GLIB");
    qlm::CliPresenter::installInterruptHandler();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    return qlm::cli::run(args, out, err);
}
