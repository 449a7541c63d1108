/*
 * Turns a text and its style runs into an HTML fragment. Each run's slice is escaped and sits
 * inside a font tag when it has a face, a size other than 12 or 13 points, or a colour other than
 * black, and inside b, i and u tags for its styles. The loop carries the previous run and whether
 * a font tag is open, so tags are written only where the style changes.
 */
#include "content/StyledTextToHTML_runs.h"

#include "controls/StyledTextField.h"

#include <algorithm>

namespace qlm::StyledTextToHTML {

namespace {

// 12 and 13 points are what a reader shows anyway.
bool sizeIsSet(int points) { return points != 12 && points != 13; }

bool isBlack(const QColor &c) { return ColorsEqual(c, QColor(0, 0, 0)); }

// A run needs a font tag when any of these differs from plain text; plain runs stay outside any
// font tag.
bool needsFont(const TextStyle &s) { return !s.font.isEmpty() || sizeIsSet(s.size) || !isBlack(s.color); }

// Closes each style that had has and keep lacks; with the default keep every style is closed. The
// order u, i, b undoes the order openStyles writes.
void closeStyles(QString &out, const TextStyle &had, const TextStyle &keep = {})
{
    if (had.underline && !keep.underline)
        out += QLatin1String("</u>");
    if (had.italic && !keep.italic)
        out += QLatin1String("</i>");
    if (had.bold && !keep.bold)
        out += QLatin1String("</b>");
}

void openStyles(QString &out, const TextStyle &want, const TextStyle &had = {})
{
    if (want.bold && !had.bold)
        out += QLatin1String("<b>");
    if (want.italic && !had.italic)
        out += QLatin1String("<i>");
    if (want.underline && !had.underline)
        out += QLatin1String("<u>");
}

} // namespace

bool ColorsEqual(const QColor &a, const QColor &b)
{
    return StyleRecord::red8(a) == StyleRecord::red8(b) && StyleRecord::green8(a) == StyleRecord::green8(b) &&
           StyleRecord::blue8(a) == StyleRecord::blue8(b);
}

QString hexPad(const QString &text) { return text.size() == 2 ? text : QLatin1Char('0') + text; }

QString ColorToString(const QColor &c)
{
    // Each component is written in base 16, upper-cased, then padded: 10 gives "a", then "A", then
    // "0A", so (255, 0, 10) becomes "FF000A".
    const auto hex = [](int v) { return hexPad(QString::number(v, 16).toUpper()); };
    return hex(StyleRecord::red8(c)) + hex(StyleRecord::green8(c)) + hex(StyleRecord::blue8(c));
}

// Example: 18 points passes the 17 limit and stops at 21, giving 4; 40 points gives 7.
int PointsToHTMLSize(int points)
{
    if (points <= 12)
        return 1;
    if (points <= 15)
        return 2;
    if (points <= 17)
        return 3;
    if (points <= 21)
        return 4;
    if (points <= 26)
        return 5;
    if (points <= 38)
        return 6;
    return 7;
}

bool StyleRunsIdentical(const StyleRun &a, const StyleRun &b, bool ignoreStyles)
{
    const TextStyle &x = a.style;
    const TextStyle &y = b.style;
    if (x.font != y.font || x.size != y.size || !ColorsEqual(x.color, y.color))
        return false;
    return ignoreStyles || (x.bold == y.bold && x.italic == y.italic && x.underline == y.underline);
}

QString ToHTML(const StyledTextField &field) { return ToHTML(field.text(), field.styleRuns()); }

QString ToHTML(const QString &text, const QList<StyleRun> &runs)
{
    // With no runs the whole text goes through as one default run, so it is still escaped but gets
    // no tags.
    if (runs.isEmpty())
        return ToHTML(text, QList<StyleRun>{StyleRun{}});

    QString out;
    StyleRun previous; // no font, default size, black, no styles
    bool fontOpen = false;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const StyleRun &run = runs.at(i);
        const TextStyle &s = run.style;
        // While a font tag is open, a change of face, size or colour starts a new section; while
        // none is open, only a run that needs one does. A change of bold, italic or underline
        // alone stays in the section.
        const bool newSection = fontOpen ? !StyleRunsIdentical(run, previous, true) : needsFont(s);
        if (newSection) {
            // A new section closes every style and the font tag before reopening, so no style tag
            // spans the end of a font tag.
            closeStyles(out, previous.style);
            if (fontOpen)
                out += QLatin1String("</font>");
            fontOpen = needsFont(s);
            if (fontOpen) {
                out += QLatin1String("<font");
                if (!s.font.isEmpty())
                    out += QLatin1String(" face='") + s.font + QLatin1Char('\'');
                if (sizeIsSet(s.size))
                    out += QLatin1String(" size='") + QString::number(PointsToHTMLSize(s.size)) + QLatin1Char('\'');
                if (!isBlack(s.color))
                    out += QLatin1String(" color='#") + ColorToString(s.color) + QLatin1Char('\'');
                out += QLatin1Char('>');
            }
            openStyles(out, s);
        } else {
            closeStyles(out, previous.style, s);
            openStyles(out, s, previous.style);
        }

        // A run covers its start up to the next run's start, both clamped into the text: with runs
        // at 0 and 5 in 8 characters the pieces are 0 to 5 and 5 to 8.
        const int from = std::clamp<int>(run.start, 0, text.size());
        const int to = i + 1 < runs.size() ? std::clamp<int>(runs.at(i + 1).start, from, text.size()) : int(text.size());
        const QString piece = text.mid(from, to - from);
        // Text with a tag in it is HTML the user typed, and stays so.
        out += piece.contains(QLatin1Char('<')) ? piece : HTMLescape(piece);
        previous = run;
    }
    closeStyles(out, previous.style);
    if (fontOpen)
        out += QLatin1String("</font>");
    return out;
}

} // namespace qlm::StyledTextToHTML
