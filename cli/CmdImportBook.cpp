// qlm import DOC DIR: the contacts of an address book added to a document,
// as "Da Rubrica Indirizzi..." adds them, and the document written back.
#include "app/Main.h"
#include "cli/Cli.h"
#include "cli/CliPresenter.h"
#include "document/Dlg_Mail.h"
#include "recipients/AddressBook.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace qlm::cli {

bool isAddressBookImport(const QStringList &args)
{
    // --group belongs only to the address-book import, so it alone decides; otherwise it takes two
    // file arguments whose second is a directory.
    if (args.contains(QLatin1String("--group")))
        return true;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        // Each '--' word skips the next argument as its value, so option values are never counted
        // as files.
        if (args.at(i).startsWith(QLatin1String("--")))
            ++i; // every option of qlm import takes a value
        else
            files << args.at(i);
    }
    // A single vCard file as second argument is not caught here; it goes to the text import, which
    // checks for vCards itself.
    return files.size() == 2 && QFileInfo(files.at(1)).isDir();
}

int cmdImportBook(Context &ctx, const QStringList &args)
{
    QStringList files;
    QString groupName;
    bool groupGiven = false, usageOk = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--group") && i + 1 < args.size()) {
            groupName = args.at(++i);
            groupGiven = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            usageOk = false;
        } else {
            files << a;
        }
    }
    // A --group given as nothing but spaces counts as usage trouble.
    if (!usageOk || files.size() != 2 || (groupGiven && groupName.trimmed().isEmpty())) {
        ctx.err << "qlm import: a document and an address book (a folder of vCard files, or a vCard file) "
                   "expected, with --group NAME"
                << Qt::endl;
        return 2;
    }
    const QString &path = files.at(1);
    if (!QFileInfo::exists(path)) {
        ctx.err << "qlm import: cannot read " << path << Qt::endl;
        return 1;
    }

    const bool tty = isatty(fileno(stderr)) != 0;
    if (tty) {
        ctx.err << "reading " << path << "...";
        ctx.err.flush();
    }
    const AddressBook::Book book = AddressBook::read(path);
    // Path length plus 13 spaces covers "reading ", the path and "..." written above.
    if (tty)
        ctx.err << "\r" << QString(int(path.size()) + 13, QLatin1Char(' ')) << "\r";
    // Unreadable files are reported but do not stop the import.
    for (const QString &file : book.unreadable)
        ctx.err << "qlm import: cannot read " << file << "; its contacts are left out" << Qt::endl;

    int group = -1;
    if (groupGiven) {
        // The name is trimmed before lookup; a missing group lists the groups the book has and
        // stops before the document is read.
        group = book.groupNamed(groupName.trimmed());
        if (group < 0) {
            QStringList names;
            for (const AddressBook::Group &g : book.groups)
                names << g.name;
            ctx.err << "qlm import: " << path << " has no group '" << groupName << "'"
                    << (names.isEmpty() ? QStringLiteral("; it has no groups")
                                        : QStringLiteral("; its groups: ") + names.join(QStringLiteral(", ")))
                    << Qt::endl;
            return 1;
        }
    }

    // The document is read only after the address book and any group have been found, so a bad
    // book never touches it.
    Dlg_Mail *doc = readDocumentFor(ctx, QStringLiteral("import"), files.at(0));
    if (!doc)
        return 1;
    Main &m = ctx.main();
    const int before = doc->Recipient_Count();
    CliPresenter::installInterruptHandler();
    // Group -1 means no group was asked for, as set above.
    const QString errors = doc->List_ImportAddressBookContacts(book, group, false);
    const bool cancelled = doc->StatusMessage.text() == QLatin1String("Operazione annullata dall'utente!");

    const int refused = printRefused(ctx, errors);

    const int added = doc->Recipient_Count() - before;
    // Unlike the text import, only added recipients cause a write.
    if (added > 0) {
        if (!saveStatuses(m, *doc)) {
            ctx.err << "qlm import: cannot write " << files.at(0) << "; nothing was imported" << Qt::endl;
            return 1;
        }
    }
    ctx.out << "imported " << added << ", refused " << refused << ", recipients " << doc->Recipient_Count()
            << Qt::endl;
    if (cancelled) {
        ctx.err << "qlm import: cancelled; the recipients read until then were kept" << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace qlm::cli
