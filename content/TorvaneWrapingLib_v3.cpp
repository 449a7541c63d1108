/*
 * Reformats plain mail text to a fixed line width: hard wrapping, justifying, centring,
 * right-aligning and soft wrapping. The hard-wrap, justify and align entry points turn LF and CR
 * LF into CR and return only the line ends of an all-blank text. Otherwise they work on the
 * trimmed text and let surround put back as many line breaks before and after as the source had.
 * The other functions count, strip and add line breaks and trim spaces on each CR-separated line.
 */
#include "content/TorvaneWrapingLib_v3.h"

#include <QStringList>

namespace qlm::TorvaneWrapingLib_v3 {

namespace {

const QChar CR(u'\r');
const QChar Blank(u' ');

QString withCRLineEnds(const QString &text)
{
    if (!text.contains(u'\n'))
        return text;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), CR);
    return t;
}

bool isBlank(QStringView s)
{
    for (QChar ch : s)
        if (!ch.isSpace())
            return false;
    return true;
}

// The wrappers put back the blank lines around the text by counting them; a
// text of nothing but blank lines would get them twice, so it keeps just its
// line ends.
QString onlyLineEnds(const QString &normalised) { return QString(normalised.count(CR), CR); }

// Example: the source "\r\rHi\r" has two breaks before and one after, so the body gets "\r\r" in
// front and "\r" behind.
QString surround(const QString &body, const QString &source)
{
    return AddTrailingLineBreaks(AddHeadingLineBreaks(body, CountHeadingLineBreaks(source)),
                                 CountTrailingLineBreaks(source));
}

// Cuts a word into pieces of 72, without parting a surrogate pair.
void appendPieces(QStringList &lines, QStringView word)
{
    while (!word.isEmpty()) {
        qsizetype n = qMin<qsizetype>(LineWidth, word.size());
        // A cut that would end on a high surrogate moves back one character. n > 1 keeps each
        // piece at least one character long, so the loop always advances.
        if (n < word.size() && n > 1 && word.at(n - 1).isHighSurrogate())
            --n;
        lines << word.left(n).toString();
        word = word.mid(n);
    }
}

QString wrapParagraph(QString paragraph)
{
    paragraph.replace(CR, Blank);
    QStringList lines;
    QString line;
    // Words are split at single blanks, but the empty words that two blanks
    // in a row would give are dropped: they only made double blanks.
    const QStringList words = paragraph.split(Blank, Qt::SkipEmptyParts);
    for (const QString &w : words) {
        if (w.size() > LineWidth) {
            // A long word starts a line of its own, so no line passes 72.
            if (!line.isEmpty())
                lines << std::exchange(line, QString());
            appendPieces(lines, w);
        } else if (line.isEmpty()) {
            line = w;
        } else if (line.size() + 1 + w.size() <= LineWidth - 1) {
            line += Blank;
            line += w;
        } else {
            lines << std::exchange(line, w);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(CR);
}

// Doubles blanks until the line reaches LineWidth, sweeping from the end towards the start in
// windows of five characters and adding at most one blank per window. A sweep that reaches the
// start begins again from the end. The window at the very end is skipped because k + 5 must stay
// below the length.
void widen(QString &m, const std::function<bool()> &cancelled)
{
    qsizetype k = m.size();
    bool widenedInSweep = false;
    while (m.size() < LineWidth) {
        // A cancel request stops between steps and leaves the line partly widened.
        if (cancelled && cancelled())
            return;
        k -= 5;
        if (k <= 0) {
            // A sweep that found no blank to double would repeat forever.
            if (!widenedInSweep)
                return;
            widenedInSweep = false;
            k = m.size();
            continue;
        }
        if (k >= 2 && k + 5 < m.size()) {
            // The first blank among characters k to k + 4, counted from 1.
            for (qsizetype i = k - 1; i <= k + 3; ++i) {
                if (m.at(i) == Blank) {
                    m.insert(i, Blank);
                    widenedInSweep = true;
                    break;
                }
            }
        }
    }
}

QString align(const QString &text, bool centre)
{
    const QString t = withCRLineEnds(text);
    if (isBlank(t))
        return onlyLineEnds(t);
    const QStringList lines = t.trimmed().split(CR);
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty()) {
            out += CR;
            continue;
        }
        // With LineWidth 72, a 20-character line has room 52: right-justified it gets 52 blanks in
        // front, centred 26. A line longer than the width gets none.
        const qsizetype room = qMax<qsizetype>(0, LineWidth - line.size());
        out += QString(centre ? room / 2 : room, Blank);
        out += line;
        if (i + 1 < lines.size())
            out += CR;
    }
    return surround(RemoveTrailingLineBreaks(out), t);
}

template <typename Trim> QString trimLines(const QString &text, Trim trim)
{
    QStringList lines = text.split(CR);
    for (QString &l : lines)
        l = trim(QStringView(l)).toString();
    return lines.join(CR);
}

} // namespace

QString Text_Hardwrap(const QString &text)
{
    const QString source = withCRLineEnds(text);
    if (isBlank(source))
        return onlyLineEnds(source);

    QString t = source.trimmed();
    t.replace(u'\t', Blank);
    t.replace(QChar(0x00A0), Blank);
    // Every run of blanks becomes one blank.
    QString collapsed;
    collapsed.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i) != Blank || collapsed.isEmpty() || collapsed.back() != Blank)
            collapsed += t.at(i);
    t = collapsed;
    // A line left holding one blank becomes empty, so it separates paragraphs, and a blank left at
    // a line start is dropped.
    t.replace(QLatin1String("\r \r"), QLatin1String("\r\r"));
    t.replace(QLatin1String("\r "), QLatin1String("\r"));

    // Paragraphs are wrapped separately and rejoined with one empty line between them.
    const QStringList paragraphs = t.split(QLatin1String("\r\r"));
    QString out;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        out += wrapParagraph(paragraphs.at(i));
        if (i + 1 < paragraphs.size())
            out += QLatin1String("\r\r");
    }
    return surround(RemoveTrailingLineBreaks(RemoveTrailingSpaces(out)), source);
}

QString Text_Justify(const QString &text, const std::function<bool()> &cancelled)
{
    const QString source = withCRLineEnds(text);
    if (isBlank(source))
        return onlyLineEnds(source);

    const QStringList paragraphs = source.trimmed().split(QLatin1String("\r\r"));
    QString out;
    for (const QString &paragraph : paragraphs) {
        for (QString m : paragraph.split(CR)) {
            const qsizetype words = m.count(Blank) + 1;
            // Lines are not reflowed. An over-long line of at most four words (blanks plus one, so
            // a double blank counts as a word) is cut into pieces. A line of 61 to LineWidth
            // characters with more words is widened. Any other line is kept.
            if (m.size() > LineWidth && words <= 4) {
                QStringList pieces;
                appendPieces(pieces, m);
                for (const QString &p : pieces)
                    out += p + CR;
                continue;
            }
            if (m.size() >= 61 && m.size() <= LineWidth && words > 4)
                widen(m, cancelled);
            out += m + CR;
        }
        // An extra CR after each paragraph restores the empty line that the split on "\r\r"
        // removed.
        out += CR;
    }
    return surround(RemoveTrailingLineBreaks(RemoveTrailingSpaces(out)), source);
}

QString Text_Center(const QString &text) { return align(text, true); }

QString Text_RightJustify(const QString &text) { return align(text, false); }

QString Text_SoftWrap(const QString &text)
{
    QString out;
    // Each line is wrapped on its own; removing the trailing breaks also drops any empty lines the
    // text ended with.
    for (const QString &line : withCRLineEnds(text).split(CR))
        out += LineWrapTo72Chars(line) + CR;
    return RemoveTrailingLineBreaks(out);
}

QString LineWrapTo72Chars(const QString &line)
{
    if (line.size() <= LineWidth)
        return line;
    QString out;
    QString piece;
    for (const QString &w : line.split(Blank)) {
        // Greedy fill: a word that would take the piece past LineWidth, counting one blank, ends
        // the piece.
        if (piece.size() + w.size() + 1 > LineWidth) {
            out += piece + CR;
            piece = w;
        } else {
            if (!isBlank(piece))
                piece += Blank;
            piece += w;
        }
    }
    return out + piece;
}

QString RemoveTrailingSpaces(const QString &text)
{
    return trimLines(text, [](QStringView l) {
        qsizetype e = l.size();
        while (e > 0 && l.at(e - 1).isSpace())
            --e;
        return l.left(e);
    });
}

QString RemoveHeadingSpaces(const QString &text)
{
    return trimLines(text, [](QStringView l) {
        qsizetype s = 0;
        while (s < l.size() && l.at(s).isSpace())
            ++s;
        return l.mid(s);
    });
}

qsizetype EndOfLastNonBlankLine(QStringView text)
{
    // Example: for "ab \r\r" the last non-space is "b" at 1 and the next CR is at 3, so the result
    // is 3. CR counts as space, so an all-space text gives -1.
    qsizetype i = text.size() - 1;
    while (i >= 0 && text.at(i).isSpace())
        --i;
    if (i < 0)
        return -1;
    const qsizetype end = text.indexOf(CR, i + 1);
    return end < 0 ? text.size() : end;
}

QString RemoveTrailingLineBreaks(const QString &text)
{
    const qsizetype end = EndOfLastNonBlankLine(text);
    if (end < 0)
        return {};
    return end == text.size() ? text : text.left(end);
}

int CountHeadingLineBreaks(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // An all-space text counts its lines, one more than its CRs: "\r\r" gives 3.
    if (i == text.size())
        return int(text.count(CR) + 1);
    return int(text.left(i).count(CR));
}

int CountTrailingLineBreaks(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype end = EndOfLastNonBlankLine(text);
    if (end < 0)
        return int(text.count(CR) + 1);
    // Counts the CRs after the end of the last non-blank line: "Hi\r\r" gives 2.
    return int(text.mid(end).count(CR));
}

QString AddHeadingLineBreaks(const QString &text, int n) { return n > 0 ? QString(n, CR) + text : text; }

QString AddTrailingLineBreaks(const QString &text, int n) { return n > 0 ? text + QString(n, CR) : text; }

} // namespace qlm::TorvaneWrapingLib_v3
