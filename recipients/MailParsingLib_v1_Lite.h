#pragma once

#include <QByteArrayView>
#include <QString>

namespace qlm {

// Cleaning, extraction and validation of addresses, shared by every way an
// address comes into a list (typed, dropped, imported).
namespace MailParsingLib_v1_Lite {

// Separators and header words around an address turned into blanks,
// control characters too, then trimmed.
QString ZapBadChars(const QString &text);
// The characters that may not appear in a name turned into blanks, trimmed.
QString ZapGremlins(const QString &text);
// The first word holding "@" and a dot, after cleaning; else the last word
// holding "@"; "" when there is none.
QString ExtractMailFromText(const QString &text);
// What is left of the text without its address, cleaned; the address's
// local part when nothing is left.
QString ExtractNameFromText(const QString &text);
// The address passes the syntax rules: one "@" with a local part of
// letters, digits and . ! # $ % & + - / = ? ^ _ { } ~ ' before it, a
// domain of letters, digits, "-" and "." after it with at least one dot,
// no "@." and no final ".", and a last label of 2 to 63 letters.
bool ValidMailAddress(const QString &address);
// The same on UTF-8 text, without converting it (list files, imports).
bool ValidMailAddress(QByteArrayView utf8);
// A line of free text may hold a recipient: it has "@" and is no header
// line of a stored message.
bool ValidLine(const QString &line);

} // namespace MailParsingLib_v1_Lite

} // namespace qlm
