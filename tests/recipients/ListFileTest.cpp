/*
 * Tests reading and writing the tab-separated recipient list file, between bytes or devices and a
 * ListBox whose addresses are kept in an AddressIndex. The helper load reads the bytes and copies
 * the cells and the tick of each row into Loaded. The helpers line and fullLine build file lines,
 * where fullLine gives the full layout: first name, surname, company, address, 20 options and a
 * tick field in which "X" marks an unticked row. The read tests cover header skipping, address
 * cleaning and refusal, duplicates and cancelling. The write tests check the header taken from the
 * tags, the blanking of TAB, CR and LF, the CR line ends, and the exact bytes on the small, the
 * large and the refused paths.
 */
#include "recipients/ListFile.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace qlm {
namespace {

// A default-built Columns gives the ListBox column of each field, so the tests address cells by
// role rather than by number.
constexpr ListFile::Columns kCols;

// One row as read back; opt20 is the cell at column opt1 + 19.
struct Loaded {
    QString first, surname, email, company, opt1, opt20;
    bool checked;
};

// checkDuplicates defaults to false, so addresses already in the index still load; picture is set
// to 1 so the tests can check that every row receives it.
std::vector<Loaded> load(const QByteArray &bytes, ListBox &list, AddressIndex &index, bool checkDuplicates = false)
{
    ListFile::ReadOptions o;
    o.checkDuplicates = checkDuplicates;
    o.picture = 1;
    ListFile::read(bytes, list, index, o);
    std::vector<Loaded> out;
    for (int r = 0; r < list.rowCount(); ++r)
        out.push_back({list.cell(r, kCols.firstName), list.cell(r, kCols.surname), list.cell(r, kCols.email),
                       list.cell(r, kCols.company), list.cell(r, kCols.opt1), list.cell(r, kCols.opt1 + 19),
                       list.cellCheck(r)});
    return out;
}

QByteArray line(QStringList fields) { return fields.join(QLatin1Char('\t')).toUtf8(); }

// This gives 25 fields: four fixed ones, o1 to o20, then the tick.
QByteArray fullLine(const QString &first, const QString &email, const QString &tick)
{
    QStringList f{first, QStringLiteral("Rossi"), QStringLiteral("ACME"), email};
    for (int i = 1; i <= 20; ++i)
        f << QStringLiteral("o%1").arg(i);
    f << tick;
    return line(f);
}

// The header has only six fields; the test below expects it never to become a row.
const QByteArray kHeader = line({"Nome", "Cognome", "Azienda", "Indirizzo E-Mail", "Città", "Cap"});

TEST(ListFileRead, LinesBecomeRowsByTheirFields)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        std::vector<Loaded> rows;
    };
    // In the third case the address is found in another field: Dario's comes from the third field
    // and Ezio's from the second, and each field still fills its own column too, as Dario's
    // company and Ezio's surname show. Among the bad addresses, "g@x" and "h@@x.it" are refused
    // while the long domain "agency" is kept.
    const Case cases[] = {
        {"all 25 fields, X unticks", kHeader + "\r" + fullLine("Anna", "anna@x.it", "X") + "\r" +
                                         fullLine("Bea", "bea@x.it", "") + "\r",
         {{"Anna", "Rossi", "anna@x.it", "ACME", "o1", "o20", false},
          {"Bea", "Rossi", "bea@x.it", "ACME", "o1", "o20", true}}},
        {"four fields: empty options, ticked", line({"Carla", "Bianchi", "Ditta", "carla@x.it"}) + "\n",
         {{"Carla", "Bianchi", "carla@x.it", "Ditta", "", "", true}}},
        {"third field when the fourth is no address",
         line({"Dario", "Verdi", "dario@x.it", "ufficio"}) + "\r\n" + line({"Ezio", "ezio@x.it"}),
         {{"Dario", "Verdi", "dario@x.it", "dario@x.it", "", "", true},
          {"Ezio", "ezio@x.it", "ezio@x.it", "", "", "", true}}},
        {"the header is never a row, nor a line without address",
         kHeader + "\r" + line({"Nome", "Cognome", "Azienda", "Indirizzo E-Mail"}) + "\r" + "senza indirizzo\r\r",
         {}},
        {"the address is cleaned", line({"Fede", "", "", " <fede@x.it>, "}),
         {{"Fede", "", "fede@x.it", "", "", "", true}}},
        {"bad addresses are skipped", line({"G", "", "", "g@x"}) + "\r" + line({"H", "", "", "h@@x.it"}) + "\r" +
                                          line({"I", "", "", "i@x.agency"}),
         {{"I", "", "i@x.agency", "", "", "", true}}},
    };
    for (const Case &c : cases) {
        ListBox list;
        AddressIndex index;
        const auto rows = load(c.bytes, list, index);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Loaded &a = rows[i];
            const Loaded &e = c.rows[i];
            EXPECT_EQ((QStringList{a.first, a.surname, a.email, a.company, a.opt1, a.opt20}),
                      (QStringList{e.first, e.surname, e.email, e.company, e.opt1, e.opt20}))
                << c.what << " row " << i;
            EXPECT_EQ(a.checked, e.checked) << c.what << " row " << i;
            EXPECT_EQ(list.rowPicture(int(i)), 1);
            // A recipient row is expected to carry children, so the tree can expand it.
            EXPECT_TRUE(list.hasChildren(int(i))) << "a recipient row can be expanded";
        }
    }
}

TEST(ListFileRead, DuplicatesAreRefusedOnlyWhenAsked)
{
    // The second address differs from the first only in letter case, and the index already holds
    // the first.
    const QByteArray bytes = line({"A", "", "", "a@x.it"}) + "\r" + line({"B", "", "", "A@X.IT"}) + "\r";
    for (const bool check : {false, true}) {
        ListBox list;
        AddressIndex index;
        index.add(QStringLiteral("a@x.it"));
        const auto rows = load(bytes, list, index, check);
        // With the check on, both lines are refused, because the index matches regardless of case;
        // with it off, both load.
        EXPECT_EQ(rows.size(), check ? 0u : 2u) << check;
        EXPECT_TRUE(index.hasKey(QStringLiteral("a@X.it")));
    }
}

TEST(ListFileRead, CancelKeepsTheRowsReadSoFar)
{
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += line({"N", "", "", QStringLiteral("n%1@x.it").arg(i)}) + "\r";
    ListBox list;
    AddressIndex index;
    int polls = 0;
    ListFile::ReadOptions o;
    // The stop is asked for on the third poll. Ten lines with no header leave three rows, so the
    // line read before a poll that returns true is kept.
    o.cancelled = [&polls] { return ++polls == 3; };
    const ListFile::ReadResult r = ListFile::read(bytes, list, index, o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(list.rowCount(), 3);
}

TEST(ListFileWrite, HeaderRowsAndUntickedMark)
{
    ListBox list;
    std::array<QString, 21> tags;
    for (int i = 1; i <= 20; ++i)
        tags[size_t(i)] = QStringLiteral("T%1").arg(i);
    // The list holds 28 cells per row, but column 25 ("Sent") is not part of the file. Row 0 is
    // never ticked, so it gets "X"; row 1 is ticked; row 2 is left out by the row filter.
    QStringList cells(28);
    cells[kCols.firstName] = QStringLiteral("Anna\tMaria");
    cells[kCols.surname] = QStringLiteral("Rossi");
    cells[kCols.email] = QStringLiteral("anna@x.it");
    cells[kCols.opt1] = QStringLiteral("primo");
    cells[kCols.opt1 + 19] = QStringLiteral("ultimo\rriga");
    cells[kCols.company] = QStringLiteral("Ditta");
    cells[25] = QStringLiteral("Sent");
    list.addFolder(cells);
    list.addFolder({QString(), QStringLiteral("Bea"), QString(), QStringLiteral("bea@x.it")});
    list.setCellCheck(1, true);
    list.addFolder({QString(), QStringLiteral("Salta"), QString(), QStringLiteral("salta@x.it")});

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ListFile::write(out, list, tags, [](int row) { return row < 2; }));
    const QList<QByteArray> lines = out.data().split('\r');
    // Splitting on CR leaves an empty fourth piece, which shows that every line, the last one
    // included, ends in CR.
    ASSERT_EQ(lines.size(), 4) << "header, two rows, nothing after the last CR";
    EXPECT_EQ(lines[0], "Nome\tCognome\tAzienda\tIndirizzo E-Mail\tT1\tT2\tT3\tT4\tT5\tT6\tT7\tT8\tT9\tT10\tT11\t"
                        "T12\tT13\tT14\tT15\tT16\tT17\tT18\tT19\tT20");
    // The TAB in the first name and the CR in option 20 become spaces. Options 2 to 19 are empty,
    // which gives 19 tabs between "primo" and "ultimo riga".
    EXPECT_EQ(lines[1], "Anna Maria\tRossi\tDitta\tanna@x.it\tprimo" + QByteArray(19, '\t') + "ultimo riga\tX");
    // Bea's line has 21 tabs after the address: 20 options plus an empty tick field, because her
    // row is ticked.
    EXPECT_EQ(lines[2], "Bea\t\t\tbea@x.it" + QByteArray(21, '\t'));
    EXPECT_TRUE(lines[3].isEmpty());
}

// Every line of a list is written exactly, whether the list is small enough
// for one thread or large enough to be formatted by several: cells beyond
// Latin-1, accents, separators within cells (at every place of a 16-byte
// block), empty cells between full ones, rows left out and unticked rows.
TEST(ListFileWrite, LinesAreExactOnEveryPath)
{
    std::array<QString, 21> tags;
    for (int i = 1; i <= 20; ++i)
        tags[size_t(i)] = QStringLiteral("Campo %1").arg(i);
    const QStringList odd{QStringLiteral("Łukasz"), QStringLiteral("東京\t支店"), QStringLiteral("Niccolò"),
                          QStringLiteral("a\r\nb"), QString()};
    // The 40-row list stays on one thread, while 30000 rows take the several-thread path,
    // according to the comment above.
    for (const int rows : {40, 30000}) {
        SCOPED_TRACE(rows);
        ListBox list;
        QByteArray expected = "Nome\tCognome\tAzienda\tIndirizzo E-Mail";
        for (int i = 1; i <= 20; ++i)
            expected += "\tCampo " + QByteArray::number(i);
        expected += '\r';
        const auto blanked = [](QString s) {
            for (QChar &c : s)
                if (c == u'\t' || c == u'\r' || c == u'\n')
                    c = u' ';
            return s.toUtf8();
        };
        for (int i = 0; i < rows; ++i) {
            QStringList cells(28);
            cells[kCols.firstName] = odd[i % odd.size()] + QString::number(i);
            cells[kCols.surname] = i % 3 ? QStringLiteral("Rossi") : QString();
            // A company of i % 37 letters ending in TAB or LF moves a separator through every
            // place of a 16-byte block.
            cells[kCols.company] = QString(i % 37, u'x') + (i % 2 ? QStringLiteral("\t") : QStringLiteral("\n"));
            cells[kCols.email] = QStringLiteral("u%1@example.org").arg(i);
            cells[kCols.opt1 + i % 20] = odd[(i + 1) % odd.size()];
            cells[25] = QStringLiteral("Sent"); // never written
            list.addFolder(cells);
            // Every fourth row is unticked, so its expected tick field is "X".
            list.setCellCheck(i, i % 4 != 0);
            // Rows with i % 9 == 4 are still added to the list, but the filter given to write
            // drops them, so they stay out of expected.
            if (i % 9 == 4)
                continue; // left out below
            QList<QByteArray> fields;
            for (const int c : {kCols.firstName, kCols.surname, kCols.company, kCols.email})
                fields << blanked(cells[c]);
            for (int k = 0; k < 20; ++k)
                fields << blanked(cells[kCols.opt1 + k]);
            fields << (i % 4 ? QByteArray() : QByteArray("X"));
            expected += fields.join('\t') + '\r';
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(ListFile::write(out, list, tags, [](int row) { return row % 9 != 4; }));
        // The sizes are compared first, and equality is then checked as a plain bool, so a failure
        // does not print both large buffers.
        ASSERT_EQ(out.data().size(), expected.size());
        EXPECT_TRUE(out.data() == expected);
    }
}

// A device that takes limit bytes and then refuses every write.
class FullDisk : public QIODevice {
public:
    // The device opens itself for writing.
    explicit FullDisk(qint64 limit) : m_left(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A write larger than what remains is refused whole rather than cut short, so after limit
    // bytes every later write returns -1.
    qint64 writeData(const char *, qint64 len) override
    {
        if (len > m_left)
            return -1;
        m_left -= len;
        return len;
    }

private:
    qint64 m_left;
};

// Large lists are written by two threads and read in two parts at once:
// the rows, their order, their ticks and the index must be those of the
// plain one-thread reading, wherever the parts meet.
TEST(ListFileLarge, TwoThreadWritingAndReadingGiveTheSameRows)
{
    constexpr int rows = 80000; // past the two-thread thresholds of both ways
    ListBox list;
    ListBox::RowBatch batch;
    std::array<QByteArray, 28> cells;
    std::array<QByteArrayView, 28> views;
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        cells[kCols.firstName] = i % 7 ? "Nome" + n : "Niccolò" + n;
        cells[kCols.surname] = "Cognome" + n;
        cells[kCols.company] = "Ditta " + n;
        // Some addresses only the slow cleaning path takes.
        cells[kCols.email] = i % 11 ? "utente" + n + "@example.org" : "\"utente" + n + "@example.org\"";
        for (int k = 0; k < 4; ++k)
            cells[size_t(kCols.opt1 + k)] = "Via Roma " + n;
        for (size_t c = 0; c < cells.size(); ++c)
            views[c] = cells[c];
        // The middle value follows i % 10 != 0, matching the expected count of ticked rows, rows -
        // rows / 10 = 72000.
        batch.add(views.data(), int(views.size()), {true, i % 10 != 0, 0});
    }
    list.appendRows(batch);
    std::array<QString, 21> tags;

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(ListFile::write(file, list, tags, [](int) { return true; }));
    file.flush();
    // The file must pass 8 MiB, so the reads below also see large input.
    ASSERT_GT(file.size(), qint64(8) << 20);
    file.seek(0);
    const QByteArray bytes = file.readAll();

    const auto same = [&](const ListBox &back, const AddressIndex &index, const char *what) {
        ASSERT_EQ(back.rowCount(), rows) << what;
        // Every 997th row is sampled, and the last row is checked separately below.
        for (int r = 0; r < rows; r += 997) {
            for (const int c : {kCols.firstName, kCols.surname, kCols.company, kCols.opt1 + 3})
                EXPECT_EQ(back.cell(r, c), list.cell(r, c)) << what << " row " << r;
            EXPECT_EQ(back.cell(r, kCols.email), QStringLiteral("utente%1@example.org").arg(r)) << what;
            EXPECT_EQ(back.cellCheck(r), list.cellCheck(r)) << what << " row " << r;
        }
        EXPECT_EQ(back.cell(rows - 1, kCols.email), QStringLiteral("utente%1@example.org").arg(rows - 1)) << what;
        EXPECT_EQ(index.count(), rows) << what;
        // The index is looked up with the local part in capitals, so a match shows that keys
        // ignore letter case.
        EXPECT_TRUE(index.hasKey(QStringLiteral("UTENTE%1@example.org").arg(rows - 1))) << what;
    };
    struct Way {
        const char *what;
        std::function<ListFile::ReadResult(ListBox &, AddressIndex &, const ListFile::ReadOptions &)> read;
    };
    // Turning each CR into CR LF checks that two-byte line ends give the same rows wherever the
    // parts meet.
    QByteArray crlf = bytes;
    crlf.replace("\r", "\r\n");
    const Way ways[] = {
        {"mapped file", [&](ListBox &l, AddressIndex &x, const ListFile::ReadOptions &o) {
             file.seek(0);
             return ListFile::read(file, l, x, o);
         }},
        {"bytes", [&](ListBox &l, AddressIndex &x, const ListFile::ReadOptions &o) {
             return ListFile::read(bytes, l, x, o);
         }},
        {"CR LF bytes", [&](ListBox &l, AddressIndex &x, const ListFile::ReadOptions &o) {
             return ListFile::read(crlf, l, x, o);
         }},
        {"one thread, duplicate check", [&](ListBox &l, AddressIndex &x, ListFile::ReadOptions o) {
             o.checkDuplicates = true;
             return ListFile::read(bytes, l, x, o);
         }},
    };
    for (const Way &w : ways) {
        ListBox back;
        AddressIndex index;
        int many = 0;
        ListFile::ReadOptions o;
        o.manyLines = [&many] { ++many; };
        const ListFile::ReadResult r = w.read(back, index, o);
        EXPECT_EQ(r.rows, rows) << w.what;
        EXPECT_EQ(r.checked, rows - rows / 10) << w.what;
        // lines counts the header too, so it is one more than the number of rows.
        EXPECT_EQ(r.lines, rows + 1) << w.what;
        // manyLines must be called exactly once per read, whichever way the file is read.
        EXPECT_EQ(many, 1) << w.what;
        same(back, index, w.what);
    }

    // A stop asked for in the first part leaves only the rows before it.
    ListBox cut;
    AddressIndex cutIndex;
    int polls = 0;
    ListFile::ReadOptions o;
    // The stop comes on the third poll: the header and two rows were read by then, so two rows
    // remain.
    o.cancelled = [&polls] { return ++polls == 3; };
    const ListFile::ReadResult r = ListFile::read(bytes, cut, cutIndex, o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(cut.rowCount(), 2) << "the header and two rows were read";
    EXPECT_EQ(cutIndex.count(), 2);

    // A write refused half way is a failed save.
    FullDisk full(1 << 20);
    EXPECT_FALSE(ListFile::write(full, list, tags, [](int) { return true; }));
}

} // namespace
} // namespace qlm
