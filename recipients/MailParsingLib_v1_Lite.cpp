#include "recipients/MailParsingLib_v1_Lite.h"

#include <QStringView>

namespace qlm::MailParsingLib_v1_Lite {

namespace {

// The no-break space stands for the old 8-bit encoding's character 202.
constexpr char16_t NoBreakSpace = 0x00A0;

QString replaceAll(QString text, std::initializer_list<QStringView> what)
{
    for (QStringView w : what)
        text.replace(w.toString(), QStringLiteral(" "), Qt::CaseInsensitive);
    for (QChar &c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

QString ZapBadChars(const QString &text)
{
    const QStringView nbsp(&NoBreakSpace, 1);
    return trimBlanks(replaceAll(text, {u"\"", nbsp, u"From: ", u"To: ", u"Cc: ", u"MailTo: ", u"=3D", u"%20",
                                        u"&gt</td>", u"&gt;", u"'>", u"(", u")", u"<", u">", u",", u":", u";", u"\\",
                                        u"`", u"|"}));
}

QString ZapGremlins(const QString &text)
{
    const QStringView nbsp(&NoBreakSpace, 1);
    return trimBlanks(replaceAll(text, {u"/", u"From: ", u"To: ", u"Cc: ", u"MailTo: ", u"=3D", u"%20", u"'>", u"=",
                                        u"*", u"<", u">", u"/", u"\\", u"[", u"]", u"|", u"\"", nbsp}));
}

QString ExtractMailFromText(const QString &text)
{
    const QString clean = ZapBadChars(text);
    QString word;
    for (qsizetype at = clean.indexOf(QLatin1Char('@')); at >= 0; at = clean.indexOf(QLatin1Char('@'), at + 1)) {
        const qsizetype before = clean.lastIndexOf(QLatin1Char(' '), at);
        const qsizetype after = clean.indexOf(QLatin1Char(' '), at);
        const qsizetype start = before < 0 ? 0 : before + 1;
        const qsizetype end = after < 0 ? clean.size() : after;
        word = trimBlanks(clean.mid(start, end - start));
        if (word.contains(QLatin1Char('.')))
            break;
    }
    return word;
}

QString ExtractNameFromText(const QString &text)
{
    const QString address = ExtractMailFromText(text);
    QString rest = text;
    if (!address.isEmpty()) {
        const qsizetype at = rest.indexOf(address, 0, Qt::CaseInsensitive);
        if (at >= 0)
            rest.remove(at, address.size());
    }
    rest = rest.trimmed();
    if (rest.isEmpty())
        rest = address.section(QLatin1Char('@'), 0, 0);
    return ZapGremlins(rest);
}

bool ValidMailAddress(const QString &address)
{
    const QString &a = address;
    const QChar at = QLatin1Char('@');
    if (!a.contains(at) || !a.contains(QLatin1Char('.')))
        return false;
    if (a.contains(QLatin1String("@.")))
        return false;
    if (a.endsWith(QLatin1Char('.')) || a.startsWith(at) || a.endsWith(at))
        return false;
    const qsizetype first = a.indexOf(at);
    const QStringView local = QStringView(a).left(first);
    const QStringView domain = QStringView(a).mid(first + 1);
    if (!domain.contains(QLatin1Char('.')))
        return false;
    if (a.count(at) > 1)
        return false;
    static const QString localExtras = QStringLiteral("!#$%&+-/=?^_{}~@.'");
    for (QChar c : local) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && !localExtras.contains(c))
            return false;
    }
    for (QChar c : domain) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    // Top-level domains run to 63 letters (".museum", ".travel", ".online").
    const QStringView last = QStringView(a).mid(a.lastIndexOf(QLatin1Char('.')) + 1);
    if (last.size() < 2 || last.size() > 63)
        return false;
    for (QChar c : last) {
        if (!isAsciiLetter(c))
            return false;
    }
    return true;
}

bool ValidLine(const QString &line)
{
    if (!line.contains(QLatin1Char('@')))
        return false;
    static const char *const headers[] = {"Return-path:", "Delivered-To:", "Message-id:", "Received:",
                                          "In-reply-to:", "X-Sender:", "References:", "Errors-to:",
                                          "with ESMTPA id <", "with ESMTP id <", "with SMTP id <",
                                          "X-MS-TNEF-Correlator:", "filename=", "+OK "};
    for (const char *h : headers) {
        if (line.contains(QLatin1String(h), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace qlm::MailParsingLib_v1_Lite
