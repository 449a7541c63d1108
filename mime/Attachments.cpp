/*
 * Finds and rewrites attachment references in message text, matching without regard to letter
 * case. A text body names a file with a tag such as {Archivio:"name"}, and an HTML body quotes the
 * bare name as "name". The replace functions turn either form into a quoted "cid:" reference built
 * from the row's ContentID, or turn tags into image paragraphs that use the name. Each function
 * works through every row in order on the text left by the previous row.
 */
#include "mime/Attachments.h"

namespace qlm::Attachments {

namespace {

// Replaces every occurrence of what, ignoring letter case.
QString replaceAll(QString text, const QString &what, const QString &with)
{
    // An empty search string returns the text unchanged instead of being passed to the
    // replacement.
    return what.isEmpty() ? text : text.replace(what, with, Qt::CaseInsensitive);
}

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

} // namespace

QString tag(const QString &fileName) { return QStringLiteral("{Archivio:\"") + fileName + QStringLiteral("\"}"); }

bool anyNameQuoted(const QString &text, const QList<cAttachment> &rows)
{
    for (const cAttachment &a : rows)
        if (text.contains(quoted(a.Name), Qt::CaseInsensitive))
            return true;
    return false;
}

bool anyTag(const QString &text, const QList<cAttachment> &rows)
{
    for (const cAttachment &a : rows)
        if (text.contains(tag(a.Name), Qt::CaseInsensitive))
            return true;
    return false;
}

QString replaceNamesWithCIDs(const QString &text, const QList<cAttachment> &rows)
{
    QString out = text;
    // Rows run in order on the running result, so when two rows share a name in different letter
    // case (a.png and A.PNG), the first row's content ID replaces every occurrence and the second
    // finds nothing left.
    for (const cAttachment &a : rows)
        out = replaceAll(out, quoted(a.Name), quoted(QStringLiteral("cid:") + a.ContentID));
    return out;
}

QString replaceTagsWithCIDs(const QString &text, const QList<cAttachment> &rows)
{
    QString out = text;
    for (const cAttachment &a : rows)
        out = replaceAll(out, tag(a.Name),
                         QStringLiteral("<p><img src=") + quoted(QStringLiteral("cid:") + a.ContentID) +
                             QStringLiteral("></p>"));
    return out;
}

QString replaceTagsWithNames(const QString &text, const QList<cAttachment> &rows)
{
    QString out = text;
    for (const cAttachment &a : rows)
        out = replaceAll(out, tag(a.Name), QStringLiteral("<p><img src=") + quoted(a.Name) + QStringLiteral("></p>"));
    return out;
}

} // namespace qlm::Attachments
