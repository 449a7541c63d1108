// The duplicate-address index of a document.
#include "document/Dlg_Mail.h"

namespace qlm {

bool Dlg_Mail::Recipient_isDuplicate(const QString &address)
{
    // A negative answer registers the address.
    return !gAddressBase.insert(address);
}

} // namespace qlm
