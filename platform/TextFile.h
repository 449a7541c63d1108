#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qlm::TextFile {

// Lines of a text, split at CR, LF or CR LF; a final line end adds no empty line.
QStringList lines(const QString &text);

// The text up to its first CR, LF or TAB: what a one-line field of a
// TAB-separated file can hold.
QString cutAtLineEndOrTab(const QString &text);

// Reads a whole file as UTF-8; false when it cannot be read.
bool readUtf8(const QString &path, QString &text);

// Replaces the file with the bytes: written to a temporary file beside it and
// renamed over it, so a failed write never destroys the previous version.
bool writeAtomically(const QString &path, const QByteArray &bytes);

} // namespace qlm::TextFile
