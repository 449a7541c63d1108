// qlm spam: the spam rules over a document, and SpamAssassin's opinion of
// the message its first recipient would get.
#include "cli/Cli.h"
#include "content/SpamAssassin.h"
#include "content/SpamRules.h"
#include "document/Dlg_Mail.h"

#include <QEventLoop>

#include <unistd.h>

namespace qlm::cli {

// Prints each spam-rule finding as "severity, tab, text", then SpamAssassin's summary and tests
// unless --no-spamassassin is given. The exit code is 2 for bad usage, 1 when the document cannot
// be read or any finding is a spam sign, else 0. SpamAssassin's verdict never changes it.
int cmdSpam(Context &ctx, const QStringList &args)
{
    QString file;
    bool assassin = true;
    bool usageOk = true;
    // A second document name, or any dash argument other than --no-spamassassin, spoils the usage.
    for (const QString &a : args) {
        if (a == QLatin1String("--no-spamassassin"))
            assassin = false;
        else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty())
            file = a;
        else
            usageOk = false;
    }
    if (!usageOk || file.isEmpty()) {
        ctx.err << "qlm spam: one document expected (and optionally --no-spamassassin)" << Qt::endl;
        return 2;
    }
    Dlg_Mail *doc = readDocumentFor(ctx, QStringLiteral("spam"), file);
    if (!doc)
        return 1;
    // The format and the delivery mode as the window would hold them.
    doc->PopupFormat_Change();
    doc->CheckCustom_Action();

    bool spamSign = false;
    for (const SpamRules::Finding &f : SpamRules::findings(doc->Mail_Junkscope())) {
        ctx.out << f.severity << '\t' << f.text << '\n';
        spamSign = spamSign || f.severity == SpamRules::SpamSign;
    }
    ctx.out.flush();

    if (assassin) {
        SpamAssassinCheck check;
        // With no SpamAssassin program found, start gets an empty message and no loop is run;
        // whatever result it leaves is still printed below.
        if (check.resolvedProgram().isEmpty()) {
            check.start({});
        } else {
            if (isatty(STDERR_FILENO))
                ctx.err << "qlm spam: SpamAssassin is reading the first recipient's message..." << Qt::endl;
            QString why;
            const QByteArray message = doc->Spam_FirstRecipientMessage(&why);
            QEventLoop loop;
            // The loop is entered only while the check still runs, so a check that finishes inside
            // start cannot leave exec waiting for a finished signal that has already been sent.
            QObject::connect(&check, &SpamAssassinCheck::finished, &loop, &QEventLoop::quit);
            check.start(message, why);
            if (check.isRunning())
                loop.exec();
        }
        const SpamAssassinCheck::Result &r = check.result();
        ctx.out << "spamassassin\t" << SpamAssassinCheck::summary(r) << '\n';
        for (const SpamAssassinCheck::Test &t : r.tests)
            ctx.out << "spamassassin test\t" << t.points << '\t' << t.name << '\t' << t.description << '\n';
        ctx.out.flush();
    }
    return spamSign ? 1 : 0;
}

} // namespace qlm::cli
