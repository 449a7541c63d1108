#pragma once

#include <QString>

#include <functional>

// Addresses in free text: a mail header, a signature, a web page's source,
// a list typed by hand. A line is cut at every "@"; each cut gives one
// candidate address, made of the pieces on both sides of it.
namespace qlm::FreeText {

struct Candidate {
    int number = 0;  // from 1
    QString address; // as ExtractMailFromText finds it around the "@";
                     // empty when that is the "@" alone
    QString name;    // the display name guessed around it (encoded words
                     // still encoded); only when names are asked for and
                     // there is an address
};

// Hands every candidate of a text to take, in order, until take returns
// false. A text without "@" has none, and an "@" with only blanks around it
// is none either (its number is counted all the same). The pieces are
// looked at once each, so a long text costs in proportion to its length.
void forEachCandidate(QStringView text, bool withNames, const std::function<bool(const Candidate &)> &take);

// The display name beside an address, from the text before its "@" and the
// text after it:
//   a link ("HREF=" before it): the link's text;
//   "Name <address>": the name, or the part after "Label: " or after
//   "Surname, " in it;
//   "address (Name)": the name in brackets;
//   a quoted name before it: the quoted text;
//   otherwise the first word before it.
// Quotes are dropped; a name holding ":" or that is "for", "id", "by" or
// "from" (words of a header's routing line) gives "".
QString GuessName(const QString &before, const QString &after);

// The piece before the second or a later "@" of a line starts with the end
// of the address before it; what the name is guessed from begins after it.
QString AfterPreviousAddress(const QString &piece);

} // namespace qlm::FreeText
