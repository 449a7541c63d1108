/*
 * Tests the conversion of styled runs to HTML. Point sizes map onto font sizes 1 to 7, and colours
 * print as six hex digits taken from the high byte of each component. ToHTML opens a <font> when
 * the face, size or colour changes, closes the previous one, and nests <b> and <i> inside it. Text
 * is escaped unless it already contains tags.
 */
#include "content/StyledTextToHTML.h"

#include <gtest/gtest.h>

using namespace qlm;
using namespace qlm::StyledTextToHTML;

namespace {

TEST(StyledTextToHTML, SizesAndColours)
{
    // Buckets: up to 12 points gives 1, 13–15 gives 2, 16–17 gives 3, 18–21 gives 4, 22–26 gives
    // 5, 27–38 gives 6, and 39 or more gives 7.
    const std::pair<int, int> sizes[] = {{0, 1},  {12, 1}, {13, 2}, {15, 2}, {16, 3}, {17, 3}, {18, 4},
                                         {21, 4}, {22, 5}, {26, 5}, {27, 6}, {38, 6}, {39, 7}, {300, 7}};
    for (const auto &[points, html] : sizes)
        EXPECT_EQ(PointsToHTMLSize(points), html) << points << " points";

    // hexPad adds a leading zero to a single digit and leaves two digits alone.
    EXPECT_EQ(hexPad("5"), "05");
    EXPECT_EQ(hexPad("AB"), "AB");
    EXPECT_EQ(ColorToString(QColor(255, 0, 10)), "FF000A");
    // Only the high byte of a 16-bit component counts.
    const QColor deep = QColor::fromRgba64(0x12FF, 0x0001, 0xAB00);
    EXPECT_EQ(ColorToString(deep), "1200AB");
    EXPECT_TRUE(ColorsEqual(deep, QColor(0x12, 0x00, 0xAB)));
    EXPECT_FALSE(ColorsEqual(deep, QColor(0x12, 0x00, 0xAC)));

    const StyleRun a{0, {"Geneva", 12, QColor(1, 2, 3), true, false, false}, {}};
    StyleRun b = a;
    b.style.bold = false;
    // The third argument lets runs differing only in boldness count as identical. A different size
    // or face still makes them differ.
    EXPECT_TRUE(StyleRunsIdentical(a, b, true));
    EXPECT_FALSE(StyleRunsIdentical(a, b, false));
    b = a;
    b.style.size = 13;
    EXPECT_FALSE(StyleRunsIdentical(a, b, true));
    b = a;
    b.style.font = "Monaco";
    EXPECT_FALSE(StyleRunsIdentical(a, b, true));
}

TEST(StyledTextToHTML, ToHTML)
{
    const TextStyle plain{};
    const TextStyle geneva{"Geneva", 12, QColor(0, 0, 0), false, false, false};
    const TextStyle boldRedHelvetica{"Helvetica", 14, QColor(255, 0, 0), true, false, false};
    TextStyle huge = plain;
    huge.size = 300;
    TextStyle times{"Times", 10, QColor(0, 0, 0), true, false, false};
    TextStyle timesItalic = times;
    timesItalic.bold = false;
    timesItalic.italic = true;
    TextStyle bold = plain;
    bold.bold = true;
    TextStyle thirteen = plain;
    thirteen.size = 13;

    const struct {
        const char *what;
        QString text;
        QList<StyleRun> runs;
        QString html;
    } cases[] = {
        {"plain text is escaped", "a & b\rc", {{0, plain, {}}}, "a &amp; b<br>c"},
        {"typed HTML stays HTML", "vedi <b>qui</b> & l\u00E0", {{0, plain, {}}}, "vedi <b>qui</b> & l\u00E0"},
        {"a new font closes the old one",
         "Ciao mondo",
         {{0, geneva, {}}, {5, boldRedHelvetica, {}}},
         "<font face='Geneva'>Ciao </font><font face='Helvetica' size='2' color='#FF0000'><b>mondo</b></font>"},
        {"300 points", "x", {{0, huge, {}}}, "<font size='7'>x</font>"},
        {"12 and 13 points need no size", "xy", {{0, plain, {}}, {1, thirteen, {}}}, "xy"},
        {"styles change inside one font", "xy", {{0, times, {}}, {1, timesItalic, {}}},
         "<font face='Times' size='1'><b>x</b><i>y</i></font>"},
        {"styles without a font", "xy", {{0, bold, {}}, {1, plain, {}}}, "<b>x</b>y"},
    };
    // Attributes appear only where they differ from the plain style: Times at 10 points gets
    // size='1', but 12 and 13 points get no size attribute and black gets no colour. A run that
    // changes only bold or italic stays inside the open <font>.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToHTML(c.text, c.runs), c.html);
    }
}

} // namespace
