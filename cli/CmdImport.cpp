// qlm import: the recipients of a text file added to a document, as the
// import dialog adds them, and the document written back.
#include "app/Main.h"
#include "cli/Cli.h"
#include "cli/CliPresenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"
#include "recipients/VCard.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace qlm::cli {

namespace {

// The field delimiter an option names; empty for none it knows.
QString delimiterNamed(const QString &word)
{
    // TAB matches in any case and a literal tab character is taken too; any other word gives an
    // empty string, which cmdImport reports as usage trouble.
    if (word.compare(QLatin1String("TAB"), Qt::CaseInsensitive) == 0 || word == QLatin1String("\t"))
        return QStringLiteral("\t");
    if (word == QLatin1String(",") || word == QLatin1String(";") || word == QLatin1String(":"))
        return word;
    return {};
}

void drawBar(QTextStream &err, int percent)
{
    const int width = 30;
    // The filled part is rounded down and clamped: 50% fills 15 of 30 cells, and 150% still fills
    // only 30.
    const int filled = qBound(0, percent * width / 100, width);
    err << "\r[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' ')) << "] "
        << percent << '%';
    err.flush();
}

} // namespace

// "4,1,0,2" as an order string ("4\t1\t0\t2\t"); empty when an entry is
// no destination number.
QString orderFromList(const QString &list)
{
    QString order;
    // Each comma-separated entry must be a whole number from 0 to 24, spaces around it allowed;
    // one bad entry, e.g. "4,x", empties the whole result, and an empty list gives one empty entry
    // that fails toInt.
    for (const QString &entry : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int d = entry.trimmed().toInt(&ok);
        if (!ok || d < 0 || d > 24)
            return {};
        order += QString::number(d) + QLatin1Char('\t');
    }
    return order;
}

int printRefused(Context &ctx, const QString &errors)
{
    int refused = 0;
    // Lines are split on carriage returns with empty ones dropped, so the refused count equals the
    // lines printed.
    for (const QString &line : errors.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        ctx.err << line << '\n';
        ++refused;
    }
    ctx.err.flush();
    return refused;
}

int cmdImport(Context &ctx, const QStringList &args)
{
    // Address-book and database imports are routed away first, since each parses its own options.
    if (isAddressBookImport(args))
        return cmdImportBook(ctx, args);
    if (args.contains(QLatin1String("--db")))
        return cmdImportDb(ctx, args);
    QStringList files;
    QString delimiterWord, encodingName, orderList;
    bool delimiterGiven = false, encodingGiven = false, orderGiven = false, usageOk = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option given as the last argument has no value, so it falls to the '--' branch and
        // makes usage wrong.
        if (a == QLatin1String("--delimiter") && i + 1 < args.size()) {
            delimiterWord = args.at(++i);
            delimiterGiven = true;
        } else if (a == QLatin1String("--encoding") && i + 1 < args.size()) {
            encodingName = args.at(++i);
            encodingGiven = true;
        } else if (a == QLatin1String("--order") && i + 1 < args.size()) {
            orderList = args.at(++i);
            orderGiven = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            usageOk = false;
        } else {
            files << a;
        }
    }
    // Without --delimiter a tab is used; without --order the document's default import order is
    // used later.
    const QString delimiter = delimiterGiven ? delimiterNamed(delimiterWord) : QStringLiteral("\t");
    const QString order = orderGiven ? orderFromList(orderList) : QString();
    QByteArray encoding;
    // Empty, Nessuna or none, in any case, mean the system encoding, passed on as an empty byte
    // array.
    const bool systemEncoding = encodingName.isEmpty() ||
                                encodingName.compare(QLatin1String("Nessuna"), Qt::CaseInsensitive) == 0 ||
                                encodingName.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
    if (!systemEncoding)
        encoding = encodingName.toLatin1();
    QString problem;
    // Only the first problem found is reported, in this order.
    if (!usageOk || files.size() != 2)
        problem = QStringLiteral("a document and a text file expected, with --delimiter, --encoding or --order");
    else if (delimiter.isEmpty())
        problem = QStringLiteral("--delimiter takes TAB, \",\", \";\" or \":\"");
    else if (orderGiven && order.isEmpty())
        problem = QStringLiteral("--order takes field numbers from 0 to 24 separated by commas, one per column");
    else if (encodingGiven && !systemEncoding && !Charsets::TextConverter::open(encoding).isValid())
        problem = QStringLiteral("no text encoding is named '%1'").arg(encodingName);
    if (!problem.isEmpty()) {
        ctx.err << "qlm import: " << problem << Qt::endl;
        return 2;
    }
    const QString &file = files.at(1);
    QFile probe(file);
    // The text file is opened here only to check it can be read before the document is loaded, and
    // is closed straight away.
    if (!QFileInfo(file).isFile() || !probe.open(QIODevice::ReadOnly)) {
        ctx.err << "qlm import: cannot read " << file << Qt::endl;
        return 1;
    }
    probe.close();

    Dlg_Mail *doc = readDocumentFor(ctx, QStringLiteral("import"), files.at(0));
    if (!doc)
        return 1;
    Main &m = ctx.main();
    const int before = doc->Recipient_Count();

    QString errors;
    // A vCard file goes through the document's drop importer when it has one; without one the run
    // stops before anything changes.
    if (VCard::isCardFile(file)) {
        if (!doc->List_DropImporters.vCardFile) {
            ctx.err << "qlm import: " << file << " holds vCards, which this version cannot read yet" << Qt::endl;
            return 1;
        }
        errors = doc->List_DropImporters.vCardFile(file);
    } else {
        CliPresenter::installInterruptHandler();
        const bool tty = isatty(fileno(stderr)) != 0;
        QMetaObject::Connection bar;
        // The progress bar is followed only on a terminal, and the connection is dropped right
        // after the import so later changes draw nothing.
        if (tty)
            bar = QObject::connect(&doc->SMTP_ProgressBar, &Control::changed, doc, [&] {
                if (doc->SMTP_ProgressBar.visible())
                    drawBar(ctx.err, doc->SMTP_ProgressBar.value());
            });
        // The delimiter reaches the import through the shared Main object, not as an argument.
        m.Delimiter = delimiter;
        errors = doc->List_ImportAddressList(file, m.Prefs_Recipients_DupCheck == 1,
                                             orderGiven ? order : doc->DefaultImportOrder, false, encoding);
        QObject::disconnect(bar);
        if (tty && doc->SMTP_ProgressBar.value() > 0)
            ctx.err << "\r" << QString(40, QLatin1Char(' ')) << "\r";
    }
    // Cancellation is recognised only by the exact status text the import leaves behind.
    const bool cancelled = doc->StatusMessage.text() == QLatin1String("Operazione annullata dall'utente!");

    const int refused = printRefused(ctx, errors);

    const int added = doc->Recipient_Count() - before;
    // The document is written when recipients were added or when it is marked changed for any
    // other reason.
    if (added > 0 || doc->DocHasChanged) {
        if (!saveStatuses(m, *doc)) {
            ctx.err << "qlm import: cannot write " << files.at(0) << "; nothing was imported" << Qt::endl;
            return 1;
        }
    }
    // A negative difference means fewer recipients than before, reported as removed.
    if (added >= 0)
        ctx.out << "imported " << added << ", refused " << refused;
    else
        ctx.out << "removed " << -added;
    ctx.out << ", recipients " << doc->Recipient_Count() << Qt::endl;
    // A cancelled import keeps and saves what was read but still exits with 1.
    if (cancelled) {
        ctx.err << "qlm import: cancelled; the recipients read until then were kept" << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace qlm::cli
