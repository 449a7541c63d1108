// The message writer: one recipient's message, built as a list of pieces and
// streamed into the connection one confirmed chunk at a time.
#include "mime/Send_Message.h"
#include "platform/OnceASecond.h"

#include <algorithm>
#include <cstring>

#include "content/ConditionalStatements_v3.h"
#include "content/String_HTMLToolsLib_v1.h"
#include "content/TorvaneWrapingLib_v3.h"
#include "content/MailRules.h"
#include "mime/Attachments.h"
#include "mime/Charsets.h"
#include "mime/QuotedPrintable.h"
#include "mime/moToolbox.h"
#include "platform/FileEncoders.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtMath>

namespace qlm {

namespace {

const QByteArray CRLF = "\r\n";
// Around an attachment's name in a body these make a tag such as {Archivio:"name"}. When the
// opener is followed by "[" and "]" precedes the closer, the inline checks set
// InlineAttachmentByTag.
const QString Opener = QStringLiteral("{Archivio:\"");
const QString Closer = QStringLiteral("\"}");
// Handed to restartResponseTimer once an attachment's head is queued and again after each file
// buffer goes out, so the timer covers the time a file takes to send.
constexpr int AttachmentTimeOut = 180000;

// Mac Roman 143 in the old program's text is "è".
const QString PreambleText = QString::fromUtf8(
    "Questo messaggio è in formato MIME. Poichè il tuo programma di posta non comprende\r"
    "questo formato, una porta o tutto il messaggio potrebbe non essere leggibile.");
// The same in ASCII, for sets whose bytes are not ASCII: the preamble is
// structure, read by programs that know no character set.
const QByteArray PreambleAscii =
    "Questo messaggio e' in formato MIME. Poiche' il tuo programma di posta non comprende\r\n"
    "questo formato, una porta o tutto il messaggio potrebbe non essere leggibile.";

// Used for boundary and charset parameters; nothing inside the value is escaped.
QByteArray quoted(const QString &s) { return '"' + s.toUtf8() + '"'; }

// The pieces one after another, in one allocation: a message body is a few
// kilobytes, and adding one piece at a time would copy it again each time.
QByteArray joined(std::initializer_list<QByteArrayView> pieces)
{
    // Sums the sizes first so the one reserve holds every piece, and the appends that follow never
    // reallocate.
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArrayView piece : pieces)
        out.append(piece);
    return out;
}
// A boundary B gives the delimiter "--B" CRLF and the closing "--B--". The closing has no line
// end, so each caller adds the CRLFs it needs after it.
QByteArray delimiter(const QString &b) { return "--" + b.toUtf8() + CRLF; }
QByteArray closing(const QString &b) { return "--" + b.toUtf8() + "--"; }

// The head ends in a blank line, so whatever is written next (the preamble) is the multipart body
// before its first delimiter.
QByteArray mixedHead(const QString &b) { return "Content-Type: multipart/mixed; Boundary=" + quoted(b) + CRLF + CRLF; }
QByteArray alternativeHead(const QString &b)
{
    return "Content-Type: multipart/alternative; Boundary=" + quoted(b) + CRLF + CRLF;
}
QByteArray relatedHead(const QString &b)
{
    // Folded over three lines, each continuation starting with blanks. The type parameter names
    // the root part as multipart/alternative, which is what the related layouts put first.
    return "Content-Type: multipart/related;" + CRLF + "     type=" + quoted(QStringLiteral("multipart/alternative")) +
           ";" + CRLF + "     Boundary=" + quoted(b) + CRLF + CRLF;
}
// The folded form used inside multipart/related; unlike alternativeHead it puts the boundary on a
// continuation line.
QByteArray splitAlternativeHead(const QString &b2)
{
    return "Content-Type: multipart/alternative;" + CRLF + "     Boundary=" + quoted(b2) + CRLF + CRLF;
}
const QByteArray TransferQP = "Content-transfer-encoding: quoted-printable" + CRLF;
// Text in a set whose bytes are not ASCII (UTF-16) goes as base64.
const QByteArray TransferBase64 = "Content-transfer-encoding: base64" + CRLF;
// Returns a reference to one of the two constants; for text parts m_base64Text decides which one.
const QByteArray &transfer(bool base64) { return base64 ? TransferBase64 : TransferQP; }

// The head made for the last character set asked about: every message of a
// run asks for the same one.
template <typename Make> QByteArray forCharset(const QString &cs, bool base64, Make make)
{
    // Each lambda has its own type, so plainHead and htmlHead each instantiate this template with
    // their own thread_local cache and never overwrite each other's head. An empty head forces the
    // first build. After that, a run of messages all in "utf-8" without base64 rebuilds nothing.
    thread_local QString lastCharset;
    thread_local bool lastBase64 = false;
    thread_local QByteArray head;
    if (head.isEmpty() || cs != lastCharset || base64 != lastBase64) {
        head = make();
        lastCharset = cs;
        lastBase64 = base64;
    }
    return head;
}

QByteArray plainHead(const QString &cs, bool base64)
{
    return forCharset(cs, base64, [&cs, base64] {
        return "Content-Type: text/plain; charset=" + quoted(cs) + "; format=flowed" + CRLF + transfer(base64) + CRLF;
    });
}
// Not cached: only the related layouts use this folded form, once per message.
QByteArray splitPlainHead(const QString &cs, bool base64)
{
    return "Content-Type: text/plain;" + CRLF + "     charset=" + quoted(cs) + "; format=flowed" + CRLF +
           transfer(base64) + CRLF;
}
QByteArray htmlHead(const QString &cs, bool base64)
{
    return forCharset(cs, base64, [&cs, base64] {
        return "Content-Type: text/html; charset=" + quoted(cs) + CRLF + transfer(base64) + CRLF;
    });
}
QByteArray splitHtmlHead(const QString &cs, bool base64)
{
    return "Content-Type: text/html;" + CRLF + "     charset=" + quoted(cs) + CRLF + transfer(base64) + CRLF;
}

// Every line end as CRLF, before a conversion after which line ends are no
// longer the bytes CR and LF.
QString crlfText(const QString &text)
{
    // The order matters. Turning CRLF into LF first keeps the pair from becoming two line ends.
    // Lone CRs then become LF, and every LF becomes CRLF. Example: "a\r\nb\rc\n" gives "a\nb\nc\n"
    // and then "a\r\nb\r\nc\r\n".
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

// Base64 in lines of 76 characters (RFC 2045), without a line end after the last.
QByteArray base64Lines(const QByteArray &bytes)
{
    // The reserve adds two bytes of CRLF for every 76 characters (size / 38) plus slack. Example:
    // 200 base64 characters come out as lines of 76, 76 and 48 joined by two CRLFs.
    const QByteArray b = bytes.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 38 + 2);
    for (qsizetype at = 0; at < b.size(); at += 76) {
        if (at > 0)
            out += CRLF;
        out.append(b.constData() + at, qMin<qsizetype>(76, b.size() - at));
    }
    return out;
}

QByteArray macLine(const char *what, const QByteArray &code)
{
    // The leading blank makes the line a folded continuation of the Content-Type line above it.
    // That line ends with ";", as does the type line that comes before the creator line.
    return QByteArray(" x-mac-") + what + "=" + quoted(moToolbox::Internet_MacSignature_Encode(code));
}

// Files here keep no type or creator codes.
const QByteArray NoCode = "????";

} // namespace

Send_Message::Send_Message(MessageSink &sink, const cMessage &message, MergeFunction merge)
    : m_sink(sink), m_message(message), m_merge(std::move(merge))
{
    // A ChunkSize of zero or less falls back to 65536. The value bounds body slices and file
    // buffers, and how far queued head lines are merged.
    m_chunkSize = message.ChunkSize > 0 ? message.ChunkSize : 65536;
}

namespace {
// Month, day, hour and minute of now, without leading zeros or separators.
QString minuteStamp()
{
    // The parts are joined without padding, so two moments can give the same stamp: month 1 day 12
    // and month 11 day 2 both begin "112". The random letters that follow in boundaries and IDs
    // keep them apart.
    return onceASecond([] {
        const QDateTime now = QDateTime::currentDateTime();
        return QString::number(now.date().month()) + QString::number(now.date().day()) +
               QString::number(now.time().hour()) + QString::number(now.time().minute());
    });
}

// Capital letters A to Y (Z never comes up), as the identifiers always had.
// Each draw from the system generator (a locked call) gives eight letters,
// the base-25 digits of 64 random bits: 25^8 is so far below 2^64 that their
// spread stays even.
QString randomLetters(int n)
{
    QString s(n, Qt::Uninitialized);
    QChar *out = s.data();
    quint64 bits = 0;
    for (int i = 0; i < n; ++i) {
        // A draw happens at letters 0, 8, 16 and so on: a 16-letter boundary takes two draws and
        // an 8-letter message ID takes one.
        if (i % 8 == 0)
            bits = QRandomGenerator::global()->generate64();
        out[i] = QChar(65 + int(bits % 25));
        bits /= 25;
    }
    return s;
}
} // namespace

// The result looks like "--=BOUNDARY_<stamp>_ABCD_EFGH_IJKL_MNOP", four groups of the 16 letters.
// Since delimiter() adds "--" of its own, a delimiter line on the wire starts with
// "----=BOUNDARY_".
QString Send_Message::NewBoundary()
{
    const QString letters = randomLetters(16);
    QString b;
    b.reserve(48);
    b += QLatin1String("--=BOUNDARY_");
    b += minuteStamp();
    for (int g = 0; g < 4; ++g) {
        b += QLatin1Char('_');
        b += QStringView(letters).mid(g * 4, 4);
    }
    return b;
}

QString Send_Message::NewMessageID(const QString &senderEmail)
{
    // Everything after the first "@" of the address.
    const qsizetype at = senderEmail.indexOf(QLatin1Char('@'));
    // With no "@" the domain is empty and the ID ends in "@>". Otherwise an address whose text
    // after its first "@" is D gives "<stamp.LETTERS@D>".
    const QStringView domain = at < 0 ? QStringView() : QStringView(senderEmail).mid(at + 1);
    QString id;
    id.reserve(24 + domain.size());
    id += QLatin1Char('<');
    id += minuteStamp();
    id += QLatin1Char('.');
    id += randomLetters(8);
    id += QLatin1Char('@');
    id += domain;
    id += QLatin1Char('>');
    return id;
}

// Gives the text between the first match of start and the next one, or the rest of the text when
// there is no second match. Matching ignores case, so for "a<X>b<x>c" and "<x>" the result is "b".
// An absent start gives an empty string.
QString Send_Message::afterStart(const QString &text, const QString &start)
{
    const qsizetype at = text.indexOf(start, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    const qsizetype next = text.indexOf(start, from, Qt::CaseInsensitive);
    return next < 0 ? text.mid(from) : text.mid(from, next - from);
}

// With no match the whole text counts as before the tag.
QString Send_Message::beforeStart(const QString &text, const QString &start)
{
    const qsizetype at = text.indexOf(start, 0, Qt::CaseInsensitive);
    return at < 0 ? text : text.left(at);
}

// Unlike headerClean, this removes only CR and LF; tabs and other controls stay.
QString Send_Message::headerSafe(const QString &value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    return v;
}

// ---- Text of the message ----

namespace {
// Where a body's HTML starts and the pieces around it. Every message of a run
// asks about the same body, so the answer for the last body is kept.
struct BodyParts {
    // The kept copy of the body, also used as the cache key in bodyParts.
    QString text;
    QString start;
    bool hasStart = false;
    QString before;
    QString after;
    bool beforeOnlyLineEnds = true; // nothing but CR and LF before the start tag
};

// The returned reference points at thread-local storage. A later call for a different body
// overwrites it, so a caller must finish with one body's parts before asking about another.
const BodyParts &bodyParts(const QString &body)
{
    thread_local BodyParts parts;
    thread_local bool valid = false;
    // The kept copy holds the text's buffer, so the same address means the same text.
    if (!valid || body.constData() != parts.text.constData() || body.size() != parts.text.size()) {
        parts.text = body;
        parts.start = moToolbox::HTML_GetStartTagFromCode(body);
        // The tag that HTML_GetStartTagFromCode returns may still be absent from the body.
        // hasStart is then false, before holds the whole body and after is empty.
        parts.hasStart = body.contains(parts.start, Qt::CaseInsensitive);
        parts.before = Send_Message::beforeStart(body, parts.start);
        parts.after = Send_Message::afterStart(body, parts.start);
        parts.beforeOnlyLineEnds = true;
        for (const QChar ch : parts.before)
            if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
                parts.beforeOnlyLineEnds = false;
        valid = true;
    }
    return parts;
}
} // namespace

// With no merge function the text goes out unmerged. Otherwise m_merge fills it from the current
// recipient line.
QString Send_Message::merged(const QString &text) const { return m_merge ? m_merge(text, m_recipients, 1) : text; }

QString Send_Message::selected(const QString &text) const { return ConditionalStatements_v3::SelectText(text); }

QByteArray Send_Message::encoded(const QString &text) const { return m_message.CharSet.bodyText(text); }

// In base64 mode the line ends are made CRLF before conversion, because afterwards they are no
// longer the bytes CR and LF. The converted bytes are then cut into 76-character lines. The other
// sets go through the charset's bodyText.
QByteArray Send_Message::partText(const QString &text) const
{
    if (!m_base64Text)
        return encoded(text);
    return base64Lines(m_message.CharSet.convert(crlfText(text)));
}

// A text part's body followed by the signature. In UTF-16 the two are one
// text, converted once: bytes joined after conversion would not decode.
QByteArray Send_Message::partWithSignature(const QString &text, const char *separator) const
{
    // For ASCII-based sets the separator is appended as raw bytes between the two encoded texts.
    // This joining after encoding is only done outside base64 mode.
    if (!m_base64Text) {
        QByteArray out = encoded(text);
        if (!mSignature.isEmpty())
            out += separator + signatureText();
        return out;
    }
    if (mSignature.isEmpty())
        return partText(text);
    return partText(text + QLatin1String(separator) + merged(mSignature));
}

QString Send_Message::headerEncoded(const QString &text) const
{
    // Controls are removed before the charset encodes the text, so no line break or tab reaches an
    // encoded header value.
    return m_message.CharSet.headerText(headerClean(text));
}

QString Send_Message::displayName(const QString &text) const
{
    return m_message.CharSet.displayName(headerClean(text));
}

// Tab is below 0x20 and goes too. Example: "A\tB" becomes "AB". A value with no controls is
// returned as it came in.
QString Send_Message::headerClean(const QString &value)
{
    // C0, DEL and C1 controls; most values hold none and are not copied.
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    };
    if (std::none_of(value.cbegin(), value.cend(), control))
        return value;
    QString v = value;
    v.removeIf(control);
    return v;
}

QByteArray Send_Message::Header_Create()
{
    QString h;
    h.reserve(512);
    // Each header line is folded and ended with CRLF. The name before ":" of the first line that
    // could not fold is kept in m_unfoldable; start() then drops the message. A line with no ":"
    // has its whole text kept, because left(-1) returns everything.
    auto line = [&h, this](const QString &l) {
        bool fits = true;
        h += QuotedPrintable::FoldHeaderLine(l, &fits);
        h += QLatin1String("\r\n");
        if (!fits && m_unfoldable.isEmpty())
            m_unfoldable = l.left(l.indexOf(QLatin1Char(':')));
    };
    // Only custom header lines can bring these in before their place.
    const bool anyCustom = !m_message.CustomHeader.isEmpty();
    // The search looks for CRLF plus the name, so a match must begin a line after the first. The
    // first line is always Date, and continuation lines from folding start with a blank, so only a
    // real field name matches. Case is ignored.
    auto has = [&h, anyCustom](const char *name) {
        return anyCustom && h.contains(QStringLiteral("\r\n") + QLatin1String(name), Qt::CaseInsensitive);
    };

    line(QStringLiteral("Date: ") + moToolbox::Date_EncodeInternetDate());
    line(QStringLiteral("Mime-version: 1.0"));
    line(QStringLiteral("Subject: ") + headerEncoded(selected(merged(mSubject))));

    // Called twice: rows not starting with "X-" go in before From, and the X- rows go in after
    // Reply-To. Names are cleaned but not encoded, values are header-encoded, and rows whose
    // merged value is empty are left out.
    auto customRows = [&](bool xRows) {
        for (const cHeaderLine &row : m_message.CustomHeader) {
            const QString name = headerClean(row.name);
            if (name.startsWith(QStringLiteral("X-"), Qt::CaseInsensitive) != xRows)
                continue;
            // A merge value may bring line breaks; they never reach the header.
            const QString v = headerClean(merged(row.value.trimmed())).trimmed();
            if (!v.isEmpty())
                line(name + QStringLiteral(": ") + headerEncoded(v));
        }
    };
    customRows(false);

    const QString from = headerClean(m_message.SenderEmail);
    if (!has("From: ")) {
        // Specials in a name are quoted, or the reader would take part of the
        // name for an address.
        QString n = displayName(QString(m_message.SenderName).trimmed().replace(QLatin1Char(','), QLatin1Char(' ')));
        // The blank separates the name from "<address>"; an empty name leaves just "From:
        // <address>".
        if (!n.isEmpty())
            n += QLatin1Char(' ');
        line(QStringLiteral("From: ") + n + QLatin1Char('<') + from + QLatin1Char('>'));
    }

    if (m_message.ToRecipient) {
        const QString recipient = m_recipients.value(0);
        // field(i) asks recipientField for field i + 1. The fields for 1 and 4 joined by a blank
        // make the name, and field 2 is the address. Commas become blanks here as they do in From.
        auto field = [&recipient](int i) {
            return headerClean(MailRules::recipientField(recipient, i + 1)).trimmed().replace(QLatin1Char(','),
                                                                                           QLatin1Char(' '));
        };
        QString n = displayName((field(0) + QLatin1Char(' ') + field(3)).trimmed());
        if (!n.isEmpty())
            n += QLatin1Char(' ');
        line(QStringLiteral("To: ") + n + QLatin1Char('<') + field(1) + QLatin1Char('>'));
    } else if (const QString to = headerClean(m_message.DefaultToHeader); !to.isEmpty()) {
        // With no "@" after the first character the value is taken as a group name and gets an
        // empty member list. For example "Clienti" gives "To: Clienti:;".
        if (to.indexOf(QLatin1Char('@'), 1) < 0)
            line(QStringLiteral("To: ") + headerEncoded(to) + QStringLiteral(":;"));
        else
            line(QStringLiteral("To: ") + headerEncoded(to));
    } else {
        line(QStringLiteral("To: Undisclosed-Recipients:;"));
    }

    // The ID comes from the sink, not from NewMessageID.
    line(QStringLiteral("Message-Id: ") + headerClean(m_sink.newMessageId()));
    if (m_message.ReturnReceipt)
        line(QStringLiteral("Disposition-Notification-To: <") + from + QLatin1Char('>'));
    const QString replyTo = headerClean(m_message.ReplyTo);
    if (!has("Reply-To: ") && !replyTo.trimmed().isEmpty())
        line(QStringLiteral("Reply-To: ") + replyTo);
    customRows(true);
    const int priority = m_message.Priority;
    // The header holds Priority + 1, so Priority 0 gives "X-Priority: 1". A negative Priority, or
    // 2 (which would give 3), writes no line.
    if (!has("X-Priority: ") && priority >= 0 && priority != 2)
        line(QStringLiteral("X-Priority: ") + QString::number(priority + 1));
    return h.toUtf8();
}

QByteArray Send_Message::preamble() const
{
    // The ASCII text is already CRLF-ended. The other text has its one lone CR turned into CRLF
    // before conversion. Both end in a blank line ahead of the first delimiter.
    if (m_base64Text)
        return PreambleAscii + CRLF + CRLF;
    QString p = PreambleText;
    p.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    return m_message.CharSet.convert(p) + CRLF + CRLF;
}

QByteArray Send_Message::signatureText() const { return encoded(merged(mSignature)); }

QByteArray Send_Message::styledHTML(const QString &html) const
{
    // The styled signature is taken from StyledSignatureHTML, but whether one is added at all
    // depends on the plain signature.
    if (mSignature.isEmpty())
        return partText(html);
    // Put in before encoding: the encoded text may break "</body>" across
    // lines, and in UTF-16 it is no longer those bytes at all.
    QString h = html;
    const qsizetype at = h.indexOf(QLatin1String("</body>"), 0, Qt::CaseInsensitive);
    // Only the first "</body>" is replaced, all 7 of its characters: a blank line, the merged
    // signature and "</BODY>" go in its place. HTML with no closing body tag goes out without the
    // signature.
    if (at >= 0)
        h.replace(at, 7, QLatin1String("\r\n\r\n") + merged(m_message.StyledSignatureHTML) + QLatin1String("\r\n</BODY>"));
    return partText(h);
}

// The HTML from its start tag on. A body without the tag is all HTML: it
// goes out whole rather than as the bare tag.
QString Send_Message::htmlText(const QString &body) const
{
    const BodyParts &parts = bodyParts(body);
    // The cached parts may come from another body than the one mHTMLStart was taken from. In that
    // case the tag is searched for again in this body rather than trusting the cache.
    if (parts.start != mHTMLStart) {
        if (!body.contains(mHTMLStart, Qt::CaseInsensitive))
            return selected(merged(body));
        return mHTMLStart + selected(merged(afterStart(body, mHTMLStart)));
    }
    if (!parts.hasStart)
        return selected(merged(body));
    return mHTMLStart + selected(merged(parts.after));
}

QByteArray Send_Message::plainAlternative() const
{
    // Without the start tag the body is all HTML, and has no written plain version.
    const BodyParts &parts = bodyParts(mBody);
    // Written text before the start tag (more than line ends) is the plain version. Otherwise the
    // plain version is the whole body, stripped of HTML and hard-wrapped. Both get the signature
    // after a blank line.
    if (parts.hasStart && !parts.beforeOnlyLineEnds)
        return partWithSignature(selected(merged(parts.before)), "\r\n\r\n");
    return partWithSignature(
        TorvaneWrapingLib_v3::Text_Hardwrap(String_HTMLToolsLib_v1::stripHTML(selected(merged(mBody)))), "\r\n\r\n");
}

bool Send_Message::CheckIfInlinePicturesHTML(const QString &html)
{
    // Besides the answer, this sets InlineAttachmentByTag, which later decides how names become
    // CIDs and whether untagged files go at the end. Without the bracketed form, any attachment
    // whose quoted cid appears in the HTML makes the answer true.
    if (html.contains(Opener + QLatin1Char('['), Qt::CaseInsensitive) &&
        html.contains(QStringLiteral("]") + Closer, Qt::CaseInsensitive)) {
        InlineAttachmentByTag = true;
        return true;
    }
    for (int r = 0; r < m_message.Attachments.size(); ++r)
        if (referencedIn(r, html))
            return true;
    return false;
}

bool Send_Message::CheckIfInlineAttachmentsText()
{
    if (mRealBody.contains(Opener + QLatin1Char('['), Qt::CaseInsensitive) &&
        mRealBody.contains(QStringLiteral("]") + Closer, Qt::CaseInsensitive)) {
        InlineAttachmentByTag = true;
        return true;
    }
    return Attachments::anyTag(mRealBody, m_message.Attachments);
}

QString Send_Message::replaceNamesWithCIDs(const QString &text) const
{
    return Attachments::replaceNamesWithCIDs(text, m_message.Attachments);
}

bool Send_Message::referencedIn(int row, const QString &text) const
{
    const QString &cid = m_message.Attachments.at(row).ContentID;
    // The reference must be in double quotes, as in src="cid:X", and case is ignored; a bare or
    // single-quoted cid: does not count.
    return text.contains(QStringLiteral("\"cid:") + cid + QLatin1Char('"'), Qt::CaseInsensitive);
}

// ---- Pieces ----

void Send_Message::sendBody(const QByteArray &text)
{
    // Body pieces are sent in slices of m_chunkSize by nextWrite, each slice waiting for its
    // confirmation.
    Piece p;
    p.kind = Piece::Body;
    p.text = text;
    m_pieces.push_back(std::move(p));
}

void Send_Message::writeDirect(const QByteArray &text)
{
    // Small writes in a row go out together: the same bytes, fewer round trips.
    if (!m_pieces.empty() && m_pieces.back().kind == Piece::Direct &&
        m_pieces.back().text.size() + text.size() <= m_chunkSize) {
        m_pieces.back().text += text;
        return;
    }
    Piece p;
    p.kind = Piece::Direct;
    p.text = text;
    m_pieces.push_back(std::move(p));
}

// A call runs when the writer reaches it, after every piece before it has been confirmed. Log
// lines, status messages and timers therefore happen in step with the data actually sent.
void Send_Message::call(std::function<void()> f)
{
    Piece p;
    p.kind = Piece::Call;
    p.call = std::move(f);
    m_pieces.push_back(std::move(p));
}

void Send_Message::preview()
{
    // Queued like the other calls, so the preview happens once the pieces before it have gone out.
    if (m_message.PreviewOnDelivery)
        call([this] { m_sink.previewMessage(); });
}

void Send_Message::SendFile(int row)
{
    const cAttachment &file = m_message.Attachments.at(row);
    const QString name = file.Name;
    const QString source = file.File;
    // The data is read from the copy when there is one, else from the source file. The
    // inline-picture and AppleDouble paths read the source instead.
    const QString copy = file.Copy.isEmpty() ? source : file.Copy;
    const QString cid = file.ContentID;
    // A negative choice counts as 0, which sends the file itself as base64.
    const int encoding = qMax(0, m_message.AttachmentEncoding);

    call([this, name] { m_sink.log(QStringLiteral(" ~ Status: Sending attachment \"") + name + QLatin1Char('"')); });

    const QByteArray n = headerEncoded(name).toUtf8();
    // Fixed when SendFile is called, so an attachment queued while InlineAttachmentsText is set
    // stays inline even if the flag is cleared before its data goes out.
    const QByteArray d = InlineAttachmentsText ? "inline" : "attachment";
    const QByteArray ct = moToolbox::Internet_ContentType_Guess(source).toUtf8();
    auto head = [this](const QByteArray &l) { writeDirect(l + CRLF); };
    auto nameLine = [&](const QByteArray &type) { head("Content-Type: " + type + "; name=\"" + n + "\";"); };
    auto disposition = [&] { head("Content-Disposition: " + d + "; filename=\"" + n + '"'); };

    Piece data;
    data.kind = Piece::File;
    data.name = name;
    data.path = copy;
    QString appleDoubleBoundary;

    // An inline picture gets no Content-Disposition, only the Content-ID its HTML refers to, and
    // it ignores the chosen encoding.
    if (InlinePicturesHTML) {
        nameLine(ct);
        head("Content-Transfer-Encoding: base64");
        head("Content-ID: <" + cid.toUtf8() + '>');
        // The head declares base64: the picture goes as base64 of its own
        // file whatever the chosen encoding, so readers can show it.
        data.path = source;
    } else if (encoding == 0 || encoding == int(FileEncoders::Encoding::UUEncode)) {
        nameLine(ct);
        head(macLine("type", NoCode) + ';');
        head(macLine("creator", NoCode));
        head(encoding == 0 ? "Content-Transfer-Encoding: base64" : "Content-Transfer-Encoding: x-uuencode");
        disposition();
        // For uuencode the file's own lines are sent as they are, one by one, each ended with
        // CRLF.
        data.uuLines = encoding != 0;
    } else if (encoding == int(FileEncoders::Encoding::MacBinary) || encoding == int(FileEncoders::Encoding::BinHex)) {
        const bool bin = encoding == int(FileEncoders::Encoding::MacBinary);
        nameLine(bin ? "application/x-macbinary" : "application/mac-binhex40");
        head(macLine("type", bin ? "BINA" : "TEXT") + ';');
        head(macLine("creator", bin ? "SIT!" : "SITx"));
        head("Content-Transfer-Encoding: base64");
        disposition();
    } else if (encoding == int(FileEncoders::Encoding::AppleSingle) || QFileInfo(source).size() == 0) {
        nameLine("application/applefile");
        head(macLine("type", NoCode) + ';');
        head(macLine("creator", NoCode));
        head("Content-Transfer-Encoding: base64");
        disposition();
    } else {
        appleDoubleBoundary = NewBoundary();
        head("Content-Type: multipart/appledouble; boundary=" + quoted(appleDoubleBoundary));
        head(CRLF + "--" + appleDoubleBoundary.toUtf8());
        head("Content-Type: application/applefile; name=\"" + n + '"');
        head("Content-Transfer-Encoding: base64");
        head("Content-Disposition: " + d);
    }
    writeDirect(CRLF);
    // The longer response timer is set just before the file data starts.
    call([this] { m_sink.restartResponseTimer(AttachmentTimeOut); });
    m_pieces.push_back(data);

    if (!appleDoubleBoundary.isEmpty()) {
        head(CRLF + "--" + appleDoubleBoundary.toUtf8());
        nameLine("application/octet-stream");
        head(macLine("type", NoCode) + ';');
        head(macLine("creator", NoCode));
        head("Content-Disposition: " + d + ';');
        // The extra CRLF plus head()'s own makes the blank line that ends this part's head.
        head("Content-Transfer-Encoding: base64" + CRLF);
        Piece fork;
        fork.kind = Piece::File;
        fork.name = name;
        fork.path = source;
        m_pieces.push_back(fork);
        head(CRLF + "--" + appleDoubleBoundary.toUtf8() + "--");
    }
    // Runs only after the whole file, and any closing AppleDouble boundary, has been confirmed.
    call([this] { m_sink.statusMessage(QStringLiteral("In attesa di risposta...")); });
}

void Send_Message::eachAttachment(const std::function<bool(int)> &which)
{
    for (int r = 0; r < m_message.Attachments.size(); ++r) {
        // A null filter sends every attachment. Each one is preceded by a delimiter of mBoundary
        // and followed by a CRLF.
        if (which && !which(r))
            continue;
        writeDirect(delimiter(mBoundary));
        SendFile(r);
        writeDirect(CRLF);
    }
}

// ---- The layouts ----

void Send_Message::Send_Text()
{
    // A single text part: its head is built here rather than from the cached plainHead, and ends
    // with the blank line before the text.
    QByteArray h = mHeader + "Content-type: text/plain; charset=" + quoted(m_message.CharSet.name) + "; format=flowed" +
                   CRLF + transfer(m_base64Text) + CRLF;
    const QByteArray text = partWithSignature(selected(merged(mBody)), "\r\n\r\n");
    preview();
    sendBody(h + text + CRLF);
}

void Send_Message::Send_TextWithAttachment()
{
    mBoundary = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    QByteArray h = mHeader + mixedHead(mBoundary) + preamble() + delimiter(mBoundary) + plainHead(cs, m_base64Text);
    const QByteArray text = partWithSignature(selected(merged(mBody)), "\r\n");
    preview();
    sendBody(h + text + CRLF + CRLF);
    eachAttachment();
    // The closing boundary follows a blank line, after the CRLF each attachment already ends with.
    writeDirect(CRLF + closing(mBoundary) + CRLF + CRLF);
}

void Send_Message::Send_TextWithAttachmentInline()
{
    mBoundary = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    sendBody(mHeader + mixedHead(mBoundary) + preamble() + CRLF);

    const QList<cAttachment> &list = m_message.Attachments;
    QList<bool> sent(list.size(), false);
    const QString t = selected(merged(mBody));
    QStringList fields;
    // Splits the merged body at each opener. fields[0] is the text before the first tag, and every
    // later field starts with a tag name that runs up to its closer.
    for (qsizetype from = 0;;) {
        const qsizetype at = t.indexOf(Opener, from, Qt::CaseInsensitive);
        fields << t.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            break;
        from = at + Opener.size();
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString segment;
        if (i == 0) {
            segment = fields[0];
        } else {
            const QString &f = fields[i];
            qsizetype firstCloser = f.indexOf(Closer);
            if (firstCloser < 0) {
                // An opener with no closer is no tag: its text is sent as written.
                segment = Opener + f;
            } else {
                // The text sent after a tag starts after the first closer that is directly
                // followed by CR or LF. If there is none, or that text is blank, it starts after
                // the first closer. Example: the field `a.pdf"}\r\nfine` gives the segment
                // "\r\nfine" and the tag name "a.pdf".
                for (qsizetype c = firstCloser; c >= 0; c = f.indexOf(Closer, c + 1)) {
                    const qsizetype after = c + Closer.size();
                    if (after < f.size() && (f[after] == QLatin1Char('\r') || f[after] == QLatin1Char('\n'))) {
                        segment = f.mid(after);
                        break;
                    }
                }
                if (segment.trimmed().isEmpty())
                    segment = f.mid(firstCloser + Closer.size());
            }
        }
        // Each non-blank stretch of text is a text part of its own. The files the next tag names,
        // matched by name ignoring case, go right after it.
        if (!segment.trimmed().isEmpty())
            sendBody(delimiter(mBoundary) + plainHead(cs, m_base64Text) + partText(segment) + CRLF);
        if (i + 1 < fields.size()) {
            const QString &next = fields[i + 1];
            const qsizetype c = next.indexOf(Closer);
            if (c < 0)
                continue;
            const QString tagName = next.left(c);
            for (int r = 0; r < list.size(); ++r) {
                if (list.at(r).Name.compare(tagName, Qt::CaseInsensitive) != 0)
                    continue;
                writeDirect(delimiter(mBoundary));
                SendFile(r);
                sent[r] = true;
            }
        }
    }
    // In base64 mode the signature is converted and encoded on its own as a whole part. Otherwise
    // the part's head is one piece and the encoded signature another.
    if (!mSignature.isEmpty() && m_base64Text) {
        sendBody(delimiter(mBoundary) + plainHead(cs, true) + partText(merged(mSignature)) + CRLF);
    } else if (!mSignature.isEmpty()) {
        sendBody(delimiter(mBoundary) + plainHead(cs, false) + CRLF);
        sendBody(CRLF + signatureText() + CRLF);
    }
    preview();
    // Cleared before the remaining files are queued, so they go with disposition "attachment"; the
    // tagged ones queued above stay inline.
    InlineAttachmentsText = false;
    if (!InlineAttachmentByTag) {
        for (int r = 0; r < list.size(); ++r) {
            // Only in the name-tag form do untagged files go at the end: those already sent, or
            // whose tag appears in the unmerged body, are skipped. In the bracket form none are
            // added here.
            if (sent[r] || mRealBody.contains(Attachments::tag(list.at(r).Name), Qt::CaseInsensitive))
                continue;
            writeDirect(CRLF + delimiter(mBoundary));
            SendFile(r);
        }
    }
    writeDirect(CRLF + closing(mBoundary) + CRLF + CRLF);
}

void Send_Message::Send_StyledText()
{
    mBoundary = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    QByteArray h =
        mHeader + alternativeHead(mBoundary) + preamble() + delimiter(mBoundary) + plainHead(cs, m_base64Text);
    // Removing these characters from mBody also gives it a buffer of its own, separate from
    // mRealBody.
    mBody.remove(QChar(0));
    mBody.remove(QChar(0x00A0));
    const QByteArray text = partWithSignature(selected(merged(mBody)), "\r\n\r\n");
    preview();
    sendBody(h + text + CRLF);
    // The plain part ends with a blank line, then the delimiter of the HTML alternative follows.
    writeDirect(CRLF + CRLF + delimiter(mBoundary));
    writeDirect(htmlHead(cs, m_base64Text));
    sendBody(styledHTML(selected(merged(m_message.StyledHTML))) + CRLF + CRLF + closing(mBoundary) + CRLF);
}

void Send_Message::Send_StyledTextWithAttachment()
{
    mBoundary = NewBoundary();
    mBoundary2 = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    QByteArray h = mHeader + mixedHead(mBoundary) + preamble() + delimiter(mBoundary) + alternativeHead(mBoundary2) +
                   delimiter(mBoundary2) + plainHead(cs, m_base64Text);
    const QByteArray text = partWithSignature(selected(merged(mBody)), "\r\n\r\n");
    preview();
    sendBody(h + text + CRLF);
    writeDirect(CRLF + delimiter(mBoundary2));
    writeDirect(htmlHead(cs, m_base64Text));
    sendBody(styledHTML(selected(merged(m_message.StyledHTML))) + CRLF);
    // The inner alternative is closed before the attachments go into the outer mixed part.
    writeDirect(CRLF + closing(mBoundary2) + CRLF);
    eachAttachment();
    writeDirect(CRLF + closing(mBoundary) + CRLF);
}

void Send_Message::Send_StyledTextWithAttachmentInline()
{
    mBoundary = NewBoundary();
    mBoundary2 = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    QByteArray h = mHeader + relatedHead(mBoundary) + preamble() + delimiter(mBoundary) +
                   splitAlternativeHead(mBoundary2) + delimiter(mBoundary2) + splitPlainHead(cs, m_base64Text);
    // The plain text has attachment names replaced by CIDs. It is also what referencedIn checks
    // below.
    const QString k = replaceNamesWithCIDs(selected(merged(mBody)));
    const QByteArray text = partWithSignature(k, "\r\n\r\n");
    sendBody(h + text + CRLF);
    preview();
    QString html = selected(merged(m_message.StyledHTML));
    // In the bracket form the tags in the styled HTML become CID references, which the inline
    // check found.
    if (InlineAttachmentByTag)
        html = Attachments::replaceTagsWithCIDs(html, m_message.Attachments);
    sendBody(delimiter(mBoundary2) + splitHtmlHead(cs, m_base64Text) + styledHTML(html) + CRLF);
    writeDirect(CRLF + closing(mBoundary2) + CRLF + CRLF);
    // A picture the HTML shows must travel too, even when the plain text
    // does not name it.
    eachAttachment([&](int r) { return referencedIn(r, k) || referencedIn(r, html); });
    writeDirect(CRLF + closing(mBoundary) + CRLF + CRLF);
}

// The HTML-only formats carry a plain version made from the HTML that is
// sent: a message of HTML alone, or an alternative of one part, is what spam
// filters count against a sender before they read a word.
QByteArray Send_Message::plainFromHTML(const QString &html) const
{
    return partText(TorvaneWrapingLib_v3::Text_Hardwrap(String_HTMLToolsLib_v1::stripHTML(html)));
}

void Send_Message::Send_HTML()
{
    mBoundary = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    const QString html = htmlText(mBody);
    const QByteArray delim = delimiter(mBoundary);
    // The whole message is one Body piece, built in one allocation and then sent in slices.
    sendBody(joined({mHeader, alternativeHead(mBoundary), preamble(), delim, plainHead(cs, m_base64Text),
                     plainFromHTML(html), CRLF, delim, htmlHead(cs, m_base64Text), partText(html), CRLF, CRLF,
                     closing(mBoundary), CRLF, CRLF}));
}

void Send_Message::Send_HTMLWithAttachment()
{
    mBoundary = NewBoundary();
    mBoundary2 = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    const QString html = htmlText(mBody);
    sendBody(mHeader + mixedHead(mBoundary) + preamble() + delimiter(mBoundary) + alternativeHead(mBoundary2) +
             delimiter(mBoundary2) + plainHead(cs, m_base64Text) + plainFromHTML(html) + CRLF +
             delimiter(mBoundary2) + htmlHead(cs, m_base64Text) + partText(html) + CRLF);
    writeDirect(CRLF + closing(mBoundary2) + CRLF + CRLF);
    eachAttachment();
    writeDirect(CRLF + closing(mBoundary) + CRLF + CRLF);
}

void Send_Message::Send_HTMLWithInlinePictures()
{
    mBoundary = NewBoundary();
    mBoundary2 = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    // The HTML from its start tag on, with attachment names replaced by CIDs. The plain version is
    // made from this same text, and only the files it refers to are sent.
    const QString k = replaceNamesWithCIDs(htmlText(mBody));
    sendBody(mHeader + relatedHead(mBoundary) + preamble() + delimiter(mBoundary) + splitAlternativeHead(mBoundary2) +
             delimiter(mBoundary2) + splitPlainHead(cs, m_base64Text) + plainFromHTML(k) + CRLF +
             delimiter(mBoundary2) + splitHtmlHead(cs, m_base64Text) + partText(k) + CRLF);
    writeDirect(CRLF + closing(mBoundary2) + CRLF + CRLF);
    eachAttachment([&](int r) { return referencedIn(r, k); });
    writeDirect(CRLF + closing(mBoundary) + CRLF + CRLF);
}


void Send_Message::Send_HTMLText()
{
    mBoundary = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    const QByteArray text = plainAlternative();
    preview();
    // Tag and remainder are read from the unmerged body, which may still share its cached parts
    // with mBody.
    const BodyParts &parts = bodyParts(mRealBody);
    const bool hasStart = parts.hasStart;
    const QString rest = hasStart ? selected(merged(parts.after)) : selected(merged(mRealBody));
    const QByteArray delim = delimiter(mBoundary);
    // The start tag is encoded with the rest: it counts towards the first
    // line's length, and in UTF-16 it must be UTF-16 too.
    sendBody(joined({mHeader, alternativeHead(mBoundary), preamble(), delim, plainHead(cs, m_base64Text), text, CRLF,
                     delim, htmlHead(cs, m_base64Text), partText(hasStart ? mHTMLStart + rest : rest), CRLF, CRLF,
                     closing(mBoundary), CRLF, CRLF}));
}

void Send_Message::Send_HTMLTextWithAttachment()
{
    mBoundary = NewBoundary();
    mBoundary2 = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    QByteArray h = mHeader + mixedHead(mBoundary) + preamble() + delimiter(mBoundary) + alternativeHead(mBoundary2) +
                   delimiter(mBoundary2) + plainHead(cs, m_base64Text);
    sendBody(h + plainAlternative() + CRLF);
    preview();
    writeDirect(CRLF + delimiter(mBoundary2));
    writeDirect(htmlHead(cs, m_base64Text));
    // This layout searches for the tag from the start of the body and does not use the cached
    // parts.
    const bool hasStart = mRealBody.contains(mHTMLStart, Qt::CaseInsensitive);
    const QString rest = hasStart ? selected(merged(afterStart(mRealBody, mHTMLStart))) : selected(merged(mRealBody));
    sendBody(partText(hasStart ? mHTMLStart + rest : rest) + CRLF);
    writeDirect(CRLF + closing(mBoundary2) + CRLF);
    eachAttachment();
    writeDirect(CRLF + closing(mBoundary) + CRLF);
}

void Send_Message::Send_HTMLTextWithInlinePictures()
{
    mBoundary = NewBoundary();
    mBoundary2 = NewBoundary();
    const QString &cs = m_message.CharSet.name;
    QByteArray h = mHeader + relatedHead(mBoundary) + preamble() + delimiter(mBoundary) +
                   splitAlternativeHead(mBoundary2) + delimiter(mBoundary2) + splitPlainHead(cs, m_base64Text);
    sendBody(h + plainAlternative() + CRLF);
    preview();
    const QString k = replaceNamesWithCIDs(htmlText(mRealBody));
    sendBody(delimiter(mBoundary2) + splitHtmlHead(cs, m_base64Text) + partText(k) + CRLF);
    writeDirect(CRLF + closing(mBoundary2) + CRLF + CRLF);
    eachAttachment([&](int r) { return referencedIn(r, k); });
    writeDirect(CRLF + closing(mBoundary) + CRLF + CRLF);
}

void Send_Message::Send_HTMLthruURL()
{
    // A charset named in the page itself wins over the message's.
    QString charset = moToolbox::HTML_GetCharsetFromCode(mBody);
    if (charset.isEmpty())
        charset = m_message.CharSet.name;
    const Charsets::TextConverter converter =
        Charsets::TextConverter::open(moToolbox::Internet_CharsetToEncoding(charset));
    // A set whose line ends are not the bytes CR LF (UTF-16) goes as base64.
    const bool base64 = converter.isValid() && Charsets::convert(converter, u"\r\n") != CRLF;
    const auto part = [&](const QString &text) {
        return base64 ? base64Lines(Charsets::convert(converter, crlfText(text)))
                      : QuotedPrintable::QuotedPrintableEncode(Charsets::convert(converter, text));
    };
    // The page is not merged: its plain version is made from it as fetched.
    const QByteArray plain =
        part(TorvaneWrapingLib_v3::Text_Hardwrap(String_HTMLToolsLib_v1::stripHTML(mBody)));
    mBoundary = NewBoundary();
    const QByteArray delim = delimiter(mBoundary);
    sendBody(joined({mHeader, alternativeHead(mBoundary), preamble(), delim, plainHead(charset, base64), plain, CRLF,
                     delim, htmlHead(charset, base64), part(mBody), CRLF, CRLF, closing(mBoundary), CRLF, CRLF}));
}

// ---- The run ----

void Send_Message::start()
{
    // Only an idle writer starts. A second call, or one after the end, does nothing.
    if (m_state != State::Idle)
        return;
    m_state = State::Writing;
    m_recipients = QStringList{m_sink.currentRecipientLine()};
    mSubject = m_message.Subject;
    mRealBody = m_message.Body;
    mBody = m_message.Body;
    mSignature = m_message.Signature;
    // A set whose bytes are not ASCII (UTF-16) sends every text part as base64; the layouts read
    // this flag through partText and the heads.
    m_base64Text = !m_message.CharSet.asciiCompatible;
    // This primes the body cache with mBody, which the layouts' later questions about the same
    // body reuse.
    mHTMLStart = bodyParts(mBody).start;
    mHeader = Header_Create();
    if (!m_unfoldable.isEmpty()) {
        // The server would refuse a line that long for every recipient; this
        // one's merged value made it so, and it alone stays unsent.
        m_sink.log(QStringLiteral(" ~ Error: The header field ") + m_unfoldable +
                   QStringLiteral(" holds a word too long for one line"));
        // The abort reaches the sink before anything of this message has been written.
        end(State::Failed, true);
        return;
    }

    const int format = m_message.Format;
    const bool attachments = !m_message.Attachments.isEmpty();
    if (attachments) {
        // The HTML formats look for inline pictures in the body. Styled looks for tags in the
        // text, or failing those for CID references in the styled HTML. Plain looks only for tags.
        // The web-page format needs neither check.
        if (format == cMessage::FormatTextAndHTML || format == cMessage::FormatHTML) {
            InlinePicturesHTML = CheckIfInlinePicturesHTML(mRealBody);
        } else if (format == cMessage::FormatStyled) {
            InlineAttachmentsText = CheckIfInlineAttachmentsText();
            InlinePicturesHTML = InlineAttachmentsText || CheckIfInlinePicturesHTML(m_message.StyledHTML);
        } else if (format == cMessage::FormatPlain) {
            InlineAttachmentsText = CheckIfInlineAttachmentsText();
        }
    }

    using Layout = void (Send_Message::*)();
    struct Choice {
        bool when;
        Layout layout;
        const char *name;
    };
    const bool styled = format == cMessage::FormatStyled, html = format == cMessage::FormatHTML,
               both = format == cMessage::FormatTextAndHTML, plain = format == cMessage::FormatPlain;
    // The first that applies.
    const Choice choices[] = {
        {styled && (InlineAttachmentsText || InlinePicturesHTML), &Send_Message::Send_StyledTextWithAttachmentInline,
         "Send_StyledTextWithAttachmentInline"},
        {styled && !attachments, &Send_Message::Send_StyledText, "Send_StyledText"},
        {styled, &Send_Message::Send_StyledTextWithAttachment, "Send_StyledTextWithAttachment"},
        {format == cMessage::FormatWebPage, &Send_Message::Send_HTMLthruURL, "Send_HTMLthruURL"},
        {html && InlinePicturesHTML, &Send_Message::Send_HTMLWithInlinePictures, "Send_HTMLWithInlinePictures"},
        {both && InlinePicturesHTML, &Send_Message::Send_HTMLTextWithInlinePictures, "Send_HTMLTextWithInlinePictures"},
        {html && !attachments, &Send_Message::Send_HTML, "Send_HTML"},
        {html, &Send_Message::Send_HTMLWithAttachment, "Send_HTMLWithAttachment"},
        {both && !attachments, &Send_Message::Send_HTMLText, "Send_HTMLText"},
        {both, &Send_Message::Send_HTMLTextWithAttachment, "Send_HTMLTextWithAttachment"},
        {plain && InlineAttachmentsText, &Send_Message::Send_TextWithAttachmentInline, "Send_TextWithAttachmentInline"},
        {plain && attachments, &Send_Message::Send_TextWithAttachment, "Send_TextWithAttachment"},
        {true, &Send_Message::Send_Text, "Send_Text"},
    };
    // The table's last row is always true, so the loop always picks a layout and sets m_layout.
    // Send_Text here only gives the variable a value.
    Layout layout = &Send_Message::Send_Text;
    for (const Choice &c : choices) {
        if (c.when) {
            layout = c.layout;
            m_layout = QLatin1String(c.name);
            break;
        }
    }
    (this->*layout)();
    // The layout only queues pieces; pump starts the first write.
    pump();
}

void Send_Message::resume() { pump(); }

void ConfirmingSink::write(const QByteArray &data)
{
    // The data is recorded before the confirmation. A non-empty write marks itself sent and
    // resumes the writer inside write() itself, which pump's m_inPump guard turns into another
    // turn of its loop.
    received(data);
    if (data.isEmpty())
        return; // an empty write raises no send-complete event
    m_sent = true;
    if (writer)
        writer->resume();
}

QString Send_Message::unfoldableHeader(const cMessage &message, const MergeFunction &merge)
{
    // Only the header block is built: nothing is written.
    ConfirmingSink sink;
    Send_Message writer(sink, message, merge);
    // One empty recipient line, so the merge and the To header have a line to read.
    writer.m_recipients = QStringList{QString()};
    writer.mSubject = message.Subject;
    writer.Header_Create();
    return writer.m_unfoldable;
}

void Send_Message::end(State state, bool abort)
{
    // Drops any half-read attachment and the pieces still queued. Only State::Done tells the sink
    // the message succeeded.
    if (m_fileOpen) {
        m_file.close();
        m_fileOpen = false;
    }
    m_pieces.clear();
    m_state = state;
    m_waiting = false;
    if (abort)
        m_sink.abortMessage();
    m_sink.messageEnded(state == State::Done);
}

void Send_Message::put(const QByteArray &data, const QByteArray &tail)
{
    // SMTP transparency: a line of message data that starts with "." gets
    // one more, whatever produced it (uuencoded lines can).
    bool stuff = m_atLineStart && data.startsWith('.');
    for (const char *p = data.constData(), *end = p + data.size(); !stuff && p < end;) {
        p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!p)
            break;
        ++p;
        stuff = p < end && *p == '.';
    }
    if (!stuff) {
        if (!data.isEmpty())
            m_atLineStart = data.endsWith('\n');
        m_sink.write(tail.isEmpty() ? data : data + tail);
        return;
    }
    QByteArray out;
    out.reserve(data.size() + 16);
    // m_atLineStart carries across writes, so a dot at the start of a chunk after one that ended
    // with '\n' is still doubled. Example: "a\r\n.b" becomes "a\r\n..b".
    for (const char c : data) {
        if (m_atLineStart && c == '.')
            out += '.';
        out += c;
        m_atLineStart = c == '\n';
    }
    m_sink.write(out + tail);
}

void Send_Message::pump()
{
    // A sink that confirms inside write() calls back in here; the loop below
    // picks that up instead of going deeper.
    if (m_inPump || m_state != State::Writing)
        return;
    m_inPump = true;
    while (m_state == State::Writing) {
        if (m_waiting) {
            // The check runs only while a write awaits confirmation: a closed connection or an
            // expired timer fails the message without abort.
            if (!m_sink.isOpen() || m_sink.hasTimedOut()) {
                m_sink.log(QStringLiteral(" ~ Status: Message not completed, the connection ") +
                           (m_sink.isOpen() ? QStringLiteral("timed out") : QStringLiteral("dropped")));
                end(State::Failed, false);
                break;
            }
            // Not yet confirmed: the loop stops, and resume() re-enters it once the sink reports
            // the write as sent.
            if (!m_sink.dataSent())
                break;
            m_waiting = false;
        }
        QByteArray out;
        bool wait = false;
        if (!nextWrite(out, wait))
            break;
        if (!wait) {
            m_sink.write(out); // empty: nothing to wait for
            continue;
        }
        // The flag is cleared before the write. A sink that confirms inside write() would
        // otherwise have its confirmation wiped out.
        m_sink.clearDataSent();
        m_waiting = true;
        // An empty queue after nextWrite means this was the last data. m_terminated keeps
        // nextWrite from writing the end-of-data line again.
        if (m_pieces.empty()) {
            // The last data: the end-of-data line goes with it, in one write.
            m_terminated = true;
            put(out, CRLF + "." + CRLF);
        } else {
            put(out);
        }
    }
    m_inPump = false;
}

// The next write, or false when the writer has ended. wait is false for an
// empty write.
bool Send_Message::nextWrite(QByteArray &out, bool &wait)
{
    while (!m_pieces.empty()) {
        Piece &p = m_pieces.front();
        switch (p.kind) {
        case Piece::Call: {
            // The function is taken out and the piece removed before the call. A call that ends
            // the writer clears m_pieces, so nothing refers to the removed piece afterwards.
            auto f = std::move(p.call);
            m_pieces.pop_front();
            f();
            if (m_state != State::Writing)
                return false;
            continue;
        }
        case Piece::Direct:
            out = std::move(p.text);
            m_pieces.pop_front();
            if (out.isEmpty())
                continue;
            wait = true;
            return true;
        case Piece::Body: {
            out = p.text.mid(m_bodyPos, m_chunkSize);
            m_bodyPos += out.size();
            // A slice shorter than the chunk is the last one. A body of an exact number of chunks
            // ends with an empty slice. Example: 131072 bytes at 65536 give 65536, 65536 and then
            // 0, which is written without waiting.
            if (out.size() < m_chunkSize) {
                m_pieces.pop_front();
                m_bodyPos = 0;
            }
            wait = !out.isEmpty();
            return true;
        }
        case Piece::File:
            // Cancellation is checked before each file buffer, so a long attachment can be stopped
            // between buffers.
            if (m_sink.cancelRequested()) {
                m_sink.statusMessage(QStringLiteral("Operazione annullata dall'utente!"));
                m_sink.log(QStringLiteral(" ~ Status: Canceling process..."));
                end(State::Cancelled, true);
                return false;
            }
            if (!fillFileBuffer(p, out))
                return false;
            // An empty buffer means the file was closed at its end; the piece is dropped and the
            // next one taken.
            if (out.isEmpty()) {
                m_pieces.pop_front();
                continue;
            }
            wait = true;
            return true;
        }
    }
    // The end-of-data line: the layouts end with CRLF, so it follows a blank line.
    if (!m_terminated) {
        m_sink.clearDataSent();
        m_sink.write(CRLF + "." + CRLF);
    }
    end(State::Done, false);
    return false;
}

// Fills the next buffer of an attachment: base64 lines of 57 bytes, or the
// uuencoded copy's lines as they are, until the buffer passes the chunk size
// or the file ends. An empty buffer means the file is done.
bool Send_Message::fillFileBuffer(Piece &piece, QByteArray &out)
{
    if (!m_fileOpen) {
        m_file.setFileName(piece.path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            // A part without its data would reach the recipient broken: the
            // message is dropped instead and the recipient stays unsent.
            m_sink.log(QStringLiteral(" ~ Error: Cannot read attachment \"") + piece.name + QLatin1Char('"'));
            end(State::Failed, true);
            return false;
        }
        m_fileOpen = true;
        m_fileTotal = m_file.size();
        m_fileConsumed = 0;
    }
    out.clear();
    // The call after the last buffer finds the file at its end, closes it and returns an empty
    // buffer. Each file therefore takes one call more than it has buffers.
    if (m_file.atEnd()) {
        m_file.close();
        m_fileOpen = false;
        return true;
    }
    out.reserve(m_chunkSize + 160);
    while (out.size() <= m_chunkSize && !m_file.atEnd()) {
        if (piece.uuLines) {
            QByteArray line = m_file.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            m_fileConsumed += line.size();
            out += line + CRLF;
        } else {
            // As many 57-byte lines as take the buffer past the chunk size,
            // read in one go.
            const qint64 lines = (m_chunkSize - out.size()) / 78 + 1;
            const QByteArray block = m_file.read(57 * lines);
            if (block.isEmpty())
                break;
            m_fileConsumed += block.size();
            // 57 is a multiple of 3, so only the file's last, shorter line can carry base64
            // padding.
            for (qsizetype at = 0; at < block.size(); at += 57)
                out += QByteArray::fromRawData(block.constData() + at, qMin<qsizetype>(57, block.size() - at))
                           .toBase64() +
                       CRLF;
        }
    }
    // Rounded to whole kilobytes: 1536 bytes shows as 2KB.
    const qint64 sentKB = qRound64(double(m_fileConsumed) / 1024.0);
    const qint64 totalKB = qRound64(double(m_fileTotal) / 1024.0);
    const QString status = QStringLiteral("Sto inviando ") + QString::number(sentKB) + QStringLiteral("KB/") +
                           QString::number(totalKB) + QStringLiteral("KB di ") + piece.name;
    // Shown as the buffer goes out; the writer comes back here only once it is confirmed.
    m_sink.statusMessage(status);
    m_sink.restartResponseTimer(AttachmentTimeOut);
    return true;
}

} // namespace qlm
