/*
 * Turns an HTML body into plain text in two stages. First, keepPreformattedLines rewrites each pre
 * block so its line breaks survive as br tags. Then stripHTML folds every remaining line break
 * into a blank and walks the text tag by tag, decoding the text between tags and letting
 * appendForTag turn block tags into CR line ends.
 */
#include "content/String_HTMLToolsLib_v1.h"

namespace qlm::String_HTMLToolsLib_v1 {

namespace {

const QChar CR(u'\r');

// Inside "<pre>" the line breaks are the content: they become "<br>" tags
// before the other line breaks turn into blanks.
QString keepPreformattedLines(QString text)
{
    // Each pass removes one pre block's opening and closing tags, so the next search finds the
    // following block; an opening tag with no ">" drops everything from it on, and a block with no
    // closing tag keeps the rest of the text as its content.
    for (;;) {
        const qsizetype pre = text.indexOf(QLatin1String("<pre"), 0, Qt::CaseInsensitive);
        if (pre < 0)
            return text;
        const qsizetype openEnd = text.indexOf(u'>', pre);
        if (openEnd < 0)
            return text.left(pre);
        const qsizetype close = text.indexOf(QLatin1String("</pre"), openEnd, Qt::CaseInsensitive);
        QString content = text.mid(openEnd + 1, (close < 0 ? text.size() : close) - openEnd - 1);
        content.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        content.replace(CR, QLatin1String("<br>"));
        content.replace(u'\n', QLatin1String("<br>"));
        if (close < 0)
            return text.left(pre) + content;
        const qsizetype closeEnd = text.indexOf(u'>', close);
        text = text.left(pre) + content + (closeEnd < 0 ? QString() : text.mid(closeEnd + 1));
    }
}

void appendDecoded(QString &out, QStringView text)
{
    if (!text.contains(u'&')) {
        out += text;
        return;
    }
    // "&amp;" first, so "&amp;lt;" ends as "<".
    QString t = text.toString();
    t.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    t.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    t.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    t.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    out += t;
}

void appendForTag(QString &out, QStringView content)
{
    const bool closing = content.startsWith(u'/');
    if (closing)
        content = content.mid(1);
    // Only the tag name before the first blank decides; attributes are ignored.
    const qsizetype blank = content.indexOf(u' ');
    QStringView name = blank < 0 ? content : content.left(blank);
    // "<br/>" is a line break as "<br />" is.
    if (name.endsWith(u'/'))
        name.chop(1);
    const auto is = [name](const char *n) { return name.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0; };
    // P gives two line ends whether it opens or closes, TR gives one only on its closing tag, and
    // H followed by one digit from 1 to 9 gives one.
    if (is("P")) {
        out += CR;
        out += CR;
    } else if (is("BR") || is("TABLE") || is("LI")) {
        out += CR;
    } else if (is("TR")) {
        if (closing)
            out += CR;
    } else if (is("HR")) {
        out += CR;
        out += QLatin1String("----------------");
        out += CR;
    } else if (name.size() == 2 && (name.at(0) == u'H' || name.at(0) == u'h') && name.at(1) >= u'1' &&
               name.at(1) <= u'9') {
        out += CR;
    }
}

} // namespace

QString stripHTML(const QString &html)
{
    // The pre step must come first, because the next lines turn every line break into a blank.
    QString text = keepPreformattedLines(html);
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(u'\n', CR);
    text.replace(CR, u' ');

    QString out;
    out.reserve(text.size());
    const QStringView src(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = src.indexOf(u'<', from);
        if (open < 0)
            break;
        appendDecoded(out, src.mid(from, open - from));
        const qsizetype close = src.indexOf(u'>', open + 1);
        if (close < 0)
            return out; // an unclosed tag and what follows it are dropped
        appendForTag(out, src.mid(open + 1, close - open - 1));
        from = close + 1;
    }
    appendDecoded(out, src.mid(from));
    return out;
}

} // namespace qlm::String_HTMLToolsLib_v1
