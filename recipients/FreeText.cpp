/*
 * Finds candidate e-mail addresses in free text by cutting it at every "@" and handing the library
 * the text between the neighbouring "@"s. Each candidate may also get a display name, guessed from
 * the same two pieces. forEachCandidate drives the scan. AfterPreviousAddress removes the previous
 * address's tail from the piece before a later "@". GuessName tries a fixed order of patterns,
 * with field() doing case-insensitive, 1-based splitting.
 */
#include "recipients/FreeText.h"

#include "recipients/MailParsingLib_v1_Lite.h"

namespace qlm::FreeText {

namespace {

// Field n (from 1) of text split at sep; "" past the last field.
QString field(const QString &text, const QString &sep, int n)
{
    qsizetype start = 0;
    // Skips n-1 separators: field("To: Anna <a", ": ", 2) starts just after "To: ".
    for (int i = 1; i < n; ++i) {
        const qsizetype at = text.indexOf(sep, start, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        start = at + sep.size();
    }
    const qsizetype end = text.indexOf(sep, start, Qt::CaseInsensitive);
    // With no later separator the field runs to the text's end (mid with -1).
    return text.mid(start, end < 0 ? -1 : end - start);
}

bool isDomainChar(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters, digits, "-" and "." count, so a non-ASCII character ends the skipped
    // domain.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.';
}

} // namespace

QString GuessName(const QString &before, const QString &after)
{
    const QString gt = QStringLiteral(">");
    QString name;
    if (before.contains(QLatin1String("HREF="), Qt::CaseInsensitive)) {
        // For after = `x.it">Anna</a>`, field 2 at ">" is "Anna</a" and field 1 of that at "<" is
        // "Anna"; a FONT tag adds one more ">" to skip.
        const int skip = after.contains(QLatin1String("FONT"), Qt::CaseInsensitive) ? 3 : 2;
        name = field(field(after, gt, skip), QStringLiteral("<"), 1).trimmed();
    } else if (before.contains(QLatin1String(" <")) && after.contains(gt)) {
        // For "Rossi, Anna <anna", lead is "Rossi, Anna" and the comma rule gives "Anna"; without
        // ": " or "," the whole lead is used.
        const QString lead = before.left(before.indexOf(QLatin1String(" <")));
        if (before.contains(QLatin1String(": ")))
            name = field(lead, QStringLiteral(": "), 2).trimmed();
        if (name.isEmpty() && before.contains(QLatin1Char(',')))
            name = field(lead, QStringLiteral(","), 2).trimmed();
        if (name.isEmpty())
            name = lead.trimmed();
    } else if (const qsizetype open = after.indexOf(QLatin1Char('(')), close = after.indexOf(QLatin1Char(')'));
               open >= 0 && close >= 0 && open < close) {
        name = after.mid(open + 1, close - open - 1).trimmed();
    } else if (before.contains(QLatin1Char('"'))) {
        name = field(before, QStringLiteral("\""), 2).trimmed();
    } else {
        name = field(before, QStringLiteral(" "), 1).trimmed();
    }
    name.remove(QLatin1Char('"'));
    // A leftover colon means a header label was caught, so no name is given.
    if (name.contains(QLatin1Char(':')))
        return {};
    for (const char *word : {"for", "id", "by", "from"})
        if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return {};
    return name;
}

QString AfterPreviousAddress(const QString &piece)
{
    qsizetype i = 0;
    const qsizetype n = piece.size();
    while (i < n && isDomainChar(piece.at(i)))
        ++i;
    // Skips the previous address's domain, then any blanks and separators: "x.it, Bea <bea" gives
    // "Bea <bea".
    static const QString separators = QStringLiteral(",;>)]");
    while (i < n && (piece.at(i).isSpace() || separators.contains(piece.at(i))))
        ++i;
    return piece.mid(i);
}

void forEachCandidate(QStringView text, bool withNames, const std::function<bool(const Candidate &)> &take)
{
    qsizetype start = 0;
    qsizetype at = text.indexOf(QLatin1Char('@'));
    Candidate c;
    while (at >= 0) {
        const qsizetype next = text.indexOf(QLatin1Char('@'), at + 1);
        const QStringView before = text.mid(start, at - start);
        const QStringView after = text.mid(at + 1, next < 0 ? -1 : next - at - 1);
        // Counted before the blank check, so skipped "@"s still use up a number.
        ++c.number;
        start = at + 1;
        at = next;
        // An "@" with nothing around it is no address: a run of them (in
        // binary data, say) is passed over without a look.
        if (before.trimmed().isEmpty() && after.trimmed().isEmpty())
            continue;
        QString around;
        around.reserve(before.size() + 1 + after.size());
        around.append(before).append(QLatin1Char('@')).append(after);
        // The library sees the joined pieces, so the address may reach into either one.
        c.address = MailParsingLib_v1_Lite::ExtractMailFromText(around);
        if (c.address == QLatin1String("@"))
            c.address.clear();
        c.name.clear();
        if (withNames && !c.address.isEmpty()) {
            const QString b = before.toString();
            // The first "@" uses its whole leading piece; later ones start after the previous
            // address.
            c.name = GuessName(c.number == 1 ? b : AfterPreviousAddress(b), after.toString());
        }
        if (!take(c))
            return;
    }
}

} // namespace qlm::FreeText
