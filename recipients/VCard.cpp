/*
 * Parses vCard text into Card records and recognises vCard files. parse splits the text into
 * physical lines and joins folded and quoted-printable continuation lines into logical lines. Each
 * logical line goes to a Reader, which splits it into a Property. The Reader fills the open card
 * from the first N, FN, ORG, UID and KIND and from every MEMBER, CATEGORIES and EMAIL. Values are
 * decoded from quoted-printable and their charset when the parameters say so, then unescaped and,
 * for structured properties, split into components. Reader::finish runs once after the last line,
 * so a card without END is still kept.
 */
#include "recipients/VCard.h"

#include "recipients/ImportedText.h"
#include "recipients/MailParsingLib_v1_Lite.h"
#include "platform/TextScan.h"

#include <QFile>

namespace qlm::VCard {

namespace {

bool is(QStringView a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A content line: [group.]NAME[;param...]:value
struct Property {
    QStringView name;
    QList<QStringView> params;
    QStringView value;
};

bool split(QStringView line, Property &p)
{
    // Parameter values may be quoted, and a quoted one may hold ":".
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return false;
    const QList<QStringView> head = line.left(colon).split(QLatin1Char(';'));
    QStringView name = head.first().trimmed();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1);
    p.name = name;
    p.params = head.mid(1);
    p.value = line.mid(colon + 1);
    return true;
}

// Both the bare QUOTED-PRINTABLE parameter and the ENCODING= form count, in any letter case.
bool isQuotedPrintable(const QList<QStringView> &params)
{
    for (QStringView param : params) {
        const QStringView t = param.trimmed();
        if (is(t, "QUOTED-PRINTABLE") || is(t, "ENCODING=QUOTED-PRINTABLE"))
            return true;
    }
    return false;
}

// Whether a line's parameters, before its first ":", say quoted-printable.
bool startsQuotedPrintable(QStringView line)
{
    Property p;
    return split(line, p) && isQuotedPrintable(p.params);
}

// Returns the first CHARSET parameter with surrounding quotes removed, so CHARSET="UTF-8" gives
// UTF-8. With no such parameter it returns an empty array.
QByteArray charsetOf(const QList<QStringView> &params)
{
    for (QStringView param : params) {
        const QStringView t = param.trimmed();
        if (t.startsWith(QLatin1String("CHARSET="), Qt::CaseInsensitive)) {
            QStringView name = t.mid(8);
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            return name.toLatin1();
        }
    }
    return {};
}

QByteArray quotedPrintableBytes(QStringView value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        int hi = -1;
        int lo = -1;
        // An escape needs two more characters after the "=", so "=C3=A9" becomes the bytes 0xC3
        // 0xA9. An "=" without two hex digits is kept as it stands, and every other character is
        // kept as its UTF-8 bytes.
        if (c == QLatin1Char('=') && i + 2 < value.size()) {
            hi = TextScan::hexValue(value.at(i + 1).unicode());
            lo = TextScan::hexValue(value.at(i + 2).unicode());
        }
        if (hi >= 0 && lo >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += QStringView(&c, 1).toUtf8();
        }
    }
    return out;
}

QString valueText(const Property &p, const CharsetDecoder &decodeCharset)
{
    // Plain values are taken as they stand. Quoted-printable bytes are decoded first by the named
    // charset, then by the caller's decoder, and last by ImportedText::decode. A null QString
    // marks each step that could not decode.
    if (!isQuotedPrintable(p.params))
        return p.value.toString();
    const QByteArray bytes = quotedPrintableBytes(p.value);
    const QByteArray charset = charsetOf(p.params);
    QString text = ImportedText::decodeNamed(bytes, charset);
    if (text.isNull() && decodeCharset)
        text = decodeCharset(bytes, charset);
    return text.isNull() ? ImportedText::decode(bytes) : text;
}

QString unescaped(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        // A backslash at the very end of the value is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == v.size()) {
            out += c;
            continue;
        }
        const QChar next = v.at(++i);
        if (next == QLatin1Char('n') || next == QLatin1Char('N'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char(',') || next == QLatin1Char(';') || next == QLatin1Char('\\'))
            out += next;
        else
            out += QStringView(v.mid(i - 1, 2));
    }
    return out;
}

// The components of a structured value, split at the separators no "\"
// escapes.
QStringList components(QStringView v, bool &separated, QChar separator = QLatin1Char(';'))
{
    QStringList out;
    qsizetype start = 0;
    separated = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        // Skipping the unit after a backslash keeps an escaped separator inside its component;
        // unescaped removes the backslash afterwards. "Rossi;Mario" gives [Rossi, Mario] with
        // separated set to true.
        if (v.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (v.at(i) == separator) {
            out << unescaped(v.mid(start, i - start));
            start = i + 1;
            separated = true;
        }
    }
    out << unescaped(v.mid(start));
    return out;
}

class Reader {
public:
    explicit Reader(const CharsetDecoder &decode) : m_decode(decode) {}

    void line(QStringView text)
    {
        Property p;
        if (!split(text, p))
            return;
        // A BEGIN while a card is still open closes that card first, so a missing END loses
        // nothing. The flags are reset so the next card again takes its own first N, FN and ORG.
        if (is(p.name, "BEGIN") && is(p.value.trimmed(), "VCARD")) {
            finish();
            m_card = Card();
            m_in = true;
            m_hasN = m_hasFN = m_hasOrg = m_nSeparated = false;
            m_fn.clear();
            return;
        }
        if (!m_in)
            return;
        if (is(p.name, "END") && is(p.value.trimmed(), "VCARD")) {
            finish();
        } else if (is(p.name, "N") && !m_hasN) {
            // N holds the surname, then the given name. m_nSeparated records whether a ";"
            // appeared, and finish uses it to read a lone value as a first name.
            const QStringList c = components(valueText(p, m_decode), m_nSeparated);
            m_card.surname = c.value(0);
            m_card.firstName = c.value(1);
            m_hasN = true;
        } else if (is(p.name, "FN") && !m_hasFN) {
            m_fn = unescaped(valueText(p, m_decode));
            m_hasFN = true;
        } else if (is(p.name, "ORG") && !m_hasOrg) {
            bool separated = false;
            m_card.company = components(valueText(p, m_decode), separated).value(0);
            m_hasOrg = true;
        } else if (is(p.name, "UID") && m_card.uid.isEmpty()) {
            m_card.uid = valueText(p, m_decode).trimmed();
        } else if (is(p.name, "KIND") && m_card.kind.isEmpty()) {
            m_card.kind = valueText(p, m_decode).trimmed();
        } else if (is(p.name, "MEMBER")) {
            m_card.members << valueText(p, m_decode).trimmed();
        } else if (is(p.name, "CATEGORIES")) {
            bool separated = false;
            for (const QString &name : components(valueText(p, m_decode), separated, QLatin1Char(',')))
                if (!name.trimmed().isEmpty())
                    m_card.categories << name.trimmed();
        } else if (is(p.name, "EMAIL")) {
            // The address is the first word holding "@" after cleaning; it is not validated here.
            const QString address = MailParsingLib_v1_Lite::ExtractMailFromText(unescaped(valueText(p, m_decode)));
            if (!address.trimmed().isEmpty())
                m_card.addresses << address;
        }
    }

    void finish()
    {
        if (!m_in)
            return;
        m_in = false;
        Card &c = m_card;
        c.formattedName = m_fn;
        // Without any names from N, the formatted name becomes the first name. When N holds one
        // value and no ";", as in "N:Mario", that value moves to the first name. "N:Rossi;" keeps
        // Rossi as the surname.
        if (c.surname.trimmed().isEmpty() && c.firstName.trimmed().isEmpty()) {
            c.surname.clear();
            c.firstName = m_fn;
        } else if (c.firstName.isEmpty() && !m_nSeparated) {
            c.firstName = c.surname;
            c.surname.clear();
        }
        m_cards << c;
    }

    // Read by parse once every line has been fed.
    QList<Card> m_cards;

private:
    const CharsetDecoder &m_decode;
    Card m_card;
    QString m_fn;
    bool m_in = false;
    bool m_hasN = false;
    bool m_hasFN = false;
    bool m_hasOrg = false;
    bool m_nSeparated = false;
};

} // namespace

QList<Card> parse(QStringView text, const CharsetDecoder &decodeCharset)
{
    Reader reader(decodeCharset);
    QString logical;
    bool have = false;
    bool qp = false;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QStringView physical = text.mid(pos, end - pos);
        pos = end;
        if (pos < n)
            pos += text.at(pos) == QLatin1Char('\r') && pos + 1 < n && text.at(pos + 1) == QLatin1Char('\n') ? 2 : 1;

        // A quoted-printable value ending in "=" goes on in the next line
        // as it stands; any other line goes on in a line starting with a
        // blank or a TAB (folding), which is dropped.
        if (have && qp && logical.endsWith(QLatin1Char('='))) {
            logical.chop(1);
            logical += physical;
            continue;
        }
        if (have && !physical.isEmpty() &&
            (physical.front() == QLatin1Char(' ') || physical.front() == QLatin1Char('\t'))) {
            logical += physical.mid(1);
            continue;
        }
        if (have)
            reader.line(logical);
        logical = physical.toString();
        have = true;
        // Whether a value is quoted-printable is decided from its first physical line, the one
        // that holds the parameters.
        qp = startsQuotedPrintable(physical);
    }
    if (have)
        reader.line(logical);
    // Closes a last card that lacks END.
    reader.finish();
    return reader.m_cards;
}

bool isCardFile(const QString &file)
{
    // A name ending in .vcf is accepted without opening the file. Otherwise the first line of the
    // first 4096 bytes must be BEGIN:VCARD in any letter case, after a UTF-8 byte order mark is
    // removed and blanks are trimmed. A file that cannot be opened is not a card file.
    if (file.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive))
        return true;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = f.read(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    qsizetype end = head.size();
    for (const char eol : {'\r', '\n'}) {
        const qsizetype at = head.indexOf(eol);
        if (at >= 0)
            end = qMin(end, at);
    }
    return head.left(end).trimmed().compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0;
}

} // namespace qlm::VCard
