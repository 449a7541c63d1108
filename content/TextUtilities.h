#pragma once

#include <QByteArray>
#include <QString>

// Text encodings for documents. An encoding is named by its converter's name
// (the names mime/Charsets uses); each name is looked up once and kept.
namespace qlm::TextUtilities {

// "UTF-8".
QByteArray UTF8Encoding();
// The system's 8-bit encoding, in which styled text counts its offsets: this
// platform has no font encoding to ask, so it is Mac Roman.
QByteArray SystemEncoding();
// The text in that encoding; characters it cannot hold become "?". An
// encoding the system does not know gives UTF-8.
QByteArray ConvertFromUTF8(const QString &text, const QByteArray &encoding);
// Shift_JIS for text written in kana, else SystemEncoding().
QByteArray GuessEncodingOrDefault(const QString &text);

} // namespace qlm::TextUtilities
