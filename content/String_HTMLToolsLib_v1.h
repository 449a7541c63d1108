#pragma once

#include <QString>

// HTML helpers for the plain-text side of a message.
namespace qlm::String_HTMLToolsLib_v1 {

// Plain text from HTML: preformatted blocks keep their line breaks, other
// line breaks become blanks, paragraph, line-break, list, table, rule and
// heading tags become line ends (CR), other tags go, and "&amp;", "&lt;",
// "&gt;" and "&quot;" are decoded. Other entities stay as they are.
QString stripHTML(const QString &html);

} // namespace qlm::String_HTMLToolsLib_v1
