/*
 * Checks the plain-text reflow helpers of TorvaneWrapingLib_v3 on text whose lines are separated
 * by '\r'. Hard wrap joins the lines of each paragraph and breaks them again at 72 characters or
 * fewer. Justify widens long lines with blanks, center and right justify pad each line towards 72
 * columns, and soft wrap breaks long lines without joining them. Small helpers count, strip and
 * add line breaks and blanks. Most tests build text with words() and check the result line by line
 * through lines().
 */
#include "content/TorvaneWrapingLib_v3.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace qlm::TorvaneWrapingLib_v3;

namespace {

// Words of 1 to 9 letters, as in ordinary text, exactly length characters.
QString words(int length)
{
    QString s;
    for (int i = 0; s.size() < length; ++i) {
        if (!s.isEmpty())
            s += ' ';
        // Run i has 1 + (i*7)%9 copies of letter i, so run lengths cycle 1, 8, 6, 4, 2, 9, 7, 5,
        // 3; words(10) is "a bbbbbbbb".
        s += QString(1 + (i * 7) % 9, QChar('a' + i % 26));
    }
    // The last run may overshoot and the cut can leave a blank at the end, which becomes 'z' so no
    // generated text ends in a space; a length of 0 gives an empty string.
    s.truncate(length);
    if (s.endsWith(' '))
        s[length - 1] = 'z';
    return s;
}

// Results use '\r' alone as the separator, so an empty line between two '\r' shows up as an empty
// element.
QStringList lines(const QString &text) { return text.split('\r'); }

TEST(Hardwrap, ParagraphsAreReflowedIntoShortLines)
{
    const QString paragraph = words(200);
    const QString out = Text_Hardwrap(paragraph + "\r\r" + paragraph);
    const QStringList ls = lines(out);
    ASSERT_GT(ls.size(), 6);
    int empty = 0;
    for (const QString &l : ls) {
        EXPECT_LE(l.size(), 71) << l.toStdString();
        EXPECT_FALSE(l.endsWith(' '));
        empty += l.isEmpty();
    }
    EXPECT_EQ(empty, 1) << "one empty line between the two paragraphs";
    QString rejoined = out;
    // Turning the paragraph gap back into '\n' and every other break into one blank must give the
    // input again, which shows each break took the place of exactly one blank.
    rejoined.replace("\r\r", "\n").replace('\r', ' ');
    EXPECT_EQ(rejoined, paragraph + "\n" + paragraph) << "no word lost or split";
}

TEST(Hardwrap, Cases)
{
    const QString w72(72, 'w'), w150(150, 'x');
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"uno\rdue\rtre", "uno due tre"},                  // lines of a paragraph are joined
        {"\r\runo due\r", "\r\runo due\r"},                 // blank lines around come back
        {"a  \t b\xC2\xA0\xC2\xA0" "c", "a b c"},           // runs of blanks, TABs, no-break spaces
        {QString("a") + QString(39, ' ') + "b", "a b"},     // any run of blanks becomes one
        {"fine \r  \rinizio", "fine\r\rinizio"},            // a line of blanks parts paragraphs
        {"uno\r\r\rdue", "uno\r\rdue"},
        {"uno\r\n\r\ndue\ntre", "uno\r\rdue tre"},          // other line ends are read
        {"poche " + w150, "poche\r" + w150.left(72) + "\r" + w150.mid(72, 72) + "\r" + w150.right(6)},
        {w150 + "\r\rdopo", w150.left(72) + "\r" + w150.mid(72, 72) + "\r" + w150.right(6) + "\r\rdopo"},
        {"a\r\r" + w72 + " b", "a\r\r" + w72 + "\rb"},      // a word of 72 starts a paragraph on its own line
        {"", ""},
        {" \r \r", "\r\r"},
    };
    // In the w150 cases a word longer than a line is cut every 72 characters, 150 = 72 + 72 + 6,
    // and a short word before it keeps a line of its own.
    for (const Case &c : cases)
        EXPECT_EQ(Text_Hardwrap(c.text), c.expected) << c.text.toStdString();
}

TEST(Justify, WidensOnlyLongLinesOfManyWords)
{
    const QString line65 = words(65);
    ASSERT_EQ(line65.size(), 65);
    ASSERT_GT(line65.count(' '), 4);
    const QString line60 = words(60);
    const QString fourWords = "parola " + QString(20, 'a') + " " + QString(20, 'b') + " " + QString(15, 'c');

    // The lines are 60 characters, 65 characters with more than four blanks, and 64 characters of
    // four words; only the middle one is expected to grow to 72.
    const QString out = Text_Justify(line60 + "\r" + line65 + "\r" + fourWords);
    const QStringList ls = lines(out);
    ASSERT_EQ(ls.size(), 3);
    EXPECT_EQ(ls[0], line60);
    EXPECT_EQ(ls[1].size(), 72);
    EXPECT_EQ(ls[1].simplified(), line65) << "only blanks were added";
    EXPECT_EQ(ls[2], fourWords);
}

TEST(Justify, StopsWhenTheBlanksCannotBeReached)
{
    // Its only blanks lie where the widening never looks: near the start
    // and among the last characters.
    const QString line = "a b c" + QString(56, 'x') + " d ef";
    ASSERT_EQ(line.size(), 66);
    int polls = 0;
    // The callback counts polls and would report a cancel only after 10000 of them, so staying
    // below 100 shows the widening gives up by itself rather than being stopped.
    EXPECT_EQ(Text_Justify(line, [&] { return ++polls > 10000; }), line);
    EXPECT_LT(polls, 100);

    const QString full = words(72);
    EXPECT_EQ(Text_Justify(full), full) << "a line of 72 is left as it is";
    // All four '\r' survive, so widening neither adds nor drops a line break, empty lines
    // included.
    EXPECT_EQ(Text_Justify("\r" + words(65) + "\r\r" + words(30) + "\r").count('\r'), 4);
}

TEST(Justify, LongLinesOfFewWordsAreCut)
{
    const QString w80(80, 'z');
    // "uno " plus 68 letters fills the first line to 72; the remaining 12 letters of the 80-letter
    // word go to the next line.
    EXPECT_EQ(Text_Justify("uno " + w80), "uno " + w80.left(68) + "\r" + w80.right(12));
    EXPECT_EQ(Text_Justify(QString(150, 'k')), QString(72, 'k') + "\r" + QString(72, 'k') + "\r" + QString(6, 'k'));
}

TEST(CenterAndRight, PadToSeventyTwoColumns)
{
    // Centering adds (72 - 10) / 2 = 31 blanks; right justifying adds 72 - 10 = 62.
    EXPECT_EQ(Text_Center("0123456789"), QString(31, ' ') + "0123456789");
    EXPECT_EQ(Text_RightJustify("0123456789"), QString(62, ' ') + "0123456789");
    // Each line is padded on its own, 35 blanks for 2 letters and 34 for 4, and empty lines stay
    // empty.
    EXPECT_EQ(Text_Center("ab\r\rabcd"), QString(35, ' ') + "ab\r\r" + QString(34, ' ') + "abcd");
    EXPECT_EQ(Text_Center("\rab\r\r"), "\r" + QString(35, ' ') + "ab\r\r");
    EXPECT_EQ(Text_RightJustify(QString(80, 'q')), QString(80, 'q')) << "too long for any blank";
}

TEST(SoftWrap, BreaksLongLinesWithoutJoining)
{
    const QString longLine = words(100);
    const QString out = Text_SoftWrap("breve\r" + longLine + "\r\r");
    const QStringList ls = lines(out);
    EXPECT_EQ(ls[0], "breve");
    for (const QString &l : ls)
        EXPECT_LE(l.size(), 72);
    EXPECT_EQ(ls.mid(1).join(' '), longLine);
    EXPECT_FALSE(out.endsWith('\r'));
}

TEST(SoftWrap, OneLine)
{
    const QString w80(80, 'u');
    EXPECT_EQ(LineWrapTo72Chars(w80 + " fine"), "\r" + w80 + "\rfine")
        << "a long first word gets an empty line before it";
    EXPECT_EQ(LineWrapTo72Chars(QString(72, 'c')), QString(72, 'c'));
    const QString l = words(100);
    // Each '\r' replaces one blank, so the stripped length plus the count of breaks equals the
    // original length.
    EXPECT_EQ(LineWrapTo72Chars(l).remove('\r').size() + LineWrapTo72Chars(l).count('\r'), l.size());
}

TEST(LineUtilities, CountTrimAndAddLineEnds)
{
    struct Case {
        const char *text;
        int heading, trailing;
        const char *withoutTrailing;
    };
    // A line holding only blanks or TABs counts as a line break, and a text of nothing but breaks
    // is expected to count one more than its two '\r' on each side.
    const Case cases[] = {
        {"abc", 0, 0, "abc"},
        {"\r\rabc\r", 2, 1, "\r\rabc"},
        {" \r\t\rabc\r  \r", 2, 2, " \r\t\rabc"},
        {"a\r\rb", 0, 0, "a\r\rb"},
        {"\r\r", 3, 3, ""},
        {"", 0, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CountHeadingLineBreaks(QString(c.text)), c.heading) << c.text;
        EXPECT_EQ(CountTrailingLineBreaks(QString(c.text)), c.trailing) << c.text;
        EXPECT_EQ(RemoveTrailingLineBreaks(c.text), c.withoutTrailing) << c.text;
    }
    // Blanks and TABs are stripped at the end, or below at the start, of every line, not only of
    // the whole text.
    EXPECT_EQ(RemoveTrailingSpaces(" a \t\r b \r"), " a\r b\r");
    EXPECT_EQ(RemoveHeadingSpaces(" a \t\r\t b \r"), "a \t\rb \r");
    EXPECT_EQ(AddHeadingLineBreaks("x", 2), "\r\rx");
    EXPECT_EQ(AddTrailingLineBreaks("x", 1), "x\r");
    EXPECT_EQ(AddTrailingLineBreaks("x", -1), "x");
}

} // namespace
