// The attachment encoders. Their output is read back by decoders of other
// programs (uudecode, hexbin, macsave, installed by scripts/setup); for the
// AppleSingle family, which has no such decoder here, by a reader written in
// this file from RFC 1740 alone.
#include "platform/FileEncoders.h"
#include "platform/MacRoman.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <vector>

using namespace qlm;
using namespace qlm::FileEncoders;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

// A name with blanks, an apostrophe and accents Mac Roman can hold.
const QString AccentedName = QStringLiteral("Résumé à l'été 2024.dat");
// Every source file gets this modification time, and the MacBinary test recomputes the stored
// timestamp from it.
const QDateTime Modified(QDate(2024, 3, 5), QTime(9, 7, 3));

// Returns n bytes from a 32-bit linear congruential state that wraps modulo 2^32, keeping its top
// byte each step. The same n and seed always give the same contents.
QByteArray pseudoRandom(int n, quint32 seed)
{
    QByteArray out(n, Qt::Uninitialized);
    for (char &c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return out;
}

// label names the sample in SCOPED_TRACE output.
struct Sample {
    const char *label;
    QByteArray bytes;
};

// Contents whose BinHex text fills its last line, so the closing colon has
// to go at its end as a 65th character.
QByteArray fillsTheLastBinHexLine()
{
    // Tries lengths 100 to 399, each seeded by its own length, and keeps the first whose BinHex
    // text ends in a 65-character line: 64 characters plus the colon. That depends on compression
    // and CRC bytes, so the length is searched for, not written down.
    MacFile file;
    file.name = MacRoman::encode(AccentedName);
    for (int n = 100; n < 400; ++n) {
        const QByteArray data = pseudoRandom(n, quint32(n));
        // dataLength must equal the bytes written, or finish fails.
        file.dataLength = quint32(n);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        BinHexEncoder hqx(buffer, file);
        // trimmed drops the final newline, so the last split element is the closing line itself.
        if (hqx.write(data) && hqx.finish() && buffer.data().trimmed().split('\n').last().size() == 65)
            return data;
    }
    ADD_FAILURE() << "no length fills the last line";
    return {};
}

// The contents every format must carry unchanged.
const std::vector<Sample> &samples()
{
    // Built once and shared by every test. PiecesGiveTheSameOutputAsOneWrite takes entries 2 and 3
    // by position, so the order below matters.
    static const std::vector<Sample> s = [] {
        QByteArray marker;
        // The run-length marker alone, doubled, tripled, after a run of
        // another byte, at the limit of one run and past it.
        for (int n : {1, 2, 3, 4, 255, 256, 300}) {
            marker.append('a');
            marker.append(n, char(0x90));
        }
        // A lone marker between two runs of 'b', then one more marker as the very last byte, with
        // nothing after it.
        marker.append(QByteArray(5, 'b') + QByteArray(1, char(0x90)) + QByteArray(5, 'b'));
        marker.append(char(0x90));

        QByteArray runs;
        // The 'x' before each zero run keeps runs from merging. The lengths sit either side of 255
        // and of twice that.
        for (int n : {2, 3, 254, 255, 256, 257, 510, 511, 1000}) {
            runs.append('x');
            runs.append(n, '\0');
        }
        runs.append(700, char(0xFF));

        QByteArray allBytes;
        // All 256 byte values in order, three times, 768 bytes.
        for (int round = 0; round < 3; ++round)
            for (int b = 0; b < 256; ++b)
                allBytes.append(char(b));

        // More than three read blocks, with a run across a block boundary.
        QByteArray large = pseudoRandom(200 * 1024, 7);
        // Taking 65536 as the read block, the marker run covers 65436 to 65735 and crosses the
        // first boundary. The 'r' run covers 131022 to 131621 and crosses the second.
        large.replace(65536 - 100, 300, QByteArray(300, char(0x90)));
        large.replace(2 * 65536 - 50, 600, QByteArray(600, 'r'));

        return std::vector<Sample>{
            {"empty", {}},
            {"one byte", "Z"},
            {"marker runs", marker},
            {"long runs", runs},
            {"all byte values", allBytes},
            {"odd size", pseudoRandom(45 * 7 + 1, 3)}, // 316: neither 45 nor 128 divides it
            {"exactly one line", pseudoRandom(45, 5)},
            {"colon after a full line", fillsTheLastBinHexLine()},
            {"large", large},
        };
    }();
    return s;
}

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a decoder in cwd with stdin from the given file or the null device, so a tool never waits
// on a terminal. It gets 10 seconds to start and 60 to finish; on timeout it is killed and err
// explains why.
ToolRun run(const QString &program, const QStringList &args, const QString &cwd, const QString &stdinFile = {})
{
    ToolRun r;
    QProcess p;
    p.setWorkingDirectory(cwd);
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    else
        p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "did not run or did not finish: " + program.toUtf8();
        return r;
    }
    // A crash also gives -1, so exit code 0 means a normal exit with status 0.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Empty when the program is not on PATH, which the tests turn into a failure with a setup hint.
QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The one file in `dir` whose name ends with `suffix`.
QString onlyFileEndingWith(const QString &dir, const QString &suffix)
{
    // Gives an empty path when none or several files match, so a stray extra output is never read
    // by mistake.
    const QStringList found = QDir(dir).entryList({QLatin1Char('*') + suffix}, QDir::Files);
    return found.size() == 1 ? dir + QLatin1Char('/') + found.first() : QString();
}

std::string hexAround(const QByteArray &a, const QByteArray &b)
{
    // at ends at the first differing index, or at the shorter size when one array is a prefix of
    // the other.
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(at) + ": " + a.mid(at, 8).toHex(' ').toStdString() + " vs " +
           b.mid(at, 8).toHex(' ').toStdString();
}

// Compares the whole arrays but prints only the hexAround summary, as printing hundreds of
// kilobytes would bury the difference.
#define EXPECT_SAME_BYTES(actual, expected) \
    EXPECT_TRUE((actual) == (expected)) << hexAround(actual, expected)

// Each sample gets a fresh source folder and output folder under one temporary directory. count
// only grows, so no two calls share a folder.
class FileEncodersDecode : public ::testing::Test {
protected:
    QString source(const Sample &s)
    {
        const QString folder = dir.filePath(QStringLiteral("src-%1").arg(++count));
        // The source keeps the accented name, so each encoder must carry it into its output for
        // the decoders to recreate.
        const QString path = folder + QLatin1Char('/') + AccentedName;
        EXPECT_TRUE(writeFile(path, s.bytes));
        QFile f(path);
        // The time is set after writing, since writing the contents would change it.
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(Modified, QFileDevice::FileModificationTime));
        return path;
    }
    QString scratch()
    {
        const QString path = dir.filePath(QStringLiteral("out-%1").arg(++count));
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir dir;
    int count = 0;
};

} // namespace

// The second argument seeds the CRC, so "1234" then "56789" chained equals one pass over
// "123456789". The empty input gives the initial 0.
TEST(FileEncodersCrc, KnownVectorsAndChaining)
{
    EXPECT_EQ(crc16(""), 0x0000);
    EXPECT_EQ(crc16("123456789"), 0x31C3);
    EXPECT_EQ(crc16("56789", crc16("1234")), 0x31C3);
    // A message followed by its own CRC leaves zero: what BinHex readers check.
    const QByteArray withCrc = QByteArray("123456789") + char(0x31) + char(0xC3);
    EXPECT_EQ(crc16(withCrc), 0x0000);
}

// Long names are cut so name and extension fit in 31 characters: 27 characters plus ".bin" make
// 31. A short name such as foto.jpg gains the extension whole.
TEST(FileEncodersNames, CopiesKeepAtMost31Characters)
{
    const QString longName = QStringLiteral("una fotografia molto lunga delle vacanze.jpg");
    const struct {
        QString name;
        Encoding encoding;
        QString copy;
    } cases[] = {
        {longName, Encoding::MacBinary, QStringLiteral("una fotografia molto lunga .bin")},
        {longName, Encoding::BinHex, QStringLiteral("una fotografia molto lunga .hqx")},
        {longName, Encoding::AppleSingle, QStringLiteral("una fotografia molto lunga .as")},
        {longName, Encoding::AppleDouble, QStringLiteral("una fotografia molto lunga .ad")},
        {longName, Encoding::UUEncode, QStringLiteral("una fotografia molto lunga d.uu")},
        {QStringLiteral("foto.jpg"), Encoding::BinHex, QStringLiteral("foto.jpg.hqx")},
        // The 27th character would be half of an emoji: it goes whole.
        {QString(26, QLatin1Char('a')) + QStringLiteral("😀b"), Encoding::MacBinary,
         QString(26, QLatin1Char('a')) + QStringLiteral(".bin")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + extension(c.encoding).toStdString());
        EXPECT_EQ(copyName(c.name, c.encoding).toStdString(), c.copy.toStdString());
        // size() counts UTF-16 units. In the emoji case the surrogate pair is dropped, leaving 26
        // + 4 = 30.
        EXPECT_LE(copyName(c.name, c.encoding).size(), 31);
    }
}

TEST_F(FileEncodersDecode, UudecodeGetsBackEveryByte)
{
    const QString uudecode = tool("uudecode");
    ASSERT_FALSE(uudecode.isEmpty()) << "uudecode (sharutils) is not installed: run scripts/setup";
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.label);
        const QString src = source(s);
        const QString out = scratch();
        const QString encoded = out + QStringLiteral("/copy.uu");
        QString error;
        ASSERT_TRUE(encodeFile(Encoding::UUEncode, src, encoded, {}, &error)) << error.toStdString();

        const QByteArray text = readFile(encoded);
        // The header carries mode 644 and the accented name as UTF-8 bytes.
        EXPECT_TRUE(text.startsWith("begin 644 " + AccentedName.toUtf8() + '\n'));
        // The line holding only a backtick is the zero-length line that precedes end.
        EXPECT_TRUE(text.endsWith("\n`\nend\n"));
        // 61 is one length character plus 60 characters for 45 bytes (45 / 3 × 4).
        for (const QByteArray &line : text.split('\n'))
            EXPECT_LE(line.size(), 61) << "longer than a 45-byte line: " << line.toStdString();

        // Without -o the decoder names the file from the "begin" line.
        const ToolRun r = run(uudecode, {encoded}, out);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_SAME_BYTES(readFile(out + QLatin1Char('/') + AccentedName), s.bytes);
    }
}

TEST_F(FileEncodersDecode, HexbinGetsBackForksNameTypeAndCreator)
{
    const QString hexbin = tool("hexbin");
    ASSERT_FALSE(hexbin.isEmpty()) << "hexbin (macutils) is not installed: run scripts/setup";
    const MacInfo info{{}, "TEXT", "ttxt"};
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.label);
        const QString src = source(s);
        const QString out = scratch();
        const QString encoded = out + QStringLiteral("/copy.hqx");
        QString error;
        ASSERT_TRUE(encodeFile(Encoding::BinHex, src, encoded, info, &error)) << error.toStdString();

        const QByteArray text = readFile(encoded);
        // Text before the first colon line is allowed. Every line from there except the last must
        // be exactly 64 characters.
        ASSERT_TRUE(text.startsWith("(This file must be converted with BinHex 4.0)\n"));
        const QList<QByteArray> lines = text.trimmed().split('\n');
        qsizetype first = 0;
        while (first < lines.size() && !lines.at(first).startsWith(':'))
            ++first;
        ASSERT_LT(first, lines.size());
        for (qsizetype i = first; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines.at(i).size(), 64) << "line " << i;
        // The last line holds at least one character plus the closing colon, and at most 64 plus
        // the colon.
        EXPECT_TRUE(lines.last().endsWith(':') && lines.last().size() >= 2 && lines.last().size() <= 65);

        // -3 writes the forks as separate files, and the .info file as a
        // MacBinary header, so name and codes can be checked as well.
        const ToolRun r = run(hexbin, {QStringLiteral("-3"), encoded}, out);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_SAME_BYTES(readFile(onlyFileEndingWith(out, QStringLiteral(".data"))), s.bytes);
        // The source has no resource fork, so the decoded one must be empty.
        EXPECT_EQ(readFile(onlyFileEndingWith(out, QStringLiteral(".rsrc"))), QByteArray());
        const QByteArray infoHeader = readFile(onlyFileEndingWith(out, QStringLiteral(".info")));
        ASSERT_GE(infoHeader.size(), 128);
        // In the MacBinary-style .info header, byte 1 is the name length and the Mac Roman name
        // starts at byte 2. Bytes 65 to 72 hold type then creator.
        EXPECT_EQ(MacRoman::decode(infoHeader.mid(2, quint8(infoHeader[1]))), AccentedName);
        EXPECT_EQ(infoHeader.mid(65, 8), "TEXTttxt");
    }
}

TEST_F(FileEncodersDecode, MacsaveGetsBackForksNameAndDate)
{
    const QString macsave = tool("macsave");
    ASSERT_FALSE(macsave.isEmpty()) << "macsave (macutils) is not installed: run scripts/setup";
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.label);
        const QString src = source(s);
        const QString out = scratch();
        const QString encoded = out + QStringLiteral("/copy.bin");
        QString error;
        ASSERT_TRUE(encodeFile(Encoding::MacBinary, src, encoded, {}, &error)) << error.toStdString();

        const QByteArray bin = readFile(encoded);
        // A 316-byte fork gives 128 + 384 = 512: the header plus the fork padded to a multiple of
        // 128. The empty sample gives the 128-byte header alone.
        EXPECT_EQ(bin.size(), 128 + (s.bytes.size() + 127) / 128 * 128) << "data fork padded to 128";
        // mBIN at 102 and bytes 130 and 129 at 122 and 123 mark MacBinary III.
        EXPECT_EQ(bin.mid(102, 4), "mBIN");
        EXPECT_EQ(quint8(bin[122]), 130);
        EXPECT_EQ(quint8(bin[123]), 129);
        // macsave reads neither the CRC nor the dates, so they are checked here.
        EXPECT_EQ(crc16(bin.left(124)), quint16(quint8(bin[124]) << 8 | quint8(bin[125])));
        // The CRC covers bytes 0 to 123 and sits big-endian in 124 and 125. The date at 95 counts
        // local wall-clock seconds from the Mac epoch, as days times 86400 plus seconds into the
        // day, with no time-zone shift.
        const quint32 wallClockSince1904 = quint32(QDate(1904, 1, 1).daysTo(Modified.date()) * 86400 +
                                                   QTime(0, 0).secsTo(Modified.time()));
        // Comparing as 8 hex digits reads the four stored bytes as big-endian.
        EXPECT_EQ(bin.mid(95, 4).toHex(), QByteArray::number(wallClockSince1904, 16).rightJustified(8, '0'));

        // macsave takes the encoded file on standard input.
        const ToolRun r = run(macsave, {QStringLiteral("-3")}, out, encoded);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_SAME_BYTES(readFile(onlyFileEndingWith(out, QStringLiteral(".data"))), s.bytes);
        EXPECT_EQ(readFile(onlyFileEndingWith(out, QStringLiteral(".rsrc"))), QByteArray());
        const QByteArray infoHeader = readFile(onlyFileEndingWith(out, QStringLiteral(".info")));
        ASSERT_GE(infoHeader.size(), 128);
        EXPECT_EQ(MacRoman::decode(infoHeader.mid(2, quint8(infoHeader[1]))), AccentedName);
        EXPECT_EQ(infoHeader.mid(65, 8), "????????");
    }
}

namespace {

// RFC 1740 read from scratch: header, entry table, entries.
struct AppleFile {
    quint32 magic = 0;
    quint32 version = 0;
    std::map<quint32, QByteArray> entries;
    std::string problem;
};

quint32 bigEndian(const QByteArray &b, qsizetype at, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// Parses the 26-byte fixed header and the 12-byte descriptors (id, offset, length), storing each
// entry's bytes by id. Problems that leave the layout readable are noted and parsing goes on, so
// the last one noted is kept. Problems that would read out of bounds return at once.
AppleFile readAppleFile(const QByteArray &b)
{
    AppleFile f;
    if (b.size() < 26) {
        f.problem = "shorter than the fixed header";
        return f;
    }
    f.magic = bigEndian(b, 0, 4);
    f.version = bigEndian(b, 4, 4);
    if (b.mid(8, 16) != QByteArray(16, '\0'))
        f.problem = "filler not zero";
    // The entry count is two bytes, so at most 65535 and the table at most 786420 bytes.
    const quint32 count = bigEndian(b, 24, 2);
    if (b.size() < 26 + 12 * qsizetype(count)) {
        f.problem = "entry table runs past the end";
        return f;
    }
    qsizetype end = 26 + 12 * qsizetype(count);
    std::vector<std::pair<quint32, quint32>> spans;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = bigEndian(b, 26 + 12 * i, 4);
        const quint32 offset = bigEndian(b, 30 + 12 * i, 4);
        const quint32 length = bigEndian(b, 34 + 12 * i, 4);
        if (id == 0 || f.entries.count(id))
            f.problem = "entry id 0 or twice";
        // An entry may neither start inside the header or table nor end past the file. The sum is
        // taken in qsizetype, so a length near 2^32 cannot wrap it.
        if (offset < 26 + 12 * count || qsizetype(offset) + length > b.size()) {
            f.problem = "entry outside the file";
            return f;
        }
        // Two non-empty spans overlap when each starts before the other ends. With offset 100,
        // length 10 and a span at 105, length 5, 100 < 110 and 105 < 110, so they overlap. Empty
        // entries overlap nothing.
        for (const auto &[o, l] : spans)
            if (length && l && offset < o + l && o < offset + length)
                f.problem = "entries overlap";
        spans.push_back({offset, length});
        f.entries[id] = b.mid(offset, length);
        end = std::max<qsizetype>(end, offset + length);
    }
    // end is the furthest byte any entry uses, counted from the table's end, so trailing padding
    // counts as a problem.
    if (end != b.size())
        f.problem = "bytes after the last entry";
    return f;
}

} // namespace

TEST_F(FileEncodersDecode, AppleSingleAndDoubleFollowRfc1740)
{
    const MacInfo info{{}, "PDF ", "CARO"};
    // Finder info is 32 bytes: type and creator, then 24 zero bytes.
    const QByteArray finderInfo = "PDF CARO" + QByteArray(24, '\0');
    const QByteArray macName = MacRoman::encode(AccentedName);
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.label);
        const QString src = source(s);
        const QString out = scratch();
        QString error;

        ASSERT_TRUE(encodeFile(Encoding::AppleSingle, src, out + QStringLiteral("/a.as"), info, &error))
            << error.toStdString();
        const AppleFile single = readAppleFile(readFile(out + QStringLiteral("/a.as")));
        EXPECT_EQ(single.problem, "");
        // Entry ids 1, 2, 3 and 9 are the RFC 1740 data fork, resource fork, real name and Finder
        // info. The resource fork must be present but empty.
        EXPECT_EQ(single.magic, 0x00051600u);
        EXPECT_EQ(single.version, 0x00020000u);
        ASSERT_EQ(single.entries.size(), 4u);
        EXPECT_SAME_BYTES(single.entries.at(1), s.bytes);
        EXPECT_EQ(single.entries.at(2), QByteArray());
        EXPECT_EQ(single.entries.at(3), macName);
        EXPECT_EQ(single.entries.at(9), finderInfo);

        ASSERT_TRUE(encodeFile(Encoding::AppleDouble, src, out + QStringLiteral("/a.ad"), info, &error))
            << error.toStdString();
        const AppleFile header = readAppleFile(readFile(out + QStringLiteral("/a.ad")));
        EXPECT_EQ(header.problem, "");
        EXPECT_EQ(header.magic, 0x00051607u);
        EXPECT_EQ(header.version, 0x00020000u);
        EXPECT_EQ(header.entries.count(1), 0u) << "the data fork travels on its own";
        // Besides name and Finder info, exactly one more entry is expected, and its contents go
        // unchecked.
        EXPECT_EQ(header.entries.size(), 3u);
        EXPECT_EQ(header.entries.at(3), macName);
        EXPECT_EQ(header.entries.at(9), finderInfo);
    }
}

// The building blocks take data in pieces of any size: the pieces must not
// show in the output, wherever they cut a line or a run.
TEST(FileEncodersStreams, PiecesGiveTheSameOutputAsOneWrite)
{
    // The marker and long-run samples joined by 500 random bytes, so runs meet both line ends and
    // piece edges.
    const QByteArray data = samples().at(2).bytes + pseudoRandom(500, 11) + samples().at(3).bytes;
    MacFile file;
    file.name = "piece";
    file.dataLength = quint32(data.size());

    // Only the chosen encoder is fed and finished.
    const auto encodeInPieces = [&](bool binHex, qsizetype piece) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        UuEncoder uu(buffer, "piece");
        BinHexEncoder hqx(buffer, file);
        for (qsizetype at = 0; at < data.size(); at += piece) {
            // The last piece is cut to what is left, so sliced never reaches past the end.
            const QByteArrayView part = QByteArrayView(data).sliced(at, std::min(piece, data.size() - at));
            EXPECT_TRUE(binHex ? hqx.write(part) : uu.write(part));
        }
        EXPECT_TRUE(binHex ? hqx.finish() : uu.finish());
        return buffer.data();
    };
    for (const bool binHex : {false, true}) {
        SCOPED_TRACE(binHex ? "BinHex" : "uuencode");
        const QByteArray whole = encodeInPieces(binHex, data.size());
        // 44, 45 and 46 straddle a 45-byte uuencode line. 254 and 256 fall either side of 255 for
        // runs.
        for (const qsizetype piece : {1, 2, 44, 45, 46, 254, 256, 1000}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(encodeInPieces(binHex, piece), whole);
        }
    }
}

// The data fork length is fixed before any write. Too few bytes fail at finish, and too many fail
// at the write that goes over.
TEST(FileEncodersStreams, BinHexRefusesADataForkOfAnotherLength)
{
    MacFile file;
    file.name = "short";
    file.dataLength = 10;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        BinHexEncoder hqx(buffer, file);
        EXPECT_TRUE(hqx.write("12345"));
        EXPECT_FALSE(hqx.finish()) << "five bytes missing";
    }
    {
        BinHexEncoder hqx(buffer, file);
        EXPECT_FALSE(hqx.write("0123456789A")) << "one byte too many";
        EXPECT_FALSE(hqx.finish());
    }
}

TEST(FileEncodersFiles, FailuresLeaveTheDestinationAsItWas)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("copy.hqx"));
    ASSERT_TRUE(writeFile(dest, "previous copy"));
    // Each encoding is tried with a missing file and with a folder as source. Both must fail with
    // a message and leave the old destination unchanged.
    for (const Encoding e : {Encoding::UUEncode, Encoding::MacBinary, Encoding::BinHex, Encoding::AppleSingle,
                             Encoding::AppleDouble}) {
        SCOPED_TRACE(extension(e).toStdString());
        for (const QString &src : {dir.filePath(QStringLiteral("missing")), dir.path()}) {
            QString error;
            EXPECT_FALSE(encodeFile(e, src, dest, {}, &error));
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(readFile(dest), "previous copy");
        }
    }
    // A folder that cannot be written to.
    QString error;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("ok")), "data"));
    // A destination under folders that do not exist must fail with a message too.
    EXPECT_FALSE(encodeFile(Encoding::BinHex, dir.filePath(QStringLiteral("ok")),
                            dir.filePath(QStringLiteral("no/such/folder/copy.hqx")), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FileEncodersFiles, ASuccessReplacesTheOldCopyAndCallsTheBlockHook)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("big"));
    ASSERT_TRUE(writeFile(src, pseudoRandom(300 * 1024, 1)));
    const QString dest = dir.filePath(QStringLiteral("big.uu"));
    ASSERT_TRUE(writeFile(dest, "previous copy"));
    int blocks = 0;
    // The error pointer may be null. The sixth argument runs once per read block, and 300 KiB
    // needs more than one.
    ASSERT_TRUE(encodeFile(Encoding::UUEncode, src, dest, {}, nullptr, [&blocks] { ++blocks; }));
    EXPECT_TRUE(readFile(dest).startsWith("begin 644 big\n"));
    EXPECT_GT(blocks, 1) << "a large file is read in more than one block";
}

TEST(FileEncodersCopies, PrivateFolderWithOneSubfolderPerSource)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("one/foto.jpg"));
    const QString b = dir.filePath(QStringLiteral("two/foto.jpg"));
    ASSERT_TRUE(writeFile(a, "first"));
    ASSERT_TRUE(writeFile(b, "second"));

    QString folder;
    {
        // The copies folder is readable only by its owner. Each source gets its own subfolder, so
        // same-named files keep separate copies, and the folder is removed when the object is
        // destroyed.
        EncodedCopies copies;
        ASSERT_TRUE(copies.isValid());
        folder = copies.path();
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                     QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                  QFile::Permissions());

        const QString copyA = copies.encode(Encoding::UUEncode, a);
        const QString copyB = copies.encode(Encoding::UUEncode, b);
        ASSERT_FALSE(copyA.isEmpty());
        ASSERT_FALSE(copyB.isEmpty());
        EXPECT_NE(copyA, copyB);
        EXPECT_EQ(QFileInfo(copyA).fileName(), QStringLiteral("foto.jpg.uu"));
        EXPECT_EQ(QFileInfo(copyB).fileName(), QStringLiteral("foto.jpg.uu"));
        EXPECT_TRUE(copyA.startsWith(folder + QLatin1Char('/')));
        EXPECT_TRUE(readFile(copyA).contains("begin 644 foto.jpg"));
        EXPECT_NE(readFile(copyA), readFile(copyB));

        // Encoding the same source again replaces its copy.
        EXPECT_EQ(copies.encode(Encoding::UUEncode, a), copyA);
        // For the same source, another encoding points into the same subfolder with the other
        // extension.
        EXPECT_EQ(copies.pathFor(a, Encoding::BinHex), QFileInfo(copyA).path() + QStringLiteral("/foto.jpg.hqx"));

        QString error;
        // A missing source gives an empty path and fills error.
        EXPECT_TRUE(copies.encode(Encoding::BinHex, dir.filePath(QStringLiteral("gone")), {}, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the copies go with the object";
}
