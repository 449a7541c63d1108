// The duplicate-address index of a document.
#include "document/Dlg_Mail.h"

namespace qlm {

bool Dlg_Mail::Recipient_isDuplicate(const QString &address)
{
    if (gAddressBase.hasKey(address))
        return true;
    // A negative answer registers the address.
    gAddressBase.add(address);
    return false;
}

} // namespace qlm
