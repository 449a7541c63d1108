/*
 * Checks the conversion between styled text runs and a binary style record in another platform's
 * format, along with that format's table of font numbers. The runs index the text by QString
 * position, while the record counts one byte per character, so the two kinds of offset differ
 * wherever a character takes two positions. toRuns reads a record into runs, fromRuns writes runs
 * back into a record, parse exposes the raw entries, and fontName and fontNumber map between
 * family names and numbers in both directions. Even a damaged record must give runs that start at
 * 0 and rise within the text.
 */
#include "platform/StyleRecord.h"

#include <gtest/gtest.h>

using namespace qlm;

namespace {

// A record as the other platform writes it for "Caffè forte\rBuono": plain
// 12-point Geneva, then bold red 14-point Helvetica from "forte", then
// italic underlined outlined 9-point text in a family it numbered 1024, with
// a stray filler byte. "è" is one byte, so "forte" starts at byte 6.
const QString ForeignText = QStringLiteral("Caff\u00E8 forte\rBuono");
const QByteArray ForeignRecord = QByteArray::fromHex("0003"
                                                     "00000000" "0010" "000C" "0003" "00" "00" "000C" "0000" "0000" "0000"
                                                     "00000006" "0013" "000E" "0015" "01" "00" "000E" "FFFF" "0000" "0000"
                                                     "0000000C" "000B" "0009" "0400" "0E" "A5" "0009" "0000" "8000" "CCCC");

TEST(StyleRecord, ForeignRecordGivesTheRunsItDescribesAndTheSameBytesBack)
{
    const QList<StyleRun> runs = StyleRecord::toRuns(ForeignText, ForeignRecord);
    ASSERT_EQ(runs.size(), 3);

    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].style, (TextStyle{"Geneva", 12, QColor(0, 0, 0), false, false, false}));

    EXPECT_EQ(runs[1].start, 6);
    EXPECT_EQ(ForeignText.mid(runs[1].start, 5), "forte");
    EXPECT_EQ(runs[1].style.font, "Helvetica");
    EXPECT_EQ(runs[1].style.size, 14);
    EXPECT_EQ(StyleRecord::red8(runs[1].style.color), 255);
    EXPECT_TRUE(runs[1].style.bold);
    EXPECT_FALSE(runs[1].style.italic);

    EXPECT_EQ(runs[2].start, 12);
    EXPECT_EQ(ForeignText.mid(runs[2].start), "Buono");
    EXPECT_EQ(runs[2].style.font, "") << "a number the table does not know names no family";
    EXPECT_EQ(runs[2].style.size, 9);
    EXPECT_EQ(StyleRecord::red8(runs[2].style.color), 0x00);
    EXPECT_EQ(StyleRecord::green8(runs[2].style.color), 0x80);
    EXPECT_EQ(StyleRecord::blue8(runs[2].style.color), 0xCC);
    EXPECT_FALSE(runs[2].style.bold);
    EXPECT_TRUE(runs[2].style.italic);
    EXPECT_TRUE(runs[2].style.underline);

    // Writing the parsed runs back must give exactly the original bytes, including those the
    // styles checked above do not cover.
    EXPECT_EQ(StyleRecord::fromRuns(ForeignText, runs).toHex(), ForeignRecord.toHex());
}

TEST(StyleRecord, OurRunsRoundTripThroughTheRecord)
{
    StyleRecord::registerFontFamilies({"DejaVu Sans"});
    // "€" and "ü" are one byte each; the emoji, outside Mac Roman, is one "?".
    const QString text = QStringLiteral("\u20AC uno \U0001F600 d\u00FCe tre");
    // Starts are QString positions: 2 is the start of "uno", 6 is the emoji, which takes positions
    // 6 and 7, and 9 is the start of "düe".
    const QList<StyleRun> runs{
        {0, {"", 12, QColor(0, 0, 0), false, false, false}, {}},
        {2, {"DejaVu Sans", 18, QColor(12, 200, 7), true, true, false}, {}},
        {6, {"Courier", 300, QColor(255, 255, 255), false, false, true}, {}},
        {9, {"times", 10, QColor(0, 0, 255), false, true, false}, {}},
    };
    const QByteArray record = StyleRecord::fromRuns(text, runs);
    // A two-byte header plus RunBytes bytes for each of the four runs, with nothing else in the
    // record.
    ASSERT_EQ(record.size(), 2 + 4 * StyleRecord::RunBytes);

    // parse gives the raw entries, whose offsets count bytes of the text, not QString positions.
    const QList<StyleRecord::Entry> entries = StyleRecord::parse(record);
    EXPECT_EQ(entries[1].offset, 2u);
    EXPECT_EQ(entries[2].offset, 6u);
    EXPECT_EQ(entries[3].offset, 8u) << "the emoji's two positions are one byte";
    EXPECT_EQ(entries[2].fontNumber, 22);
    EXPECT_EQ(entries[3].fontNumber, 20) << "family names are matched without regard to case";
    EXPECT_EQ(entries[0].fontNumber, 0) << "no family is the system font";

    const QList<StyleRun> back = StyleRecord::toRuns(text, record);
    ASSERT_EQ(back.size(), runs.size());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].start, runs[i].start);
        TextStyle want = runs[i].style;
        // The table gives the family back in its own spelling, so the lower-case name is expected
        // to return capitalised; every other field must come back unchanged.
        if (want.font == "times")
            want.font = "Times";
        EXPECT_EQ(back[i].style, want);
    }
    // Writing the runs that were read back gives the same bytes again, so a second round trip
    // changes nothing.
    EXPECT_EQ(StyleRecord::fromRuns(text, back), record);
}

TEST(StyleRecord, FontTable)
{
    const struct {
        int number;
        const char *name;
    } classic[] = {{3, "Geneva"}, {4, "Monaco"}, {20, "Times"}, {21, "Helvetica"}, {22, "Courier"}, {2, "New York"}};
    // Each classic number must map to its name and each name back to its number.
    for (const auto &c : classic) {
        EXPECT_EQ(StyleRecord::fontName(c.number), c.name);
        EXPECT_EQ(StyleRecord::fontNumber(c.name), c.number);
    }
    // Number 1 names the same family as 3, but fontNumber of that name gives 3, so the mapping is
    // not one to one for this family.
    EXPECT_EQ(StyleRecord::fontName(1), "Geneva") << "the application font";
    EXPECT_EQ(StyleRecord::fontName(0), "");
    EXPECT_EQ(StyleRecord::fontName(1024), "");

    // A family outside the table gets a number between 0x8000 and 0xFFFF that is the same for any
    // letter case and maps back to the name as first spelt.
    const int n = StyleRecord::fontNumber("Liberation Serif");
    EXPECT_GE(n, 0x8000);
    EXPECT_LE(n, 0xFFFF);
    EXPECT_EQ(StyleRecord::fontNumber("liberation serif"), n) << "stable across calls and letter case";
    EXPECT_EQ(StyleRecord::fontName(n), "Liberation Serif");
}

TEST(StyleRecord, DamagedRecordsStillGiveRunsThatFitTheText)
{
    const QString text = QStringLiteral("abcdef");
    // Builds one record entry from an offset and a size given as hex text; all of its other fields
    // are fixed.
    const auto entry = [](const char *offset, const char *size) {
        return QByteArray::fromHex(QByteArray(offset) + "0010000C0003" + "0000" + size + "000000000000");
    };
    struct Case {
        const char *what;
        QByteArray record;
        QList<int> starts;
        QList<int> sizes;
    } cases[] = {
        {"empty", {}, {0}, {12}},
        {"no runs", QByteArray::fromHex("0000"), {0}, {12}},
        {"cut short", QByteArray::fromHex("0002") + entry("00000000", "0009") + entry("00000003", "000A").left(7),
         {0}, {9}},
        {"first run not at 0", QByteArray::fromHex("0001") + entry("00000004", "0009"), {0}, {9}},
        {"run past the end", QByteArray::fromHex("0002") + entry("00000000", "0009") + entry("00000006", "000A"),
         {0}, {9}},
        {"offsets going back", QByteArray::fromHex("0003") + entry("00000000", "0009") + entry("00000004", "000A") +
                                   entry("00000002", "000B"),
         {0, 4}, {9, 10}},
    };
    // Where the record gives nothing usable, toRuns makes a single run at 0 with size 12; a first
    // run that is not at 0 is moved to 0; a run cut short, a run at the text's end and a run whose
    // offset goes back are dropped.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<StyleRun> runs = StyleRecord::toRuns(text, c.record);
        QList<int> starts, sizes;
        for (const StyleRun &r : runs) {
            starts.append(r.start);
            sizes.append(r.style.size);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(sizes, c.sizes);
    }
}

} // namespace
