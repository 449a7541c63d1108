#include "recipients/MailParsingLib_v1_Lite.h"

#include <array>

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

} // namespace

QString ZapBadChars(const QString &text)
{
    // Every word the cleaning removes holds one of ":=%&'", so a text
    // without them only loses single characters, which one pass blanks
    // alike in any order: the common "Name <address>" costs no searching.
    bool wordsPossible = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ':' || u == '=' || u == '%' || u == '&' || u == '\'') {
            wordsPossible = true;
            break;
        }
    }
    if (!wordsPossible) {
        QString out = text;
        for (QChar &c : out) {
            const char16_t u = c.unicode();
            if (u < 32 || u == NoBreakSpace || u == '"' || u == '(' || u == ')' || u == '<' || u == '>' ||
                u == ',' || u == ';' || u == '\\' || u == '`' || u == '|')
                c = QLatin1Char(' ');
        }
        return trimBlanks(out);
    }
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
    // Every other "@" of a word gives the same word: the search goes on
    // after it, so a long line of them costs one pass.
    for (qsizetype at = clean.indexOf(QLatin1Char('@')); at >= 0;) {
        const qsizetype before = clean.lastIndexOf(QLatin1Char(' '), at);
        const qsizetype after = clean.indexOf(QLatin1Char(' '), at);
        const qsizetype start = before < 0 ? 0 : before + 1;
        const qsizetype end = after < 0 ? clean.size() : after;
        word = trimBlanks(clean.mid(start, end - start));
        if (word.contains(QLatin1Char('.')) || end >= clean.size())
            break;
        at = clean.indexOf(QLatin1Char('@'), end);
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
    // Every character the rules allow is ASCII: the UTF-8 form decides alike.
    return ValidMailAddress(QByteArrayView(address.toUtf8()));
}

bool ValidMailAddress(QByteArrayView a)
{
    // Bit 1: may stand before the "@"; bit 2: after it; bit 4: a letter.
    static const auto kinds = [] {
        std::array<quint8, 256> k{};
        for (int c = 0; c < 256; ++c) {
            const char ch = char(c);
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
                k[size_t(c)] = 1 | 2 | 4;
            else if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.')
                k[size_t(c)] = 1 | 2;
        }
        for (const char c : QByteArrayView("!#$%&+/=?^_{}~@'"))
            k[uchar(c)] |= 1;
        return k;
    }();
    const qsizetype n = a.size();
    const qsizetype at = a.indexOf('@');
    if (at <= 0 || at == n - 1 || a.back() == '.' || a[at + 1] == '.')
        return false;
    for (qsizetype i = 0; i < at; ++i)
        if (!(kinds[uchar(a[i])] & 1))
            return false;
    // One "@" only, a dot after it, nothing but letters, digits, "-" and ".".
    qsizetype lastDot = -1;
    for (qsizetype i = at + 1; i < n; ++i) {
        const char c = a[i];
        if (c == '.')
            lastDot = i;
        else if (!(kinds[uchar(c)] & 2))
            return false;
    }
    if (lastDot < 0)
        return false;
    // The last label: top-level domains run to 63 letters (".museum", ".agency").
    const qsizetype top = n - lastDot - 1;
    if (top < 2 || top > 63)
        return false;
    for (qsizetype i = lastDot + 1; i < n; ++i)
        if (!(kinds[uchar(a[i])] & 4))
            return false;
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
