#include "platform/TextScan.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace qlm;

namespace {

// Positions before, at and past the 16 characters a block holds, so both
// the block scan and the character loop that ends it are covered.
TEST(TextScan, FindsTheFirstOfTwoCharacters)
{
    struct Case {
        QString text;
        qsizetype from;
        char a, b;
        qsizetype want;
    };
    const QString pad = QString(20, QLatin1Char('.'));
    const Case cases[] = {
        {"", 0, '[', ']', -1},
        {"ab[c", 0, '[', ']', 2},
        {"ab]c[", 0, '[', ']', 2},
        {"ab[c[", 3, '[', ']', 4},
        {"ab[c", 9, '[', ']', -1},
        {"ab[c", -4, '[', ']', 2},
        {pad + "[", 0, '[', ']', 20},
        {pad + "[" + pad, 0, '[', '[', 20},
        {pad + pad + "]", 5, '[', ']', 40},
        // U+015B and U+0141 end in the bytes of "[" and "A": no match in a
        // block or in the loop.
        {QString(20, QChar(0x015B)) + "x" + QChar(0x015B) + "[", 0, '[', ']', 22},
        {QString(5, QLatin1Char('.')) + QChar(0x0141) + pad + "A", 0, 'A', 'A', 26},
        {QString(QChar(0x0141)) + "A", 0, 'A', 'A', 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextScan::indexOfEither(c.text, c.from, c.a, c.b), c.want);
        if (c.a == c.b) {
            EXPECT_EQ(TextScan::indexOf(c.text, c.from, c.a), c.want);
        }
        // The same text as bytes, where it is Latin-1.
        bool latin1 = true;
        for (const QChar ch : c.text)
            latin1 = latin1 && ch.unicode() < 0x80;
        if (latin1) {
            EXPECT_EQ(TextScan::indexOfEither(QByteArrayView(c.text.toLatin1()), c.from, c.a, c.b), c.want);
        }
    }
}

// Every length to a few blocks, with one high byte at every position: the
// prefix stops there and the whole is not ASCII.
TEST(TextScan, AsciiPrefixAndIsAsciiFindEveryHighByte)
{
    for (qsizetype n = 0; n <= 40; ++n) {
        const QByteArray plain(n, 'a');
        EXPECT_EQ(TextScan::asciiPrefix(plain), n);
        EXPECT_TRUE(TextScan::isAscii(plain)) << n;
        for (qsizetype at = 0; at < n; ++at) {
            for (const char high : {'\x80', '\xff'}) {
                QByteArray bytes = plain;
                bytes[at] = high;
                EXPECT_EQ(TextScan::asciiPrefix(bytes), at) << n << " " << at;
                EXPECT_FALSE(TextScan::isAscii(bytes)) << n << " " << at;
            }
        }
    }
}

// Separators in every position of every length to a few blocks.
TEST(TextScan, CountsEveryOccurrence)
{
    for (int n = 0; n <= 40; ++n) {
        QByteArray bytes(n, 'a');
        for (int i = 0; i < n; ++i)
            bytes[i] = i % 3 == 0 ? '\t' : i % 2 ? '\xc9' : 'a';
        EXPECT_EQ(TextScan::count(bytes, '\t'), (n + 2) / 3) << n;
        EXPECT_EQ(TextScan::count(bytes, 'x'), 0) << n;
    }
    // More matches than a byte counter holds.
    const QByteArray tabs(16 * 600 + 5, '\t');
    EXPECT_EQ(TextScan::count(tabs, '\t'), tabs.size());
}

TEST(TextScan, SplitFieldsFillsTheirSlotsAndCountsThem)
{
    // Field 0 to slot 1, field 1 nowhere, field 2 to slot 0, field 3 to slot 2.
    const std::array<int, 4> slot = {1, -1, 0, 2};
    const QByteArray untouched = "untouched";
    const QByteArray x20(20, 'x');
    const QByteArray y17(17, 'y');
    struct Case {
        QByteArray text;
        int count;
        std::array<QByteArray, 3> out;
    };
    const Case cases[] = {
        {"", 1, {untouched, "", untouched}},
        {"a", 1, {untouched, "a", untouched}},
        {"a\tb\tc", 3, {"c", "a", untouched}},
        {"a\tb\tc\td", 4, {"c", "a", "d"}},
        {"a\tb\tc\td\te\tf", 4, {"c", "a", "d"}},
        {"a\t\t\t", 4, {"", "a", ""}},
        {x20 + "\tb\t" + y17 + "\t", 4, {y17, x20, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        std::array<QByteArrayView, 3> out;
        out.fill(untouched);
        EXPECT_EQ(TextScan::splitFields(c.text, '\t', slot, out.data()), c.count);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].toByteArray(), c.out[i]) << i;
    }
}

// Lines end at CR, LF or CR LF, whichever block of the device each byte
// arrives in, and bytes in memory read the same.
TEST(TextScan, LineReaderSplitsAtEveryLineEndAcrossBlocks)
{
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
        qint64 consumed;
    };
    const Case cases[] = {
        {"", {}, 0},
        {"one", {"one"}, 3},
        {"one\r", {"one"}, 4},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}, 7},
        {"\r\n\r\n", {"", ""}, 2},
        {"\n\r\r\n", {"", "", ""}, 3},
        {"x\r\r\ny\n\nz\r", {"x", "", "y", "", "z"}, 8},
        {QByteArray(40, 'q') + "\r\n" + QByteArray(3, 'w'), {QByteArray(40, 'q'), "www"}, 44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        auto linesOf = [&](TextScan::LineReader &reader) {
            QList<QByteArray> out;
            QByteArrayView line;
            while (reader.next(line))
                out.append(line.toByteArray());
            EXPECT_EQ(reader.consumed(), c.consumed);
            EXPECT_FALSE(reader.failed());
            return out;
        };
        TextScan::LineReader memory(c.bytes);
        EXPECT_EQ(linesOf(memory), c.lines);
        for (const qsizetype block : {1, 2, 3, 16, 1 << 20}) {
            SCOPED_TRACE(block);
            QByteArray copy = c.bytes;
            QBuffer device(&copy);
            device.open(QIODevice::ReadOnly);
            TextScan::LineReader reader(device, block);
            EXPECT_EQ(linesOf(reader), c.lines);
        }
    }
}

// Every TAB, CR and LF becomes a blank wherever it falls in a block, and
// nothing else changes, in texts of every length around the block sizes.
TEST(TextScan, BlankSeparatorsReachesEveryByte)
{
    for (int n = 0; n <= 50; ++n) {
        for (int at = 0; at < n; ++at) {
            QByteArray text;
            for (int i = 0; i < n; ++i)
                text += char('a' + i % 26);
            text[at] = "\t\r\n"[at % 3];
            if (at + 17 < n)
                text[at + 17] = '\n';
            QByteArray expected = text;
            expected.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
            TextScan::blankSeparators(text.data(), text.size());
            ASSERT_EQ(text, expected) << n << " " << at;
        }
    }
}

TEST(TextScan, LineWriterKeepsFieldsOnTheirLineAndReportsRefusedWrites)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    {
        // A buffer of 4 bytes: lines pass it, and one longer than it.
        TextScan::LineWriter w(out, 4);
        w.append("key");
        w.tab();
        w.appendField("a\tb\r\nc");
        w.end();
        w.append(QByteArray(10, 'z'));
        w.end();
        EXPECT_TRUE(w.flush());
    }
    EXPECT_EQ(bytes, "key\ta b  c\r" + QByteArray(10, 'z') + "\r");

    QBuffer closed;
    TextScan::LineWriter refused(closed);
    refused.append("x");
    refused.end();
    EXPECT_FALSE(refused.flush());
    EXPECT_TRUE(refused.failed());
}

} // namespace
