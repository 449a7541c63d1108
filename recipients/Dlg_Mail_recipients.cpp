// The duplicate-address index of a document and the editing of its
// recipient cells.
#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "platform/NumberFormat.h"
#include "recipients/MailParsingLib_v1_Lite.h"
#include "recipients/RecipientAlerts.h"

namespace qlm {

bool Dlg_Mail::Recipient_isDuplicate(const QString &address)
{
    // A negative answer registers the address.
    return !gAddressBase.insert(address);
}

bool Dlg_Mail::Recipient_IsRow(int row) const
{
    return LB_AddrList.rowDepth(row) == 0 && LB_AddrList.cellType(row, ColSend) == ListBox::CellType::Default &&
           !LB_AddrList.cellEquals(row, ColStatus, u"LOCKEDFORDELETION");
}

} // namespace qlm

// ---------------------------------------------------------------------------
// Editing cells in place

namespace qlm {

namespace {
// The cells TAB walks through: the names, the address, the optional fields
// and the stored value.
constexpr int FirstTabColumn = Dlg_Mail::ColFirstName;
constexpr int LastTabColumn = Dlg_Mail::ColStored;
} // namespace

void Dlg_Mail::LB_AddrList_CellGotFocus(int row, int)
{
    if (!Recipient_IsRow(row))
        return;
    SelectedAddress = LB_AddrList.cell(row, ColEmail);
    AddrListCellFocused = true;
}

void Dlg_Mail::LB_AddrList_CellLostFocus(int, int) { AddrListCellFocused = false; }

bool Dlg_Mail::LB_AddrList_CellKeyDown(int row, int col, QChar key, bool shift)
{
    if (key != QLatin1Char('\t'))
        return false;
    int r = row;
    int c = col;
    if (!shift) {
        if (c < LastTabColumn) {
            c = qMax(c + 1, FirstTabColumn);
        } else {
            c = FirstTabColumn;
            r = row < LB_AddrList.rowCount() - 1 ? row + 1 : 0;
        }
    } else if (c > FirstTabColumn) {
        c = qMin(c - 1, LastTabColumn);
    } else if (row > 0) {
        r = row - 1;
        c = LastTabColumn;
    } else {
        c = FirstTabColumn;
    }
    LB_AddrList.editCell(r, c);
    return true;
}

void Dlg_Mail::LB_AddrList_CellAction(int row, int col)
{
    DocHasChanged = true;
    if (!CurrentAddressList.isEmpty())
        Push_UpdateAddrList.setEnabled(true);
    if (col == ColSend)
        List_CheckEntries(row, ColSend, LB_AddrList.cellCheck(row));
    if (col == ColEmail && Recipient_IsRow(row))
        Recipient_CommitAddress(row);
    // A detail line hands its two values back to its recipient, the row above.
    if (row > 0 && !Recipient_IsRow(row) && Recipient_IsRow(row - 1)) {
        LB_AddrList.setCell(row - 1, ColCompany, LB_AddrList.cell(row, ColFirstName));
        LB_AddrList.setCell(row - 1, ColDetail, LB_AddrList.cell(row, ColSurname));
    }
    RecipientListSelectedRow = row;
    RecipientListSelectedColumn = col;
}

// A typed address is cleaned and checked; a refused one puts the previous
// address back, a refused duplicate leaves the cell empty.
void Dlg_Mail::Recipient_CommitAddress(int row)
{
    const QString address = MailParsingLib_v1_Lite::ZapBadChars(LB_AddrList.cell(row, ColEmail));
    if (address.compare(SelectedAddress, Qt::CaseInsensitive) == 0)
        return;
    if (!Recipient_isValid(address)) {
        m_main.presenter().beep();
        LB_AddrList.setCell(row, ColEmail, SelectedAddress);
        return;
    }
    bool add = true;
    if (Recipient_isDuplicate(address) && m_main.Prefs_Recipients_DupCheck != 0) {
        Dlg_AlertRecipientAlreadyExists question(address);
        m_main.ShowDialog(question, this, true);
        add = question.accepted;
    }
    if (!add) {
        LB_AddrList.setCell(row, ColEmail, QString());
        return;
    }
    if (gAddressBase.hasKey(SelectedAddress))
        gAddressBase.remove(SelectedAddress);
    LB_AddrList.setRowPicture(row, IconRecipient);
    LB_AddrList.setCell(row, ColStatus, QString());
    LB_AddrList.setCell(row, ColEmail, address);
    SelectedAddress = address;
}

// The list's one check box is column 0's, so every click means that column.
void Dlg_Mail::List_CheckEntries(int row, int, bool value)
{
    DocHasChanged = true;
    const bool rowSelected = LB_AddrList.selected(row);
    // Down to the first selected row, and the clicked row whatever its place.
    int first = LB_AddrList.listIndex();
    first = first < 0 ? 0 : qMin(first, row);
    for (int i = LB_AddrList.rowCount() - 1; i >= first; --i) {
        if (!Recipient_IsRow(i))
            continue;
        const bool change = i == row || (rowSelected && LB_AddrList.selected(i) && LB_AddrList.cellCheck(i) != value);
        if (!change)
            continue;
        LB_AddrList.setCellCheck(i, value);
        LB_AddrList.setCell(i, ColStatus, QString());
        LB_AddrList.setRowPicture(i, IconRecipient);
        gCheckedRecipients += value ? 1 : -1;
    }
    ST_UserSelected.setText(NumberFormat::grouped(gCheckedRecipients) + QStringLiteral(" destinatari selezionati"));
}

} // namespace qlm
