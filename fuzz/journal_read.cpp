// libFuzzer entry for the run journal's reader: any bytes read up to their
// last whole line without a crash or a hang; what they read as writes out as
// a journal that reads back the same, and a line cut off at the end changes
// nothing.
#include "delivery/RunJournal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using qlm::RunJournal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const RunJournal::Contents c = RunJournal::parse(bytes);

    QByteArray cut = bytes.toByteArray();
    cut.append("S\t1\tcut@exa");
    const RunJournal::Contents again = RunJournal::parse(cut);
    if (again.entries != c.entries || again.badLines != c.badLines || again.header != c.header)
        std::abort();

    if (c.header) {
        QByteArray written = RunJournal::header(c.documentPath);
        for (const RunJournal::Entry &e : c.entries)
            written += RunJournal::line(e.status, e.row, e.address);
        const RunJournal::Contents back = RunJournal::parse(written);
        if (!back.header || back.documentPath != c.documentPath || back.entries != c.entries || back.badLines != 0)
            std::abort();
    }

    // A short list whose rows hold some of the addresses, some twice.
    const auto addressAt = [&c](int row) {
        return c.entries.isEmpty() ? QString() : c.entries.at(row % c.entries.size()).address;
    };
    for (const RunJournal::Recovery &r : RunJournal::resolve(c.entries, 7, addressAt))
        if (r.row < 0 || r.row >= 7)
            std::abort();
    return 0;
}
