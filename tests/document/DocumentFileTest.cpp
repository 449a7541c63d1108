/*
 * Exercises saving and loading through a document window. Document_Save writes the window to its
 * Mailfile and Document_Load reads one back; the tests cover exact expected bytes, recipient lines
 * of many shapes, large lists, legacy encodings, passwords split between file and secret store,
 * malformed input, moved attachments, cancelled reads, a failed save and a read-only file. The
 * fixture's load() writes bytes into docs, points a new window at them and keeps Document_Load's
 * result in loaded. save() writes the window out and returns the file's bytes. recipientColumns
 * and defaultWidths compute expectations without using the reader.
 */
#include "document/DocumentDialogs.h"
#include "document/DocumentFile.h"
#include "platform/FileLock.h"
#include "support/MainFixture.h"
#include "support/StandInKeyring.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace qlm;
using qlm::test::readFile;
using qlm::test::StandInKeyring;
using qlm::test::writeFile;

namespace {

class DocumentFileTest : public qlm::test::MainFixture {
protected:
    // Each call gives an empty new window; the tests never reuse one for a second load.
    Dlg_Mail *newDoc() { return main->Document_Create(QString(), true); }

    QString path(const QString &name) const { return home.path() + QStringLiteral("/docs/") + name; }

    // Writes the bytes as a document file and reads it into a new window.
    Dlg_Mail *load(const QByteArray &bytes, const QString &name = QStringLiteral("in.qlm"))
    {
        writeFile(path(name), bytes);
        Dlg_Mail *d = newDoc();
        d->Mailfile = path(name);
        // The result goes into a member so a caller gets the window and can still assert success;
        // each load overwrites it.
        loaded = d->Document_Load();
        return d;
    }

    QByteArray save(Dlg_Mail *d, const QString &name = QStringLiteral("out.qlm"))
    {
        // Nothing else is certain to have created docs before the first save.
        QDir().mkpath(home.path() + QStringLiteral("/docs"));
        d->Mailfile = path(name);
        // A failed save counts as a test failure here; the test that expects one calls
        // Document_Save directly.
        EXPECT_TRUE(d->Document_Save());
        return readFile(path(name));
    }

    // Each string is followed by CR, the last one included, as the writer ends its lines.
    static QByteArray lines(std::initializer_list<const char *> l)
    {
        QByteArray out;
        for (const char *s : l)
            out += QByteArray(s) + '\r';
        return out;
    }

    bool loaded = false;
};

// Lines of a file, so a failure names the line that differs.
std::vector<std::string> fileLines(const QByteArray &bytes)
{
    std::vector<std::string> out;
    for (const QByteArray &l : bytes.split('\r'))
        out.push_back(l.toStdString());
    return out;
}

// The widths of a new window: 60, three 142s, twenty 180s and three trailing zeros, 27 in all,
// matching the ListColumnWidths a save writes.
QString defaultWidths()
{
    QStringList w{"60", "142", "142", "142"};
    for (int i = 0; i < 20; ++i)
        w << "180";
    w << "0" << "0" << "0";
    return w.join(',');
}

TEST_F(DocumentFileTest, WritesTheHeaderAndSectionsByteForByte)
{
    main->Prefs_SaveAddressList = 1;
    main->Prefs_SaveConnectionLog = 1;
    Dlg_Mail *d = newDoc();
    d->width = 700;
    d->height = 500;
    d->ED_AccountID.setText("acct");
    d->ED_SMTPHostAdress.setText("smtp.example.org:587");
    d->ED_POPHostAddress.setText("pop.example.org");
    d->Popup_SMTPSSL.setListIndex(2);
    d->ED_POPAccountID.setText("mario");
    // The typed password goes to the secret store under account@POP host, and the POPPassword
    // field of the file stays empty.
    d->ED_POPPassword.setText("segreto");
    d->ED_From.setText("news@example.org");
    d->ED_ReplyTo.setText("reply@example.org");
    d->Ed_Name.setText("Négozio");
    d->ED_Subject.setText("Offerte di maggio");
    d->Popup_Priority.setListIndex(1);
    d->Pop_BulkNum.setListIndex(d->Pop_BulkNum.indexOfText("100"));
    d->Pop_Interval.setListIndex(d->Pop_Interval.indexOfText("00:04"));
    d->ED_Body.setBackgroundColor(QColor(1, 2, 255));
    d->Tag_Opt[1] = "Città";
    // The disclosure triangle is saved as FilePane; PopAuth is written as the list index.
    d->DisclosureTriangle1.setValue(true);
    d->PopAuth.setListIndex(3);
    d->ED_Body.setText("Ciao\tMario\r\nriga 2");
    d->ED_Signature.setText("Firma\nfine");
    d->ED_Log.setText("log 1");
    const int row = d->LB_AddrList.addFolder({"", "Mario", "Rossi", "m@example.org"});
    d->LB_AddrList.setCellCheck(row, true);
    d->LB_AddrList.setCell(row, Dlg_Mail::ColOpt1, "o1");
    d->LB_AddrList.setCell(row, Dlg_Mail::ColStored, "c24");
    d->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, "Sent");
    d->LB_AddrList.setCell(row, Dlg_Mail::ColCompany, "ACME");
    d->LB_AddrList.setCell(row, Dlg_Mail::ColDetail, "det");
    // A detail line is never written.
    const int detail = d->LB_AddrList.addRow({"", "ACME", "det"});
    d->LB_AddrList.setCellType(detail, 0, ListBox::CellType::Normal);
    d->LB_AddrList.setCell(detail, Dlg_Mail::ColStatus, "LOCKEDFORDELETION");
    writeFile(path("a.txt"), "x");
    ASSERT_TRUE(d->Attachment_AddToList(path("a.txt")));

    QByteArray expected;
    auto h = [&](const QString &line) { expected += line.toUtf8() + '\r'; };
    h("FileVersion\t2");
    h("ISOEncoding\tUTF8");
    // Read from the window rather than hard-coded, since it comes from a preference.
    h("DeliveryEncoding\t" + QString::number(d->Prefs_CharEncoding));
    h("AccountID\tacct");
    h("SMTPHost\tsmtp.example.org:587");
    h("POPHost\tpop.example.org");
    h("SMTPSSL\t2");
    h("POPSSL\t0");
    h("POPID\tmario");
    h("POPPassword\t");
    h("From\tnews@example.org");
    h("ReplyTo\treply@example.org");
    h("Name\tNégozio");
    h("Subject\tOfferte di maggio");
    h("Priority\t1");
    h("MailFormat\t0");
    h("Encoding\t0");
    h("Connections\t3");
    h("GroupedBy\t10");
    h("Interval\t51");
    h("Precedence\t0");
    h("DefaultToHeader\t");
    h("WindowWidth\t700");
    h("WindowHeight\t500");
    h("ListColumnWidths\t" + defaultWidths());
    h("BackgroundColor\t1\t2\t255");
    // Tags are written from index 1, each separated by a TAB: Città, then entries 2 to the end as
    // they stand.
    h("OptTags\tCittà" + QStringList(d->Tag_Opt.begin() + 2, d->Tag_Opt.end()).join("\t").prepend("\t"));
    h("FilePane\t1");
    h("ReturnRecept\t0");
    h("CustomSend\t1");
    h("PopAuth\t3");
    h("ESMTPAuthType\t0");
    h("LogToFile\t0");
    // The CRLF counts as a single break, so the body has 2 lines. Recipients counts both list
    // rows, although only the folder row gets a /recip line.
    h("Lines\t2");
    h("Recipients\t2");
    // A TAB inside a body line stays in that line; only line breaks start a new /body.
    h("/body\tCiao\tMario");
    h("/body\triga 2");
    h("/sig\tFirma");
    h("/sig\tfine");
    // Field order: first name, email, tick, the option columns through ColStored (o1, 19 empty,
    // c24), detail, status, surname, company.
    h("/recip\tMario\tm@example.org\t1\to1" + QString("\t").repeated(20) + "c24\tdet\tSent\tRossi\tACME");
    // The attachment is stored as its shown name and the Base64 of its absolute path in UTF-8.
    h("/file\ta.txt\t" + QString::fromLatin1(QFileInfo(path("a.txt")).absoluteFilePath().toUtf8().toBase64()));
    h("/log\tlog 1");

    EXPECT_EQ(fileLines(save(d)), fileLines(expected));
    // A successful save clears the changed flag, stores the password and puts the file name in the
    // recent list.
    EXPECT_FALSE(d->DocHasChanged);
    EXPECT_EQ(secrets->read("document", "mario@pop.example.org"), std::optional<QString>("segreto"));
    EXPECT_EQ(main->RecentBase.text, "out.qlm");
}

TEST_F(DocumentFileTest, StyledBodyKeepsStyleRecordAndAlignments)
{
    Dlg_Mail *d = newDoc();
    d->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    d->ED_Body.setText("Titolo\rtesto\rfine");
    TextStyle bold;
    bold.bold = true;
    bold.size = 18;
    bold.color = QColor(200, 0, 0);
    d->ED_Body.setStyle(0, 6, bold);
    d->ED_Body.setAlignment(0, StyledTextField::AlignCenter);
    d->ED_Body.setAlignment(1, StyledTextField::AlignLeft);
    d->ED_Body.setAlignment(2, StyledTextField::AlignRight);
    // The record is taken before saving so the bytes in the file and the reloaded window can both
    // be checked against it.
    const QByteArray record = d->ED_Body.styleRecord();

    const QByteArray bytes = save(d);
    // The style record is written as uppercase hex on its own line.
    EXPECT_TRUE(bytes.contains("\r/style\t" + record.toHex().toUpper() + "\r"));
    // Pairs are line,value; centre is written as 2 and right as 3. On reading, the unlisted line
    // comes back as 0.
    EXPECT_TRUE(bytes.contains("\r/alignment\t0,2\t2,3\r")) << "left and default lines are not listed";

    Dlg_Mail *back = load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(back->ED_Body.text(), "Titolo\rtesto\rfine");
    EXPECT_EQ(back->ED_Body.styleRecord(), record);
    EXPECT_EQ(back->ED_Body.alignments(), (QList<int>{2, 0, 3}));
    // A second save of the reloaded window must equal the first, so nothing is lost or added on
    // the way.
    EXPECT_EQ(fileLines(save(back, "again.qlm")), fileLines(bytes));
}

TEST_F(DocumentFileTest, BodyAndListRoundTrip)
{
    main->Prefs_SaveAddressList = 1;
    struct Case {
        const char *body;
        const char *lines;
    };
    // Line counts: an empty body gives 0 and no /body line; "a\rb\r" gives 3 because the trailing
    // CR opens an empty third line; "\r\rx\ty" gives 3 with the TAB kept inside the last line.
    for (const Case &c : {Case{"", "0"}, Case{"a\rb\r", "3"}, Case{"\r\rx\ty", "3"}, Case{"solo", "1"}}) {
        Dlg_Mail *d = newDoc();
        d->ED_Body.setText(c.body);
        const int r = d->LB_AddrList.addFolder({"", "Anna", "Bianchi", "anna@example.org"});
        d->LB_AddrList.setCellCheck(r, false);
        d->LB_AddrList.setCell(r, Dlg_Mail::ColStatus, "Failed");
        const QByteArray bytes = save(d);
        EXPECT_TRUE(bytes.contains(QByteArray("\rLines\t") + c.lines + "\r")) << c.body;
        EXPECT_EQ(bytes.contains("/body"), *c.body != 0);

        Dlg_Mail *back = load(bytes);
        EXPECT_EQ(back->ED_Body.text(), c.body);
        ASSERT_EQ(back->LB_AddrList.rowCount(), 1);
        // Compared over the first 28 columns, which covers every column a /recip line fills.
        EXPECT_EQ(back->LB_AddrList.rowCells(0, 28), d->LB_AddrList.rowCells(0, 28));
        EXPECT_FALSE(back->LB_AddrList.cellCheck(0));
        // A Failed status shows the stop picture, and an unticked row adds nothing to the checked
        // count.
        EXPECT_EQ(back->LB_AddrList.rowPicture(0), Dlg_Mail::IconStop);
        EXPECT_EQ(back->gCheckedRecipients, 0);
        // The address index is filled during loading and matches an address written with different
        // case.
        EXPECT_TRUE(back->Recipient_isDuplicate("ANNA@example.org")) << "the index holds loaded addresses";
    }
}

// The columns a "/recip" line fills, from its fields (field 1 is the key).
QStringList recipientColumns(const QList<QByteArray> &fields)
{
    // Field k is 1-based because fields[0] is the /recip key. value() gives an empty string for
    // missing fields, so short lines yield empty cells.
    auto field = [&](int k) { return QString::fromUtf8(fields.value(k - 1)); };
    QStringList cells(Dlg_Mail::ColDetail + 1);
    cells[Dlg_Mail::ColFirstName] = field(2);
    cells[Dlg_Mail::ColEmail] = field(3);
    // Field 4, the tick, has no column. Each option column up to ColStored comes from the field
    // one past its column number, ending before field 26.
    for (int col = Dlg_Mail::ColOpt1; col <= Dlg_Mail::ColStored; ++col)
        cells[col] = field(col + 1);
    cells[Dlg_Mail::ColDetail] = field(26);
    cells[Dlg_Mail::ColStatus] = field(27);
    cells[Dlg_Mail::ColSurname] = field(28);
    cells[Dlg_Mail::ColCompany] = field(29);
    return cells;
}

TEST_F(DocumentFileTest, RecipientLinesOfEveryShapeLoad)
{
    // A full line: a UTF-8 name, email, tick 1, then fields 5 to 29 each marked with its number.
    QByteArray full = "/recip\tZo\xc3\xab\tzoe@example.org\t1";
    for (int k = 5; k <= 29; ++k)
        full += "\tf" + QByteArray::number(k);
    struct Case {
        QByteArray line;
        bool ticked;
        int picture;
    };
    // The tick is set when its field is missing, empty or "1", even after a UTF-8 BOM; "0" and "2"
    // clear it. The key is matched regardless of case, extra fields are dropped, and a status of
    // Sent or Failed picks the row's picture.
    const Case cases[] = {
        {"/recip", true, Dlg_Mail::IconRecipient},
        {"/recip\tAnna", true, Dlg_Mail::IconRecipient},
        {"/recip\tPia\tpia@example.org\t", true, Dlg_Mail::IconRecipient},
        {"/recip\tLeo\tleo@example.org\t0", false, Dlg_Mail::IconRecipient},
        {"/recip\tLia\tlia@example.org\t2", false, Dlg_Mail::IconRecipient},
        {"/RECIP\tUp\tup@example.org\t1", true, Dlg_Mail::IconRecipient},
        {full, true, Dlg_Mail::IconRecipient},
        {full + "\textra\tfields", true, Dlg_Mail::IconRecipient},
        {"/recip\t\xe6\x9d\xb1\t\xc5\x82@example.pl\t1" + QByteArray(23, '\t') + "Sent\tD\xc3\xa9", true,
         Dlg_Mail::IconSent},
        {"/recip\tBom\tbom@example.org\t\xef\xbb\xbf" "1" + QByteArray(23, '\t') + "\xef\xbb\xbf" "Failed", true,
         Dlg_Mail::IconStop},
        {"/recip\tBad \xff\xc3\tbad@example.org\t\xef\xbb\xbf", true, Dlg_Mail::IconRecipient},
        {"/recip\tOdd\todd@example.org\t1" + QByteArray(23, '\t') + "Failed\tSurname", true, Dlg_Mail::IconStop},
    };
    QByteArray file = "FileVersion\t2\r";
    for (const Case &c : cases)
        file += c.line + '\r';
    Dlg_Mail *d = load(file);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(d->LB_AddrList.rowCount(), int(std::size(cases)));
    int ticked = 0;
    for (int r = 0; r < d->LB_AddrList.rowCount(); ++r) {
        const Case &c = cases[r];
        SCOPED_TRACE(c.line.toStdString());
        QList<QByteArray> fields = c.line.split('\t');
        // Bytes that are not valid UTF-8 must decode the same way in the reader and in
        // recipientColumns.
        EXPECT_EQ(d->LB_AddrList.rowCells(r, Dlg_Mail::ColDetail + 1), recipientColumns(fields));
        EXPECT_EQ(d->LB_AddrList.cellCheck(r), c.ticked);
        EXPECT_EQ(d->LB_AddrList.rowPicture(r), c.picture);
        // Every loaded recipient becomes a folder row, even when its line has no fields.
        EXPECT_TRUE(d->LB_AddrList.hasChildren(r));
        // Every address is put in the duplicate index in upper case, including the empty address
        // of a bare /recip line.
        EXPECT_TRUE(d->Recipient_isDuplicate(QString::fromUtf8(fields.value(2)).toUpper()));
        ticked += c.ticked ? 1 : 0;
    }
    EXPECT_EQ(d->gCheckedRecipients, ticked);
    // The count label shows every loaded row, ticked or not.
    EXPECT_EQ(d->ST_UserCount.text(), QString("%1 utenti nella Lista").arg(std::size(cases)));
}

TEST_F(DocumentFileTest, RecipientsOfOlderAndNewerVersionsKeepTheirOrder)
{
    // Mac Roman 0x8E is "é"; a version-2 line holds UTF-8.
    Dlg_Mail *d = load("FileVersion\t2\r/recip\tA\ta@x\r/recip\tB\tb@x\rFileVersion\t1\r/recip\tCaf\x8e\tc@x\r"
                       "FileVersion\t2\r/recip\tCaf\xc3\xa9\td@x\r");
    ASSERT_TRUE(loaded);
    QStringList names;
    for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
        names << d->LB_AddrList.cell(r, Dlg_Mail::ColFirstName);
    EXPECT_EQ(names, (QStringList{"A", "B", QString::fromUtf8("Café"), QString::fromUtf8("Café")}));
    // No line has a tick field, so all four rows come out ticked.
    EXPECT_EQ(d->gCheckedRecipients, 4);
}

TEST_F(DocumentFileTest, LargeListRoundTripsByteForByte)
{
    main->Prefs_SaveAddressList = 1;
    Dlg_Mail *d = newDoc();
    ListBox &list = d->LB_AddrList;
    // Ten thousand rows. Emails repeat once i passes 9000, so 9000 distinct addresses remain.
    // Cells hold CRLF, TAB and non-Latin text, ticks are set on three rows in four, and the status
    // cycles every 10.
    for (int i = 0; i < 10000; ++i) {
        const QString n = QString::number(i);
        QString first = "Nome" + n;
        if (i % 5 == 1)
            first += QString::fromUtf8(" Zoë");
        if (i % 17 == 2)
            first += QString::fromUtf8(" Łukasz 東京 😀");
        const int row = list.addFolder({"", first, "Cognome\t" + n, "Utente" + QString::number(i % 9000) + "@example.org",
                                        i % 3 ? "" : "riga\r\nnuova", "c\u00e0"});
        list.setCellCheck(row, i % 4 != 0);
        list.setCell(row, Dlg_Mail::ColStatus, i % 10 == 0 ? "Sent" : i % 10 == 1 ? "Failed" : "");
        list.setCell(row, Dlg_Mail::ColStored, i % 2 ? "" : "stored " + n);
        list.setCell(row, Dlg_Mail::ColCompany, "Ditta " + n);
        list.setCell(row, Dlg_Mail::ColDetail, i % 7 ? "" : "dettaglio");
    }
    const QByteArray bytes = save(d);
    // Each CR and LF becomes its own blank: "riga\r\nnuova" is saved as "riga  nuova".
    EXPECT_TRUE(bytes.contains("\r/recip\tNome3\tUtente3@example.org\t1\triga  nuova\tc\xc3\xa0\t"))
        << "line ends in a cell become blanks";
    EXPECT_TRUE(bytes.contains("\tCognome 3\tDitta 3\r")) << "so does a TAB";

    Dlg_Mail *back = load(bytes);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(back->LB_AddrList.rowCount(), list.rowCount());
    int ticked = 0;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList want = list.rowCells(r, Dlg_Mail::ColDetail + 1);
        for (QString &cell : want)
            cell = DocumentFile::oneLine(cell);
        ASSERT_EQ(back->LB_AddrList.rowCells(r, Dlg_Mail::ColDetail + 1), want) << r;
        ASSERT_EQ(back->LB_AddrList.cellCheck(r), list.cellCheck(r)) << r;
        ASSERT_EQ(back->LB_AddrList.rowPicture(r), r % 10 == 0   ? Dlg_Mail::IconSent
                                                   : r % 10 == 1 ? Dlg_Mail::IconStop
                                                                 : Dlg_Mail::IconRecipient)
            << r;
        ticked += list.cellCheck(r) ? 1 : 0;
    }
    EXPECT_EQ(back->gCheckedRecipients, ticked);
    // Duplicate addresses are loaded as rows but count once in the index: 10000 rows give 9000
    // entries.
    EXPECT_EQ(back->gAddressBase.count(), 9000);
    EXPECT_TRUE(back->Recipient_isDuplicate("UTENTE8999@EXAMPLE.ORG"));
    EXPECT_FALSE(back->Recipient_isDuplicate("utente9000@example.org"));
    // The reloaded list must save byte for byte as the original did.
    EXPECT_EQ(save(back, "again.qlm"), bytes);
}

TEST_F(DocumentFileTest, WithoutTheListPreferenceNoRowsAreWritten)
{
    main->Prefs_SaveAddressList = 0;
    Dlg_Mail *d = newDoc();
    d->LB_AddrList.addFolder({"", "A", "", "a@example.org"});
    const QByteArray bytes = save(d);
    // The Recipients count is still written, but no /recip lines, so loading the file gives an
    // empty list.
    EXPECT_TRUE(bytes.contains("\rRecipients\t1\r"));
    EXPECT_FALSE(bytes.contains("/recip"));
    EXPECT_EQ(load(bytes)->LB_AddrList.rowCount(), 0);
}

TEST_F(DocumentFileTest, ReaderTakesKeysInAnyOrderAndCase)
{
    // Keys in any order and case. Values out of range, an unknown key, a junk alignment pair and a
    // short width list with a star must not stop the reading.
    Dlg_Mail *d = load(lines({"/body\tuno", "subject\tCiao", "LINES\t2", "/body\tdue", "Fileversion\t2",
                              "PopAuth\t7", "GroupedBy\t10", "Interval\t22", "Encoding\t6", "Priority\t99",
                              "MailFormat\t-1", "FilePane\t1", "CustomSend\t0", "/sig\tcon\ttab", "/log\tl1",
                              "/log\tl2", "/alignment\t0,2\tjunk\t1,3", "Unknown\tkey",
                              "ListColumnWidths\t60,*,142,142,180,180,180,180,180,180,180,180,180,180",
                              "/recip\tPia\tpia@example.org\t", "/recip\tLeo\tleo@example.org\t0"}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d->ED_Subject.text(), "Ciao");
    EXPECT_EQ(d->ED_Body.text(), "uno\rdue");
    EXPECT_EQ(d->BodyLines, 2);
    // Out-of-range PopAuth and Interval come back as index 0, and MailFormat -1 as the first
    // format.
    EXPECT_EQ(d->PopAuth.listIndex(), 0);
    EXPECT_EQ(d->Pop_BulkNum.currentText(), "100");
    EXPECT_EQ(d->Pop_Interval.listIndex(), 0);
    EXPECT_EQ(d->PopUp_Encoding.listIndex(), 0) << "out of range keeps the selection";
    EXPECT_EQ(d->Popup_Priority.listIndex(), 2);
    EXPECT_EQ(d->PopupFormat.listIndex(), 0);
    EXPECT_TRUE(d->DisclosureTriangle1.value());
    EXPECT_FALSE(d->CheckCustom.value());
    EXPECT_EQ(d->ED_Signature.text(), "con\ttab");
    EXPECT_EQ(d->ED_Log.text(), "l1\rl2");
    // The star becomes 146, and the 14 given widths are padded with 180s up to 24 and then the
    // three zero columns.
    EXPECT_EQ(d->ColumnWidths, "60,146,142,142,180,180,180,180,180,180,180,180,180,180,180,180,180,180,180,180,180,"
                               "180,180,180,0,0,0");
    ASSERT_EQ(d->LB_AddrList.rowCount(), 2);
    EXPECT_TRUE(d->LB_AddrList.cellCheck(0));
    EXPECT_FALSE(d->LB_AddrList.cellCheck(1));
    EXPECT_EQ(d->gCheckedRecipients, 1);
    EXPECT_EQ(d->LB_AddrList.cell(0, Dlg_Mail::ColSurname), "");
    EXPECT_EQ(d->ST_UserCount.text(), "2 utenti nella Lista");
    EXPECT_FALSE(d->DocHasChanged);
    // A finished load shows the window and leaves it unchanged.
    EXPECT_TRUE(d->isShown);
}

TEST_F(DocumentFileTest, ColumnWidthUpgrade)
{
    const QString w24 = QStringList(24, "5").join(',');
    const QString w27 = QStringList(27, "5").join(',');
    // Only a 24-width list gains the three zero columns; 27 widths are kept as they are. A star is
    // replaced by 146 in the text, so "2*" becomes "2146".
    EXPECT_EQ(DocumentFile::upgradeColumnWidths(w24), w24 + ",0,0,0");
    EXPECT_EQ(DocumentFile::upgradeColumnWidths(w27), w27);
    EXPECT_EQ(DocumentFile::upgradeColumnWidths("*,2*").toStdString(), "146,2146");
}

TEST_F(DocumentFileTest, LegacyFilesDecodeSubjectAndBody)
{
    // é in ISO-8859-1 is 0xE9; as Mac Roman that byte would read as "È".
    const QByteArray legacy =
        "ISOEncoding\tISO-8859-1\rSubject\tcaff\xe9\rLines\t2\r/body\tperch\xe9\r/body\tok\r";
    Dlg_Mail *d = load(legacy);
    EXPECT_EQ(d->ED_Subject.text(), QString::fromUtf8("caffé"));
    EXPECT_EQ(d->ED_Body.text(), QString::fromUtf8("perché\rok"));

    // With FileVersion 2 the text is UTF-8 whatever ISOEncoding says.
    Dlg_Mail *modern = load("FileVersion\t2\rISOEncoding\tISO-8859-1\rSubject\tcaff\xc3\xa9\r", "v2.qlm");
    EXPECT_EQ(modern->ED_Subject.text(), QString::fromUtf8("caffé"));
}

TEST_F(DocumentFileTest, PasswordComesFromTheSecretStoreOrAnOlderFile)
{
    secrets->write("document", "mario@smtp.example.org", "dal-portachiavi");
    // With no POP host the store key uses the SMTP host. An empty POPPassword in a version-2 file
    // makes the reader ask the store.
    Dlg_Mail *fromStore = load("FileVersion\t2\rSMTPHost\tsmtp.example.org\rPOPID\tmario\rPOPPassword\t\r");
    EXPECT_EQ(fromStore->ED_POPPassword.text(), "dal-portachiavi");
    // A file without FileVersion keeps the password it holds in its own field.
    Dlg_Mail *older = load("SMTPHost\tsmtp.example.org\rPOPID\tmario\rPOPPassword\tnel-file\r", "old.qlm");
    EXPECT_EQ(older->ED_POPPassword.text(), "nel-file");
}

// A file that holds its password keeps it unless a keyring takes it over.
TEST_F(DocumentFileTest, APasswordHeldInTheFileIsNeverDropped)
{
    struct Case {
        const char *name;
        // With no factory the case keeps the fixture's own store.
        std::function<std::unique_ptr<SecretStore>()> store; // none: the memory store of a desktop without keyring
        bool keptInFile;
        const char *status;
    };
    const Case cases[] = {
        {"no keyring", nullptr, true, "Nessun portachiavi disponibile: la password resta scritta nel documento."},
        {"a keyring", [] { return std::make_unique<StandInKeyring>(false); }, false, ""},
        {"a keyring that refuses", [] { return std::make_unique<StandInKeyring>(true); }, true,
         "Il portachiavi non ha preso la password: resta scritta nel documento."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        SecretStore *store = secrets;
        if (c.store) {
            auto own = c.store();
            store = own.get();
            // main now owns the new store. The raw pointer is kept only to read the stored
            // password afterwards, and secrets is cleared so the fixture stops using its own
            // store.
            main->setSecretStore(std::move(own));
            secrets = nullptr;
        }
        Dlg_Mail *older = load("SMTPHost\tsmtp.example.org\rPOPID\tmario\rPOPPassword\tnel-file\r", "old.qlm");
        ASSERT_TRUE(loaded);
        const QByteArray saved = save(older);
        // Whether the password stays in the file decides the POPPassword field, the flag on the
        // window and the status text shown.
        EXPECT_TRUE(saved.contains(c.keptInFile ? "\rPOPPassword\tnel-file\r" : "\rPOPPassword\t\r"));
        EXPECT_EQ(older->Document_PasswordInFile, c.keptInFile);
        EXPECT_EQ(older->StatusMessage.text(), c.status);
        if (!c.keptInFile) {
            EXPECT_EQ(store->read("document", "mario@smtp.example.org"), std::optional<QString>("nel-file"));
        }

        // The next run of the program, with nothing in memory, reads it from
        // the file and keeps it there through another save.
        if (c.keptInFile) {
            // A fresh start leaves no password in memory, so only the file can supply it.
            start();
            Dlg_Mail *again = load(saved, "again.qlm");
            EXPECT_EQ(again->ED_POPPassword.text(), "nel-file");
            EXPECT_TRUE(save(again, "again-out.qlm").contains("\rPOPPassword\tnel-file\r"));
        }
    }

    // A password typed into a document is not written into its file.
    start();
    Dlg_Mail *fresh = newDoc();
    fresh->ED_POPAccountID.setText("mario");
    fresh->ED_SMTPHostAdress.setText("smtp.example.org");
    fresh->ED_POPPassword.setText("digitata");
    EXPECT_FALSE(save(fresh).contains("digitata"));
    EXPECT_FALSE(fresh->Document_PasswordInFile);
}

TEST_F(DocumentFileTest, NastyInputsLoadWhatTheyCan)
{
    QByteArray longLine = "Subject\t" + QByteArray(3 * 1024 * 1024, 'x');
    QByteArray garbage;
    // A fixed arithmetic pattern gives the same 70000 bytes on every run.
    for (int i = 0; i < 70000; ++i)
        garbage += char((i * 7919) % 256);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated mid line", "FileVersion\t2\rSubject\tmezza"},
        {"binary garbage", garbage},
        {"invalid utf-8", "FileVersion\t2\rSubject\t\xff\xfe\xc3\r/recip\t\x80\t\xc0\xaf\r"},
        {"very long line", longLine},
        {"odd hexadecimal", "FileVersion\t2\rMailFormat\t4\rLines\t1\r/body\tx\r/style\t0001zz0\r"},
        {"short style record", "MailFormat\t4\r/body\tabc\r/style\t00050000\r"},
        {"missing fields", "BackgroundColor\rOptTags\r/recip\r/file\r/alignment\t,\t5,\r/sig\rLines\r"},
        {"huge numbers", "Lines\t99999999999999\rWindowWidth\t-5\rWindowHeight\t9999999999\rRecipients\t1e99\r"},
        {"alignment out of range", "MailFormat\t4\rLines\t1\r/body\tx\r/alignment\t7,2\t-1,3\t0,9\r"},
        {"nul bytes", QByteArray("Lines\t1\r/body\ta\0b\r", 17)},
        {"lf and crlf line ends", "FileVersion\t2\nSubject\tlf\r\nLines\t1\n/body\tz\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dlg_Mail *d = load(c.bytes, QString::fromLatin1(c.name) + ".qlm");
        EXPECT_TRUE(loaded);
        // Whatever the input, the window size stays within its minimum width and a height of at
        // most 20000.
        EXPECT_GE(d->width, d->minWidth);
        EXPECT_LE(d->height, 20000);
    }
    // The string literal ends at its NUL, so the body is just "a"; with an explicit length the NUL
    // is kept and reads back as a blank.
    EXPECT_EQ(load("Lines\t1\r/body\ta\0b\r")->ED_Body.text(), "a");
    EXPECT_EQ(load(QByteArray("Lines\t1\r/body\ta\0b\r", 17))->ED_Body.text(), "a b");
    // LF and CRLF line ends are accepted as well as CR.
    EXPECT_EQ(load("FileVersion\t2\nSubject\tlf\r\nLines\t1\n/body\tz\r\n")->ED_Subject.text(), "lf");
}

TEST_F(DocumentFileTest, MovedAttachmentsAreLocatedOnceForTheirFolder)
{
    writeFile(path("moved/one.pdf"), "1");
    writeFile(path("moved/two.pdf"), "2");
    // References point into a folder that does not exist, so both attachments are missing when the
    // file is read.
    auto ref = [](const char *p) { return QByteArray(p).toBase64(); };
    const QByteArray bytes = "/file\tone.pdf\t" + ref("/nowhere/one.pdf") + "\r/file\ttwo.pdf\t" +
                             ref("/nowhere/two.pdf") + "\r/log\tdopo\r";
    main->applicationFolder = home.path() + "/app";
    // The handler presses Search, and the queued answer locates one.pdf. two.pdf is then found in
    // the same folder with no second dialog.
    presenter.onDialog("Dlg_AlertAttachmentNotFound", [](DialogModel &dlg) {
        static_cast<Dlg_AlertAttachmentNotFound &>(dlg).PushSearch.push();
    });
    presenter.openFileAnswers.enqueue(path("moved/one.pdf"));
    Dlg_Mail *d = load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d->ListAttachments.rowCount(), 2);
    EXPECT_EQ(presenter.shownDialogs.count("Dlg_AlertAttachmentNotFound"), 1);
    // A located attachment changes the document, so the new path will be saved.
    EXPECT_TRUE(d->DocHasChanged) << "the new reference must be written";
    EXPECT_EQ(d->ED_Log.text(), "dopo");

    // "Annulla" stops reading: the document opens without what follows.
    presenter.onDialog("Dlg_AlertAttachmentNotFound", [](DialogModel &dlg) {
        static_cast<Dlg_AlertAttachmentNotFound &>(dlg).PushCancel.push();
    });
    // Cancelling still counts as a successful load, but the attachments and everything after them
    // are missing.
    Dlg_Mail *stopped = load(bytes, "stop.qlm");
    EXPECT_TRUE(loaded);
    EXPECT_EQ(stopped->ListAttachments.rowCount(), 0);
    EXPECT_EQ(stopped->ED_Log.text(), "");
}

TEST_F(DocumentFileTest, CancelledReadStaysHidden)
{
    writeFile(path("c.qlm"), lines({"Subject\tuno", "/recip\tA\ta@example.org", "/recip\tB\tb@example.org"}));
    // The cancel comes at the second poll, after the first recipient line, so one row is loaded.
    presenter.cancelOnPoll = 2;
    Dlg_Mail *d = main->Document_Create(path("c.qlm"), false);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isShown);
    EXPECT_EQ(d->LB_AddrList.rowCount(), 1);
    EXPECT_TRUE(main->OpenedDoc.contains(d)) << "it stays registered";
}

TEST_F(DocumentFileTest, FailedWriteKeepsWhatWasThere)
{
    // The finished file cannot replace a folder that holds something: the
    // write fails at its last step and must leave no trace.
    writeFile(path("busy.qlm/keep"), "old");
    Dlg_Mail *d = newDoc();
    d->ED_Subject.setText("nuovo");
    d->DocHasChanged = true;
    d->Mailfile = path("busy.qlm");
    EXPECT_FALSE(d->Document_Save());
    EXPECT_EQ(readFile(path("busy.qlm/keep")), "old");
    // No leftover or temporary file may remain in docs after the failed save.
    EXPECT_EQ(QDir(home.path() + "/docs").entryList(QDir::Files), QStringList());
    // The document keeps its changed flag, an error code and a status message, so the failed save
    // does not look like a success.
    EXPECT_TRUE(d->DocHasChanged);
    EXPECT_NE(d->Document_LastError, 0);
    EXPECT_TRUE(d->StatusMessage.text().contains("precedente"));
}

TEST_F(DocumentFileTest, ReadOnlyFileIsMarkedLocked)
{
    writeFile(path("ro.qlm"), "Subject\tx\r");
    // Only the owner may read, so the file cannot be written.
    QFile::setPermissions(path("ro.qlm"), QFile::ReadOwner);
    Dlg_Mail *d = newDoc();
    d->Mailfile = path("ro.qlm");
    ASSERT_TRUE(d->Document_Load());
    EXPECT_TRUE(d->Status_DocumentFileLocked);
    // Besides the flag, the status picture shows the file as locked.
    EXPECT_EQ(d->Canvas_StatusPicture, int(Dlg_Mail::IconLocked));
}

} // namespace
