// qlm preview without --eml: the preview page's text for a recipient, or
// with --html FILE the page a browser is shown.
#include "app/Main.h"
#include "cli/Cli.h"
#include "document/Dlg_Mail.h"

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace qlm::cli {

int cmdPreviewPage(Context &ctx, const QStringList &args)
{
    QString file;
    QString html;
    int number = 0;
    bool usageOk = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--recipient") && i + 1 < args.size()) {
            bool ok = false;
            number = args.at(++i).toInt(&ok);
            // Each --recipient must be a whole number above 0; a later one replaces an earlier
            // one.
            usageOk = usageOk && ok && number > 0;
        } else if (a == QLatin1String("--html") && i + 1 < args.size() && html.isEmpty()) {
            html = args.at(++i);
        } else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty()) {
            file = a;
        } else {
            usageOk = false;
        }
    }
    if (!usageOk || file.isEmpty() || number <= 0) {
        ctx.err << "qlm preview: a document and --recipient N (from 1) expected, with --eml or --html FILE "
                   "or neither"
                << Qt::endl;
        return 2;
    }
    Dlg_Mail *doc = readDocumentForPreview(ctx, file);
    // A document with missing attachments stops here with 1 and no message from this function.
    if (!doc || doc->Document_MissingAttachments > 0)
        return 1;
    // Format and custom settings are run before PreviewMail builds the rows.
    doc->PopupFormat_Change();
    doc->CheckCustom_Action();

    // The recipients the page steps through: ticked rows with an address,
    // those sent already too.
    doc->PreviewMail();
    const int count = int(doc->Preview_Rows.size());
    // With 3 rows, --recipient 4 is refused.
    if (number > qMax(1, count)) {
        ctx.err << "qlm preview: no recipient " << number << ": the preview steps through " << count << Qt::endl;
        return 1;
    }
    // Recipient N is stored as pointer N + 1, e.g. --recipient 1 sets 2.
    doc->SMTP_RcptPointer = number + 1;

    if (html.isEmpty()) {
        doc->Preview_ShowTextVersion(0, doc->SMTP_RcptPointer);
        QString text = doc->ED_preview.text();
        // The page text uses CR line ends, turned into newlines for the terminal.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ctx.out << text;
        ctx.out.flush();
        return 0;
    }

    // An unset format index (-1) counts as item 0.
    const int format = qMax(0, doc->PopupFormat.listIndex());
    if (format == Dlg_Mail::FormatPlain) {
        ctx.err << "qlm preview: a plain-text document has no HTML for a browser" << Qt::endl;
        return 1;
    }
    doc->Preview_OutputFile = html;
    QString written;
    // A web page is fetched asynchronously: previewInBrowserDone carries the written path, and the
    // loop runs only if the signal did not already arrive during the call.
    if (format == Dlg_Mail::FormatWebPage) {
        if (isatty(STDERR_FILENO))
            ctx.err << "qlm preview: fetching the page..." << Qt::endl;
        QEventLoop loop;
        bool done = false;
        QObject::connect(doc, &Dlg_Mail::previewInBrowserDone, &loop, [&](const QString &path) {
            written = path;
            done = true;
            loop.quit();
        });
        doc->CM_PreviewInBrowser_Action(0);
        if (!done)
            loop.exec();
    } else {
        written = doc->PreviewInBrowser(doc->Preview_BrowserHTML(), 0);
    }
    if (written.isEmpty()) {
        const QString why = doc->StatusMessage.text();
        // For a web page a status starting with Errore is shown as it stands; every other failure
        // reads as "cannot write FILE".
        ctx.err << "qlm preview: "
                << (format == Dlg_Mail::FormatWebPage && why.startsWith(QLatin1String("Errore"))
                        ? why
                        : QStringLiteral("cannot write ") + html)
                << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace qlm::cli
