#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace qlm {

class Dlg_Mail;
class ProgressWindow;

// Pieces of the document file format that the reader, the writer, the
// command line and the tests share.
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
// Writes the document; progress may be null. False when the device refused
// bytes. The file holds `password` only when it is given: the keyring keeps it.
bool write(Dlg_Mail &doc, QIODevice &out, ProgressWindow *progress, const QString &password = QString());

} // namespace DocumentFile
} // namespace qlm
