/*
 * Draws the preview as styled text. A Writer appends pieces to one Styled and merges neighbours of
 * equal style into one run. render feeds it the headers, then each message line, coloured by its
 * quote prefix or with its first web address as a link. messageText picks the part of the body
 * that is shown, and wordAt with isWebAddress finds and tests the word at a position.
 */
#include "content/TextPreview.h"

#include "content/MailRules.h"
#include "content/TorvaneWrapingLib_v3.h"

#include <optional>

namespace qlm::TextPreview {

namespace {

const QChar CR(u'\r');

const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor DarkGreen(0, 100, 0);

class Writer {
public:
    explicit Writer(Styled &out) : m_out(out) {}

    void add(const QString &text, const TextStyle &style)
    {
        // Empty text is skipped so no zero-length run is added.
        if (text.isEmpty())
            return;
        // Neighbours of one style make one run.
        if (m_out.runs.isEmpty() || m_out.runs.constLast().style != style)
            m_out.runs.append(StyleRun{int(m_out.text.size()), style, {}});
        m_out.text += text;
    }

private:
    Styled &m_out;
};

TextStyle inked(TextStyle s, const QColor &color, bool underline)
{
    s.color = color;
    s.underline = underline;
    return s;
}

// The colour a whole line takes from how it begins; none for a line drawn
// in black or with an address in it.
std::optional<QColor> quoteColour(QStringView line)
{
    // Deeper prefixes are tested first, since a line starting "> > >" also starts "> >" and ">":
    // "> > > x" is red, ">> y" dark green, ": z" blue.
    for (const char *deep : {"> > >", ">>>", ">> >", "> >>"})
        if (line.startsWith(QLatin1String(deep)))
            return Red;
    for (const char *second : {"> >", ">>"})
        if (line.startsWith(QLatin1String(second)))
            return DarkGreen;
    for (const char *first : {">", ":", "|"})
        if (line.startsWith(QLatin1String(first)))
            return Blue;
    return std::nullopt;
}

bool isLeftStop(QChar c)
{
    return c == u' ' || c == u'<' || c == u'(' || c == u'[' || c == CR || c == u'"';
}

bool isRightStop(QChar c)
{
    return c == u' ' || c == u'>' || c == u')' || c == u']' || c == CR || c == u'"';
}

} // namespace

QString messageText(const QString &text, bool softWrap)
{
    QString t = text;
    t.replace(QLatin1Char('\t'), QString(6, QLatin1Char(' ')));
    const qsizetype first = t.indexOf(MailRules::StartMarker);
    if (first >= 0) {
        // Keeps what follows the first marker up to the second, or to the end without a second;
        // text without a marker stays whole.
        const qsizetype from = first + MailRules::StartMarker.size();
        const qsizetype second = t.indexOf(MailRules::StartMarker, from);
        t = second < 0 ? t.mid(from) : t.mid(from, second - from);
    }
    return softWrap ? TorvaneWrapingLib_v3::Text_SoftWrap(t) : t;
}

Styled render(const QList<Header> &headers, const QString &message, const TextStyle &base)
{
    Styled out;
    Writer w(out);
    TextStyle bold = base;
    bold.bold = true;
    const TextStyle link = inked(base, Blue, true);

    for (const Header &h : headers) {
        w.add(h.label, bold);
        w.add(QStringLiteral(": "), base);
        w.add(h.value, h.ink == Ink::Blue ? link : h.ink == Ink::Red ? inked(base, Red, false) : base);
        w.add(QString(CR), base);
    }

    QString text = message;
    // Line ends become CR so one split gives the lines. Each line gets its CR back, so a message
    // ending in a line end also writes the empty piece after it, with its own CR.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), CR);
    for (const QStringView line : QStringView(text).split(CR)) {
        if (const std::optional<QColor> c = quoteColour(line)) {
            w.add(line.toString() + CR, inked(base, *c, false));
            continue;
        }
        // The first scheme found wins, even when another comes earlier.
        qsizetype at = -1;
        for (const char *scheme : {"http://", "https://", "ftp://"}) {
            at = line.indexOf(QLatin1String(scheme), 0, Qt::CaseInsensitive);
            if (at >= 0)
                break;
        }
        if (at < 0) {
            w.add(line.toString() + CR, base);
            continue;
        }
        // The address runs to the next blank or the line's end, and it is the only part of the
        // line drawn as a link.
        qsizetype end = line.indexOf(u' ', at);
        if (end < 0)
            end = line.size();
        w.add(line.left(at).toString(), base);
        w.add(line.mid(at, end - at).toString(), link);
        w.add(line.mid(end).toString() + CR, base);
    }
    if (out.runs.isEmpty())
        out.runs.append(StyleRun{0, base, {}});
    return out;
}

Word wordAt(const QString &text, int position)
{
    Word word;
    word.start = position;
    // Outside the text the word is empty, with start set to the position.
    if (position < 0 || position >= text.size())
        return word;
    QString t = text;
    t.replace(QLatin1Char('\n'), CR); // one for one, so positions stay
    if (isLeftStop(t.at(position)) || isRightStop(t.at(position)))
        return word;
    int start = position;
    while (start > 0 && !isLeftStop(t.at(start - 1)))
        --start;
    int end = position + 1;
    while (end < t.size() && !isRightStop(t.at(end)))
        ++end;
    // Trimming may only take white space that is no mark (a TAB).
    while (start < end && t.at(start).isSpace())
        ++start;
    while (end > start && t.at(end - 1).isSpace())
        --end;
    word.text = t.mid(start, end - start);
    word.start = start;
    word.length = end - start;
    return word;
}

bool isWebAddress(const QString &word)
{
    // Unlike render, this also accepts ftps.
    for (const char *scheme : {"http://", "https://", "ftp://", "ftps://"})
        if (word.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace qlm::TextPreview
