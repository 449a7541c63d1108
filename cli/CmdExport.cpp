// qlm export: a document's recipients as a text file in the saved-list
// layout, the desktop's "Esporta Destinatari..." without the window.
#include "cli/Cli.h"
#include "document/Dlg_Mail.h"

namespace qlm::cli {

int exportRecipients(Context &ctx, const QString &command, const QString &document, const QString &file)
{
    Dlg_Mail *doc = readDocumentFor(ctx, command, document);
    if (!doc)
        return 1;
    // The system's text encoding, which is UTF-8 here.
    if (!doc->List_WriteAddressList(file, QStringConverter::Utf8, 0)) {
        ctx.err << "qlm " << command << ": cannot write " << file << Qt::endl;
        return 1;
    }
    return 0;
}

int cmdExport(Context &ctx, const QStringList &args)
{
    if (args.size() != 2 || args.at(0).startsWith(QLatin1Char('-')) || args.at(1).startsWith(QLatin1Char('-'))) {
        ctx.err << "qlm export: a document and the file to write expected" << Qt::endl;
        return 2;
    }
    return exportRecipients(ctx, QStringLiteral("export"), args.at(0), args.at(1));
}

} // namespace qlm::cli
