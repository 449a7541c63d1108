// libFuzzer entry for the document reader: any bytes must read as what
// they can without a crash or a hang, and what they read as must write out
// as a file that reads back the same.
#include "document/DocumentRecord.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qlm::DocumentRecord record = qlm::DocumentFile::parse(bytes).record;

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!qlm::DocumentFile::write(record, out))
        std::abort();
    // The writer's own file is in the current version: read and written
    // again it must come out byte for byte the same.
    QByteArray again;
    QBuffer out2(&again);
    out2.open(QIODevice::WriteOnly);
    qlm::DocumentFile::write(qlm::DocumentFile::parse(written).record, out2);
    if (again != written)
        std::abort();
    return 0;
}
