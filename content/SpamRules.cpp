/*
 * Runs a fixed list of spam-filter-style checks over a Message and reports each one that fires as
 * a line of text. Mail_Junkscope checks these in order: subject, body, signature, server, group
 * size, From, Reply-To, To and the recipient rows. Helpers in the anonymous namespace append to
 * one Lines buffer, so the findings come out in the order the calls are made. Each line is the
 * numeric severity, a bar and the description, ended by CR, and findings turns such a text back
 * into severity and text pairs. The spam word list is read from the program's resources once and
 * shared by the body and signature checks.
 */
#include "content/SpamRules.h"

#include "content/MailRules.h"

#include <QFile>

#include <iterator>

namespace qlm::SpamRules {

namespace {

// Only CR counts as a line end in word matching, and it ends each line that Lines writes.
constexpr QChar EOL = QLatin1Char('\r');
// Exclusive upper bound, so startsWithDigits accepts values from 1 to 99999998.
constexpr qint64 AddressPrefixBound = 99999999;
// Inclusive upper bound for Mail_SpamCheckSerialInSubject, which accepts values from 1 to
// 99999998.
constexpr qint64 SerialBound = 99999998;

// Public free e-mail services: a sender there is anonymous to a filter.
const char *const kFreeMailDomains[] = {
    "gmail.com",   "googlemail.com", "yahoo.com",  "yahoo.it",    "hotmail.com", "hotmail.it",
    "outlook.com", "outlook.it",     "live.com",   "live.it",     "msn.com",     "aol.com",
    "icloud.com",  "mail.com",       "gmx.com",    "gmx.net",     "libero.it",   "virgilio.it",
    "tiscali.it",  "alice.it",       "yandex.com", "protonmail.com",
};
// Keeps the count fixed, so adding or removing a domain also means changing this number.
static_assert(std::size(kFreeMailDomains) == 22);

// Services that take spam complaints: mail to them from a mailing is a
// complaint waiting to happen. The whole domain must match.
const char *const kSpamReportingDomains[] = {"spamcop.net", "abuse.net", "knujon.com", "signal-spam.fr"};
// Block lists and opt-out registries: any host of theirs counts.
const char *const kSpamRegistryDomains[] = {"spamhaus.org", "surbl.org",        "uribl.com",
                                            "sorbs.net",    "barracudacentral.org", "registrodelleopposizioni.it"};

// Named in the advice line when the server is local.
const char *const kReverseLookupPage = "https://mxtoolbox.com/ReverseLookup.aspx";

// Italian month names for the date check; the first three letters plus a full stop make the
// accepted abbreviation, e.g. "Gen.".
const char *const kMonths[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                               "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

// Matched as whole words by Mail_SpamCheckSingle, so "free" fires in "free offer" but not in
// "freedom", and a word that ends the subject never fires.
const char *const kSubjectWords[] = {"special promotion", "To:",        "To :",      "free",
                                     "hello",             "Guarantee", "Guaranteed", "advertisement"};
// Plain substring tests: one occurrence anywhere in the subject is enough for a line per
// character.
const char *const kSubjectCharacters[] = {"$", "!", "?", "*", "^"};
// Looked for anywhere in the body, letter case ignored, through has.
const char *const kBodyStrings[] = {"$$", "!!", "**", "^^", "///////////////", "-online"};
// Looked for anywhere in the From and Reply-To fields, so "sales@" also fires for any local part
// that ends in "sales".
const char *const kAddressStrings[] = {"sales@", "success.", "success@", "mail@",
                                       "@public", "@savvy",   "profits@", "hello@"};
// Checked in the To header only when the message is sent in bulk.
const char *const kToStrings[] = {"friend@", "public@", "success@"};
// Compared with the whole local part of a recipient, so "abuse@" fires but "abuser@" does not.
const char *const kReservedMailboxes[] = {"abuse", "postmaster", "spam", "nospam", "marketerspam"};

// Case-insensitive substring test used by most body, To and address rules.
bool has(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// The characters that may follow a word for Mail_SpamCheckSingle to count it.
bool isWordEnd(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') ||
           c == EOL;
}

// Wraps the matched text in double quotes for a finding line.
QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The part of an address before its first "@" (all of it without one) and
// the part between the first and a second "@".
QString localPart(const QString &address) { return address.section(QLatin1Char('@'), 0, 0); }
// Empty when there is no "@", and an empty domain matches no free-mail domain.
QString domainPart(const QString &address) { return address.section(QLatin1Char('@'), 1, 1); }

// A number from 1 to 99999998 at the start of the address's first 8 characters.
bool startsWithDigits(const QString &address)
{
    // The value comes from at most the local part's first 8 characters; zero, and anything at or
    // above the bound, does not count.
    const qint64 v = MailRules::Val(localPart(address).left(8));
    return v > 0 && v < AddressPrefixBound;
}

// Collects the finding lines as one string, in the order the rules add them.
class Lines {
public:
    // Writes "severity|text" and a CR; e.g. add(SpamSign, "Subject is capitalized") appends
    // "2|Subject is capitalized" followed by CR.
    void add(int severity, const QString &text)
    {
        m_text += QString::number(severity);
        m_text += QLatin1Char('|');
        m_text += text;
        m_text += EOL;
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Runs the same checks for From and Reply-To: a digit prefix, then each listed fragment (one line
// per fragment found), then, when anonymousRule is set, a Warning if the trimmed domain is a
// free-mail service.
void addressRules(Lines &out, const QString &field, const QString &name, bool anonymousRule, const QString &anonymousText)
{
    if (startsWithDigits(field))
        out.add(SpamSign, QStringLiteral("First 8 characters of %1 are digits").arg(name));
    for (const char *s : kAddressStrings)
        if (has(field, s))
            out.add(SpamSign, QStringLiteral("%1 contains ").arg(name) + quoted(QLatin1String(s)));
    if (anonymousRule && Mail_SpamCheckAnonymousSender(domainPart(field).trimmed()))
        out.add(Warning, anonymousText + quoted(field.trimmed()));
}

// Reports a recipient row whose mailbox is reserved for complaints, or whose domain belongs to a
// complaint or block-list service; row is the 0-based list row shown in the text.
void recipientRules(Lines &out, const QString &address, int row)
{
    // Without an "@" there is no mailbox to speak of.
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return;
    // Each hit becomes a Warning that names the fragment and the row, e.g. ending in "abuse@"
    // [Line:3].
    const auto line = [&](const QString &what) {
        out.add(Warning, QStringLiteral("Current recipient list contains an e-mail address containing ") +
                             quoted(what) + QStringLiteral(" [Line:") + QString::number(row) + QLatin1Char(']'));
    };
    const QStringView local = QStringView(address).left(at);
    for (const char *name : kReservedMailboxes)
        if (local.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            line(QLatin1String(name) + QLatin1Char('@'));
    // Reporting services must match the whole domain, while block lists match any domain
    // containing theirs; the first domain hit ends the checks, so a row gets at most one domain
    // line.
    const QString domain = domainPart(address);
    for (const char *d : kSpamReportingDomains) {
        if (domain.compare(QLatin1String(d), Qt::CaseInsensitive) == 0) {
            line(QLatin1Char('@') + QLatin1String(d));
            return;
        }
    }
    for (const char *d : kSpamRegistryDomains) {
        if (has(domain, d)) {
            line(QLatin1Char('@') + QLatin1String(d));
            return;
        }
    }
}

} // namespace

// Whole-text equality is checked first, so a word that is the entire text counts even though
// nothing follows it.
bool Mail_SpamCheckSingle(const QString &text, const QString &word)
{
    if (text.compare(word, Qt::CaseInsensitive) == 0)
        return true;
    if (word.isEmpty())
        return false;
    // One search for the word, then its neighbours: at the start or after a
    // blank or line end, and followed by one of the ends. A word that ends
    // the text has nothing after it and does not count.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        // Example: in "hello world", "hello" at 0 has a blank after it and counts; in "say hello"
        // it ends the text and does not.
        const qsizetype after = at + word.size();
        if (after >= text.size() || !isWordEnd(text.at(after)))
            continue;
        if (at == 0 || text.at(at - 1) == QLatin1Char(' ') || text.at(at - 1) == EOL)
            return true;
    }
    return false;
}

// Any one month name or abbreviation, anywhere and in any letter case, is enough; otherwise two
// separators of one kind make a date, so "10-12-2004" counts, and so does any subject with two
// full stops.
bool Mail_SpamCheckDateinSubject(const QString &subject)
{
    for (const char *month : kMonths) {
        const QLatin1String name(month);
        if (subject.contains(name, Qt::CaseInsensitive))
            return true;
        if (subject.contains(name.left(3) + QLatin1Char('.'), Qt::CaseInsensitive))
            return true;
    }
    return subject.count(QLatin1Char('/')) >= 2 || subject.count(QLatin1Char('-')) >= 2 ||
           subject.count(QLatin1Char('.')) >= 2;
}

// Splits at each single blank; the first piece whose Val lies in 1..99999998 is enough.
bool Mail_SpamCheckSerialInSubject(const QString &subject)
{
    for (const QString &piece : subject.split(QLatin1Char(' '))) {
        const qint64 v = MailRules::Val(piece);
        if (v >= 1 && v <= SerialBound)
            return true;
    }
    return false;
}

// Whole-domain comparison, so a subdomain of a listed service does not count.
bool Mail_SpamCheckAnonymousSender(const QString &domain)
{
    for (const char *d : kFreeMailDomains)
        if (domain.compare(QLatin1String(d), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Built once on the first call, in the array's order.
const QStringList &FreeMailDomains()
{
    static const QStringList list = [] {
        QStringList l;
        for (const char *d : kFreeMailDomains)
            l << QLatin1String(d);
        return l;
    }();
    return list;
}

// Read once from the resource; if it cannot be opened, the list stays empty for the program's life
// and the word rules add nothing.
const QStringList &SpamWords()
{
    static const QStringList words = [] {
        QFile f(QStringLiteral(":/qlm/SpamWords.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList lines = MailRules::splitLines(QString::fromUtf8(f.readAll()));
        // The list ends with a line end; the piece after it is no word.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }();
    return words;
}

// Each rule adds its lines in the order of the code below, so a message that fires nothing gives
// an empty string.
QString Mail_Junkscope(const Message &m)
{
    Lines out;
    const QString &subject = m.subject;

    // A subject with no letters is not shouting, however it compares.
    const QString trimmed = subject.trimmed();
    // Example: "BUY NOW" equals its upper form and differs from its lower one, so it fires; "100
    // !!!" equals both forms and does not.
    if (!trimmed.isEmpty() && trimmed == trimmed.toUpper() && trimmed != trimmed.toLower())
        out.add(SpamSign, QStringLiteral("Subject is capitalized"));
    for (const char *w : kSubjectWords)
        if (Mail_SpamCheckSingle(subject, QLatin1String(w)))
            out.add(SpamSign, QStringLiteral("Subject contains ") + quoted(QLatin1String(w)));
    for (const char *c : kSubjectCharacters)
        if (subject.contains(QLatin1String(c)))
            out.add(SpamSign, QStringLiteral("Subject contains ") + quoted(QLatin1String(c)));
    if (subject.contains(QLatin1String("   ")))
        out.add(SpamSign, QStringLiteral("Subject contains a lot of white spaces"));
    if (!Mail_SpamCheckDateinSubject(subject))
        out.add(Advice, QStringLiteral("Subject doesn't contain date or month name (e.g December 10, 2004)"));
    // Only these three prefixes, in any letter case, count as a list header.
    if (subject.left(6).compare(QLatin1String("[News]"), Qt::CaseInsensitive) != 0 &&
        subject.left(6).compare(QLatin1String("[List]"), Qt::CaseInsensitive) != 0 &&
        subject.left(11).compare(QLatin1String("[In review]"), Qt::CaseInsensitive) != 0)
        out.add(Advice, QStringLiteral("Subject doesn't start with a header like [News], [List], [In review]"));
    if (!Mail_SpamCheckSerialInSubject(subject))
        out.add(Advice, QStringLiteral("Subject doesn't contain a frequency serial number"));

    const QString &body = m.body;
    // The length counts the body as stored, markup included.
    if (body.size() < BodyLengthLimit)
        out.add(Advice, QStringLiteral("Body length is smaller than 5,000 characters"));
    for (const QString &w : SpamWords())
        if (Mail_SpamCheckSingle(body, w))
            out.add(SpamSign, QStringLiteral("Body contains ") + quoted(w));
    for (const char *s : kBodyStrings)
        if (has(body, s))
            out.add(SpamSign, QStringLiteral("Body contains ") + quoted(QLatin1String(s)));
    if (has(body, ",000") && has(body, "!!") && has(body, "$"))
        out.add(SpamSign, QStringLiteral("Body contains \",000\" AND Body contains \"!!\" AND Body contains \"$\""));
    if (has(body, "compliance") && has(body, "Federal") && has(body, "Law"))
        out.add(SpamSign, QStringLiteral("Body contains \"compliance\" AND Body contains \"Federal\" AND Body "
                                         "contains \"Law\""));
    if (has(body, "House Bill") && has(body, "4176"))
        out.add(SpamSign, QStringLiteral("Body contains \"House Bill\" AND Body contains \"4176\""));
    if (has(body, "H.R") && has(body, "3113"))
        out.add(SpamSign, QStringLiteral("Body contains \"H.R\" AND Body contains \"3113\""));
    if (has(body, "Guarantee") && (has(body, "satisfaction") || has(body, "absolute")))
        out.add(SpamSign, QStringLiteral("Body contains \"Guarantee\" AND (Body contains \"satisfaction\" OR Body "
                                         "contains \"absolute\")"));
    // The line names "visit " with its blank, so that is what is looked for.
    if (has(body, "more info ") && has(body, "visit ") && has(body, "$"))
        out.add(SpamSign, QStringLiteral("Body contains \"more info \" AND Body contains \"visit \" AND Body "
                                         "contains \"$\""));
    // The signature is checked against the same word list, but not against the fragments or the
    // combined rules.
    for (const QString &w : SpamWords())
        if (Mail_SpamCheckSingle(m.signature, w))
            out.add(SpamSign, QStringLiteral("Signature contains ") + quoted(w));

    // The field may carry a port after the host.
    const QString host = m.smtpHost.trimmed().section(QLatin1Char(':'), 0, 0).trimmed();
    if (host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        out.add(Advice, QStringLiteral("Server is local. Check IP reverse lookup at ") + QLatin1String(kReverseLookupPage));
    // Example: "500" gets the advice while "250" does not; a value of 0 gets it too.
    const qint64 group = MailRules::Val(m.groupText);
    if (group > GroupSizeLimit || group == 0)
        out.add(Advice, QStringLiteral("Group is set to: ") + quoted(m.groupText) +
                            QStringLiteral(" - It is recommended to use a group of 250 or smaller."));

    addressRules(out, m.from, QStringLiteral("From"), true, QStringLiteral("From is an anonymous free address: "));
    addressRules(out, m.replyTo, QStringLiteral("Reply-To"), true,
                 QStringLiteral("Reply-To is an anonymous free address: "));

    // Sending in bulk shows every recipient the same To, so the To checks and the Bcc warning
    // apply only then, and in that case the warning is always added.
    if (!m.personalised) {
        for (const char *s : kToStrings)
            if (has(m.toHeader, s))
                out.add(SpamSign, QStringLiteral("To contains ") + quoted(QLatin1String(s)));
        // An empty To counts the same as an explicit Undisclosed-Recipients.
        if (m.toHeader.trimmed().isEmpty() || has(m.toHeader, "Undisclosed-Recipients"))
            out.add(SpamSign, QStringLiteral("To is \"Undisclosed-Recipients:;\""));
        out.add(Warning, QStringLiteral("Message is set to be sent in bulk mode (Bcc)"));
    }

    // With no address callback, no recipient rows are checked, whatever addressCount says.
    if (m.address)
        for (int row = 0; row < m.addressCount; ++row)
            recipientRules(out, m.address(row), row);
    return out.text();
}

// Reverses Lines: "2|Subject is capitalized" gives {2, "Subject is capitalized"}; a line without
// "|" keeps its whole text with severity -1, and a line whose prefix is not a number also gets -1.
QList<Finding> findings(const QString &result)
{
    QList<Finding> list;
    QStringList lines = MailRules::splitLines(result);
    // A result ends with a line end, so the piece after it is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    list.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        bool ok = false;
        const int severity = bar < 0 ? -1 : line.left(bar).toInt(&ok);
        list.append({ok ? severity : -1, bar < 0 ? line : line.mid(bar + 1)});
    }
    return list;
}

} // namespace qlm::SpamRules
