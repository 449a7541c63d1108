#include "app/GuardedApplication.h"
#include "cli/Cli.h"
#include "cli/CliPresenter.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qlm::GuardedApplication<QCoreApplication> app(argc, argv);
    qlm::CliPresenter::installInterruptHandler();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    return qlm::cli::run(args, out, err);
}
