#pragma once

#include <QByteArrayView>
#include <QString>

// Text that comes from other programs (dropped files, vCards, pasted text)
// on its way into a recipient list.
namespace qlm::ImportedText {

// A file's bytes as text in the system's encoding: UTF-8, a byte-order mark
// dropped, when the bytes are valid UTF-8; otherwise Windows-1252, which is
// what the other desktops' programs write for Western European users.
QString decode(QByteArrayView bytes);
QString fromWindows1252(QByteArrayView bytes);
// Bytes in a named charset, for the names that need no converter (UTF-8,
// US-ASCII, ISO-8859-1, Windows-1252 and their aliases); a null text for
// any other name. An empty name means the system's encoding (decode).
QString decodeNamed(QByteArrayView bytes, QByteArrayView charset);

// NUL characters removed and every CR LF or LF turned into CR, the
// program's own line end.
QString normalised(const QString &text);

// Each word with a capital initial and the rest in small letters; a word
// starts after anything but a letter, a digit or a dot, so "d'angelo" gives
// "D'Angelo", "anna-maria" "Anna-Maria" and "s.r.l." "S.r.l.".
QString titleCase(const QString &text);

// A line of an import's error text: the refused address, TAB, the reason,
// CR. An address longer than any real one (a whole line of garbage) is cut,
// with an ellipsis, so the report stays readable.
QString errorLine(const QString &address, const QString &reason);
constexpr int MaxReportedAddress = 256;

} // namespace qlm::ImportedText
