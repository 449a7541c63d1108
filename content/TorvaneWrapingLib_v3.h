#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Plain text at 72 columns. Every function works with CR as the line end;
// the reflowing ones accept CR, LF and CR LF and hand back CR. A word is the
// text between single blanks; a blank line is empty once white space is trimmed.
namespace qlm::TorvaneWrapingLib_v3 {

inline constexpr int LineWidth = 72;

// Paragraphs (split at empty lines) reflowed into lines of at most 71
// characters, or one word of exactly 72; longer words are cut every 72.
QString Text_Hardwrap(const QString &text);
// Lines of 61 to 72 characters and more than four words widened to 72 by
// doubling blanks. cancelled, when given, is polled while a line is widened.
QString Text_Justify(const QString &text, const std::function<bool()> &cancelled = {});
// Each line centred, or right-aligned, in 72 columns with leading blanks.
QString Text_Center(const QString &text);
QString Text_RightJustify(const QString &text);
// Each line broken at 72 characters; lines are not joined.
QString Text_SoftWrap(const QString &text);
// One line broken at 72 characters.
QString LineWrapTo72Chars(const QString &line);

// Every line right-trimmed, or left-trimmed, of white space.
QString RemoveTrailingSpaces(const QString &text);
QString RemoveHeadingSpaces(const QString &text);
// The lines from the first to the last non-blank one; empty when all are blank.
QString RemoveTrailingLineBreaks(const QString &text);
// Blank lines before the first non-blank line, or after the last one. A text
// of blank lines counts all of them; the empty text has none.
int CountHeadingLineBreaks(QStringView text);
int CountTrailingLineBreaks(QStringView text);
// n line ends put in front of, or after, the text.
QString AddHeadingLineBreaks(const QString &text, int n);
QString AddTrailingLineBreaks(const QString &text, int n);

// Where the blank lines at the end begin: the end of the last non-blank line
// (before its line end), -1 when every line is blank. For callers that cut
// without copying.
qsizetype EndOfLastNonBlankLine(QStringView text);

} // namespace qlm::TorvaneWrapingLib_v3
