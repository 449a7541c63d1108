#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The spam checker's fixed rules: they look at a message the way a spam
// filter would and give one line of advice per rule that fires. No score,
// no threshold: the lines are the result.
namespace qlm::SpamRules {

// What a finding means to the person reading it.
enum Severity { Advice = 0, Warning = 1, SpamSign = 2 };

inline constexpr int BodyLengthLimit = 5000;
inline constexpr int GroupSizeLimit = 250;

// What the rules read of a document.
struct Message {
    QString subject;
    QString body; // unchanged, markup included
    QString signature;
    QString smtpHost;  // the server field as typed (host or host:port)
    QString groupText; // the chosen group-size entry ("Tutti insieme", "250" …)
    QString from;
    QString replyTo;
    QString toHeader;
    bool personalised = false; // one message per recipient
    // The recipient addresses (list column 3), by row from 0.
    int addressCount = 0;
    std::function<QString(int row)> address;
};

// Every rule in order: one line per finding, "severity|description" ended by
// CR; empty when no rule fired.
QString Mail_Junkscope(const Message &message);

// The word as a whole word of the text, letter case ignored: the whole text,
// or at its start or after a blank or a line end, followed by a blank, ".",
// "!", "?" or a line end.
bool Mail_SpamCheckSingle(const QString &text, const QString &word);
// A month name, a month's abbreviation with its full stop, or two "/", "-"
// or "." make a date.
bool Mail_SpamCheckDateinSubject(const QString &subject);
// A piece between single blanks starting with a number from 1 to 99999998.
bool Mail_SpamCheckSerialInSubject(const QString &subject);
// The domain of a public free e-mail service (letter case ignored).
bool Mail_SpamCheckAnonymousSender(const QString &domain);

// The spam word list shipped with the program, read once.
const QStringList &SpamWords();
// The free e-mail domains of Mail_SpamCheckAnonymousSender.
const QStringList &FreeMailDomains();

struct Finding {
    int severity = -1; // -1 when the line has no number before its "|"
    QString text;
    bool operator==(const Finding &) const = default;
};
// The lines of a result, split at line ends; the severity is the number
// before the first "|", the text what follows it.
QList<Finding> findings(const QString &result);

} // namespace qlm::SpamRules
