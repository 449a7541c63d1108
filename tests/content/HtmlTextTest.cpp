/*
 * Tests stripHTML, the HTMLescape table and its replacements, and the text-encoding helpers. Each
 * case pairs an input with the exact output expected.
 */
#include "content/String_HTMLToolsLib_v1.h"
#include "content/StyledTextToHTML.h"
#include "content/TextUtilities.h"

#include <QSet>

#include <gtest/gtest.h>

using qlm::String_HTMLToolsLib_v1::stripHTML;
using qlm::StyledTextToHTML::EscapeTable;
using qlm::StyledTextToHTML::HTMLescape;

namespace {

TEST(StripHTML, TagsBecomeLineEndsOrGo)
{
    struct Case {
        const char *html;
        const char *text;
    };
    // Outside <pre> raw line ends become blanks; block tags become "\r" and "<hr>" a dash line.
    // Only the &lt; &gt; &amp; &quot; entities are decoded, and an unclosed tag drops the rest of
    // the text.
    const Case cases[] = {
        {"Solo testo\rsu due righe\r\nfine", "Solo testo su due righe fine"},
        {"<p>Uno</p><P class=x>Due</P>", "\r\rUno\r\r\r\rDue\r\r"},
        {"a<br>b<BR/>c<br />d", "a\rb\rc\rd"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "\r12\r3\r\r"},
        {"<ul><li>a</li></ul>", "\ra\r"},
        {"<h1>Titolo</h1><h10>x</h10><hr>y", "\rTitolo\rx\r----------------\ry"},
        {"<b>grassetto</b> <a href=\"x\">link</a>", "grassetto link"},
        {"&lt;tag&gt; &amp; &quot;citato&quot; &nbsp;&#233; &AMP;", "<tag> & \"citato\" &nbsp;&#233; &"},
        {"&amp;lt;", "<"}, // "&amp;" is decoded first
        {"prima <non chiuso", "prima "},
        {"a < b", "a "},
        {"<pre>riga 1\r  riga 2\nriga 3</pre>dopo\r<PRE x>z\r\nw</PRE>", "riga 1\r  riga 2\rriga 3dopo z\rw"},
        {"<pre>senza fine\rriga", "senza fine\rriga"},
        {"inizio<pre senza chiusura", "inizio"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stripHTML(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

TEST(HTMLescape, TableHasEveryCharacterOnce)
{
    const auto table = EscapeTable();
    // Each row maps one character to its replacement; the test stops if the count differs, since
    // the other checks rely on it.
    ASSERT_EQ(table.size(), 105u);
    QSet<char16_t> seen;
    int named = 0;
    for (const auto &row : table) {
        EXPECT_FALSE(seen.contains(row.character)) << int(row.character);
        seen.insert(row.character);
        const QString r = QString::fromLatin1(row.replacement);
        EXPECT_FALSE(r.isEmpty());
        // Replacements are plain ASCII, so no later row can touch them.
        for (QChar ch : r)
            EXPECT_LT(ch.unicode(), 128) << int(row.character);
        // Named entities are counted as "&…;" replacements that are not numeric ("&#") and hold no
        // "=".
        if (r.startsWith('&') && r.endsWith(';') && !r.startsWith("&#") && !r.contains('='))
            ++named;
    }
    EXPECT_EQ(named, 79 + 1) << "79 named entities and the euro sign";
    // "&" comes first so that the ampersands added by later rows are not escaped again.
    EXPECT_EQ(table[0].character, u'&');
}

TEST(HTMLescape, Replacements)
{
    struct Case {
        const char *text;
        const char *html;
    };
    // Some characters become numeric references, "≠ ≤ ≥" become ASCII operators, the fi/fl
    // ligatures are split into letters, and every line end, "\r\n" included, gives one "<br>".
    const Case cases[] = {
        {"Tom & Jerry <b>", "Tom &amp; Jerry &lt;b&gt;"},
        {"&lt;", "&amp;lt;"},
        {"Ärger über Öl, così è", "&Auml;rger &uuml;ber &Ouml;l, cos&igrave; &egrave;"},
        {"Á È Ê ÿ Ÿ", "&#193; &#200; &#202; &yuml; &#159;"},
        {"€ 5 · ¯ ¬ ¿", "&euro; 5 &middot; &macr; &not; &iquest;"},
        {"a ≠ b ≤ c ≥ d", "a <> b &lt;= c &gt;= d"},
        {"‘x’ “y” – — … † ‡ ‰ • ™ √ ƒ Œœ", "&#145;x&#146; &#147;y&#148; &#150; &#151; ... &#134; &#135; &#137; &#149; "
                                            "&#153; &#8730; &#131; &#140;&#156;"},
        {"ﬁne ﬂusso", "fine flusso"},
        {"\xC2\xA0" "©®°±µ¶ß", "&nbsp;&copy;&reg;&deg;&plusmn;&micro;&para;&szlig;"},
        {"uno\rdue\nTre\r\nquattro\r\r", "uno<br>due<br>Tre<br>quattro<br><br>"},
        {"Ω ½ ñ", "Ω ½ &ntilde;"}, // outside the table: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(HTMLescape(QString::fromUtf8(c.text)), QString::fromUtf8(c.html)) << c.text;
}

TEST(TextUtilities, Encodings)
{
    using namespace qlm::TextUtilities;
    EXPECT_EQ(UTF8Encoding(), "UTF-8");
    EXPECT_EQ(SystemEncoding(), "macintosh");
    // The system encoding is expected to be "macintosh", and converting to it gives these two
    // bytes.
    EXPECT_EQ(ConvertFromUTF8(QString::fromUtf8("è€"), "macintosh"), QByteArray("\x8F\xDB"));
    // The euro sign has no ISO-8859-1 form and comes out as "?".
    EXPECT_EQ(ConvertFromUTF8(QString::fromUtf8("è€"), "ISO-8859-1"), QByteArray("\xE8?"));
    EXPECT_EQ(ConvertFromUTF8(QString::fromUtf8("è"), UTF8Encoding()), QByteArray("\xC3\xA8"));
    // An unknown encoding name falls back to UTF-8 bytes.
    EXPECT_EQ(ConvertFromUTF8(QString::fromUtf8("è"), "no-such-encoding"), QByteArray("\xC3\xA8"));
    EXPECT_EQ(ConvertFromUTF8(QString(), "macintosh"), QByteArray());
    // Kana text suggests Shift_JIS, while kanji mixed with Latin letters and plain Latin text get
    // the default encoding.
    EXPECT_EQ(GuessEncodingOrDefault(QString::fromUtf8("こんにちは")), "Shift_JIS");
    EXPECT_EQ(GuessEncodingOrDefault(QString::fromUtf8("漢字 only")), "macintosh");
    EXPECT_EQ(GuessEncodingOrDefault("Ciao"), "macintosh");
}

} // namespace
