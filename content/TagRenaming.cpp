/*
 * Checks the optional fields' new names for clashes and rewrites the "[name]" merge tags in a text
 * when names change; edits finds the tags in one left-to-right scan and rename splices the edits
 * into a copy.
 */
#include "content/TagRenaming.h"

#include "content/TagNames.h"

namespace qlm::TagRenaming {

std::optional<QString> clash(const Names &names)
{
    QList<QString> taken;
    for (const char *reserved : TagNames::Reserved)
        taken.append(QString::fromUtf8(reserved));
    std::optional<QString> found;
    // Once a clash is found, later names are no longer added to taken, and a later clash replaces
    // the one found.
    for (int k = 1; k <= 20; ++k) {
        bool match = false;
        for (const QString &t : std::as_const(taken))
            match = match || names[k].compare(t, Qt::CaseInsensitive) == 0;
        if (match)
            found = names[k];
        else if (!found)
            taken.append(names[k]);
    }
    return found;
}

QList<Edit> edits(const QString &text, const Names &oldNames, const Names &newNames)
{
    QList<Edit> out;
    std::array<QString, 21> oldTags;
    for (int k = 1; k <= 20; ++k)
        oldTags[k] = QLatin1Char('[') + oldNames[k] + QLatin1Char(']');
    const QStringView all(text);
    qsizetype at = text.indexOf(QLatin1Char('['));
    while (at >= 0) {
        int field = 0;
        for (int k = 1; k <= 20 && field == 0; ++k)
            if (all.mid(at).startsWith(oldTags[k], Qt::CaseInsensitive))
                field = k;
        if (field == 0) {
            at = text.indexOf(QLatin1Char('['), at + 1);
            continue;
        }
        const int length = int(oldTags[field].size());
        if (oldNames[field] != newNames[field])
            out.append(Edit{int(at), length, QLatin1Char('[') + newNames[field] + QLatin1Char(']')});
        at = text.indexOf(QLatin1Char('['), at + length);
    }
    return out;
}

QString rename(const QString &text, const Names &oldNames, const Names &newNames)
{
    const QList<Edit> list = edits(text, oldNames, newNames);
    if (list.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (const Edit &e : list) {
        // Copies the text between edits: "Ciao [Opt1]!" with Opt1 renamed Nome gives one edit at 5
        // of length 6, so "Ciao " + "[Nome]" + "!".
        out += QStringView(text).mid(from, e.start - from);
        out += e.text;
        from = e.start + e.length;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace qlm::TagRenaming
