/*
 * Reads a raw mail message and decides whether it is a delivery notice and what it says about each
 * recipient. readBounceNotice splits the top part into header fields and body. walk then descends
 * through multipart bodies, down to MaxDepth, reading recipient groups from any delivery-status
 * part and the answered message's To and Message-Id from any attached copy. Only when no status
 * part was seen is that result dropped and readPlainText tried. readPlainText needs a daemon
 * sender or an X-Failed-Recipients header, scans the first text part for addresses up to a copy
 * marker, and infers each status from the diagnostic words. Parts are views into the bytes they
 * were parsed from, so those bytes must outlive them.
 */
#include "mime/BounceNotice.h"

#include "mime/QuotedPrintable.h"

#include <QRegularExpression>

#include <utility>

namespace qlm {

namespace {

using Fields = QList<std::pair<QByteArray, QByteArray>>;

// Nested parts deeper than this are not looked into: no notice needs them,
// and a hostile message must not make the reader recurse without end.
constexpr int MaxDepth = 8;

// A message or body part split into its header fields and the rest. body views the bytes given to
// parsePart, and it stays null when no empty line ended the header.
struct Part {
    Fields fields;
    QByteArrayView body;

    // The first field whose name matches in any letter case; an absent field gives an empty array,
    // the same as an empty value, which is why has() exists to tell the two apart.
    QByteArray field(QByteArrayView name) const
    {
        for (const auto &[n, v] : fields)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
    bool has(QByteArrayView name) const
    {
        for (const auto &f : fields)
            if (f.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

QByteArrayView chopCr(QByteArrayView line) { return line.endsWith('\r') ? line.chopped(1) : line; }

// One line of text at `from` (its end of line left out); `from` moves past it.
QByteArrayView nextLine(QByteArrayView text, qsizetype &from)
{
    // For "a\r\nb" from 0: end is 2, the line "a\r" comes back as "a" and from becomes 3; the next
    // call finds no '\n', returns "b" and sets from to 4, the size, so loops end.
    const qsizetype end = text.indexOf('\n', from);
    const QByteArrayView line = text.sliced(from, (end < 0 ? text.size() : end) - from);
    from = end < 0 ? text.size() : end + 1;
    return chopCr(line);
}

// Header fields up to the first empty line (folded lines joined by one
// blank), and what follows it. Text that does not start with a field has no
// fields and is all body.
Part parsePart(QByteArrayView raw)
{
    Part part;
    qsizetype at = 0;
    while (at < raw.size()) {
        const qsizetype start = at;
        const QByteArrayView line = nextLine(raw, at);
        // A blank or whitespace-only line ends the header, and the body starts after it.
        if (line.trimmed().isEmpty()) {
            part.body = raw.sliced(at);
            return part;
        }
        // A line starting with a blank continues the last field; before any field it is checked as
        // a field of its own below.
        if ((line.front() == ' ' || line.front() == '\t') && !part.fields.isEmpty()) {
            QByteArray &value = part.fields.last().second;
            value += ' ';
            value += line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon > 0 ? line.first(colon).trimmed() : QByteArrayView();
        // A line with no colon, a colon first, or a space inside the name (such as "Hello world:
        // hi") is not a field. If fields were read, the body starts at that line; otherwise the
        // whole text is body.
        if (name.isEmpty() || name.contains(' ')) {
            part.body = raw.sliced(part.fields.isEmpty() ? 0 : start);
            return part;
        }
        part.fields.append({name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return part;
}

QByteArray mediaType(const QByteArray &contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    // "Multipart/Report; boundary=x" gives "multipart/report".
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

// A parameter of a structured field (boundary, report-type), unquoted.
QByteArray parameter(const QByteArray &value, QByteArrayView name)
{
    // Parameters follow the first ';'. For `multipart/report; report-type=delivery-status;
    // boundary="a\"b"` and name boundary, the first pass skips report-type, and the second reads
    // the quoted value with its backslash escape as a"b. A missing parameter, or a segment without
    // '=', gives an empty array.
    qsizetype at = value.indexOf(';');
    while (at >= 0 && at < value.size()) {
        ++at;
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t'))
            ++at;
        const qsizetype eq = value.indexOf('=', at);
        if (eq < 0)
            return {};
        const bool wanted = QByteArrayView(value).sliced(at, eq - at).trimmed().compare(name, Qt::CaseInsensitive) == 0;
        at = eq + 1;
        QByteArray v;
        if (at < value.size() && value[at] == '"') {
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < value.size())
                    ++at;
                v += value[at];
            }
            // After a quoted value, scanning resumes at the next ';', or stops when there is none
            // (-1).
            at = value.indexOf(';', at);
        } else {
            const qsizetype semi = value.indexOf(';', at);
            v = value.mid(at, semi < 0 ? -1 : semi - at).trimmed();
            at = semi;
        }
        if (wanted)
            return v;
    }
    return {};
}

QByteArray decodedBody(const Part &part)
{
    // Only base64 and quoted-printable are decoded; any other encoding, or none, returns the bytes
    // as they are.
    const QByteArray encoding = part.field("Content-Transfer-Encoding").trimmed().toLower();
    if (encoding == "base64")
        return QByteArray::fromBase64(part.body.toByteArray());
    if (encoding == "quoted-printable")
        return QuotedPrintable::decode(part.body);
    return part.body.toByteArray();
}

// The parts of a multipart body, between its boundary lines.
QList<QByteArrayView> subparts(QByteArrayView body, const QByteArray &boundary)
{
    QList<QByteArrayView> parts;
    if (boundary.isEmpty())
        return parts;
    const QByteArray dashes = "--" + boundary;
    qsizetype partStart = -1;
    qsizetype at = 0;
    while (at < body.size()) {
        const qsizetype lineStart = at;
        const QByteArrayView line = nextLine(body, at);
        // A delimiter is "--" plus the boundary, followed only by blanks, or by "--" and blanks on
        // the closing line; a line with a longer boundary that merely starts the same is passed
        // over. Text before the first delimiter has no partStart, so it is dropped.
        if (!line.startsWith(dashes))
            continue;
        const QByteArrayView rest = line.sliced(dashes.size());
        const bool closing = rest.startsWith("--");
        if (!(closing ? rest.sliced(2) : rest).trimmed().isEmpty())
            continue;
        if (partStart >= 0) {
            // The line end before a boundary belongs to the boundary.
            qsizetype end = lineStart;
            if (end > partStart && body[end - 1] == '\n')
                --end;
            if (end > partStart && body[end - 1] == '\r')
                --end;
            parts.append(body.sliced(partStart, end - partStart));
        }
        if (closing)
            return parts;
        partStart = at;
    }
    if (partStart >= 0 && partStart < body.size())
        parts.append(body.sliced(partStart)); // a last part never closed
    return parts;
}

QString simplified(const QByteArray &value) { return QString::fromUtf8(value).simplified(); }

// "rfc822; someone@example.org" or "<someone@example.org>": the address.
QString addressOf(const QByteArray &value)
{
    QString v = QString::fromUtf8(value);
    const qsizetype semi = v.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        v = v.mid(semi + 1);
    v = v.trimmed();
    const qsizetype open = v.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) {
        const qsizetype close = v.indexOf(QLatin1Char('>'), open);
        v = v.mid(open + 1, close < 0 ? -1 : close - open - 1);
    }
    return v.trimmed();
}

// The address of a To header that names one mailbox.
QString singleAddress(const QByteArray &value)
{
    if (value.count('@') != 1)
        return {};
    return addressOf(value.contains('<') ? value : value.trimmed());
}

// "smtp; 550 5.1.1 ...": the words after the diagnostic type.
QString diagnosticText(const QByteArray &value)
{
    const QString v = simplified(value);
    const qsizetype semi = v.indexOf(QLatin1Char(';'));
    // The label is stripped only when the text before ';' is one word: "smtp; 550 5.1.1 User
    // unknown" gives "550 5.1.1 User unknown", while "550 user unknown; try later" stays whole.
    if (semi > 0 && !v.left(semi).contains(QLatin1Char(' ')))
        return v.mid(semi + 1).trimmed();
    return v;
}

void readAnswered(const Part &copy, BounceNotice &notice)
{
    // The first copy that sets either value wins, and later copies are ignored.
    if (!notice.answeredTo.isEmpty() || !notice.answeredMessageId.isEmpty())
        return;
    notice.answeredTo = singleAddress(copy.field("To"));
    notice.answeredMessageId = simplified(copy.field("Message-Id"));
}

// The body of a message/delivery-status part: a group of fields about the
// message, then one group per recipient, groups parted by empty lines.
void readDeliveryStatus(QByteArrayView body, BounceNotice &notice)
{
    qsizetype at = 0;
    while (at < body.size()) {
        // Skip the empty lines between groups.
        qsizetype probe = at;
        // A probe reads ahead so that blank lines between groups are skipped without consuming a
        // group line.
        if (nextLine(body, probe).trimmed().isEmpty()) {
            at = probe;
            continue;
        }
        const Part group = parsePart(body.sliced(at));
        // used counts the bytes up to where the group's body starts, or the rest of the text when
        // no empty line ended the group. When the first line is not a field, the body starts at
        // offset 0 and used is 0; the step of at least one byte, together with the nextLine below,
        // keeps the loop moving.
        const qsizetype used = group.body.isNull() ? body.size() - at : group.body.data() - (body.data() + at);
        at += qMax<qsizetype>(1, used);
        if (group.fields.isEmpty()) {
            // Not a field: the rest of this line is noise.
            nextLine(body, at);
            continue;
        }
        // Groups without a recipient field, such as the per-message group, add nothing.
        if (!group.has("Final-Recipient") && !group.has("Original-Recipient"))
            continue;
        BounceRecipient r;
        r.original = addressOf(group.field("Original-Recipient"));
        r.address = addressOf(group.field("Final-Recipient"));
        if (r.address.isEmpty())
            r.address = r.original;
        // Only the first word is kept: "Failed (bad mailbox)" gives "failed", and a Status of
        // "5.1.1 (x)" gives "5.1.1".
        r.action = simplified(group.field("Action")).section(QLatin1Char(' '), 0, 0).toLower();
        r.status = simplified(group.field("Status")).section(QLatin1Char(' '), 0, 0);
        r.diagnostic = diagnosticText(group.field("Diagnostic-Code"));
        if (!r.address.isEmpty())
            notice.recipients.append(r);
    }
}

// Each nested part is one level deeper than its parent, and anything past MaxDepth is ignored.
// sawStatus is set by any status part, even one naming no recipient.
void walk(const Part &part, BounceNotice &notice, int depth, bool &sawStatus)
{
    if (depth > MaxDepth)
        return;
    const QByteArray contentType = part.field("Content-Type");
    const QByteArray type = mediaType(contentType);
    if (type.startsWith("multipart/")) {
        for (const QByteArrayView sub : subparts(part.body, parameter(contentType, "boundary")))
            walk(parsePart(sub), notice, depth + 1, sawStatus);
    } else if (type == "message/delivery-status" || type == "message/global-delivery-status") {
        sawStatus = true;
        readDeliveryStatus(decodedBody(part), notice);
    } else if (type == "message/rfc822" || type == "text/rfc822-headers" || type == "message/global" ||
               type == "message/global-headers") {
        // The decoded copy is held in its own array while its header is parsed.
        const QByteArray copy = decodedBody(part);
        readAnswered(parsePart(copy), notice);
    }
}

// --- The plain-text notices -------------------------------------------------

bool fromDaemon(const Part &message)
{
    const QString from = addressOf(message.field("From")).toLower();
    const QString local = from.section(QLatin1Char('@'), 0, 0);
    return local == QLatin1String("mailer-daemon") || local == QLatin1String("postmaster") ||
           message.field("Return-Path").trimmed() == "<>";
}

// The first text part of the message, decoded.
QByteArray firstText(const Part &part, int depth)
{
    const QByteArray contentType = part.field("Content-Type");
    const QByteArray type = mediaType(contentType);
    // Depth-first, this returns the first non-empty text; a part with no Content-Type counts as
    // plain text.
    if (type.startsWith("multipart/")) {
        if (depth >= MaxDepth)
            return {};
        for (const QByteArrayView sub : subparts(part.body, parameter(contentType, "boundary"))) {
            const QByteArray text = firstText(parsePart(sub), depth + 1);
            if (!text.isEmpty())
                return text;
        }
        return {};
    }
    if (type.isEmpty() || type == "text/plain")
        return decodedBody(part);
    return {};
}

// The lines that start the copy of the returned message in common notices.
bool startsCopy(const QString &line)
{
    // Leading blanks and dashes are allowed, so "------ This is a copy of the message, including
    // all the headers. ------" matches.
    static const QRegularExpression marker(
        QStringLiteral("^\\s*-*\\s*(below this line is a copy of the message|this is a copy of the message|"
                       "original message follows|original message|the header of the original message|"
                       "undelivered message follows|returned message follows)"),
        QRegularExpression::CaseInsensitiveOption);
    return marker.match(line).hasMatch();
}

void classify(BounceRecipient &r)
{
    static const QRegularExpression enhanced(QStringLiteral("\\b([245]\\.\\d{1,3}\\.\\d{1,3})\\b"));
    static const QRegularExpression basic(QStringLiteral("\\b([245])\\d\\d\\b"));
    static const QRegularExpression later(QStringLiteral("will retry|will be retried|still trying|delayed|temporar"),
                                          QRegularExpression::CaseInsensitiveOption);
    // An enhanced code is preferred: "550 5.1.1 User unknown" gives "5.1.1", while "550 mailbox
    // full" has only a basic code and gives "5.0.0". With neither code, the status is kept, and a
    // retry wording decides; text with no code and no such words counts as failed.
    if (const QRegularExpressionMatch m = enhanced.match(r.diagnostic); m.hasMatch())
        r.status = m.captured(1);
    else if (const QRegularExpressionMatch b = basic.match(r.diagnostic); b.hasMatch())
        r.status = b.captured(1) + QStringLiteral(".0.0");
    const bool transient = r.status.startsWith(QLatin1Char('4')) || (r.status.isEmpty() && later.match(r.diagnostic).hasMatch());
    r.action = transient ? QStringLiteral("delayed") : QStringLiteral("failed");
}

void readPlainText(const Part &message, BounceNotice &notice)
{
    const bool daemon = fromDaemon(message);
    const QByteArray failedHeader = message.field("X-Failed-Recipients");
    // Mail that has neither a daemon sender nor the header is left as NotANotice.
    if (!daemon && failedHeader.isEmpty())
        return;

    static const QRegularExpression bracketed(QStringLiteral("^<([^<>\\s]+@[^<>\\s]+)>:?\\s*(.*)$"));
    static const QRegularExpression indented(QStringLiteral("^\\s+<?([^<>\\s]+@[^<>\\s]+?)>?:?\\s*$"));

    const QStringList lines = QString::fromUtf8(firstText(message, 0)).split(QLatin1Char('\n'));
    QList<BounceRecipient> found;
    // open is set to found.last() right after each append, so it never outlives a reallocation of
    // found.
    BounceRecipient *open = nullptr; // the recipient whose reason lines follow
    qsizetype copyAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (startsCopy(line)) {
            copyAt = i + 1;
            break;
        }
        if (line.trimmed().isEmpty()) {
            open = nullptr;
            continue;
        }
        const QRegularExpressionMatch b = bracketed.match(line);
        const QRegularExpressionMatch d = b.hasMatch() ? QRegularExpressionMatch() : indented.match(line);
        if (b.hasMatch() || d.hasMatch()) {
            BounceRecipient r;
            r.address = b.hasMatch() ? b.captured(1) : d.captured(1);
            r.diagnostic = b.hasMatch() ? b.captured(2).trimmed() : QString();
            found.append(r);
            open = &found.last();
            continue;
        }
        if (open)
            open->diagnostic = (open->diagnostic + QLatin1Char(' ') + line.trimmed()).trimmed();
    }

    // A header that names the failed addresses outranks guessing from the text.
    if (!failedHeader.isEmpty()) {
        QList<BounceRecipient> named;
        // Each comma-separated address takes the diagnostic of a text recipient with the same
        // address in any letter case, the last such one. Addresses found only in the text are
        // dropped.
        for (const QByteArray &a : failedHeader.split(',')) {
            BounceRecipient r;
            r.address = addressOf(a);
            for (const BounceRecipient &f : std::as_const(found))
                if (f.address.compare(r.address, Qt::CaseInsensitive) == 0)
                    r.diagnostic = f.diagnostic;
            if (!r.address.isEmpty())
                named.append(r);
        }
        found = named;
    } else if (!daemon) {
        return;
    }
    // With no recipient found, the form stays NotANotice.
    if (found.isEmpty())
        return;
    for (BounceRecipient &r : found) {
        r.diagnostic = r.diagnostic.simplified();
        classify(r);
    }
    notice.form = BounceNotice::PlainText;
    notice.recipients = found;
    if (copyAt >= 0) {
        // Blank lines after the marker are skipped, and the rest is parsed as the answered
        // message's header; chopCr in parsePart removes the '\r' that the split on '\n' left.
        while (copyAt < lines.size() && lines[copyAt].trimmed().isEmpty())
            ++copyAt;
        const QByteArray copy = lines.mid(copyAt).join(QLatin1Char('\n')).toUtf8();
        readAnswered(parsePart(copy), notice);
    }
}

} // namespace

bool BounceRecipient::permanent() const
{
    // An action, when present, decides: only "failed" is permanent. With no action, a class-5
    // status is permanent, so "5.1.1" gives true.
    if (!action.isEmpty())
        return action == QLatin1String("failed");
    return status.startsWith(QLatin1Char('5'));
}

QList<BounceRecipient> BounceNotice::failures() const
{
    QList<BounceRecipient> out;
    // Failures keep the order of recipients.
    for (const BounceRecipient &r : recipients)
        if (r.permanent())
            out.append(r);
    return out;
}

BounceNotice readBounceNotice(const QByteArray &message)
{
    BounceNotice notice;
    const Part top = parsePart(message);
    bool sawStatus = false;
    walk(top, notice, 0, sawStatus);
    if (sawStatus) {
        notice.form = BounceNotice::Report;
        return notice;
    }
    // walk may have filled answeredTo or answeredMessageId from a copy attached to ordinary mail;
    // clearing them means plain-text reading starts empty, and mail that is not a notice comes
    // back with nothing set.
    notice = BounceNotice();
    readPlainText(top, notice);
    return notice;
}

} // namespace qlm
