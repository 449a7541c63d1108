#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qlm::FileTypes {

// A file kind the open and save dialogs filter on.
struct Kind {
    QString name;
    QStringList extensions; // with the dot; empty: any file
    QString macType;
    QString macCreator;
};

inline const QString ImportFile = QStringLiteral("ImportFile");
inline const QString Document = QStringLiteral("Quilmar Mailer document");
inline const QString All = QStringLiteral("All");
inline const QString MacBinary = QStringLiteral("MacBinary");
inline const QString BinHex = QStringLiteral("BinHex");

// The five kinds, in the order the dialogs list them.
const QList<Kind> &kinds();
// The kind of that name (letter case ignored), nullptr when there is none.
const Kind *find(const QString &name);
// Whether a file name ends with one of the kind's extensions; a kind
// without extensions takes every name.
bool matches(const Kind &kind, const QString &fileName);

} // namespace qlm::FileTypes
