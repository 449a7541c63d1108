// The recipient dialog: the fields of the current row, their clean-up, the
// checks OK makes, and the keys of its list.
#include "document/Dlg_Recipients.h"
#include "support/MainFixture.h"

#include <QSignalSpy>

namespace qlm::test {
namespace {

// Fixture with three rows in the address list: Mario as a folder row, a detail row under him, and
// Lucia as a second folder; both addresses sit in the duplicate index and the recipients page is
// shown.
class RecipientDialogTest : public DocumentFixture {
protected:
    // Row indices in LB_AddrList, in the order SetUp adds them; the detail row takes index 1, so
    // Lucia is 2.
    enum { Mario = 0, MarioDetail = 1, Lucia = 2 };

    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Index 0 stays empty so names[k] holds the name of optional field k, for k from 1 to 20.
        std::array<QString, 21> names;
        for (int k = 1; k <= 20; ++k)
            names[size_t(k)] = QStringLiteral("Campo%1").arg(k);
        doc->Interface_SetTagNames(names);
        ListBox &l = doc->LB_AddrList;
        // The leading empty string fills column 0, so the four values after it land in the columns
        // the checks below read as first name, surname, address and the first optional field; the
        // company is set on its own.
        QStringList mario{QString(), QStringLiteral("Mario"), QStringLiteral("Rossi"),
                          QStringLiteral("mario@example.org"), QStringLiteral("Milano")};
        // Padding to ColOpt1 + 20 gives the row all twenty optional fields, so the last one can
        // hold "ultimo", which the dialog's last row must show.
        mario.resize(Dlg_Mail::ColOpt1 + 20);
        mario[Dlg_Mail::ColOpt1 + 19] = QStringLiteral("ultimo");
        l.addFolder(mario);
        l.setCell(Mario, Dlg_Mail::ColCompany, QStringLiteral("Rossi Spa"));
        l.setCell(Mario, Dlg_Mail::ColStatus, QStringLiteral("Sent"));
        // The Sent status and icon let the OK test see both reset: the status emptied and the
        // picture turned to IconRecipient.
        l.setRowPicture(Mario, Dlg_Mail::IconSent);
        // A row as wide as the list, holding the company in the first-name column and a
        // LOCKEDFORDELETION status, with a plain Send cell where a recipient has a checkbox; the
        // double-click test expects no dialog for it.
        QStringList detail(Dlg_Mail::AddrListColumns);
        detail[Dlg_Mail::ColFirstName] = QStringLiteral("Rossi Spa");
        detail[Dlg_Mail::ColStatus] = QStringLiteral("LOCKEDFORDELETION");
        l.addRow(detail);
        l.setCellType(MarioDetail, Dlg_Mail::ColSend, ListBox::CellType::Normal);
        l.addFolder(
            {QString(), QStringLiteral("Lucia"), QStringLiteral("Bianchi"), QStringLiteral("lucia@example.org")});
        // Both addresses go into the duplicate index, so OK has Lucia's to refuse for Mario and
        // Mario's key to replace when his address changes.
        for (const char *a : {"mario@example.org", "lucia@example.org"})
            doc->gAddressBase.add(QLatin1String(a));
        doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
        // Cleared after setup so a test can tell whether the dialog marked the document changed.
        doc->DocHasChanged = false;
    }

    // Answers the next recipient dialog: the values of the rows given,
    // then OK; whether it stayed open goes to *stayedOpen (and Cancel closes it).
    void answer(QList<std::pair<int, QString>> values, bool *stayedOpen = nullptr)
    {
        // Registers the handler for the next Dlg_Recipients; it runs when the command under test
        // opens the dialog, so answer must come before Menu_Choose.
        presenter.onDialog(QStringLiteral("Dlg_Recipients"), [values, stayedOpen](DialogModel &d) {
            auto &dlg = static_cast<Dlg_Recipients &>(d);
            for (const auto &[row, value] : values)
                dlg.LB_Tags.userEditCell(row, Dlg_Recipients::ColValue, value);
            dlg.PB_Ok.push();
            // Read right after OK: a dialog still open means OK refused the values.
            if (stayedOpen)
                *stayedOpen = dlg.isOpen();
            // Cancel closes a refused dialog so the command returns and the next case starts from
            // a closed dialog.
            if (dlg.isOpen())
                dlg.PB_Cancel.push();
        });
    }
};

// The dialog shows the row's fields under their names, the optional ones
// under the document's names for them.
TEST_F(RecipientDialogTest, ShowsTheFieldsOfTheCurrentRow)
{
    QStringList fields, values;
    presenter.onDialog(QStringLiteral("Dlg_Recipients"), [&](DialogModel &d) {
        auto &dlg = static_cast<Dlg_Recipients &>(d);
        // Read inside the handler, while the dialog is still open.
        for (int r = 0; r < dlg.LB_Tags.rowCount(); ++r) {
            fields << dlg.LB_Tags.cell(r, Dlg_Recipients::ColField);
            values << dlg.LB_Tags.cell(r, Dlg_Recipients::ColValue);
        }
        // Field names are plain text; only the value column is an editable text field.
        EXPECT_EQ(dlg.LB_Tags.effectiveCellType(0, Dlg_Recipients::ColField), ListBox::CellType::Normal);
        EXPECT_EQ(dlg.LB_Tags.effectiveCellType(0, Dlg_Recipients::ColValue), ListBox::CellType::TextField);
        dlg.PB_Cancel.push();
    });
    doc->LB_AddrList.setListIndex(Mario);
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("ListEdit")));
    // 24 rows: four fixed fields plus twenty optional ones.
    ASSERT_EQ(fields.size(), 24);
    // The fixed fields carry fixed Italian captions; the optional ones carry the names set in
    // SetUp.
    EXPECT_EQ(fields.mid(0, 5), (QStringList{"Nome", "Cognome", "Azienda", "Indirizzo E-Mail", "Campo1"}));
    EXPECT_EQ(fields.last(), QStringLiteral("Campo20"));
    EXPECT_EQ(values.mid(0, 5), (QStringList{"Mario", "Rossi", "Rossi Spa", "mario@example.org", "Milano"}));
    EXPECT_EQ(values.last(), QStringLiteral("ultimo"));
    EXPECT_EQ(doc->LB_AddrList.cell(Mario, Dlg_Mail::ColStatus), QStringLiteral("Sent")); // Cancel changes nothing
    EXPECT_FALSE(doc->DocHasChanged);
}

// OK cleans names and address, keeps the optional values as typed, clears
// the delivery status and moves the address in the duplicate index.
TEST_F(RecipientDialogTest, OkWritesTheCleanedValuesBack)
{
    // With a current address list named and the update button off, OK is expected to turn the
    // button on.
    doc->CurrentAddressList = QStringLiteral("Clienti");
    doc->Push_UpdateAddrList.setEnabled(false);
    bool stayedOpen = true;
    // Traced against the checks: " Mario [Jr] " keeps two blanks between Mario and Jr and loses
    // the outer ones, "*" and "|" become blanks, and only the part between the angle brackets of
    // the address is kept, capitals included.
    answer({{Dlg_Recipients::RowFirstName, QStringLiteral(" Mario [Jr] ")},
            {Dlg_Recipients::RowSurname, QStringLiteral("De*Rossi")},
            {Dlg_Recipients::RowCompany, QStringLiteral("Rossi|Figli")},
            {Dlg_Recipients::RowEmail, QStringLiteral("To: <Mario.Nuovo@Example.org>;")},
            {Dlg_Recipients::RowOpt1 + 2, QStringLiteral(" <tre> ")}},
           &stayedOpen);
    // The dialog opens on the list's current row, so Mario must be current when ListEdit runs.
    doc->LB_AddrList.setListIndex(Mario);
    doc->Menu_Choose(QStringLiteral("ListEdit"));

    EXPECT_FALSE(stayedOpen);
    const ListBox &l = doc->LB_AddrList;
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColFirstName), QStringLiteral("Mario  Jr"));
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColSurname), QStringLiteral("De Rossi"));
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColCompany), QStringLiteral("Rossi Figli"));
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColEmail), QStringLiteral("Mario.Nuovo@Example.org"));
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColOpt1), QStringLiteral("Milano"));
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColOpt1 + 2), QStringLiteral(" <tre> "));
    EXPECT_EQ(l.cell(Mario, Dlg_Mail::ColStatus), QString());
    EXPECT_EQ(l.rowPicture(Mario), Dlg_Mail::IconRecipient);
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_TRUE(doc->Push_UpdateAddrList.enabled());
    EXPECT_FALSE(doc->gAddressBase.hasKey(QStringLiteral("mario@example.org")));
    EXPECT_TRUE(doc->gAddressBase.hasKey(QStringLiteral("mario.nuovo@example.org")));
    EXPECT_EQ(presenter.beeps, 0);
}

// Values OK refuses: it beeps, stays open and the row keeps what it had.
TEST_F(RecipientDialogTest, OkRefusesWhatCannotBeARecipient)
{
    // Accepting writes the row back, so the two accepted cases come after the refused ones.
    const struct {
        const char *why;
        QList<std::pair<int, QString>> values;
        bool accepted;
    } cases[] = {
        {"no @", {{Dlg_Recipients::RowEmail, QStringLiteral("mario.example.org")}}, false},
        {"an empty address", {{Dlg_Recipients::RowEmail, QStringLiteral(" <> ")}}, false},
        {"no first name once cleaned", {{Dlg_Recipients::RowFirstName, QStringLiteral("<*>")}}, false},
        {"another recipient's address", {{Dlg_Recipients::RowEmail, QStringLiteral("LUCIA@example.org")}}, false},
        {"its own address in other letters", {{Dlg_Recipients::RowEmail, QStringLiteral("MARIO@example.org")}}, true},
        {"no surname", {{Dlg_Recipients::RowSurname, QString()}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The status is reset to Sent on each pass: an accepted OK empties it and a refused one
        // leaves it, which the check below reads.
        doc->LB_AddrList.setCell(Mario, Dlg_Mail::ColStatus, QStringLiteral("Sent"));
        // Beeps are counted from here so each case sees only its own.
        const int beeps = presenter.beeps;
        bool stayedOpen = false;
        answer(c.values, &stayedOpen);
        doc->LB_AddrList.setListIndex(Mario);
        doc->Menu_Choose(QStringLiteral("ListEdit"));
        EXPECT_EQ(stayedOpen, !c.accepted);
        EXPECT_EQ(presenter.beeps - beeps, c.accepted ? 0 : 1);
        EXPECT_EQ(doc->LB_AddrList.cell(Mario, Dlg_Mail::ColStatus).isEmpty(), c.accepted);
        // The address stays indexed either way, and Lucia's too.
        EXPECT_TRUE(doc->gAddressBase.hasKey(QStringLiteral("mario@example.org")));
        EXPECT_TRUE(doc->gAddressBase.hasKey(QStringLiteral("lucia@example.org")));
    }
}

// TAB and Shift-TAB walk the values round; the names and the company refuse
// the characters of an address header, the other fields take them.
TEST_F(RecipientDialogTest, KeysOfTheValueCells)
{
    // Built directly on Mario's row, so the key handler can be called with no command running.
    Dlg_Recipients dlg(*doc, Mario);
    // The spy records the row and column each TAB asks to edit next.
    QSignalSpy edits(&dlg.LB_Tags, &ListBox::editCellRequested);
    const struct {
        int row;
        bool shift;
        int next;
    } tabs[] = {{0, false, 1}, {22, false, 23}, {23, false, 0}, {0, true, 23}, {5, true, 4}};
    for (const auto &t : tabs) {
        // TAB is consumed (true) and moves both the edit request and the list index.
        EXPECT_TRUE(dlg.LB_Tags_CellKeyDown(t.row, Dlg_Recipients::ColValue, QLatin1Char('\t'), t.shift));
        ASSERT_FALSE(edits.isEmpty());
        EXPECT_EQ(edits.takeLast(), (QVariantList{t.next, int(Dlg_Recipients::ColValue)})) << t.row;
        EXPECT_EQ(dlg.LB_Tags.listIndex(), t.next);
    }
    for (int row = 0; row < Dlg_Recipients::RowCount; ++row) {
        // Rows up to RowCompany are first name, surname and company; for them each of < > / " is
        // swallowed (true), elsewhere passed on (false).
        const bool name = row <= Dlg_Recipients::RowCompany;
        for (QChar key : QStringLiteral("<>/\""))
            EXPECT_EQ(dlg.LB_Tags_CellKeyDown(row, Dlg_Recipients::ColValue, key, false), name) << row;
        // An ordinary letter is passed on in every row.
        EXPECT_FALSE(dlg.LB_Tags_CellKeyDown(row, Dlg_Recipients::ColValue, QLatin1Char('a'), false));
    }
}

// A double click opens the dialog on a recipient and forgets the undo
// step; a detail line has no dialog. ListEdit names the recipient.
TEST_F(RecipientDialogTest, DoubleClickAndTheCommandsCaption)
{
    // Set beforehand to show the double click clears it even when no dialog opens.
    doc->Undo_Available = true;
    doc->LB_AddrList.setListIndex(MarioDetail);
    // On the detail row no dialog opens, the undo step is still dropped, and the caption is the
    // generic one.
    doc->LB_AddrList_DoubleClick();
    EXPECT_TRUE(presenter.shownDialogs.isEmpty());
    EXPECT_FALSE(doc->Undo_Available);
    EXPECT_EQ(doc->Menus.command(QStringLiteral("ListEdit")).caption, QStringLiteral("Modifica Destinatario..."));

    doc->LB_AddrList.setListIndex(Lucia);
    // With a recipient current, the caption carries first name and surname.
    EXPECT_EQ(doc->Menus.command(QStringLiteral("ListEdit")).caption, QStringLiteral("Modifica Lucia Bianchi..."));
    doc->LB_AddrList_DoubleClick();
    EXPECT_EQ(presenter.shownDialogs, QStringList{QStringLiteral("Dlg_Recipients")});
    // Opening the dialog sets the main object's ParentWindow to this document.
    EXPECT_EQ(main->ParentWindow, doc);
}

} // namespace
} // namespace qlm::test
