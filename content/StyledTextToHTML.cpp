/*
 * Converts a styled text field's text and style runs into HTML for a message body. HTMLescape
 * turns characters into entities through a lookup built once from kEscapes, and turns CR and LF
 * into br tags. ToHTML walks the runs in order, keeping one font tag open for each stretch of runs
 * with the same face, size and colour. It opens or closes b, i and u tags as the styles change
 * between runs, and escapes each run's text unless it already holds a tag.
 */
#include "content/StyledTextToHTML.h"

#include "controls/StyledTextField.h"

#include <algorithm>
#include <array>

namespace qlm::StyledTextToHTML {

// --- Escaping

namespace {

// Mac Roman's letters and symbols with the entities mail readers know; a few
// go by their Windows-1252 numbers, as older readers expect.
constexpr EscapeRow kEscapes[] = {
    {0x0026, "&amp;"},
    {0x221A, "&#8730;"},
    {0x2018, "&#145;"},
    {0x2019, "&#146;"},
    {0x201C, "&#147;"},
    {0x201D, "&#148;"},
    {0x003C, "&lt;"},
    {0x003E, "&gt;"},
    {0x00C4, "&Auml;"},
    {0x00C5, "&Aring;"},
    {0x00C1, "&#193;"},
    {0x00C7, "&Ccedil;"},
    {0x00C9, "&Eacute;"},
    {0x00D1, "&Ntilde;"},
    {0x00D6, "&Ouml;"},
    {0x00DC, "&Uuml;"},
    {0x00E1, "&aacute;"},
    {0x00E0, "&agrave;"},
    {0x00E2, "&acirc;"},
    {0x00E4, "&auml;"},
    {0x00E3, "&atilde;"},
    {0x00E5, "&aring;"},
    {0x00E7, "&ccedil;"},
    {0x00E9, "&eacute;"},
    {0x00E8, "&egrave;"},
    {0x00EA, "&ecirc;"},
    {0x00EB, "&euml;"},
    {0x00ED, "&iacute;"},
    {0x00EC, "&igrave;"},
    {0x00EE, "&icirc;"},
    {0x00EF, "&iuml;"},
    {0x00F1, "&ntilde;"},
    {0x00F3, "&oacute;"},
    {0x00F2, "&ograve;"},
    {0x00F4, "&ocirc;"},
    {0x00F6, "&ouml;"},
    {0x00F5, "&otilde;"},
    {0x00FA, "&uacute;"},
    {0x00F9, "&ugrave;"},
    {0x00FB, "&ucirc;"},
    {0x00FC, "&uuml;"},
    {0x2020, "&#134;"},
    {0x00B0, "&deg;"},
    {0x00A2, "&cent;"},
    {0x00A3, "&pound;"},
    {0x00A7, "&sect;"},
    {0x2022, "&#149;"},
    {0x00B6, "&para;"},
    {0x00DF, "&szlig;"},
    {0x00AE, "&reg;"},
    {0x00A9, "&copy;"},
    {0x2122, "&#153;"},
    {0x00B4, "&acute;"},
    {0x00A8, "&uml;"},
    {0x2260, "<>"},
    {0x00C6, "&AElig;"},
    {0x00D8, "&Oslash;"},
    {0x00B1, "&plusmn;"},
    {0x2264, "&lt;="},
    {0x2265, "&gt;="},
    {0x00A5, "&yen;"},
    {0x00B5, "&micro;"},
    {0x00AA, "&ordf;"},
    {0x00BA, "&ordm;"},
    {0x00E6, "&aelig;"},
    {0x00F8, "&oslash;"},
    {0x00BF, "&iquest;"},
    {0x00A1, "&iexcl;"},
    {0x00AC, "&not;"},
    {0x00AB, "&laquo;"},
    {0x00BB, "&raquo;"},
    {0x2026, "..."},
    {0x00A0, "&nbsp;"},
    {0x00C0, "&Agrave;"},
    {0x00C3, "&Atilde;"},
    {0x00D5, "&Otilde;"},
    {0x0152, "&#140;"},
    {0x0153, "&#156;"},
    {0x2013, "&#150;"},
    {0x2014, "&#151;"},
    {0x00F7, "&divide;"},
    {0x00FF, "&yuml;"},
    {0x0178, "&#159;"},
    {0x20AC, "&euro;"},
    {0xFB01, "fi"},
    {0xFB02, "fl"},
    {0x00B7, "&middot;"},
    {0x00C2, "&Acirc;"},
    {0x00CB, "&Euml;"},
    {0x00C8, "&#200;"},
    {0x00CA, "&#202;"},
    {0x00CD, "&Iacute;"},
    {0x00CE, "&Icirc;"},
    {0x00CF, "&Iuml;"},
    {0x00CC, "&Igrave;"},
    {0x00D3, "&Oacute;"},
    {0x00D4, "&Ocirc;"},
    {0x00D2, "&Ograve;"},
    {0x00DA, "&Uacute;"},
    {0x00DB, "&Ucirc;"},
    {0x00D9, "&Ugrave;"},
    {0x0192, "&#131;"},
    {0x2021, "&#135;"},
    {0x2030, "&#137;"},
    {0x00AF, "&macr;"},
};
// Holds the row count, so adding or removing a row means changing this number too.
static_assert(std::size(kEscapes) == 105);

// Every replacement is plain ASCII and only the first rows touch ASCII
// characters, so one pass over the text with a lookup gives what applying
// the rows one after the other would.
struct Lookup {
    // Replacement by character code below 256; null where the character passes through unchanged.
    std::array<const char *, 256> latin{};
    // Rows above 255, sorted in the constructor for binary search; only the first otherCount
    // entries are used.
    std::array<EscapeRow, std::size(kEscapes)> other{};
    size_t otherCount = 0;

    Lookup()
    {
        for (const EscapeRow &r : kEscapes) {
            if (r.character < 256)
                latin[r.character] = r.replacement;
            else
                other[otherCount++] = r;
        }
        std::sort(other.begin(), other.begin() + otherCount,
                  [](const EscapeRow &a, const EscapeRow &b) { return a.character < b.character; });
    }

    // Returns the replacement or nullptr; e.g. U+20AC finds "&euro;" through lower_bound, while
    // U+0041 gets null from latin and is copied as is.
    const char *find(char16_t c) const
    {
        if (c < 256)
            return latin[c];
        const auto end = other.begin() + otherCount;
        const auto it = std::lower_bound(other.begin(), end, c,
                                         [](const EscapeRow &r, char16_t ch) { return r.character < ch; });
        return it != end && it->character == c ? it->replacement : nullptr;
    }
};

} // namespace

std::span<const EscapeRow> EscapeTable() { return kEscapes; }

// Each CR, LF or CR LF pair becomes one br tag, e.g. "a\r\nb" gives "a<br>b" and "a\n\nb" gives
// two tags; other characters go through the lookup.
QString HTMLescape(const QString &text)
{
    static const Lookup lookup;
    QString out;
    // Reserves an extra eighth for entities; longer output simply grows.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' || c == u'\n') {
            out += QLatin1String("<br>");
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (const char *r = lookup.find(c)) {
            out += QLatin1String(r);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// --- Run lists

namespace {

// 12 and 13 points are what a reader shows anyway.
bool sizeIsSet(int points) { return points != 12 && points != 13; }

bool isBlack(const QColor &c) { return ColorsEqual(c, QColor(0, 0, 0)); }

// A font tag is needed only for a face, a size other than 12 or 13 points, or a colour other than
// black.
bool needsFont(const TextStyle &s) { return !s.font.isEmpty() || sizeIsSet(s.size) || !isBlack(s.color); }

// Closes tags in u, i, b order, the reverse of openStyles, so the tags nest; a style that is also
// set in keep stays open.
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

// Compares only the values that StyleRecord's red8, green8 and blue8 give; nothing else about the
// colour is looked at.
bool ColorsEqual(const QColor &a, const QColor &b)
{
    return StyleRecord::red8(a) == StyleRecord::red8(b) && StyleRecord::green8(a) == StyleRecord::green8(b) &&
           StyleRecord::blue8(a) == StyleRecord::blue8(b);
}

// Pads a one-digit hex value, so "A" becomes "0A"; two-digit text passes unchanged.
QString hexPad(const QString &text) { return text.size() == 2 ? text : QLatin1Char('0') + text; }

// Example: red 255, green 0, blue 16 gives "FF0010", the form ToHTML writes after "#".
QString ColorToString(const QColor &c)
{
    const auto hex = [](int v) { return hexPad(QString::number(v, 16).toUpper()); };
    return hex(StyleRecord::red8(c)) + hex(StyleRecord::green8(c)) + hex(StyleRecord::blue8(c));
}

// Maps points to HTML sizes 1 to 7 by upper limits, e.g. 14 points gives 2, 24 gives 5 and 40
// gives 7.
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

// With ignoreStyles set, only face, size and colour are compared, which is what decides whether
// the font tag can stay open.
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
    // With no runs, the whole text is written as one default run.
    if (runs.isEmpty())
        return ToHTML(text, QList<StyleRun>{StyleRun{}});

    QString out;
    StyleRun previous; // no font, default size, black, no styles
    bool fontOpen = false;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const StyleRun &run = runs.at(i);
        const TextStyle &s = run.style;
        // Example: a bold black 12-point run 0 opens no font tag and writes "<b>"; a bold red run
        // 1 needs one, so it writes "</b><font color='#FF0000'><b>"; the end then adds
        // "</b></font>".
        const bool newSection = fontOpen ? !StyleRunsIdentical(run, previous, true) : needsFont(s);
        if (newSection) {
            // A new section closes every style of the previous run before the font tag, so the
            // tags stay nested.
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
            // Within the same font section, only the styles that changed are closed or opened.
            closeStyles(out, previous.style, s);
            openStyles(out, s, previous.style);
        }

        // Each run covers the text from its start to the next run's start, clamped to the text,
        // and the last run runs to the end; a start out of order gives an empty piece.
        const int from = std::clamp<int>(run.start, 0, text.size());
        const int to = i + 1 < runs.size() ? std::clamp<int>(runs.at(i + 1).start, from, text.size()) : int(text.size());
        const QString piece = text.mid(from, to - from);
        // Text with a tag in it is HTML the user typed, and stays so.
        out += piece.contains(QLatin1Char('<')) ? piece : HTMLescape(piece);
        previous = run;
    }
    // Closes whatever the last run left open.
    closeStyles(out, previous.style);
    if (fontOpen)
        out += QLatin1String("</font>");
    return out;
}

} // namespace qlm::StyledTextToHTML
