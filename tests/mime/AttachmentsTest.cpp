/*
 * Checks how a document window handles attachments. This covers adding files and folders, showing
 * sizes and totals, removing rows, list events, content identifiers, replacing file references in
 * the body, and preparing encoded copies before a run. The file helper creates files of a chosen
 * size under the test home, so sizes and totals are exact. Results are read from the list's cells,
 * the total size, the count label, and the presenter stub that records beeps and opened files.
 */
#include "support/MainFixture.h"

#include <QDir>
#include <QRegularExpression>

using namespace qlm;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

class Attachments : public qlm::test::DocumentFixture {
protected:
    // Writes the given number of 'x' bytes under files/ in the test home and returns the path.
    QString file(const QString &name, qsizetype size)
    {
        const QString path = home.path() + "/files/" + name;
        writeFile(path, QByteArray(size, 'x'));
        return path;
    }
};

TEST_F(Attachments, RowsSizesAndTotals)
{
    struct Case {
        qsizetype bytes;
        const char *shown;
    };
    // Sizes use 1024-byte units with one decimal. 1048575 bytes is 1023.999 KB, shown rounded as
    // '1,024.0 KB', while 1048576 already gives '1.0 MB'; 5*1048576+524288 is 5.5 MB.
    const Case cases[] = {{0, "0 Bytes"},         {1023, "1,023 Bytes"},       {1024, "1.0 KB"},
                          {1048575, "1,024.0 KB"}, {1048576, "1.0 MB"},        {5 * 1048576 + 524288, "5.5 MB"}};
    qint64 total = 0;
    int n = 0;
    for (const Case &c : cases) {
        const QString f = file("f" + QString::number(n++), c.bytes);
        ASSERT_TRUE(doc->Attachment_AddToList(f));
        const int row = doc->ListAttachments.rowCount() - 1;
        EXPECT_EQ(doc->ListAttachments.cell(row, Dlg_Mail::AttColSize), c.shown);
        EXPECT_EQ(doc->ListAttachments.cell(row, Dlg_Mail::AttColBytes), QString::number(c.bytes));
        EXPECT_EQ(doc->ListAttachments.listIndex(), row) << "the new row is selected";
        total += c.bytes;
    }
    EXPECT_EQ(doc->AttachmentTotalSize, total);
    EXPECT_TRUE(doc->DocHasChanged);
    // Six rows take the plural label, and the total is formatted by the same sizeForDisplay.
    EXPECT_EQ(doc->ST_EnclosuresCount.text(), "6 allegati (" + Dlg_Mail::sizeForDisplay(total) + ")");

    // The same file twice, a folder and a missing file add nothing; the last two beep.
    const int beeps = presenter.beeps;
    // f1 is already listed; it is refused without a beep.
    EXPECT_FALSE(doc->Attachment_AddToList(home.path() + "/files/f1"));
    EXPECT_FALSE(doc->Attachment_AddToList(home.path() + "/files"));
    EXPECT_FALSE(doc->Attachment_AddToList(home.path() + "/files/nothing"));
    // Only the folder and the missing file beep.
    EXPECT_EQ(presenter.beeps, beeps + 2);
    EXPECT_EQ(doc->ListAttachments.rowCount(), 6);
}

TEST_F(Attachments, RemovingSelectedRows)
{
    doc->Attachment_AddToList(file("a", 10));
    doc->Attachment_AddToList(file("b", 20));
    doc->Attachment_AddToList(file("c", 40));
    doc->ListAttachments.clearSelection();
    doc->ListAttachments.setSelected(0, true);
    doc->ListAttachments.setSelected(2, true);
    // The button removes every selected row: rows 0 and 2, of 10, 20 and 40 bytes, leave b with
    // 20.
    doc->Push_RemoveAttachment.push();
    ASSERT_EQ(doc->ListAttachments.rowCount(), 1);
    EXPECT_EQ(doc->ListAttachments.cell(0, Dlg_Mail::AttColName), "b");
    EXPECT_EQ(doc->AttachmentTotalSize, 20);
    EXPECT_TRUE(doc->Push_RemoveAttachment.enabled()) << "rows remain";
    // One file takes the singular label.
    EXPECT_EQ(doc->ST_EnclosuresCount.text(), "1 allegato (20 Bytes)");
    doc->ListAttachments.setListIndex(0);
    // Attachment_Remove acts on the current row. With no rows left, the button is disabled and the
    // label reads 'Nessun Allegato'.
    doc->Attachment_Remove();
    EXPECT_FALSE(doc->Push_RemoveAttachment.enabled());
    EXPECT_EQ(doc->ST_EnclosuresCount.text(), "Nessun Allegato");
}

TEST_F(Attachments, ListEvents)
{
    // Dropping two files adds both and selects the last, row 1.
    doc->ListAttachments_DropFiles({file("a", 10), file("b", 30)});
    EXPECT_EQ(doc->ListAttachments.listIndex(), 1) << "the last row is selected";

    // Double click opens the file; with Alt held it is replaced by a chosen one.
    doc->ListAttachments_DoubleClick();
    EXPECT_EQ(presenter.openedFiles.value(0), home.path() + "/files/b");
    // With Alt held, the double click asks for a file through openFileAnswers instead of opening
    // one.
    presenter.modifiers = Qt::AltModifier;
    presenter.openFileAnswers.enqueue(file("c", 100));
    doc->ListAttachments.setListIndex(0);
    // Row 0 (a, 10 bytes) is replaced by c, which is added at the end: b 30 + c 100 = 130.
    doc->ListAttachments_DoubleClick();
    ASSERT_EQ(doc->ListAttachments.rowCount(), 2);
    EXPECT_EQ(doc->ListAttachments.cell(1, Dlg_Mail::AttColName), "c");
    EXPECT_EQ(doc->AttachmentTotalSize, 130) << "the sum of the remaining rows";

    // Keys other than backspace are not handled and return false.
    EXPECT_FALSE(doc->ListAttachments_KeyDown('x'));
    // Backspace, QChar(8), removes the selected row and reports the key as handled.
    EXPECT_TRUE(doc->ListAttachments_KeyDown(QChar(8)));
    EXPECT_EQ(doc->ListAttachments.rowCount(), 1);
}

TEST_F(Attachments, FoldersAndSameNamesInDifferentFolders)
{
    writeFile(home.path() + "/tree/uno.jpg", "1");
    // The dot file is skipped, so four files give three rows.
    writeFile(home.path() + "/tree/.nascosto", "h");
    writeFile(home.path() + "/tree/sotto/uno.jpg", "22");
    writeFile(home.path() + "/tree/sotto/due.pdf", "333");
    doc->ProcessFolder(home.path() + "/tree");
    ASSERT_EQ(doc->ListAttachments.rowCount(), 3);
    QStringList names;
    for (int r = 0; r < 3; ++r)
        names << doc->ListAttachments.cell(r, Dlg_Mail::AttColName);
    EXPECT_EQ(names.count("uno.jpg"), 2);
    EXPECT_NE(doc->ListAttachments.cell(0, Dlg_Mail::AttColCID), doc->ListAttachments.cell(1, Dlg_Mail::AttColCID));
}

TEST_F(Attachments, ContentIdentifiers)
{
    // The expected form is Base64 letters, '$', a number, '$', one to six digits, '@', then a host
    // part.
    const QRegularExpression form(R"(^([A-Za-z0-9+/]+)\$(\d+)\$(\d{1,6})@(.*)$)");
    // With a sender of only spaces, the part after '@' is 'message'.
    doc->ED_From.setText("  ");
    auto m = form.match(doc->Attachment_CreateCID("foto.jpg"));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), "Zm90by5qcGc");
    EXPECT_EQ(m.captured(4), "message");
    doc->ED_From.setText("news@posta.example.org");
    m = form.match(doc->Attachment_CreateCID("a.png"));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), "YS5wbmc") << "no padding";
    EXPECT_EQ(m.captured(4), "posta");
}

TEST_F(Attachments, ReferencesInTheText)
{
    doc->Attachment_AddToList(file("Logo.png", 5));
    const QString cid = doc->ListAttachments.cell(0, Dlg_Mail::AttColCID);
    // Matching ignores case but needs quotes: 'logo.PNG' in quotes matches Logo.png.
    const QString html = R"(<img src="logo.PNG"> and "Logo.png")";
    EXPECT_TRUE(doc->Mail_CheckIfInlinePicturesHTML(html));
    // An unquoted name is not taken as a reference.
    EXPECT_FALSE(doc->Mail_CheckIfInlinePicturesHTML("logo.png without quotes"));
    // Both quoted references become 'cid:' plus the row's identifier, keeping their quotes.
    EXPECT_EQ(doc->Mail_ReplaceNamesWithCIDs(html), "<img src=\"cid:" + cid + "\"> and \"cid:" + cid + "\"");

    // The text form {Archivio:"name"} also matches regardless of case.
    const QString text = "Ecco: {Archivio:\"LOGO.png\"} fine";
    EXPECT_TRUE(doc->Mail_CheckIfInlinePicturesText(text));
    EXPECT_FALSE(doc->Mail_CheckIfInlinePicturesText("{Archivio:\"altro.png\"}"));
    // In text, the reference becomes a whole paragraph holding an image; the names form uses the
    // listed name 'Logo.png', not the case as written.
    EXPECT_EQ(doc->Mail_ReplaceAttachmentsWithCIDs(text), "Ecco: <p><img src=\"cid:" + cid + "\"></p> fine");
    EXPECT_EQ(doc->Mail_ReplaceAttachmentsWithNames(text), "Ecco: <p><img src=\"Logo.png\"></p> fine");
}

TEST_F(Attachments, EncodedCopiesAndUnreadableFiles)
{
    const QString a = file("una fotografia molto lunga delle vacanze.jpg", 3000);
    doc->Attachment_AddToList(a);
    // With the default encoding, the copy column holds the original path.
    EXPECT_TRUE(doc->Attachment_Encode());
    EXPECT_EQ(doc->ListAttachments.cell(0, Dlg_Mail::AttColCopy), a) << "Base64 sends the file itself";

    doc->PopUp_Encoding.setListIndex(2); // MacBinary
    ASSERT_TRUE(doc->Attachment_Encode());
    const QString copy = doc->ListAttachments.cell(0, Dlg_Mail::AttColCopy);
    // The copy's name is the first 27 characters of the original, trailing space included, plus
    // '.bin'.
    EXPECT_EQ(QFileInfo(copy).fileName(), "una fotografia molto lunga .bin") << "the first 27 characters";
    EXPECT_TRUE(copy.startsWith(doc->EncodedCopies->path()));
    // A 128-byte header, plus the 3000 bytes padded up to a multiple of 128: 24 × 128 = 3072.
    EXPECT_EQ(QFileInfo(copy).size(), 128 + 3072) << "header and the data padded to 128";

    // A file gone before the run: refused before anything is sent, naming it.
    QFile::remove(a);
    // Returns the name of the first listed file that can no longer be read.
    EXPECT_EQ(doc->Attachment_FirstUnreadable(), "una fotografia molto lunga delle vacanze.jpg");
    EXPECT_FALSE(doc->Attachment_Encode());
    EXPECT_TRUE(doc->StatusMessage.text().contains("una fotografia molto lunga delle vacanze.jpg"));
    // The failure is shown in red.
    EXPECT_EQ(doc->StatusMessage.textColor(), QColor(Qt::red));
}

} // namespace
