#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// Conditional statements in a message:
//   "<IF " condition ">" text ["<ELSEIF " condition ">" text]… ["<ELSE>" text] "</IF>"
// A condition is one comparison, or several joined by " <AND> " / " <OR> ";
// a comparison is [value] operator "constant". Keywords ignore letter case.
// The locale gives the short-date order and the number format of comparisons.
namespace qlm::ConditionalStatements_v3 {

// Every statement replaced by the text of its first true branch (or its ELSE
// text). The text ends with as many blank lines as it came with.
QString SelectText(const QString &text, const QLocale &locale = QLocale());

// The parts of SelectText. A statement is the text after "<IF " up to its
// "</IF>", trimmed; a branch is condition + ">" + text.

// The IF branch: true, with its text, when it holds.
bool SelectText_IF(QStringView statement, QStringView *text, const QLocale &locale);
// The first ELSEIF branch that holds.
bool SelectText_ELSEIF(QStringView statement, QStringView *text, const QLocale &locale);
// The text after "<ELSE>", empty without one.
QStringView SelectText_ELSE(QStringView statement);
// A branch's text: after the first double quote followed by ">", cut at
// "</IF>", "<ELSE>" and "<ELSEIF ".
QStringView SelectText_Extract(QStringView branch);
// True, with the branch's text, when the condition holds and the text is not
// blank: a true branch without text lets the next one speak.
bool SelectText_Eval(QStringView branch, QStringView *text, const QLocale &locale);
// A condition: comparisons joined by " <AND> " and " <OR> "; with both, the
// AND of OR-groups.
bool SelectText_EvalExpression(QStringView condition, const QLocale &locale);
// One OR-group: true when one of its comparisons holds.
bool SelectText_EvalSubExpression(QStringView group, const QLocale &locale);
// One comparison [value] operator "constant". Operators: "*" contains, "!*"
// does not contain, "=", "<>", "!#" (or "#?") starts with, "#!" (or "?#")
// ends with, ">", "<", ">=", "<=". Any other is false.
bool SelectText_Condition(QStringView comparison, const QLocale &locale);

// The editor's menu of operators, in menu order: label and operator.
struct Rule {
    const char *label;
    const char *op;
};
inline constexpr Rule Rules[] = {
    {"contiene", "*"},
    {"non contiene", "!*"},
    {"è uguale a", "="},
    {"non è uguale a", "<>"},
    {"inizia con", "!#"},
    {"finisce con", "#!"},
    {"è maggiore di", ">"},
    {"è minore di", "<"},
    {"è maggiore o uguale a", ">="},
    {"è minore o uguale a", "<="},
};

} // namespace qlm::ConditionalStatements_v3
