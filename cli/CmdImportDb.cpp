// qlm import DOC --db URL --query SQL: the records of a query added to a
// document, as the database import dialog adds them, and the document
// written back. The password never comes from the command line.
#include "app/Main.h"
#include "cli/Cli.h"
#include "cli/CliPresenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"
#include "platform/SecretStore.h"

#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace qlm::cli {

namespace {

// The key a password is filed under in the secret store: the address
// without its password, port always written out.
QString secretKey(const RemoteImport::Settings &s)
{
    return QStringLiteral("%1://%2@%3:%4/%5")
        .arg(s.server == RemoteImport::Server::PostgreSql ? QStringLiteral("postgresql") : QStringLiteral("mysql"),
             s.user, s.host, QString::number(s.port), s.database);
}

} // namespace

int cmdImportDb(Context &ctx, const QStringList &args)
{
    QStringList files;
    QString url, query, orderList, encodingName;
    bool orderGiven = false, usageOk = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Each valued option checks that a value follows; a trailing option falls to the '--'
        // branch and makes usage wrong.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--db") && hasValue)
            url = args.at(++i);
        else if (a == QLatin1String("--query") && hasValue)
            query = args.at(++i);
        else if (a == QLatin1String("--order") && hasValue) {
            orderList = args.at(++i);
            orderGiven = true;
        } else if (a == QLatin1String("--encoding") && hasValue)
            encodingName = args.at(++i);
        else if (a.startsWith(QLatin1String("--")))
            usageOk = false;
        else
            files << a;
    }
    RemoteImport::Settings s;
    const QString order = orderGiven ? orderFromList(orderList) : QString();
    const bool systemEncoding = encodingName.isEmpty() ||
                                encodingName.compare(QLatin1String("Nessuna"), Qt::CaseInsensitive) == 0 ||
                                encodingName.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
    QString problem;
    // Checks run in order and only the first problem is reported; a password inside --db is
    // refused before the address is parsed.
    if (!usageOk || files.size() != 1 || query.trimmed().isEmpty())
        problem = QStringLiteral("a document, --db and --query expected, with --order or --encoding");
    else if (!QUrl(url).password().isEmpty())
        problem = QStringLiteral("no password in --db: it comes from the keyring or QLM_DB_PASSWORD");
    else if (!RemoteImport::parseAddress(url, s))
        problem = QStringLiteral("--db takes postgresql://user@host:port/database, mysql://… or mariadb://…");
    else if (orderGiven && order.isEmpty())
        problem = QStringLiteral("--order takes field numbers from 0 to 24 separated by commas, one per column");
    else if (!systemEncoding && !Charsets::TextConverter::open(encodingName.toLatin1()).isValid())
        problem = QStringLiteral("no text encoding is named '%1'").arg(encodingName);
    if (!problem.isEmpty()) {
        ctx.err << "qlm import: " << problem << Qt::endl;
        return 2;
    }

    Dlg_Mail *doc = readDocumentFor(ctx, QStringLiteral("import"), files.at(0));
    if (!doc)
        return 1;
    Main &m = ctx.main();
    s.query = query;
    // Without --order the document's default import order is used, as in the text import.
    s.order = orderGiven ? order : doc->DefaultImportOrder;
    s.encoding = systemEncoding ? QByteArray() : encodingName.toLatin1();
    // A password found in the secret store under "database" wins; QLM_DB_PASSWORD is read only
    // when the store has none.
    const std::optional<QString> stored = m.secretStore().read(QStringLiteral("database"), secretKey(s));
    s.password = stored ? *stored : qEnvironmentVariable("QLM_DB_PASSWORD");

    CliPresenter::installInterruptHandler();
    const bool tty = isatty(fileno(stderr)) != 0;
    const int before = doc->Recipient_Count();
    bool told = false;
    // The row callback reports once, on its first call, whether the link is encrypted, then
    // overwrites one line with the row count on a terminal; the last callback asks the presenter
    // whether the user cancelled.
    const RemoteImport::Outcome out = doc->List_ImportFromServer(
        s, m.Prefs_Recipients_DupCheck == 1,
        [&](int rows, bool encrypted) {
            if (!told) {
                told = true;
                ctx.err << "qlm import: " << (encrypted ? "the link to the server is encrypted (TLS)"
                                                        : "the link to the server is not encrypted")
                        << Qt::endl;
            }
            if (tty) {
                ctx.err << "\rimported " << rows;
                ctx.err.flush();
            }
        },
        [&] { return m.presenter().userCancelled(); });
    // The line is cleared only if the row callback ran, since nothing was drawn otherwise.
    if (tty && told)
        ctx.err << "\r" << QString(40, QLatin1Char(' ')) << "\r";
    // A cancelled run is not an error here: what was imported until then is still saved below.
    if (!out.ok && !out.cancelled) {
        ctx.err << "qlm import: " << out.error << Qt::endl;
        return 1;
    }

    const int added = doc->Recipient_Count() - before;
    if (added > 0) {
        if (!saveStatuses(m, *doc)) {
            ctx.err << "qlm import: cannot write " << files.at(0) << "; nothing was imported" << Qt::endl;
            return 1;
        }
    }
    // out.records counts the records read, so a gap between it and the added count shows records
    // that did not become recipients.
    ctx.out << "imported " << added << " of " << out.records << " records, recipients " << doc->Recipient_Count()
            << Qt::endl;
    // An error left in an outcome that is ok or cancelled is reported only after saving, and still
    // exits with 1.
    if (!out.error.isEmpty()) {
        ctx.err << "qlm import: " << out.error << Qt::endl;
        return 1;
    }
    if (out.cancelled) {
        ctx.err << "qlm import: cancelled; the recipients read until then were kept" << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace qlm::cli
