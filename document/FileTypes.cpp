/*
 * Holds the fixed table of file kinds that the open and save dialogs filter on. It answers two
 * questions about that table: which kind has a given name, and whether a file name fits a kind by
 * its extension.
 */
#include "document/FileTypes.h"

namespace qlm::FileTypes {

const QList<Kind> &kinds()
{
    // Built once, on the first call. find returns pointers into this table, and they stay valid
    // afterwards.
    static const QList<Kind> table{
        {ImportFile,
         {QStringLiteral(".ascii"), QStringLiteral(".text"), QStringLiteral(".txt"), QStringLiteral(".html"),
          QStringLiteral(".htm"), QStringLiteral(".csv")},
         QStringLiteral("TEXT"),
         QStringLiteral("ttxt")},
        {Document, {QStringLiteral(".qlm")}, QStringLiteral("Qlmr"), QStringLiteral("QLMR")},
        {All, {}, QStringLiteral("????"), QStringLiteral("????")},
        {MacBinary, {}, QStringLiteral("mBIN"), QStringLiteral("R*ch")},
        {BinHex, {QStringLiteral(".hqx")}, QStringLiteral("TEXT"), QStringLiteral("SITx")},
    };
    return table;
}

const Kind *find(const QString &name)
{
    for (const Kind &k : kinds())
        if (k.name.compare(name, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

bool matches(const Kind &kind, const QString &fileName)
{
    // All and MacBinary list no extensions, so they take any file name.
    if (kind.extensions.isEmpty())
        return true;
    for (const QString &ext : kind.extensions)
        if (fileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace qlm::FileTypes
