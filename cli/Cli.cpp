#include "cli/Cli.h"

#include "app/Main.h"
#include "cli/CliPresenter.h"

#include <memory>

namespace qlm::cli {

namespace {

void printUsage(QTextStream &out)
{
    out << "Usage: qlm [--yes] COMMAND [ARGUMENTS]\n"
           "       qlm --help | --version\n\n"
           "Quilmar Mailer from the command line: the same documents, preferences\n"
           "and folders as the desktop program.\n\n"
           "Commands:\n";
    for (const Command &c : commands())
        out << "  " << (c.name + QLatin1Char(' ') + c.arguments).leftJustified(24) << c.summary << '\n';
    out << "\nOptions:\n"
           "  --yes          answer OK where the program would ask a question\n"
           "  --help, -h     show this help (or a command's: qlm help COMMAND)\n"
           "  --version      show the program's version\n";
    out.flush();
}

int cmdEnv(Context &ctx, const QStringList &args)
{
    if (!args.isEmpty()) {
        ctx.err << "qlm env: no arguments expected" << Qt::endl;
        return 2;
    }
    Main &m = ctx.main();
    ctx.out << "version\t" << m.Prefs_MailerVersion << '\n'
            << "preferences\t" << m.Folder_Prefs << '\n'
            << "documents\t" << m.Folder_Documents << '\n'
            << "lists\t" << m.Folder_Lists << '\n'
            << "connection logs\t" << m.Folder_ConnectionLogs << '\n'
            << "error logs\t" << m.Folder_ErrorLogs << '\n'
            << "old files\t" << m.Folder_Trash << '\n'
            << "host name\t" << m.Prefs_HostName << Qt::endl;
    return 0;
}

int cmdHelp(Context &ctx, const QStringList &args);

} // namespace

const QList<Command> &commands()
{
    static const QList<Command> list{
        {QStringLiteral("help"), QStringLiteral("[COMMAND]"), QStringLiteral("show help"), cmdHelp},
        {QStringLiteral("env"), QString(), QStringLiteral("show the version, the folders and the host name"),
         cmdEnv},
    };
    return list;
}

namespace {
int cmdHelp(Context &ctx, const QStringList &args)
{
    if (args.isEmpty()) {
        printUsage(ctx.out);
        return 0;
    }
    for (const Command &c : commands()) {
        if (c.name == args.first()) {
            ctx.out << "Usage: qlm " << c.name << (c.arguments.isEmpty() ? "" : " ") << c.arguments << "\n  "
                    << c.summary << Qt::endl;
            return 0;
        }
    }
    ctx.err << "qlm: unknown command '" << args.first() << "'" << Qt::endl;
    return 2;
}
} // namespace

int run(const QStringList &argsIn, QTextStream &out, QTextStream &err)
{
    QStringList args = argsIn;
    CliPresenter presenter(err);
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            printUsage(out);
            return 0;
        }
        if (opt == QLatin1String("--version")) {
            out << Main::mailerVersion() << Qt::endl;
            return 0;
        }
        if (opt == QLatin1String("--yes")) {
            presenter.assumeYes = true;
            continue;
        }
        err << "qlm: unknown option '" << opt << "'\n";
        err << "Try 'qlm --help'." << Qt::endl;
        return 2;
    }
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    for (const Command &c : commands()) {
        if (c.name != name)
            continue;
        std::unique_ptr<Main> main;
        Context ctx{out, err, presenter, [&]() -> Main & {
                        if (!main) {
                            main = std::make_unique<Main>(presenter);
                            main->Open();
                        }
                        return *main;
                    }};
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
            return cmdHelp(ctx, {name});
        return c.run(ctx, args);
    }
    err << "qlm: unknown command '" << name << "'\n";
    err << "Try 'qlm --help'." << Qt::endl;
    return 2;
}

} // namespace qlm::cli
