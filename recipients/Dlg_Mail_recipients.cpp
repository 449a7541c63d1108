// The duplicate-address index of a document.
#include "document/Dlg_Mail.h"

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
