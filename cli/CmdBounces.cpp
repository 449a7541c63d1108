// qlm bounces: delivery notices from the document's mailbox back into its list.
#include "app/Main.h"
#include "cli/Cli.h"
#include "document/Dlg_Mail.h"

#include <cstdio>
#include <unistd.h>

namespace qlm::cli {

int cmdBounces(Context &ctx, const QStringList &args)
{
    QString file;
    bool removeUsed = false;
    bool usageOk = true;
    // Any word but --delete that starts with '-', or a second document, makes usage wrong, though
    // all the arguments are still read first.
    for (const QString &a : args) {
        if (a == QLatin1String("--delete"))
            removeUsed = true;
        else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty())
            file = a;
        else
            usageOk = false;
    }
    // Usage trouble exits with 2 and every later failure with 1, so a caller can tell a bad
    // command line from a failed run.
    if (!usageOk || file.isEmpty()) {
        ctx.err << "qlm bounces: one document expected (and optionally --delete)" << Qt::endl;
        return 2;
    }
    Dlg_Mail *doc = readDocumentFor(ctx, QStringLiteral("bounces"), file);
    if (!doc)
        return 1;
    if (doc->POPServer().host.trimmed().isEmpty()) {
        ctx.err << "qlm bounces: the document's account has no POP server" << Qt::endl;
        return 1;
    }
    // Notices deleted from the server live on only in the document: it must
    // take the statuses before any is deleted.
    QString why;
    if (!statusesCanBeWritten(file, why)) {
        ctx.err << "qlm bounces: cannot write the statuses back to " << file << ": " << why << Qt::endl;
        return 1;
    }
    // A password kept in the document wins; QLM_POP_PASSWORD is read only when the document's
    // field is empty.
    if (doc->ED_POPPassword.text().isEmpty())
        doc->ED_POPPassword.setText(qEnvironmentVariable("QLM_POP_PASSWORD"));

    // Progress and its clean-up are drawn only when stderr is a terminal, so redirected output
    // gets no carriage returns.
    const bool tty = isatty(fileno(stderr)) != 0;
    // The callback always returns true and writes done/total over one line, e.g. "reading 3/10".
    const Dlg_Mail::BounceSummary s = doc->Mail_ReadBounces(removeUsed, [&](int done, int total) {
        if (tty && total > 0)
            ctx.err << "\rreading " << done << "/" << total << Qt::flush;
        return true;
    });
    if (tty && s.messages > 0)
        ctx.err << "\r" << QString(40, QLatin1Char(' ')) << "\r" << Qt::flush;

    for (const auto &[address, reason] : s.newlyMarked)
        ctx.out << address << '\t' << reason << '\n';
    ctx.out << "messages " << s.messages << ", notices used " << s.notices << ", rows marked " << s.marked;
    if (s.already > 0)
        ctx.out << " (" << s.already << " marked already)";
    ctx.out << ", deleted " << s.removed << '\n';
    ctx.out << "left alone: " << s.notInList << " about addresses not in the list, " << s.notFailures
            << " delay or success notices, " << s.ordinary << " ordinary mail, " << s.unreadable
            << " unreadable" << Qt::endl;

    // The document is written only when rows were marked, and before the error check, so marks
    // made before a failure on the server are still kept.
    if (s.marked > 0) {
        if (!saveStatuses(ctx.main(), *doc)) {
            ctx.err << "qlm bounces: cannot write " << file << Qt::endl;
            return 1;
        }
    }
    if (!s.error.isEmpty()) {
        ctx.err << "qlm bounces: " << s.error << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace qlm::cli
