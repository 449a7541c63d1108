#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qlm {

class Main;

// The commands other programs send to the running program (over the session
// bus on this platform). Each is named by a four-letter code and carries one
// parameter, a string or an integer; every command acts on Main's current
// document (MailDlg), made first when there is none.
namespace ScriptCommands {

// What a command gives back: done, or refused with a reason for the caller.
// reply is a short text for the caller (the list counter after list commands).
struct Result {
    bool ok = true;
    QString error;
    QString reply;
};

// Main.#HandleAppleEvent for the import code "DATA" and the fifteen command
// codes (compared without regard to letter case). isAEVDriven is set while
// a command runs; a command arriving while another runs is refused.
Result HandleAppleEvent(Main &main, const QString &code, const QVariant &parameter);

// Whether a command's parameter is a string, an integer or absent.
enum class ParameterKind { String, Integer, None };

// A command as script authors see it: its code, the bus method that carries
// it and the kind of its parameter. "DATA" and the fifteen command codes,
// then "TMOD", this program's own: test mode on (1) or off (0).
struct Command {
    const char *code;
    const char *method;
    ParameterKind kind;
};
const QList<Command> &commands();
// The command of a code or a method name (letter case ignored); nullptr for none.
const Command *findCommand(const QString &codeOrMethod);

// The current document as script authors may read it back (JSON): title,
// file, subject, body, format, priority, attachment encoding, return
// receipt, test mode, account, current list, the rows and the attachments;
// "document" null when no document is open. Changes nothing.
QByteArray describe(Main &main);

// ---- Reading the parameters (no document needed) ----

// A recipient record: names, company, the addresses (cleaned, in order,
// blanks kept so they can be reported) and the optional fields.
struct Record {
    QString firstName;
    QString surname;
    QString company;
    QStringList addresses;
    QStringList optional;
};
// The "DATA" record: fields separated by "\": first name, surname, company,
// comma-separated addresses, optional fields 1 to 20.
Record parseDataRecord(const QString &text);

// The "ADDF" recipients: "missing value" removed, then the structured form
// (";"-separated, field 4 holds "@": optional fields 1 to 10) as one record,
// or the free form as one record per comma-separated entry (name in the
// first name, entries without an address left out).
struct AddRecipients {
    bool structured = false;
    QList<Record> records;
};
AddRecipients parseAddRecipients(const QString &text);

// The "DELE" addresses: field 4 of a "\"-separated record when it holds "@",
// else the address of every comma-separated entry; blanks left out.
QStringList parseDeleteAddresses(const QString &text);

// PopupFormat entry for a "FORM" value: 0, 1, 2 as they are, 3 the styled
// format; the web page cannot be chosen.
int formatEntry(qint64 value);
// The entry a "PRIO" or "ATTE" value selects among count entries, fallback
// when it is out of range.
int entryOrFallback(qint64 value, int count, int fallback);

// The file an "ATTC" path names: absolute as it is, relative against the
// program's folder. Empty, with the reason in why, unless it is a regular
// file the program can read.
QString attachmentFile(const QString &path, const QString &applicationFolder, QString *why);

// A name "SLIA" may give a list file in the lists folder: trimmed, no folder
// separators, not "." or "..", not hidden. Empty, with why, otherwise.
QString listFileName(const QString &name, QString *why);

} // namespace ScriptCommands

} // namespace qlm
