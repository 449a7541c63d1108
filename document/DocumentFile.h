#pragma once

#include "document/DocumentRecord.h"

#include <QByteArray>
#include <QString>

namespace qlm {

// Pieces of the document file format that the reader, the writer, the
// window, the command line and the tests share.
namespace DocumentFile {

// Line ends (CR LF, LF) as carriage returns.
QString toCarriageReturns(const QString &text);
// A value that stays one field of one line: TAB and line ends become blanks.
QString oneLine(const QString &value);
// Fields of a CR-separated text; none for the empty text.
int fieldCount(const QString &text);
// Column widths of an older file grown to the 27 columns of the list.
QString upgradeColumnWidths(const QString &value);
// "/style" hexadecimal text as bytes; odd or foreign characters never fail.
QByteArray hexToBytes(const QByteArray &hex);

} // namespace DocumentFile
} // namespace qlm
