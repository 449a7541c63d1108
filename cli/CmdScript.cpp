// qlm script: one command to the running desktop program over the session bus.
#include "app/ScriptCommands.h"
#include "cli/Cli.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace qlm::cli {

namespace {

const char *const ServiceName = "it.torvane.QuilmarMailer";
const char *const ObjectPath = "/Scripting";
const char *const Interface = "it.torvane.QuilmarMailer.Scripting";
// An import of many addresses may take a while; a program that does not
// answer in this time is as good as gone.
constexpr int ReplyTimeoutMs = 120000;

// One line per command: code, tab, method, and TEXT or N for a string or integer argument;
// Describe comes last with dashes for a code, since it is not in the command table.
void listCommands(QTextStream &out)
{
    for (const ScriptCommands::Command &c : ScriptCommands::commands()) {
        const char *arg = c.kind == ScriptCommands::ParameterKind::String    ? " TEXT"
                          : c.kind == ScriptCommands::ParameterKind::Integer ? " N"
                                                                             : "";
        out << c.code << '\t' << c.method << arg << '\n';
    }
    out << "----\tDescribe\n";
    out.flush();
}

} // namespace

int cmdScript(Context &ctx, const QStringList &args)
{
    // --list needs no session bus, since it reads only the local command table.
    if (args.size() == 1 && args.first() == QLatin1String("--list")) {
        listCommands(ctx.out);
        return 0;
    }
    if (args.isEmpty() || args.size() > 2) {
        ctx.err << "qlm script: usage: qlm script COMMAND [ARG] (qlm script --list shows the commands)" << Qt::endl;
        return 2;
    }
    const QString name = args.first();
    QString method;
    QVariantList callArgs;
    // Describe matches in any case and is handled apart from the table, always with no argument.
    if (name.compare(QLatin1String("Describe"), Qt::CaseInsensitive) == 0) {
        if (args.size() != 1) {
            ctx.err << "qlm script: Describe takes no argument" << Qt::endl;
            return 2;
        }
        method = QStringLiteral("Describe");
    } else {
        // The word typed is resolved to a table entry; its method name, not the word, is what is
        // called on the bus.
        const ScriptCommands::Command *c = ScriptCommands::findCommand(name);
        if (!c) {
            ctx.err << "qlm script: unknown command '" << name << "' (qlm script --list shows the commands)"
                    << Qt::endl;
            return 2;
        }
        method = QLatin1String(c->method);
        switch (c->kind) {
        case ScriptCommands::ParameterKind::None:
            if (args.size() != 1) {
                ctx.err << "qlm script: " << method << " takes no argument" << Qt::endl;
                return 2;
            }
            break;
        case ScriptCommands::ParameterKind::String:
            if (args.size() != 2) {
                ctx.err << "qlm script: " << method << " needs a text argument (\"\" for none)" << Qt::endl;
                return 2;
            }
            // A string argument is passed as given, so an empty "" is a valid value.
            callArgs << args.at(1);
            break;
        case ScriptCommands::ParameterKind::Integer: {
            bool ok = false;
            // value(1) gives an empty string when the argument is missing, so toInt fails and one
            // message covers both cases.
            const int n = args.value(1).toInt(&ok);
            if (args.size() != 2 || !ok) {
                ctx.err << "qlm script: " << method << " needs a whole number" << Qt::endl;
                return 2;
            }
            callArgs << n;
            break;
        }
        }
    }

    // The bus is checked before the service so a missing session and a program that is not running
    // get different messages.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ctx.err << "qlm script: no session bus: the desktop program is not running in this session" << Qt::endl;
        return 1;
    }
    // A null bus interface counts as the program not running.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(ServiceName)).value()) {
        ctx.err << "qlm script: the desktop program (quilmar-mailer) is not running" << Qt::endl;
        return 1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                                       QLatin1String(Interface), method);
    call.setArguments(callArgs);
    // The call blocks for up to two minutes.
    const QDBusMessage reply = bus.call(call, QDBus::Block, ReplyTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        ctx.err << "qlm script: " << method << ": " << reply.errorMessage() << Qt::endl;
        return 1;
    }
    // Anything that is neither an error nor a reply is reported as no answer.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ctx.err << "qlm script: the desktop program did not answer" << Qt::endl;
        return 1;
    }
    // Only the first reply argument is printed, read as text; an empty one prints nothing.
    const QString text = reply.arguments().value(0).toString();
    if (!text.isEmpty())
        ctx.out << text << Qt::endl;
    return 0;
}

} // namespace qlm::cli
