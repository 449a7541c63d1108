/*
 * Converts a styled text field into HTML through a fixed series of passes that all build on the
 * shared Result string and the is... flags, which record which tags are open. GenerateHTML copies
 * the source into the spare work field and writes alignment tags into its text. It then builds
 * Result either from the style record, where StyleRecord_Convert opens and closes B, I, U and FONT
 * as the runs change, or from StyledTextToHTML::ToHTML. After that, Blocks_Convert turns bullet,
 * definition and quote marks into list and quote markup, and Links_Convert wraps plain addresses
 * in anchors. CleanUp_Close then closes whatever is still open, and Marker_Select keeps only the
 * marked part; reset clears the flags at the start of each call.
 */
#include "content/cStyledtextToHTML.h"

#include "content/StyledTextToHTML.h"

#include <cmath>

namespace qlm {

namespace {

const QChar CR(u'\r');
const QChar Bullet(u'\u2022');
// The null character marks a definition entry; Blocks_Convert opens a definition list at the first
// one it meets.
const QChar DefinitionMark(u'\0');
const QChar QuoteMark(u'\u00A0'); // the no-break space of the old 8-bit text

bool isLineEnd(QChar c) { return StyledTextField::isLineEnd(c); }
// Only space and tab count as blank here; the block pass uses this for the character before a
// repeated list or quote mark.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
// Black text needs no COLOR attribute, so StyleRecord_Convert uses this to decide whether a FONT
// tag carries one.
bool isBlack(const QColor &c) { return StyledTextToHTML::ColorsEqual(c, QColor(0, 0, 0)); }

// One address scheme of the link pass: the placeholders that stand for it
// in the link while the other addresses are found, and the one that guards
// an attribute value already holding such an address.
struct Scheme {
    // Matched without regard to case in every search of the link pass.
    QLatin1String scheme;
    QLatin1String hrefMark;
    QLatin1String textMark;
    // What textMark turns back into inside the link text. It is empty for mailto, so the visible
    // text is the bare address, while hrefMark turns back into the scheme in the HREF.
    QLatin1String textBecomes;
    // Replaces "=" followed by the scheme and a quote, with up to two blanks between, so that the
    // address search skips attribute values. It is put back as =" followed by the scheme, so any
    // blanks that stood between = and the quote are dropped.
    QLatin1String attributeMark;
};
// Processed in this order. For the first three schemes the href and text marks are the same
// string; only mailto needs two different ones, because its text and its HREF turn back into
// different things.
const Scheme Schemes[] = {
    {QLatin1String("http://"), QLatin1String("_w%b:/!"), QLatin1String("_w%b:/!"), QLatin1String("http://"),
     QLatin1String("_http%b:/!")},
    {QLatin1String("https://"), QLatin1String("_w%bs:/!"), QLatin1String("_w%bs:/!"), QLatin1String("https://"),
     QLatin1String("_https%b:/!")},
    {QLatin1String("ftp://"), QLatin1String("_f%p:!"), QLatin1String("_f%p:!"), QLatin1String("ftp://"),
     QLatin1String("_ftp%b:/!")},
    // A mail link shows the bare address.
    {QLatin1String("mailto:"), QLatin1String("_ma%2:!"), QLatin1String("_ma%1:!"), QLatin1String(""),
     QLatin1String("_mailto%b:!")},
};

} // namespace

// Leaves no tag open and no last style remembered, so each GenerateHTML call starts afresh on the
// same object.
void cStyledtextToHTML::reset()
{
    Result.clear();
    isBold = isItalic = isUnderline = false;
    isFont = isColor = isSize = isType = false;
    isBulletList = isDefinition = isBlockQuote = false;
    isCenterAlignment = isRightAlignment = false;
    // Black, size 0 and no font match a run in the default style, so a first run without colour,
    // size or font opens no FONT.
    Style_LastColor = QColor(0, 0, 0);
    Style_LastSize = 0;
    Style_LastFont.clear();
    Style_LastText.clear();
}

QString cStyledtextToHTML::GenerateHTML(const StyledTextField &source, StyledTextField &work, StaticText &status,
                                        bool full, const QString &charset)
{
    status.setText(QStringLiteral("Codifica Testo con Stile..."));
    reset();

    // The source is read before the work field changes, in case a caller
    // hands the same field twice.
    const QString text = source.text();
    const QByteArray record = source.styleRecord();
    const QList<int> alignments = source.alignments();
    const QColor background = source.backgroundColor();
    // The work field now receives the source's text, record and background; every later pass reads
    // the work field rather than the source.
    mytempEditField = &work;
    work.setTextAndStyleRecord(text, record);
    work.setBackgroundColor(background);

    // The tags become part of the work field's text, and StyleRecord_Convert copies text without
    // escaping, so they reach Result as markup.
    Alignment_Insert(text, alignments, work);

    // A style record of at least 3 bytes, with the preference at 0, goes through the record
    // converter. A shorter record, or a nonzero preference, uses the run-list converter.
    if (work.styleRecord().size() >= 3 && Prefs_UseNewStyledTextToHTML == 0)
        StyleRecord_Convert(work, &status);
    else
        Result = StyledTextToHTML::ToHTML(work);

    // Block markup is added before links are searched, and CleanUp_Close then appends closing tags
    // after the linked text, so this order fixes where every tag lands.
    Result = Blocks_Convert(Result);
    Result = Links_Convert(Result);
    CleanUp_Close();
    status.setText(QStringLiteral("Inattivo..."));

    // The marker is looked for in the body alone; head and foot are added around whatever part it
    // selects.
    Result = Marker_Select(Result);
    if (full)
        Result = HTML_Head(charset, work.backgroundColor()) + Result + HTML_Foot();
    // Every LF, whether from the converters or the hyperlink merge, becomes CR, so the output has
    // CR line ends only.
    Result.replace(QLatin1Char('\n'), CR);
    return Result;
}

// Walks the text paragraph by paragraph, using the paragraph's entry in lineAlignments; a missing
// entry counts as 0, which is neither right nor centred. inserted maps source positions to work
// positions. For "ab\rcd" with [Center, 0], <CENTER> goes in at 0 (inserted = 8), and </CENTER>
// goes in at 3 - 1 + 8 = 10, just before the CR. The last paragraph's tags are left for
// CleanUp_Close.
void cStyledtextToHTML::Alignment_Insert(const QString &sourceText, const QList<int> &lineAlignments,
                                         StyledTextField &work)
{
    int paragraphStart = 0;
    int inserted = 0;
    for (int line = 0;; ++line) {
        const int a = lineAlignments.value(line, 0);
        const bool right = a == StyledTextField::AlignRight;
        const bool centred = a == StyledTextField::AlignCenter;
        // Closing tags go before the line end that ended the previous
        // paragraph; only a paragraph after the first can find one open.
        const auto insert = [&](int sourcePosition, const QString &tag) {
            work.insertText(sourcePosition + inserted, tag);
            inserted += int(tag.size());
        };
        if (!right && isRightAlignment) {
            insert(paragraphStart - 1, QStringLiteral("</P>"));
            isRightAlignment = false;
        }
        if (!centred && isCenterAlignment) {
            insert(paragraphStart - 1, QStringLiteral("</CENTER>"));
            isCenterAlignment = false;
        }
        if (right && !isRightAlignment) {
            insert(paragraphStart, QStringLiteral("<P ALIGN=right>"));
            isRightAlignment = true;
        }
        if (centred && !isCenterAlignment) {
            insert(paragraphStart, QStringLiteral("<CENTER>"));
            isCenterAlignment = true;
        }

        int next = paragraphStart;
        while (next < sourceText.size() && !isLineEnd(sourceText.at(next)))
            ++next;
        // When the text ends with a line end, one more round runs for the empty paragraph after it
        // before this break.
        if (next >= sourceText.size())
            break;
        paragraphStart = next + 1;
    }
}

// Maps points to HTML sizes 1 to 7. For example, 12 gives "2", 30 gives "6" and 0 gives "1", while
// negative values or anything above 200 give an empty string and no SIZE.
QString cStyledtextToHTML::StyleRecord_HTMLSize(int points)
{
    if (points < 0 || points > 200)
        return {};
    if (points <= 11)
        return QStringLiteral("1");
    if (points <= 14)
        return QStringLiteral("2");
    if (points <= 16)
        return QStringLiteral("3");
    if (points <= 22)
        return QStringLiteral("4");
    if (points <= 27)
        return QStringLiteral("5");
    if (points <= 40)
        return QStringLiteral("6");
    return QStringLiteral("7");
}

// FONT always closes as a whole, so all three attribute flags drop with it and the next FONT
// writes its attributes again.
void cStyledtextToHTML::closeFont()
{
    if (!isFont)
        return;
    Result += QLatin1String("</FONT>");
    isFont = isColor = isSize = isType = false;
}

void cStyledtextToHTML::styleTag(bool want, bool &open, QLatin1String on, QLatin1String off)
{
    if (want == open)
        return;
    closeFont();
    Result += want ? on : off;
    open = want;
}

void cStyledtextToHTML::StyleRecord_Convert(const StyledTextField &work, StaticText *status)
{
    const QString &text = work.text();
    // The record, not the field's runs: a family the font table cannot
    // name has no FACE, as on the other platform.
    const QList<StyleRun> runs = StyleRecord::toRuns(text, work.styleRecord());
    // Text from the previous run start up to this run's start goes out before this run's tags, so
    // each run's tags precede its own text.
    int previousStart = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const StyleRun &run = runs.at(i);
        // Typed HTML goes out as HTML, so nothing is escaped.
        Result += text.mid(previousStart, run.start - previousStart);
        previousStart = run.start;

        const TextStyle &s = run.style;
        styleTag(s.bold, isBold, QLatin1String("<B>"), QLatin1String("</B>"));
        styleTag(s.italic, isItalic, QLatin1String("<I>"), QLatin1String("</I>"));
        styleTag(s.underline, isUnderline, QLatin1String("<U>"), QLatin1String("</U>"));

        // Any change of colour, size or font closes FONT, so a new one is opened with every
        // attribute.
        if (!StyledTextToHTML::ColorsEqual(s.color, Style_LastColor) || s.size != Style_LastSize ||
            s.font != Style_LastFont)
            closeFont();
        const bool black = isBlack(s.color);
        // Black text with size 0 and no font needs no FONT at all.
        if (!black || s.size != 0 || !s.font.isEmpty()) {
            // If FONT is still open here, the style equals the last run's, whose attributes were
            // all written, so nothing more is added.
            const bool wasOpen = isFont;
            if (!wasOpen)
                Result += QLatin1String("<FONT");
            if (black) {
                isColor = false;
            } else if (!isColor) {
                // Each channel becomes upper-case hex that is passed through hexPad before being
                // joined into #RRGGBB.
                myRed = StyledTextToHTML::hexPad(QString::number(StyleRecord::red8(s.color), 16).toUpper());
                myGreen = StyledTextToHTML::hexPad(QString::number(StyleRecord::green8(s.color), 16).toUpper());
                myBlue = StyledTextToHTML::hexPad(QString::number(StyleRecord::blue8(s.color), 16).toUpper());
                Result += QLatin1String(" COLOR=\"#") + myRed + myGreen + myBlue + QLatin1Char('"');
                isColor = true;
            }
            const QString size = StyleRecord_HTMLSize(s.size);
            if (!isSize && !size.isEmpty()) {
                Result += QLatin1String(" SIZE=\"") + size + QLatin1Char('"');
                isSize = true;
            }
            // FACE is only written while a new tag is being opened.
            if (!wasOpen) {
                if (!s.font.isEmpty() && !isType) {
                    Result += QLatin1String(" FACE=\"") + s.font + QLatin1Char('"');
                    isType = true;
                }
                Result += QLatin1Char('>');
                isFont = true;
            }
        }
        Style_LastColor = s.color;
        Style_LastSize = s.size;
        Style_LastFont = s.font;

        // Progress is shown every ten runs. For example, after 20 of 30 runs lround(66.67) shows
        // 67%.
        const qsizetype done = i + 1;
        if (status && done % 10 == 0)
            status->setText(QStringLiteral("Codifica Testo con Stile ") +
                            QString::number(std::lround(100.0 * double(done) / double(runs.size()))) +
                            QLatin1Char('%'));
    }
    // The text after the last run start goes out here, followed by one CR.
    Result += text.mid(previousStart) + CR;
}

QString cStyledtextToHTML::Blocks_Convert(const QString &html)
{
    QString out;
    out.reserve(html.size() + html.size() / 8);
    Style_LastText.clear();
    const QString lineEnd(CR);
    for (const QChar c : html) {
        // Style_LastText holds the previous input character, not the output. A line end that
        // directly follows another one, meaning an empty line, closes an open list or quote.
        const QChar previous = Style_LastText.isEmpty() ? QChar() : Style_LastText.at(0);
        const bool afterLineEnd = !Style_LastText.isEmpty() && isLineEnd(previous);

        // Each stage sees what the one before made; several characters
        // never match a single one.
        QString piece(c);
        // Only the first bullet opens the list. A later bullet starts a new item only when a tab
        // precedes it, and otherwise stays as it is. Trace "•a\r\r": <UL>\r<LI>, a, \r, then
        // \r</LI>\r</UL>.
        if (c == Bullet && !isBulletList) {
            piece = QLatin1String("<UL>") + lineEnd + QLatin1String("<LI>");
            isBulletList = true;
        } else if (c == Bullet && previous == QLatin1Char('\t') && isBulletList) {
            piece = QLatin1String("</LI>") + lineEnd + QLatin1String("<LI>");
        } else if (isLineEnd(c) && afterLineEnd && isBulletList) {
            piece = QString(c) + QLatin1String("</LI>") + lineEnd + QLatin1String("</UL>");
            isBulletList = false;
        }

        if (piece.size() == 1) {
            const QChar p = piece.at(0);
            if (p == DefinitionMark && !isDefinition) {
                piece = QLatin1String("<DL>") + lineEnd + QLatin1String("<DD>");
                isDefinition = true;
            } else if (p == DefinitionMark && isBlank(previous) && isDefinition) {
                piece = QLatin1String("</DD>") + lineEnd + QLatin1String("<DD>");
            } else if (isLineEnd(p) && afterLineEnd && isDefinition) {
                piece = QString(p) + QLatin1String("</DD>") + lineEnd + QLatin1String("</DL>");
                isDefinition = false;
            }
        }

        if (piece.size() == 1) {
            const QChar p = piece.at(0);
            if (p == QuoteMark && !isBlockQuote) {
                piece = QLatin1String("<BLOCKQUOTE>") + lineEnd;
                isBlockQuote = true;
            } else if (p == QuoteMark && isBlank(previous) && isBlockQuote) {
                piece.clear();
            } else if (isLineEnd(p) && afterLineEnd && isBlockQuote) {
                piece = QString(p) + QLatin1String("</BLOCKQUOTE>") + lineEnd;
                isBlockQuote = false;
            }
        }

        // Outside bullet and definition lists, every line end that no stage replaced gets a <BR>
        // in front; inside a quote this still applies.
        if (!isBulletList && !isDefinition && piece.size() == 1 && isLineEnd(piece.at(0)))
            out += QLatin1String("<BR>") + piece;
        else
            out += piece;
        Style_LastText = QString(c);
    }
    return out;
}

QString cStyledtextToHTML::Links_Convert(const QString &html)
{
    QString r = html;
    // Addresses already in an attribute value stay as they are.
    for (const Scheme &s : Schemes)
        for (const QLatin1String gap : {QLatin1String(""), QLatin1String(" "), QLatin1String("  ")})
            r.replace(QLatin1Char('=') + gap + QLatin1Char('"') + s.scheme, s.attributeMark, Qt::CaseInsensitive);

    // cancelled is set afresh for each scheme, so a later scheme searches again and stops only
    // when UserCancelled again returns true.
    for (const Scheme &s : Schemes) {
        // Each piece after the scheme holds an address up to the first
        // blank, "<" or ">" (or the next scheme, or the end of the text).
        QStringList addresses;
        bool cancelled = false;
        qsizetype at = r.indexOf(s.scheme, 0, Qt::CaseInsensitive);
        while (at >= 0 && !cancelled) {
            const qsizetype from = at + s.scheme.size();
            const qsizetype next = r.indexOf(s.scheme, from, Qt::CaseInsensitive);
            const qsizetype limit = next < 0 ? r.size() : next;
            qsizetype end = from;
            while (end < limit && !r.at(end).isSpace() && r.at(end) != QLatin1Char('<') &&
                   r.at(end) != QLatin1Char('>'))
                ++end;
            // A scheme with nothing after it is no address.
            if (end > from)
                addresses.append(r.mid(from, end - from));
            at = next;
            cancelled = UserCancelled && UserCancelled();
        }
        // Each listed address replaces the next plain occurrence, so an address that appears twice
        // is listed twice and linked twice.
        for (const QString &address : std::as_const(addresses)) {
            if (cancelled)
                break;
            // A linked address has lost its scheme, so the next search finds
            // the next plain one.
            const qsizetype found = r.indexOf(s.scheme + address, 0, Qt::CaseInsensitive);
            // The anchor carries marks instead of the scheme, which keeps the inserted text from
            // being matched by this search again.
            if (found >= 0)
                r.replace(found, s.scheme.size() + address.size(),
                          QLatin1String("<A HREF=\"") + s.hrefMark + address + QLatin1String("\">") + s.textMark +
                              address + QLatin1String("</A>"));
            cancelled = UserCancelled && UserCancelled();
        }
        // The marks are restored even after a cancel, so the output never keeps them.
        r.replace(s.hrefMark, s.scheme);
        r.replace(s.textMark, s.textBecomes);
    }

    for (const Scheme &s : Schemes)
        r.replace(s.attributeMark, QLatin1String("=\"") + s.scheme);
    // Runs after every address is linked and every attribute is restored, on the whole text.
    if (HyperlinkMerge)
        r = HyperlinkMerge(r);
    return r;
}

// Closes tags in a fixed order (FONT, B, U, I, lists, quote, centre, right paragraph) and leaves
// every open-tag flag false.
void cStyledtextToHTML::CleanUp_Close()
{
    const QString lineEnd(CR);
    const auto close = [this](bool &open, const QString &tags) {
        if (open)
            Result += tags;
        open = false;
    };
    close(isFont, QStringLiteral("</FONT>"));
    isColor = isSize = isType = false;
    close(isBold, QStringLiteral("</B>"));
    close(isUnderline, QStringLiteral("</U>"));
    close(isItalic, QStringLiteral("</I>"));
    close(isBulletList, QLatin1String("</LI>") + lineEnd + QLatin1String("</UL>"));
    close(isDefinition, QLatin1String("</DD>") + lineEnd + QLatin1String("</DL>"));
    close(isBlockQuote, QStringLiteral("</BLOCKQUOTE>"));
    close(isCenterAlignment, QStringLiteral("</CENTER>"));
    close(isRightAlignment, QStringLiteral("</P>"));
}

QString cStyledtextToHTML::HTML_Head(const QString &charset, const QColor &background) const
{
    const QString lineEnd(CR);
    // A white background gives a bare BODY; any other colour is written as BGCOLOR.
    const bool white = StyledTextToHTML::ColorsEqual(background, QColor(255, 255, 255));
    return QLatin1String("<HTML>") + lineEnd + QLatin1String("<HEAD>") + lineEnd +
           QLatin1String("<TITLE>HTML Message</TITLE>") + lineEnd +
           QLatin1String("<META NAME=GENERATOR CONTENT=Advanced HTML parser v2>") + lineEnd +
           QLatin1String("<META http-equiv=\"Content-Type\" content=\"text/html; charset=") + charset +
           QLatin1String("\">") + lineEnd + QLatin1String("</HEAD>") + lineEnd +
           (white ? QStringLiteral("<BODY>")
                  : QLatin1String("<BODY BGCOLOR=\"#") + StyledTextToHTML::ColorToString(background) +
                        QLatin1String("\">")) +
           lineEnd;
}

QString cStyledtextToHTML::HTML_Foot() { return QStringLiteral("</BODY>\r</HTML>\r"); }

// Compares without regard to case. "a<-- START -->b<-- START -->c" gives "b". With one marker the
// rest of the text after it is kept; with none the text is returned unchanged.
QString cStyledtextToHTML::Marker_Select(const QString &html)
{
    static const QString marker = QStringLiteral("<-- START -->");
    const qsizetype first = html.indexOf(marker, 0, Qt::CaseInsensitive);
    if (first < 0)
        return html;
    const qsizetype from = first + marker.size();
    const qsizetype next = html.indexOf(marker, from, Qt::CaseInsensitive);
    return next < 0 ? html.mid(from) : html.mid(from, next - from);
}

} // namespace qlm
