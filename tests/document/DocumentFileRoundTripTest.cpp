/*
 * Checks that the document file format reproduces itself. Windows are filled through their
 * controls and written with Document_WriteTo. The bytes are parsed with DocumentFile::parse and
 * written again with DocumentFile::write, then opened into a fresh window through Document_Create;
 * each result is compared line by line with the first bytes. A second test feeds hand-made older,
 * foreign and truncated files plus every fuzz fixture, and checks that one write settles them into
 * the current header and a second write changes nothing. A third drives parse's progress, cancel
 * and attachment hooks, reading from memory and from a device.
 */
#include "document/DocumentFile.h"
#include "support/MainFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <functional>

using namespace qlm;
using qlm::test::writeFile;

namespace {

// Writes through a QIODevice, as saving to disk does. A failed write is recorded as a test
// failure, but whatever bytes were produced are still returned so the comparison that follows can
// show them.
QByteArray written(const DocumentRecord &record)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(DocumentFile::write(record, out));
    return bytes;
}

// Lines of a file, so a failure names the line that differs.
std::vector<std::string> fileLines(const QByteArray &bytes)
{
    std::vector<std::string> out;
    // Splitting on CR alone matches the writer's line end, so a CRLF or LF inside a value stays
    // within its element. A final CR yields an empty last element, which is harmless because both
    // sides of every comparison are split the same way.
    for (const QByteArray &l : bytes.split('\r'))
        out.push_back(l.toStdString());
    return out;
}

class DocumentFileRoundTrip : public qlm::test::MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        // Both preferences are on so the /recip rows and the /log section are written; with the
        // address list preference off no rows reach the file and the round trip could not cover
        // them.
        main->Prefs_SaveAddressList = 1;
        main->Prefs_SaveConnectionLog = 1;
        // opened() and attachment() both write into docs, so the folder must exist before the
        // first case runs.
        QDir().mkpath(home.path() + QStringLiteral("/docs"));
    }

    QByteArray windowBytes(Dlg_Mail &doc)
    {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(doc.Document_WriteTo(out));
        return bytes;
    }

    // The file read into a new window, as opening it does.
    Dlg_Mail *opened(const QByteArray &bytes)
    {
        // The counter gives every opened file its own name, e.g. 1.qlm, 2.qlm, so a later case
        // never overwrites a file an earlier window still names.
        const QString file = home.path() + QStringLiteral("/docs/%1.qlm").arg(++m_files);
        writeFile(file, bytes);
        // Goes through the same path as opening a file; the caller asserts the window is not null
        // before using it.
        return main->Document_Create(file, false);
    }

    QString attachment(const QString &name)
    {
        const QString file = home.path() + QStringLiteral("/docs/") + name;
        // The file has to exist on disk before Attachment_AddToList takes it; its content plays no
        // part in the comparisons.
        writeFile(file, "x");
        return file;
    }

    int m_files = 0;
};

// Files in the current version, as windows write them: the record read
// from one writes it again byte for byte, and so does a window that opened it.
TEST_F(DocumentFileRoundTrip, CurrentFilesWriteBackByteForByte)
{
    struct Case {
        const char *name;
        std::function<void(Dlg_Mail &)> fill;
    };
    // Each case starts from a new empty window and fills it; the first leaves the defaults so the
    // bare header is covered too.
    const Case cases[] = {
        {"a new window", [](Dlg_Mail &) {}},
        {"every header and section",
         [this](Dlg_Mail &d) {
             d.ED_AccountID.setText("acct");
             d.ED_SMTPHostAdress.setText("smtp.example.org:587");
             d.ED_POPHostAddress.setText("pop.example.org");
             d.Popup_SMTPSSL.setListIndex(2);
             d.ED_POPAccountID.setText("mario");
             d.ED_From.setText("news@example.org");
             d.ED_ReplyTo.setText("reply@example.org");
             // A TAB and non-Latin characters in one-line fields: whatever the writer turns them
             // into must read back to the same bytes.
             d.Ed_Name.setText(QString::fromUtf8("Négozio\tdue"));
             d.ED_Subject.setText(QString::fromUtf8("Offerte di maggio 😀"));
             d.Popup_Priority.setListIndex(1);
             d.Pop_BulkNum.setListIndex(d.Pop_BulkNum.indexOfText("100"));
             d.Pop_Interval.setListIndex(d.Pop_Interval.indexOfText("00:04"));
             d.CheckCustom.setValue(true);
             d.Check_ReturnRecept.setValue(true);
             d.CheckLogOutput.setValue(true);
             d.PopAuth.setListIndex(2);
             d.ED_Body.setBackgroundColor(QColor(1, 2, 255));
             d.Tag_Opt[1] = QString::fromUtf8("Città");
             d.Tag_Opt[20] = "Ultimo";
             // CRLF, lone CRs and trailing empty lines in the body check that the line count and
             // the /body lines agree after reading.
             d.ED_Body.setText("Ciao\t[Nome]\r\nriga 2\r\r");
             d.ED_Signature.setText("Firma\nfine");
             d.ED_Log.setText("log 1\rlog 2");
             d.Attachment_AddToList(attachment("a.txt"));
             d.Attachment_AddToList(attachment(QString::fromUtf8("è un file.pdf")));
             // Cells are {unused, first name, surname, email}; the returned index addresses the
             // row for the calls that follow.
             const int row = d.LB_AddrList.addFolder({"", "Mario", "Rossi", "m@example.org"});
             d.LB_AddrList.setCellCheck(row, true);
             d.LB_AddrList.setCell(row, Dlg_Mail::ColStatus, "Sent");
             d.LB_AddrList.setCell(row, Dlg_Mail::ColCompany, "ACME");
         }},
        {"a styled body",
         [](Dlg_Mail &d) {
             d.PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
             d.ED_Body.setText("Titolo\rtesto\rfine");
             TextStyle bold;
             bold.bold = true;
             bold.size = 18;
             d.ED_Body.setStyle(0, 6, bold);
             d.ED_Body.setAlignment(0, StyledTextField::AlignCenter);
             d.ED_Body.setAlignment(2, StyledTextField::AlignRight);
         }},
        {"rows of every kind",
         [](Dlg_Mail &d) {
             ListBox &list = d.LB_AddrList;
             // The moduli mix every kind of row across 300 rows. For example, i = 0 has no first
             // name (0 % 7 == 0), the non-Latin surname (0 % 5 == 0), is unticked (0 % 4 == 0) and
             // has status Sent (0 % 10 == 0).
             for (int i = 0; i < 300; ++i) {
                 const QString n = QString::number(i);
                 QStringList cells{"", i % 7 ? "Nome" + n : QString(), i % 5 ? "Cognome" + n : QString::fromUtf8("Łukasz 東京"),
                                   "utente" + n + "@example.org"};
                 for (int col = Dlg_Mail::ColOpt1; col <= Dlg_Mail::ColDetail; ++col)
                     cells << (i % 3 == col % 3 ? QStringLiteral("c%1\r\nx").arg(col) : QString());
                 const int row = list.addFolder(cells);
                 list.setCellCheck(row, i % 4 != 0);
                 list.setCell(row, Dlg_Mail::ColStatus, i % 10 == 0 ? "Sent" : i % 10 == 1 ? "Failed" : "");
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dlg_Mail *d = main->Document_Create(QString(), true);
        c.fill(*d);
        const QByteArray file = windowBytes(*d);

        // None of the three flags may be set for a file the program itself wrote; the record must
        // then write the identical file.
        const DocumentFile::ReadResult read = DocumentFile::parse(file);
        EXPECT_FALSE(read.cancelled || read.stopped || read.readFailed);
        EXPECT_EQ(fileLines(written(read.record)), fileLines(file));

        // Reading through a real window covers the controls as well as DocumentRecord.
        Dlg_Mail *back = opened(file);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(fileLines(windowBytes(*back)), fileLines(file));
    }
}

// What one reading keeps of a file: the values a later reading compares.
struct Content {
    QString subject;
    QString body;
    QStringList signature;
    QString log;
    QList<DocumentRecord::Attachment> attachments;
    RecipientRows rows;
    // The defaulted comparison checks all six members; byte differences outside them, such as
    // header order, are left to the line comparison.
    bool operator==(const Content &) const = default;
};

Content contentOf(const DocumentRecord &r)
{
    // A missing subject and an empty one compare equal here, since only the text matters.
    return {r.subject.value_or(QString()), r.body, r.signature, r.log, r.attachments, r.rows};
}

// Older files, and files other programs made, come out in the current
// version on their first write, with what they hold; a second write
// changes nothing.
TEST_F(DocumentFileRoundTrip, OtherFilesSettleOnTheirFirstWrite)
{
    struct Case {
        QString name;
        QByteArray bytes;
    };
    // Each case exercises something the writer never produces: Mac Roman bytes with no
    // FileVersion, keys in mixed case and repeated, more fields than columns, a non-numeric tick
    // field, and a file cut off mid-line.
    QList<Case> cases = {
        {"Mac Roman rows",
         "Subject\tCaf\x8e\rLines\t1\r/body\tperch\x8e\r/recip\tCaf\x8e\tc@x\t0\topt\r/recip\tB\tb@x\r"
         "/sig\tun\ttab\r/log\tl1\r/log\tl2\r"},
        {"keys in any order and case",
         "/body\tuno\rsubject\tCiao\rLINES\t7\r/body\tdue\rFileversion\t2\rPriority\t99\rPriority\t1\r"
         "/RECIP\tPia\tpia@example.org\t\r/recip\tLeo\tleo@example.org\t0\t1\t2\textra\r"
         "/recip\tTutti" + QByteArray(30, '\t') + "oltre\r/file\tnome.pdf\tcmVm\tpi\xc3\xb9\r"},
        {"a truncated last line", "FileVersion\t2\r/recip\tA\ta@x\t1\r/body\tmez"},
    };
    const QDir fixtures(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/document"));
    // Fixture files are appended in name order so a failure names the same file on every run.
    for (const QFileInfo &fi : fixtures.entryInfoList(QDir::Files, QDir::Name))
        cases.append({fi.fileName(), qlm::test::readFile(fi.absoluteFilePath())});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const DocumentRecord first = DocumentFile::parse(c.bytes).record;
        const QByteArray once = written(first);
        // Whatever the input held, the first write starts with the version and encoding lines.
        EXPECT_TRUE(once.startsWith("FileVersion\t2\rISOEncoding\tUTF8\r"));
        const DocumentRecord second = DocumentFile::parse(once).record;
        // Content is compared rather than bytes because the first read may have normalised the
        // input; the second write equalling the first shows the file has reached a fixed point.
        EXPECT_EQ(contentOf(second), contentOf(first));
        EXPECT_EQ(fileLines(written(second)), fileLines(once));
    }
}

// A reading reports as it goes and ends where its hooks say.
TEST(DocumentFileParse, HooksEndTheReadingAfterTheirLine)
{
    const QByteArray file = "Subject\tuno\r/recip\tA\ta@x\r/file\tf.pdf\tcmVm\r/recip\tB\tb@x\r/log\tfine\r";
    struct Case {
        const char *name;
        int cancelOnLine; // 0: never
        bool refuseAttachment;
        int rows;
        bool cancelled;
        bool stopped;
    };
    const Case cases[] = {
        {"to the end", 0, false, 2, false, false},
        {"cancelled on the second line", 2, false, 1, true, false},
        {"the attachment refused", 0, true, 1, false, true},
        {"both on the same line", 3, true, 1, true, true},
    };
    for (const Case &c : cases) {
        for (const bool fromDevice : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromDevice ? ", from a device" : ", from memory"));
            int polls = 0;
            QList<int> percents;
            QList<QByteArray> attachments;
            DocumentFile::ReadHooks hooks;
            hooks.progress = [&](int p) { percents.append(p); };
            hooks.cancelled = [&] { return ++polls == c.cancelOnLine; };
            hooks.attachment = [&](const DocumentRecord::Attachment &a) {
                attachments.append(a.reference);
                return !c.refuseAttachment;
            };
            // QBuffer needs a modifiable byte array, so the device reads a copy while the memory
            // case reads the original.
            QByteArray copy = file;
            QBuffer device(&copy);
            device.open(QIODevice::ReadOnly);
            const DocumentFile::ReadResult read =
                fromDevice ? DocumentFile::parse(device, hooks) : DocumentFile::parse(file, hooks);
            EXPECT_EQ(read.record.rows.size(), c.rows);
            EXPECT_EQ(read.cancelled, c.cancelled);
            EXPECT_EQ(read.stopped, c.stopped);
            EXPECT_EQ(read.record.log, c.rows == 2 ? "fine" : "");
            EXPECT_EQ(read.record.subject, std::optional<QString>("uno"));
            EXPECT_EQ(polls, c.cancelOnLine ? c.cancelOnLine : c.stopped ? 3 : 5) << "one poll a line";
            EXPECT_EQ(attachments, c.cancelOnLine == 2 ? QList<QByteArray>() : QList<QByteArray>{"cmVm"});
            ASSERT_FALSE(percents.isEmpty());
            // Progress never goes back, and it reaches 100 only when every line has been read.
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
            if (c.rows == 2) {
                EXPECT_EQ(percents.last(), 100);
            }
        }
    }
}

} // namespace
