#pragma once

#include "platform/StyleRecord.h"

#include <QList>
#include <QString>

// The message as one recipient reads it, drawn as styled text: bold header
// labels, coloured values, and the body's lines coloured by how they begin
// (quoted levels, web addresses). Also the word under the mouse in that text.
namespace qlm::TextPreview {

// How a header's value is drawn: black, blue and underlined (an address),
// or red (a value that is missing or wrong).
enum class Ink { Black, Blue, Red };

struct Header {
    QString label; // already padded to the label width
    QString value;
    Ink ink = Ink::Black;
};

struct Styled {
    QString text;
    QList<StyleRun> runs;
};

// The message text as the preview shows it: TABs as six blanks, only the
// part between the first start marker and the next (or after the first)
// when it has one, and with softWrap every line broken at 72 characters.
QString messageText(const QString &text, bool softWrap);

// Every header as label (bold), ": " and value, then every line of the
// message, each followed by CR. `base` is the font, size and black of plain text.
Styled render(const QList<Header> &headers, const QString &message, const TextStyle &base);

// The word around a character of the text: from the character back to a
// blank, "<", "(", "[", a line end or a double quote, and on to a blank, ">",
// ")", "]", a line end or a double quote, trimmed. A character that is
// itself such a mark (or lies outside the text) has no word around it.
struct Word {
    QString text;
    int start = 0; // where text begins in the whole text
    int length = 0;
};
Word wordAt(const QString &text, int position);

// A web or FTP address: "http://", "https://", "ftp://" or "ftps://" in
// front, letter case ignored.
bool isWebAddress(const QString &word);

} // namespace qlm::TextPreview
