/*
 * Tests cStyledtextToHTML, which turns a StyledTextField's text, style runs, paragraph alignment
 * and background colour into HTML through GenerateHTML and reports progress in a StaticText.
 * Prefs_UseNewStyledTextToHTML chooses the converter: with 0, the style-record one, output has
 * upper-case tags and ends lines with <BR>\r; with 1, the run-list one, tags are lower case with
 * single-quoted values. The stages Blocks_Convert, Links_Convert and CleanUp_Close are also driven
 * on their own, and CleanUp_Close closes what an earlier Blocks_Convert left open, so state
 * carries between stages. The last test sends whole pages from both converters to a Python check
 * script to confirm the markup balances and the visible text survives.
 */
#include "content/cStyledtextToHTML.h"
#include "support/PythonCheck.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qlm;

namespace {

// A size of 12 here and 14 below both come out as SIZE="2" in the style-record converter's output.
const TextStyle Geneva12{"Geneva", 12, QColor(0, 0, 0), false, false, false};
const TextStyle BoldRedHelvetica14{"Helvetica", 14, QColor(255, 0, 0), true, false, false};

class StyledToHTML : public ::testing::Test {
protected:
    // The work field and status go along on every call; the last argument becomes the page's
    // charset when a full page is asked for.
    QString html(bool full = false) { return converter.GenerateHTML(source, work, status, full, "ISO-8859-1"); }
    QString plainHTML(const QString &text)
    {
        source.setText(text);
        return html();
    }

    StyledTextField source;
    StyledTextField work;
    StaticText status;
    cStyledtextToHTML converter;
};

TEST_F(StyledToHTML, TypedHTMLIsSentAsHTML)
{
    const QString typed = QStringLiteral("Vedi <b>qui</b> & l\u00E0");
    // Typed markup is not escaped; the style-record converter wraps it in a FONT tag and ends it
    // with a line break.
    EXPECT_EQ(plainHTML(typed), "<FONT SIZE=\"2\">" + typed + "<BR>\r</FONT>");
    converter.Prefs_UseNewStyledTextToHTML = 1;
    EXPECT_EQ(html(), typed);
}

TEST_F(StyledToHTML, BoldRedHelveticaAfterPlainGeneva)
{
    source.setStyledText("Ciao mondo", {{0, Geneva12, {}}, {5, BoldRedHelvetica14, {}}});
    // Run starts are offsets into the text, so offset 5 begins "mondo". Bold wraps outside the
    // FONT tag, the colour is written as #RRGGBB, and the final <BR>\r sits inside the last run's
    // FONT.
    EXPECT_EQ(html(), "<FONT SIZE=\"2\" FACE=\"Geneva\">Ciao </FONT><B>"
                      "<FONT COLOR=\"#FF0000\" SIZE=\"2\" FACE=\"Helvetica\">mondo<BR>\r</FONT></B>");
}

TEST_F(StyledToHTML, SizeAttributeInBothConverters)
{
    TextStyle huge = Geneva12;
    huge.size = 300;
    source.setStyledText("grande normale", {{0, huge, {}}, {7, Geneva12, {}}});
    // At 300 points the style-record converter leaves SIZE out, while the run-list one writes
    // size='7' and omits size for 12 points.
    EXPECT_EQ(html(), "<FONT FACE=\"Geneva\">grande </FONT><FONT SIZE=\"2\" FACE=\"Geneva\">normale<BR>\r</FONT>");
    converter.Prefs_UseNewStyledTextToHTML = 1;
    EXPECT_EQ(html(), "<font face='Geneva' size='7'>grande </font><font face='Geneva'>normale</font>");
}

TEST_F(StyledToHTML, AlignedParagraphs)
{
    source.setStyledText("Uno\rDue\rTre", {{0, TextStyle{"", 0, QColor(0, 0, 0), false, false, false}, {}}});
    source.setAlignment(0, StyledTextField::AlignCenter);
    source.setAlignment(1, StyledTextField::AlignCenter);
    // A style with no font name, size 0 and black gives no FONT tag at all. The two centered lines
    // share one CENTER, which closes before the <BR>\r of its last line.
    EXPECT_EQ(html(), "<CENTER>Uno<BR>\rDue</CENTER><BR>\rTre<BR>\r");

    source.setAlignment(0, StyledTextField::AlignRight);
    source.setAlignment(2, StyledTextField::AlignRight);
    EXPECT_EQ(html(), "<P ALIGN=right>Uno</P><BR>\r<CENTER>Due</CENTER><BR>\r<P ALIGN=right>Tre<BR>\r</P>")
        << "the one still open at the end is closed after the text";
}

TEST_F(StyledToHTML, ForeignStyleRecord)
{
    // The style runs come from a binary style record rather than a run list; the expected HTML is
    // what the converter must read from that record.
    source.setTextAndStyleRecord(QStringLiteral("Caff\u00E8 forte\rBuono"),
                                 QByteArray::fromHex("0003"
                                                     "00000000" "0010" "000C" "0003" "00" "00" "000C" "0000" "0000" "0000"
                                                     "00000006" "0013" "000E" "0015" "01" "00" "000E" "FFFF" "0000" "0000"
                                                     "0000000C" "000B" "0009" "0400" "0E" "A5" "0009" "0000" "8000" "CCCC"));
    EXPECT_EQ(html(), QStringLiteral("<FONT SIZE=\"2\" FACE=\"Geneva\">Caff\u00E8 </FONT>"
                                     "<B><FONT COLOR=\"#FF0000\" SIZE=\"2\" FACE=\"Helvetica\">forte<BR>\r</FONT></B>"
                                     "<I><U><FONT COLOR=\"#0080CC\" SIZE=\"1\">Buono<BR>\r</FONT></U></I>"));
}

TEST_F(StyledToHTML, Blocks)
{
    const struct {
        const char *what;
        QString in;
        QString out;
    } cases[] = {
        {"line ends", "a\rb", "a<BR>\rb"},
        {"bullet list", QStringLiteral("\u2022\tuno\r\t\u2022\tdue\r\rfine\r"),
         "<UL>\r<LI>\tuno\r\t</LI>\r<LI>\tdue\r\r</LI>\r</UL>fine<BR>\r"},
        {"a second bullet without TAB stays", QStringLiteral("\u2022\tuno\r\u2022\tdue\r"),
         QStringLiteral("<UL>\r<LI>\tuno\r\u2022\tdue\r")},
        {"definition list", QString::fromLatin1("\0uno \0due\r\r", 11), "<DL>\r<DD>uno </DD>\r<DD>due\r\r</DD>\r</DL>"},
        {"block quote", QStringLiteral("\u00A0citazione \u00A0ancora\r\rdopo"),
         "<BLOCKQUOTE>\rcitazione ancora<BR>\r\r</BLOCKQUOTE>\rdopo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new converter per case, so a block left open by one case cannot carry into the next.
        cStyledtextToHTML fresh;
        EXPECT_EQ(fresh.Blocks_Convert(c.in), c.out);
    }

    // What a list leaves open, the clean-up closes.
    cStyledtextToHTML open;
    // CleanUp_Close works on Result, so the unfinished output is stored there first.
    open.Result = open.Blocks_Convert(QStringLiteral("\u2022\tuno"));
    open.CleanUp_Close();
    EXPECT_EQ(open.Result, "<UL>\r<LI>\tuno</LI>\r</UL>");
}

TEST_F(StyledToHTML, Links)
{
    const struct {
        const char *what;
        QString in;
        QString out;
    } cases[] = {
        {"before a line end", "Sito http://example.com/a?b=1<BR>\rAltro",
         "Sito <A HREF=\"http://example.com/a?b=1\">http://example.com/a?b=1</A><BR>\rAltro"},
        {"to the very end of the text", "vai a http://example.com",
         "vai a <A HREF=\"http://example.com\">http://example.com</A>"},
        {"in an attribute value", "<a href=\"http://x.it\">x</a> <img src = \"https://y.it/a.png\">",
         "<a href=\"http://x.it\">x</a> <img src =\"https://y.it/a.png\">"},
        {"mail", "Scrivi a mailto:anna@example.com ora",
         "Scrivi a <A HREF=\"mailto:anna@example.com\">anna@example.com</A> ora"},
        {"twice, in other letter case", "HTTP://a.it e http://a.it",
         "<A HREF=\"http://a.it\">http://a.it</A> e <A HREF=\"http://a.it\">http://a.it</A>"},
        {"secure and file addresses", "https://s.it ftp://f.it",
         "<A HREF=\"https://s.it\">https://s.it</A> <A HREF=\"ftp://f.it\">ftp://f.it</A>"},
        {"a scheme alone", "http:// niente", "http:// niente"},
        // Inside a list line ends get no <BR>, so the line end itself ends the address.
        {"at a line end inside a list", "http://a.it\r\t</LI>",
         "<A HREF=\"http://a.it\">http://a.it</A>\r\t</LI>"},
    };
    // An address ends at '<', a blank, a line end or the end of the text. A scheme in upper case
    // is written in lower case, a mail link shows the address without mailto:, and an address
    // already inside an attribute value is not linked, though the blank after "src =" is still
    // dropped.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cStyledtextToHTML fresh;
        EXPECT_EQ(fresh.Links_Convert(c.in), c.out);
    }

    // Through the whole conversion: the <BR> after the address stays out of it.
    EXPECT_EQ(plainHTML("http://example.com\rfine"),
              "<FONT SIZE=\"2\"><A HREF=\"http://example.com\">http://example.com</A><BR>\rfine<BR>\r</FONT>");

    cStyledtextToHTML merged;
    // HyperlinkMerge is applied to the text, here turning <<Sito>> into a link.
    merged.HyperlinkMerge = [](const QString &t) { return QString(t).replace("<<Sito>>", "<A HREF=\"x\">Sito</A>"); };
    EXPECT_EQ(merged.Links_Convert("<<Sito>>"), "<A HREF=\"x\">Sito</A>");

    cStyledtextToHTML cancelled;
    int polls = 0;
    // Only the first poll reports a cancel; every later poll returns false.
    cancelled.UserCancelled = [&polls] { return ++polls == 1; };
    EXPECT_EQ(cancelled.Links_Convert("http://a.it mailto:b@c.it"),
              "http://a.it <A HREF=\"mailto:b@c.it\">b@c.it</A>")
        << "a cancel stops the scheme being linked, the next one goes on";
}

TEST_F(StyledToHTML, HeadFootMarkerAndStatus)
{
    QStringList shown;
    QObject::connect(&status, &StaticText::changed, [&] { shown.append(status.text()); });

    // Only the text between the two markers is kept, and the markers match without regard to case;
    // the '\n' inside it becomes <BR>\r.
    source.setStyledText("prima<-- START -->dentro\ntesto<-- start -->dopo",
                         {{0, TextStyle{"", 0, QColor(0, 0, 0), false, false, false}, {}}});
    // A background other than white becomes BGCOLOR on BODY; white, further down, gives a BODY
    // with no attribute.
    source.setBackgroundColor(QColor(255, 255, 204));
    EXPECT_EQ(html(true), "<HTML>\r<HEAD>\r<TITLE>HTML Message</TITLE>\r"
                          "<META NAME=GENERATOR CONTENT=Advanced HTML parser v2>\r"
                          "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r"
                          "</HEAD>\r<BODY BGCOLOR=\"#FFFFCC\">\r"
                          "dentro<BR>\rtesto"
                          "</BODY>\r</HTML>\r");
    // The status shows a working message at the start and an idle one at the end.
    EXPECT_EQ(shown, (QStringList{"Codifica Testo con Stile...", "Inattivo..."}));

    shown.clear();
    QList<StyleRun> runs;
    // With 25 runs of growing size, the status also reports 40% and 80% along the way.
    for (int i = 0; i < 25; ++i)
        runs.append({i, TextStyle{"", 10 + i, QColor(0, 0, 0), false, false, false}, {}});
    source.setStyledText(QString(25, 'x'), runs);
    source.setBackgroundColor(Qt::white);
    EXPECT_TRUE(html(true).contains("\r<BODY>\r"));
    EXPECT_EQ(shown, (QStringList{"Codifica Testo con Stile...", "Codifica Testo con Stile 40%",
                                  "Codifica Testo con Stile 80%", "Inattivo..."}));
}

// ---- Read by a real parser ----

struct Fixture {
    const char *id;
    QString text;
    QList<StyleRun> runs;
    QList<int> alignments;
};

// What a reader shows of a styled text: the markup typed into it is markup,
// a mail link shows the bare address and, with the style-record converter,
// bullets become list items (the run-list converter escapes them first).
QString visibleText(QString s, bool bulletsMakeLists)
{
    // Removing every tag also removes typed markup such as the link in the last fixture, leaving
    // only its text.
    s.remove(QRegularExpression("<[^>]*>"));
    if (bulletsMakeLists)
        s.remove(QChar(0x2022));
    s.remove("mailto:");
    // simplified() lets line breaks and padding differ between the source text and the text the
    // parser reads.
    return s.simplified();
}

TEST(StyledToHTMLParsed, BalancedAndTextKept)
{
    const TextStyle plain{"", 0, QColor(0, 0, 0), false, false, false};
    const TextStyle bold{"Geneva", 12, QColor(0, 0, 0), true, false, false};
    TextStyle boldItalic = bold;
    boldItalic.italic = true;
    TextStyle underlined = bold;
    underlined.underline = true;
    const TextStyle blue{"Times", 24, QColor(0, 0, 255), false, false, false};
    const TextStyle green{"", 9, QColor(0, 128, 0), false, true, false};
    const TextStyle huge{"Courier", 300, QColor(0, 0, 0), false, false, false};

    const Fixture fixtures[] = {
        {"nested styles", QStringLiteral("Caff\u00E8 & tazza forte e ancora"),
         {{0, plain, {}}, {6, bold, {}}, {14, boldItalic, {}}, {20, underlined, {}}, {22, bold, {}}}, {}},
        {"colours and sizes", "blu verde enorme normale",
         {{0, blue, {}}, {4, green, {}}, {10, huge, {}}, {17, plain, {}}}, {}},
        {"aligned paragraphs", "Titolo\rCentro\rDestra\rAncora destra\rSinistra",
         {{0, blue, {}}, {7, plain, {}}},
         {2, 2, 3, 3, 0}},
        {"bullet list", QStringLiteral("Lista:\r\u2022 primo\r\t\u2022 secondo\r\rDopo la lista"),
         {{0, plain, {}}, {9, bold, {}}},
         {}},
        {"links", "Sito http://example.com/a?b=1 e https://sicuro.it\rScrivi a mailto:anna@example.com\r"
                  "Scaricare ftp://f.it/x.zip\rGi\u00E0 fatto: <a href=\"http://x.it\">x</a> fine",
         {{0, plain, {}}, {5, blue, {}}, {30, plain, {}}},
         {}},
    };

    QJsonArray cases;
    QStringList expected;
    for (const Fixture &f : fixtures) {
        // Each fixture runs through both converters; the id names which one made the page.
        for (int converterKind = 0; converterKind < 2; ++converterKind) {
            StyledTextField source, work;
            StaticText status;
            source.setStyledText(f.text, f.runs);
            for (int line = 0; line < f.alignments.size(); ++line)
                source.setAlignment(line, f.alignments.at(line));
            cStyledtextToHTML c;
            c.Prefs_UseNewStyledTextToHTML = converterKind;
            const QString id = QString("%1 (%2)").arg(f.id, converterKind ? "run list" : "style record");
            // Full pages with a UTF-8 charset are queued as JSON objects of id and html, so the
            // script runs once for all cases.
            cases.append(QJsonObject{{"id", id}, {"html", c.GenerateHTML(source, work, status, true, "UTF-8")}});
            expected.append(visibleText(f.text, converterKind == 0));
        }
    }

    QString error;
    // The script answers with one object per case, in the same order, holding a problems list and
    // the text it read.
    const QJsonArray results = qlm::test::runPythonCheck(QStringLiteral("content/html_check.py"), cases, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(results.size(), cases.size());

    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject r = results.at(i).toObject();
        SCOPED_TRACE(r.value("id").toString().toStdString());
        SCOPED_TRACE(cases.at(i).toObject().value("html").toString().toStdString());
        // A case passes only with no problems and read text equal to visibleText of its source.
        EXPECT_EQ(r.value("problems").toArray(), QJsonArray());
        EXPECT_EQ(r.value("text").toString().simplified(), expected.at(i));
    }
}

} // namespace
