// The run journal: what its reader makes of whole, cut and damaged files,
// which rows its entries reach in a list that may have changed, and how the
// writer leaves the file.
#include "delivery/RunJournal.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qlm;
using Status = RunJournal::Status;
using Entry = RunJournal::Entry;

namespace {

// A header line: the magic, a tab, the document path and a newline. Every parse case with a valid
// header starts with it.
const QByteArray kHead = "QLMJ1\t/home/anna/campagna.qlm\n";

// One parse input with what must come out. header says whether a valid header was recognised, and
// badLines counts whole lines that were rejected.
struct ParseCase {
    const char *name;
    QByteArray bytes;
    bool header;
    QList<Entry> entries;
    int badLines;
};

class RunJournalParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RunJournalParse, ReadsUpToTheLastWholeLine)
{
    const ParseCase &c = GetParam();
    // parse works on bytes in memory. read, used in other tests, takes a file path.
    const RunJournal::Contents got = RunJournal::parse(c.bytes);
    EXPECT_EQ(got.header, c.header);
    // documentPath is only meaningful when a header was recognised.
    if (c.header) {
        EXPECT_EQ(got.documentPath, QStringLiteral("/home/anna/campagna.qlm"));
    }
    EXPECT_EQ(got.entries, c.entries);
    EXPECT_EQ(got.badLines, c.badLines);
}

// Row 7 after row 0 shows that row numbers need not be consecutive.
const QList<Entry> kTwo{{Status::Sent, 0, "mario@example.org"}, {Status::Failed, 7, "luisa@example.org"}};

// A final line without a newline is dropped silently and not counted as bad, whether it is cut in
// the address or in the row number. A cut or unknown header, an empty input, or entries with no
// header give no header and no entries. Damaged lines between good ones are skipped and counted (2
// here), and reading goes on past them. In EscapedAddress, %25, %09 and %C3%A8 decode as bytes of
// UTF-8 to a percent sign, a tab and an accented letter.
INSTANTIATE_TEST_SUITE_P(
    RunJournal, RunJournalParse,
    ::testing::Values(
        ParseCase{"WholeLines", kHead + "S\t0\tmario@example.org\nF\t7\tluisa@example.org\n", true, kTwo, 0},
        ParseCase{"CutMidLine", kHead + "S\t0\tmario@example.org\nF\t7\tluisa@example.org\nS\t8\tgi", true, kTwo, 0},
        ParseCase{"CutInTheRowNumber", kHead + "S\t0\tmario@example.org\nF\t7\tluisa@example.org\nS\t1", true, kTwo,
                  0},
        ParseCase{"CutInTheHeader", "QLMJ1\t/home/an", false, {}, 0},
        ParseCase{"Empty", "", false, {}, 0},
        ParseCase{"NoHeader", "S\t0\tmario@example.org\n", false, {}, 0},
        ParseCase{"AnotherMagic", "QLMJ9\t/home/anna/campagna.qlm\nS\t0\tmario@example.org\n", false, {}, 0},
        ParseCase{"GarbageBetween",
                  kHead + "S\t0\tmario@example.org\n\x01\xff garbage\n" + QByteArray("\0\0\0\n", 4) +
                      "F\t7\tluisa@example.org\n",
                  true, kTwo, 2},
        ParseCase{"MalformedEntries",
                  kHead +
                      "X\t1\ta@b\n"        // unknown status
                      "S\t-1\ta@b\n"       // negative row
                      "S\t1234567890\ta@b\n" // row too long
                      "S\t\ta@b\n"         // no row
                      "S\t1\t\n"           // no address
                      "S\t1\ta@b\textra\n" // a field too many
                      "S 1 a@b\n"          // no tabs
                      "SS\t1\ta@b\n"       // status of two letters
                      "S\t1\ta b@c\n"      // a blank is always escaped
                      "S\t1\ta%4@b\n"      // half an escape
                      "S\t1\ta%G0@b\n",    // not hex
                  true, {}, 11},
        ParseCase{"EscapedAddress", kHead + "S\t3\tp%25c%09%C3%A8@example.org\n", true,
                  {{Status::Sent, 3, QString::fromUtf8("p%c\tè@example.org")}}, 0}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

// header and line escape what would break the tab-and-newline format. A path with a space and a
// percent sign, and an address holding tab, percent, CR, LF, space and a non-ASCII letter, come
// back unchanged from parse.
TEST(RunJournal, WhatTheWriterWritesReadsBack)
{
    const QString path = QString::fromUtf8("/home/anna/Offerte 100%/café.qlm");
    const QString odd = QString::fromUtf8("a\tb%\r\n è@example.org");
    const QByteArray bytes = RunJournal::header(path) + RunJournal::line(Status::Sent, 12, odd) +
                             RunJournal::line(Status::Failed, 0, QStringLiteral("x@y.org"));
    EXPECT_EQ(bytes.count('\n'), 3); // nothing in a value breaks a line
    const RunJournal::Contents c = RunJournal::parse(bytes);
    EXPECT_TRUE(c.header);
    EXPECT_EQ(c.documentPath, path);
    EXPECT_EQ(c.entries, (QList<Entry>{{Status::Sent, 12, odd}, {Status::Failed, 0, "x@y.org"}}));
}

// One resolve input: the current list's addresses, the journal entries, the (row, status) pairs
// expected, and how many entries found no row.
struct ResolveCase {
    const char *name;
    QStringList rows; // the list's addresses, row by row
    QList<Entry> entries;
    QList<RunJournal::Recovery> expected;
    int unmatched;
};

class RunJournalResolve : public ::testing::TestWithParam<ResolveCase> {};

// resolve gets the row count and a callback for a row's address rather than the list itself. It
// writes the unmatched count through the pointer. The -1 start shows that the count was actually
// written.
TEST_P(RunJournalResolve, MarksOnlyTheRowStillHoldingTheAddress)
{
    const ResolveCase &c = GetParam();
    int unmatched = -1;
    const auto got = RunJournal::resolve(
        c.entries, int(c.rows.size()), [&](int row) { return c.rows.at(row); }, &unmatched);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(unmatched, c.unmatched);
}

const QStringList kRows{"a@x.org", "b@x.org", "c@x.org", "d@x.org"};

// The rules these cases fix: an entry's own row is used when it is in range and holds the same
// address, ignoring letter case. Otherwise the address is searched over the whole list and used
// only when it sits on exactly one row. Anything else is unmatched, including huge or out-of-range
// rows and an empty list. When a row gets a later entry, that entry's status replaces the earlier
// one, but the row keeps its first place in the result, so the expected order is row 1 then row 0.
INSTANTIATE_TEST_SUITE_P(
    RunJournal, RunJournalResolve,
    ::testing::Values(
        ResolveCase{"SameList", kRows,
                    {{Status::Sent, 0, "a@x.org"}, {Status::Failed, 2, "c@x.org"}},
                    {{0, Status::Sent}, {2, Status::Failed}}, 0},
        ResolveCase{"LetterCaseIgnored", kRows, {{Status::Sent, 1, "B@X.ORG"}}, {{1, Status::Sent}}, 0},
        ResolveCase{"RowMovedFindsItsAddress", {"z@x.org", "a@x.org", "b@x.org"},
                    {{Status::Sent, 0, "a@x.org"}, {Status::Sent, 1, "b@x.org"}},
                    {{1, Status::Sent}, {2, Status::Sent}}, 0},
        ResolveCase{"AddressGoneMarksNothing", kRows, {{Status::Sent, 1, "gone@x.org"}}, {}, 1},
        ResolveCase{"RowOutOfRangeFindsItsAddress", kRows, {{Status::Sent, 40, "d@x.org"}}, {{3, Status::Sent}}, 0},
        ResolveCase{"RowOutOfRangeAddressGone", kRows, {{Status::Sent, 4, "e@x.org"}}, {}, 1},
        ResolveCase{"HugeRow", kRows, {{Status::Sent, 999999999, "e@x.org"}}, {}, 1},
        ResolveCase{"AddressOnSeveralRowsIsNotGuessed", {"a@x.org", "dup@x.org", "dup@x.org"},
                    {{Status::Sent, 0, "dup@x.org"}}, {}, 1},
        ResolveCase{"ButItsOwnRowStillCounts", {"a@x.org", "dup@x.org", "dup@x.org"},
                    {{Status::Sent, 2, "dup@x.org"}}, {{2, Status::Sent}}, 0},
        ResolveCase{"LastEntryForARowWins", kRows,
                    {{Status::Failed, 1, "b@x.org"}, {Status::Sent, 0, "a@x.org"}, {Status::Sent, 1, "b@x.org"}},
                    {{1, Status::Sent}, {0, Status::Sent}}, 0},
        ResolveCase{"EmptyList", {}, {{Status::Sent, 0, "a@x.org"}}, {}, 1}),
    [](const ::testing::TestParamInfo<ResolveCase> &info) { return std::string(info.param.name); });

TEST(RunJournal, FileIsPrivateAndGoesOnAfterACutLine)
{
    test::TempHome home;
    const QString doc = QStringLiteral("/docs/a.qlm");
    // fileFor derives the journal path from the document path, so two documents in the same folder
    // never share a journal.
    const QString file = RunJournal::fileFor(home.path() + QStringLiteral("/logs"), doc);
    EXPECT_NE(file, RunJournal::fileFor(home.path() + QStringLiteral("/logs"), QStringLiteral("/docs/b.qlm")));
    {
        RunJournal j;
        // The first append creates the file with the header, then the entry line.
        ASSERT_TRUE(j.append(file, doc, Status::Sent, 0, QStringLiteral("a@x.org")));
        // Written at once, before any sync.
        EXPECT_EQ(test::readFile(file), RunJournal::header(doc) + "S\t0\ta@x.org\n");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // Only the owner may read or write the journal: mode 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // A crash cut the last line: it goes, and cannot pass for a whole one.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Leaves a partial line with no newline, as a crash mid-write would.
        f.write("S\t1\tb@x");
    }
    {
        RunJournal j;
        // This append first drops the dangling fragment. Otherwise the new line would be glued
        // onto it and form one bogus line.
        ASSERT_TRUE(j.append(file, doc, Status::Failed, 2, QStringLiteral("c@x.org")));
    }
    EXPECT_EQ(test::readFile(file), RunJournal::header(doc) + "S\t0\ta@x.org\nF\t2\tc@x.org\n");

    // A file that is not this document's journal starts over.
    {
        RunJournal j;
        // The file's header names another document, so the append discards its contents and writes
        // a new header with just this entry.
        ASSERT_TRUE(j.append(file, QStringLiteral("/docs/other.qlm"), Status::Sent, 5, QStringLiteral("e@x.org")));
    }
    EXPECT_EQ(test::readFile(file), RunJournal::header(QStringLiteral("/docs/other.qlm")) + "S\t5\te@x.org\n");
}

// Every input kept for the fuzzer (seeds, and whatever it once found
// failing) reads without a crash.
TEST(RunJournal, EveryKeptFuzzInputReads)
{
    // Fixture inputs are read in name order. An empty folder fails the test, so the test cannot
    // pass with nothing checked.
    const QDir dir(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/journal"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo &fi : files) {
        SCOPED_TRACE(fi.fileName().toStdString());
        // For most inputs, reading without a crash is the only check. Two seeds also have known
        // contents.
        const RunJournal::Contents c = RunJournal::read(fi.absoluteFilePath());
        if (fi.fileName() == QLatin1String("seed-basic.txt")) {
            EXPECT_EQ(c.entries.size(), 3);
            EXPECT_EQ(c.entries.value(2).address, QStringLiteral("p%c@example.org"));
        }
        if (fi.fileName() == QLatin1String("seed-garbage.txt")) {
            EXPECT_EQ(c.entries, (QList<Entry>{{Status::Sent, 0, "a@b"}}));
            EXPECT_EQ(c.badLines, 5);
        }
    }
}

} // namespace
