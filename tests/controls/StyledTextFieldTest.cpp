/*
 * Tests StyledTextField's split of its text into styled runs, its per-line alignments and its
 * style record. The helpers fill a field with three styled runs and flatten the runs into
 * "text|text" pieces plus one style letter per run, so each expectation compares a pair of
 * strings. Edits, restyles and alignment changes are checked for how runs split and merge and how
 * line alignments follow inserted or removed "\r" breaks. Signal spies count stylesChanged and
 * alignmentChanged emissions across steps.
 */
#include "controls/StyledTextField.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qlm;

namespace {

const TextStyle Plain{};
const TextStyle Bold{"Helvetica", 14, QColor(255, 0, 0), true, false, false};
const TextStyle Italic{"Times", 10, QColor(0, 0, 0), false, true, false};

// A style equal to none of the three, such as an underlined one, reads as '?'.
char letter(const TextStyle &s) { return s == Bold ? 'b' : s == Italic ? 'i' : s == Plain ? 'p' : '?'; }

// The runs as "text|text" with the style letters alongside.
std::pair<QString, QString> layout(const StyledTextField &f)
{
    QStringList pieces;
    QString letters;
    for (int i = 0; i < f.styleRuns().size(); ++i) {
        pieces.append(f.runText(i));
        letters += QLatin1Char(letter(f.styleRuns().at(i).style));
    }
    return {pieces.join('|'), letters};
}

// "aaa" plain, "BBB" bold, "ccc" italic.
void fill(StyledTextField &f)
{
    // Runs are given by start offset (0, 3, 6), each running to the next start or the end of the 9
    // characters.
    f.setStyledText("aaaBBBccc", {{0, Plain, {}}, {3, Bold, {}}, {6, Italic, {}}});
}

TEST(StyledTextField, PlainTextComesOutAsOneDefaultRun)
{
    StyledTextField f;
    fill(f);
    f.setAlignment(0, StyledTextField::AlignCenter);
    f.setText("aaaBBBccc"); // the same text still drops the styles
    EXPECT_EQ(layout(f), std::make_pair(QString("aaaBBBccc"), QString("p")));
    EXPECT_EQ(f.alignment(0), 0);

    fill(f);
    TextField &plain = f;
    // Called through the base TextField reference, so the base-class path must drop the styles as
    // well; "\r" splits the text into two lines.
    plain.setText("nuovo\rtesto");
    EXPECT_EQ(layout(f), std::make_pair(QString("nuovo\rtesto"), QString("p")));
    EXPECT_EQ(f.lineCount(), 2);

    TextStyle mine = Italic;
    f.setDefaultStyle(mine);
    f.setText("");
    ASSERT_EQ(f.styleRuns().size(), 1) << "an empty text keeps the style typing gets";
    EXPECT_EQ(f.styleAt(0), mine);
}

TEST(StyledTextField, EditsKeepTheStylesAroundThem)
{
    // Each case replaces length characters at start; for "replacing across runs", removing "aBBBc"
    // from offset 2 and inserting "ZZ" takes the plain style of offset 2, leaving "aaZZ|cc".
    const struct {
        const char *what;
        int start, length;
        const char *insert;
        const char *pieces;
        const char *letters;
    } cases[] = {
        {"typing inside a run", 4, 0, "x", "aaa|BxBB|ccc", "pbi"},
        {"typing where a run starts takes the style before", 3, 0, "x", "aaax|BBB|ccc", "pbi"},
        {"typing at the start takes the first style", 0, 0, "x", "xaaa|BBB|ccc", "pbi"},
        {"typing at the end takes the last style", 9, 0, "x", "aaa|BBB|cccx", "pbi"},
        {"replacing takes the first replaced style", 4, 3, "Z", "aaa|BZ|cc", "pbi"},
        {"replacing across runs", 2, 5, "ZZ", "aaZZ|cc", "pi"},
        {"deleting a whole run", 3, 3, "", "aaa|ccc", "pi"},
        {"deleting everything", 0, 9, "", "", "p"},
        {"deleting from the middle of a run to the end", 4, 5, "", "aaa|B", "pb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StyledTextField f;
        fill(f);
        f.replaceText(c.start, c.length, c.insert);
        EXPECT_EQ(layout(f), std::make_pair(QString(c.pieces), QString(c.letters)));
    }

    StyledTextField f;
    fill(f);
    f.setSelection(4, 1);
    f.replaceSelection("xy");
    EXPECT_EQ(layout(f).first, "aaa|BxyB|ccc");
    // Replacing the one-character selection at 4 with "xy" leaves the caret at 4 + 2 = 6 with
    // nothing selected.
    EXPECT_EQ(f.selStart(), 6);
    EXPECT_EQ(f.selLength(), 0);
}

TEST(StyledTextField, RestylingSplitsAndJoinsRuns)
{
    StyledTextField f;
    fill(f);
    QSignalSpy styles(&f, &StyledTextField::stylesChanged);
    // Underlining offsets 1 to 7 splits runs at both ends, so "aaa" and "ccc" each become two
    // runs, and the whole call emits one signal.
    f.changeStyle(1, 6, [](TextStyle &s) { s.underline = true; });
    EXPECT_EQ(layout(f).first, "a|aa|BBB|c|cc");
    EXPECT_TRUE(f.styleAt(6).underline);
    EXPECT_TRUE(f.styleAt(6).italic) << "the rest of the style stays";
    EXPECT_FALSE(f.styleAt(7).underline);
    EXPECT_EQ(styles.count(), 1);

    // Restyling everything to Plain merges all the now-equal runs into one.
    f.setStyle(0, 9, Plain);
    EXPECT_EQ(layout(f), std::make_pair(QString("aaaBBBccc"), QString("p")));

    f.setStyle(2, 0, Bold); // nothing selected, nothing changes
    EXPECT_EQ(f.styleRuns().size(), 1);
    // The zero-length setStyle emitted nothing, so the count stays at 2.
    EXPECT_EQ(styles.count(), 2);
}

TEST(StyledTextField, AlignmentFollowsTheLines)
{
    StyledTextField f;
    f.setText("uno\rdue\rtre");
    QSignalSpy spy(&f, &StyledTextField::alignmentChanged);
    f.setAlignment(0, StyledTextField::AlignCenter);
    f.setAlignment(1, StyledTextField::AlignRight);
    f.setAlignment(2, 7);  // no such alignment
    f.setAlignment(3, 2);  // no such line
    // AlignCenter and AlignRight read back as 2 and 3; the bad alignment and the bad line were
    // ignored and emitted no signal.
    EXPECT_EQ(f.alignments(), (QList<int>{2, 3, 0}));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(f.alignmentAt(5), 3);
    EXPECT_EQ(f.lineStart(2), 8);

    f.insertText(1, "\r"); // splitting a line: both halves keep its alignment
    EXPECT_EQ(f.alignments(), (QList<int>{2, 2, 3, 0}));
    f.replaceText(1, 5, ""); // "u\rno\rdue" -> "uue": three lines become one
    EXPECT_EQ(f.text(), "uue\rtre");
    // The merged line keeps the alignment of the first line it came from.
    EXPECT_EQ(f.alignments(), (QList<int>{2, 0}));

    // Offsets 2 to 5 cover "e\rt" in "uue\rtre".
    f.setSelection(2, 3); // touches both lines
    f.setSelectionAlignment(StyledTextField::AlignRight);
    EXPECT_EQ(f.alignments(), (QList<int>{3, 3}));
    f.setSelection(0, 4); // ends just after the line end: the second line is not touched
    f.setSelectionAlignment(StyledTextField::AlignDefault);
    EXPECT_EQ(f.alignments(), (QList<int>{0, 3}));
}

TEST(StyledTextField, StyleRecordRoundTripsThroughTheField)
{
    StyledTextField f;
    fill(f);
    const QByteArray record = f.styleRecord();
    StyledTextField g;
    // Rebuilding from the text and record must give the same runs and an identical record.
    g.setTextAndStyleRecord(f.text(), record);
    EXPECT_EQ(layout(g), layout(f));
    EXPECT_EQ(g.styleRecord(), record);

    g.setStyleRecord({}); // no runs: all of it in the default style
    EXPECT_EQ(layout(g), std::make_pair(QString("aaaBBBccc"), QString("p")));
}

} // namespace
