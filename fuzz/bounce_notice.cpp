// libFuzzer entry for the delivery-notice reader: whatever a mailbox holds
// reads without a crash or a hang, and every failure it finds names an
// address.
#include "mime/BounceNotice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qlm::BounceNotice notice = qlm::readBounceNotice(bytes);
    for (const qlm::BounceRecipient &r : notice.failures())
        if (r.address.isEmpty())
            std::abort();
    if (notice.form == qlm::BounceNotice::NotANotice && !notice.recipients.isEmpty())
        std::abort();
    return 0;
}
