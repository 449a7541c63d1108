/*
 * Tests how Log_Connection builds the connection log. A line given a non-negative number gets a
 * two-digit "[NN]" tag, the month and day, and the time. A block given −1 is appended as it is.
 * Lines always go into the ED_Log field, and into a daily file only while CheckLogOutput is on,
 * with the file's line ends turned into LF. Once the field reaches 500 stamped lines it is
 * emptied, and a note is left saying where the lines went.
 */
#include "support/MainFixture.h"

#include <QRegularExpression>

using namespace qlm;
using qlm::test::readFile;

namespace {

class ConnectionLog : public qlm::test::DocumentFixture {
protected:
};

TEST_F(ConnectionLog, LineFormsAndTheDailyFile)
{
    // The number 3 shows as "[03]".
    doc->Log_Connection(" ~ Status: Connecting...\r", 3);
    doc->Log_Connection("-- blocco --\r", -1);
    const QRegularExpression stamped(R"(^\[03\] ([1-9]|1[0-2])/([1-9]|[12]\d|3[01]) \d\d:\d\d:\d\d  ~ Status: Connecting\.\.\.\r-- blocco --\r$)");
    EXPECT_TRUE(stamped.match(doc->ED_Log.text()).hasMatch()) << doc->ED_Log.text().toStdString();
    EXPECT_FALSE(doc->isLogLocked);
    const QString file = doc->connectionLogPath(QDate::currentDate());
    EXPECT_FALSE(QFileInfo::exists(file)) << "no file unless asked";

    doc->CheckLogOutput.setValue(true);
    doc->Log_Connection("uno\r", 12);
    // Both the lone CR and the CRLF become LF in the file. The text "Report\rdue righe\r\n" is
    // written as "Report\ndue righe\n".
    doc->Log_Connection("Report\rdue righe\r\n", -1);
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("Connection log 20"));
    // The name begins with the year, and the date in it uses no slash, so the name stays a single
    // path component.
    EXPECT_FALSE(QFileInfo(file).fileName().contains('/'));
    // The file's lines end with LF, as tools that read lines expect.
    const QRegularExpression inFile(R"(^\[12\] [0-9/]+ \d\d:\d\d:\d\d uno\nReport\ndue righe\n$)");
    EXPECT_TRUE(inFile.match(QString::fromUtf8(readFile(file))).hasMatch()) << readFile(file).toStdString();
}

TEST_F(ConnectionLog, FiveHundredLinesEmptyTheField)
{
    // 499 stamped lines stay in the field. The 500th empties it, and without the file option no
    // note is left.
    for (int i = 0; i < 499; ++i)
        doc->Log_Connection("riga\r", 1);
    EXPECT_EQ(doc->ED_Log.text().count('\r'), 499);
    doc->Log_Connection("riga\r", 1);
    EXPECT_EQ(doc->ED_Log.text(), "");

    // With the file on, 500 more lines empty the field again. The note names the file, which holds
    // all 500 lines.
    doc->CheckLogOutput.setValue(true);
    for (int i = 0; i < 500; ++i)
        doc->Log_Connection("riga\r", 2);
    const QString name = QFileInfo(doc->connectionLogPath(QDate::currentDate())).fileName();
    EXPECT_EQ(doc->ED_Log.text(), "[Prior log entries has been saved to file named \"" + name + "\"]\r\r");
    const QByteArray kept = readFile(doc->connectionLogPath(QDate::currentDate()));
    EXPECT_EQ(kept.count('\n'), 500) << "the file keeps every line";
    EXPECT_FALSE(kept.contains('\r'));

    // Blocks without a time stamp never empty the field.
    doc->ED_Log.setText(QString(600, QLatin1Char('\r')));
    doc->Log_Connection("blocco\r", -1);
    EXPECT_EQ(doc->ED_Log.text().count('\r'), 601);

    // Without its folder the file is not written and the field says why it was cut.
    QDir(main->Folder_ConnectionLogs).removeRecursively();
    doc->ED_Log.setText(QString(499, QLatin1Char('\r')));
    doc->Log_Connection("x\r", 1);
    EXPECT_EQ(doc->ED_Log.text(), "[Connection log only keeps track of the last 500 transaction lines]\r\r");
}

} // namespace
