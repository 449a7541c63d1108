/*
 * The qlm command-line front end. run takes the global options that come before the command, looks
 * the command name up in the table that commands() returns, and calls that handler with a Context.
 * The Context builds and opens Main only the first time a handler asks for it. Handlers that work
 * on a document go through readDocument, which rejects a missing path or a file whose start holds
 * no document key, then loads the file into a Dlg_Mail set as Main's mail window. Handlers return
 * 2 for wrong usage, 1 for failure and 0 for success.
 */
#include "cli/Cli.h"

#include "app/Main.h"
#include "cli/CliPresenter.h"
#include "document/Dlg_Mail.h"
#include "mime/ReceivedMessage.h"
#include "mime/Send_Message.h"
#include "platform/SecretStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace qlm::cli {

namespace {

// Wraps the program summary to the given width, then lays out each command's name and arguments
// from column 26 and each option from column 17 with helpEntry. trimmed() drops the trailing space
// of a command without arguments, such as env.
void printUsage(QTextStream &out, int width)
{
    out << "Usage: qlm [--yes] COMMAND [ARGUMENTS]\n"
           "       qlm --help | --version\n\n"
        << wrapWords(QStringLiteral("Quilmar Mailer from the command line: the same documents, preferences and "
                                    "folders as the desktop program."),
                     width)
               .join(QLatin1Char('\n'))
        << "\n\nCommands:\n";
    // A name with several forms, as import has three, gets one entry for each form, in table
    // order.
    for (const Command &c : commands())
        out << helpEntry((c.name + QLatin1Char(' ') + c.arguments).trimmed(), c.summary, 26, width);
    out << "\nOptions:\n"
        << helpEntry(QStringLiteral("--yes"), QStringLiteral("answer OK where the program would ask a question"), 17,
                     width)
        << helpEntry(QStringLiteral("--help, -h"),
                     QStringLiteral("show this help (or a command's: qlm help COMMAND)"), 17, width)
        << helpEntry(QStringLiteral("--version"), QStringLiteral("show the program's version"), 17, width);
    // Flushed here, because callers return the exit status straight after printing.
    out.flush();
}

// Any argument is wrong usage (2). Otherwise it prints one TAB-separated key/value line for each
// setting, taken from Main, which this call builds and opens if nothing has yet.
int cmdEnv(Context &ctx, const QStringList &args)
{
    if (!args.isEmpty()) {
        ctx.err << "qlm env: no arguments expected" << Qt::endl;
        return 2;
    }
    Main &m = ctx.main();
    ctx.out << "version\t" << m.Prefs_MailerVersion << '\n'
            << "preferences\t" << m.Folder_Prefs << '\n'
            << "documents\t" << m.Folder_Documents << '\n'
            << "lists\t" << m.Folder_Lists << '\n'
            << "connection logs\t" << m.Folder_ConnectionLogs << '\n'
            << "error logs\t" << m.Folder_ErrorLogs << '\n'
            << "old files\t" << m.Folder_Trash << '\n'
            << "host name\t" << m.Prefs_HostName << Qt::endl;
    return 0;
}

// Declared ahead so that the exported wrappers below, outside this unnamed namespace, can call it.
// The definition comes later in the same unnamed namespace.
Dlg_Mail *readDocument(Context &ctx, const QString &command, const QString &file);
} // namespace

// The header does not declare cmdSend; this declaration lets the command table below name it.
int cmdSend(Context &ctx, const QStringList &args);
// The wrappers let other files use the file-local reader; the command name they pass only labels
// the error messages.
Dlg_Mail *readDocumentForSend(Context &ctx, const QString &file) { return readDocument(ctx, QStringLiteral("send"), file); }
Dlg_Mail *readDocumentFor(Context &ctx, const QString &command, const QString &file)
{
    return readDocument(ctx, command, file);
}
Dlg_Mail *readDocumentForPreview(Context &ctx, const QString &file) { return readDocument(ctx, QStringLiteral("preview"), file); }

namespace {
// The reader takes any file and keeps what it understands, so a file that is
// no document would read as an empty one. A document is text whose lines
// start with keys of its own; its header comes first, so the start tells.
QString notADocument(const QString &file)
{
    // A line counts as a document line when its text before the first TAB, lowercased, equals one
    // of these. A line without a TAB is compared whole, so "/body" matches a line holding just
    // that.
    static const char *const keys[] = {
        "fileversion", "isoencoding", "deliveryencoding", "accountid", "smtphost", "pophost", "smtpssl",
        "popssl", "popid", "poppassword", "from", "replyto", "name", "subject", "priority", "mailformat",
        "encoding", "connections", "groupedby", "interval", "precedence", "defaulttoheader", "windowwidth",
        "windowheight", "listcolumnwidths", "backgroundcolor", "opttags", "filepane", "returnrecept",
        "customsend", "popauth", "esmtpauthtype", "logtofile", "lines", "recipients", "/body", "/style",
        "/alignment", "/sig", "/recip", "/file", "/log"};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    // Only the first 64 KiB are examined. A document puts a key near its start, so a larger file
    // with no key in that span is refused.
    const QByteArray head = f.read(64 * 1024);
    if (head.isEmpty())
        return QStringLiteral("is empty");
    QByteArray text = head;
    // Turning LF into CR lets CR, LF and CRLF endings all split on CR. A CRLF gives an extra empty
    // line, which matches no key.
    text.replace('\n', '\r');
    for (const QByteArray &line : text.split('\r')) {
        const qsizetype tab = line.indexOf('\t');
        // For example, "Subject\tHello" gives the key "subject", which is in the table, so the
        // empty string (meaning "is a document") is returned.
        const QByteArray key = (tab < 0 ? line : line.left(tab)).toLower();
        for (const char *k : keys)
            if (key == k)
                return {};
    }
    // A value may hold a NUL, so only a file without a key of ours is
    // taken for binary data (UTF-16 puts a NUL in every key).
    if (head.contains('\0'))
        return QStringLiteral("is not a document (binary data or UTF-16 text)");
    // Readable text that has no key of ours anywhere in the examined span.
    return QStringLiteral("is not a Quilmar Mailer document");
}

// A document read into a window of its own, away from the recent documents.
Dlg_Mail *readDocument(Context &ctx, const QString &command, const QString &file)
{
    // isFile() is false for directories as well as missing paths, so both are reported before
    // anything is opened.
    if (!QFileInfo(file).isFile()) {
        ctx.err << "qlm " << command << ": no such document: " << file << Qt::endl;
        return nullptr;
    }
    if (const QString why = notADocument(file); !why.isEmpty()) {
        ctx.err << "qlm " << command << ": " << file << ' ' << why << Qt::endl;
        return nullptr;
    }
    Main &m = ctx.main();
    // The new window becomes Main's MailDlg before it opens and loads. When a load fails, the
    // window stays there and only nullptr is returned.
    auto *doc = new Dlg_Mail(m, &m);
    m.MailDlg = doc;
    doc->Document_OpenWindow();
    // The document keeps an absolute path, so where it is saved later does not depend on the
    // working directory.
    doc->Mailfile = QFileInfo(file).absoluteFilePath();
    if (!doc->Document_Load()) {
        ctx.err << "qlm " << command << ": cannot read " << file << Qt::endl;
        return nullptr;
    }
    // This is only a warning and the document is still returned. convert and preview check
    // Document_MissingAttachments themselves and refuse such a document.
    if (doc->Document_MissingAttachments > 0)
        ctx.err << "qlm " << command << ": an attachment could not be found; what follows it was not read"
                << Qt::endl;
    if (doc->Journal_Recovered > 0)
        ctx.err << "qlm " << command << ": the statuses of " << doc->Journal_Recovered
                << (doc->Journal_Recovered == 1 ? " recipient" : " recipients")
                << " were taken back from the journal of a run the document does not hold" << Qt::endl;
    return doc;
}

// Needs exactly one document. It prints its header fields, then recipient counts, then one line
// for each attachment path.
int cmdInfo(Context &ctx, const QStringList &args)
{
    if (args.size() != 1) {
        ctx.err << "qlm info: one document expected" << Qt::endl;
        return 2;
    }
    Dlg_Mail *doc = readDocument(ctx, QStringLiteral("info"), args.first());
    if (!doc)
        return 1;
    ctx.out << "subject\t" << doc->ED_Subject.text() << '\n'
            << "format\t" << doc->PopupFormat.currentText() << '\n'
            << "account host\t" << doc->ED_SMTPHostAdress.text() << '\n'
            << "recipients\t" << doc->LB_AddrList.rowCount() << '\n';
    // Where a run stands: what it has sent, what is still to go, what failed,
    // and how many a run would take.
    int sent = 0;
    int failed = 0;
    int ticked = 0;
    const ListBox &rows = doc->LB_AddrList;
    // A row counts as sent or failed by its status cell alone. The tick is counted separately, so
    // a sent row that is still ticked adds to both sent and ticked.
    for (int r = 0; r < rows.rowCount(); ++r) {
        sent += rows.cellEquals(r, Dlg_Mail::ColStatus, u"Sent") ? 1 : 0;
        failed += rows.cellEquals(r, Dlg_Mail::ColStatus, u"Failed") ? 1 : 0;
        ticked += rows.cellCheck(r) ? 1 : 0;
    }
    // "not sent" is whatever is neither Sent nor Failed, empty statuses included. For example, 10
    // rows with 6 Sent and 1 Failed give 3.
    ctx.out << "sent\t" << sent << '\n'
            << "not sent\t" << rows.rowCount() - sent - failed << '\n'
            << "failed\t" << failed << '\n'
            << "ticked\t" << ticked << '\n'
            << "attachments\t" << doc->ListAttachments.rowCount() << '\n';
    // The files a run would send, so a document from someone else can be
    // looked at before it sends anything of this computer's.
    for (int r = 0; r < doc->ListAttachments.rowCount(); ++r)
        ctx.out << "attachment\t" << doc->ListAttachments.cell(r, Dlg_Mail::AttColFile) << '\n';
    ctx.out.flush();
    return 0;
}

// A document's recipients as a saved list file: every row in list order,
// the unticked ones marked, ready for the lists folder or another program.
int cmdList(Context &ctx, const QStringList &args)
{
    // Only the exact form "export DOC FILE" is accepted. The writing is shared with the export
    // command.
    if (args.size() != 3 || args.at(0) != QLatin1String("export")) {
        ctx.err << "qlm list: export DOC FILE expected" << Qt::endl;
        return 2;
    }
    return exportRecipients(ctx, QStringLiteral("list"), args.at(1), args.at(2));
}

// Reads a document and writes it to the second path through the current writer. The password goes
// to the keyring because the new file does not hold it.
int cmdConvert(Context &ctx, const QStringList &args)
{
    if (args.size() != 2) {
        ctx.err << "qlm convert: a document to read and one to write expected" << Qt::endl;
        return 2;
    }
    Main &m = ctx.main();
    Dlg_Mail *doc = readDocument(ctx, QStringLiteral("convert"), args.at(0));
    // A document with a missing attachment was read only up to it, so writing it out would lose
    // everything after that point.
    if (!doc || doc->Document_MissingAttachments > 0)
        return 1;
    // The new file keeps no password: without a keyring it would be lost.
    const QString password = doc->ED_POPPassword.text();
    // A MemorySecretStore means no keyring answered. The command stops before anything is written,
    // rather than produce a file whose password would be lost.
    if (!password.isEmpty() && dynamic_cast<MemorySecretStore *>(&m.secretStore())) {
        ctx.err << "qlm convert: no keyring answers, so the document's password would be lost" << Qt::endl;
        return 1;
    }
    // The password is stored under "document" with the document's own key before the new file is
    // written. If the keyring refuses, no output file is made.
    if (!password.isEmpty() && !m.secretStore().write(QStringLiteral("document"), doc->Document_SecretKey(), password)) {
        ctx.err << "qlm convert: the keyring refused the document's password" << Qt::endl;
        return 1;
    }
    // Every row and the log go into the new file, whatever the preferences
    // say; the preferences themselves are left as they were.
    const int saveList = m.Prefs_SaveAddressList;
    const int saveLog = m.Prefs_SaveConnectionLog;
    // Forced on only for this write. No return lies between here and the restore below, so the
    // preferences get their old values back whether or not the write succeeded.
    m.Prefs_SaveAddressList = 1;
    m.Prefs_SaveConnectionLog = 1;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves an existing OUT unchanged.
    QSaveFile out(args.at(1));
    // Short-circuiting runs each step only if the one before it succeeded. commit() is never
    // reached after a failed write.
    const bool ok = out.open(QIODevice::WriteOnly) && doc->Document_WriteTo(out) && out.commit();
    m.Prefs_SaveAddressList = saveList;
    m.Prefs_SaveConnectionLog = saveLog;
    if (!ok) {
        ctx.err << "qlm convert: cannot write " << args.at(1) << Qt::endl;
        return 1;
    }
    return 0;
}

// A connection that keeps what it is given and confirms every chunk at once.
// The message as a connection would send it, kept in memory with its log.
class PreviewSink : public ConfirmingSink {
public:
    // Every chunk the writer hands over, in order. This becomes the message once the run reaches
    // Done.
    QByteArray data;
    // The writer's log lines, printed to standard error only when the message could not be
    // written.
    QStringList logs;

    void log(const QString &text) override { logs << text; }

protected:
    void received(const QByteArray &bytes) override { data += bytes; }
};

// Without --eml the arguments go unchanged to the preview page. With it, one recipient's complete
// message is built in memory and written as raw bytes to standard output.
int cmdPreview(Context &ctx, const QStringList &args)
{
    if (!args.contains(QLatin1String("--eml")))
        return cmdPreviewPage(ctx, args);
    QString file;
    int number = 0;
    bool eml = false;
    bool usageOk = true;
    // --recipient takes the next argument as its number. A second bare argument, an unknown
    // option, or --recipient as the last argument sets usageOk to false. For example, "doc.qlm
    // --recipient 0 --eml" fails because 0 is not above 0.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--eml")) {
            eml = true;
        } else if (a == QLatin1String("--recipient") && i + 1 < args.size()) {
            bool ok = false;
            number = args.at(++i).toInt(&ok);
            usageOk = usageOk && ok && number > 0;
        } else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty()) {
            file = a;
        } else {
            usageOk = false;
        }
    }
    if (!usageOk || file.isEmpty() || number <= 0 || !eml) {
        ctx.err << "qlm preview: a document, --recipient N (from 1) and --eml expected" << Qt::endl;
        return 2;
    }
    Dlg_Mail *doc = readDocument(ctx, QStringLiteral("preview"), file);
    if (!doc || doc->Document_MissingAttachments > 0)
        return 1;
    // These two run on the loaded document before SMTP_HTML is read below.
    doc->PopupFormat_Change();
    doc->CheckCustom_Action();
    if (doc->SMTP_HTML == Dlg_Mail::FormatWebPage) {
        ctx.err << "qlm preview: a web-page document sends the page it fetches at the start of a run; "
                   "there is no message to show before that"
                << Qt::endl;
        return 1;
    }
    // The lines a run would send, in its order, and its count of them
    // ("Totale destinatari").
    doc->Mail_PrepareRCPTList(Dlg_Mail::ModeRun);
    QStringList lines;
    for (int c = 1; c < doc->SMTP_Rcpt.size(); ++c)
        lines += doc->SMTP_Rcpt.at(c);
    // A number beyond the count is refused and the count is shown, so the user can pick a valid
    // one.
    if (number > lines.size()) {
        ctx.err << "qlm preview: no recipient " << number << ": a run would send to " << lines.size() << Qt::endl;
        return 1;
    }
    // When encoding fails, the document's status line holds the reason, and that is what gets
    // printed.
    if (!doc->Attachment_Encode()) {
        ctx.err << "qlm preview: " << doc->StatusMessage.text() << Qt::endl;
        return 1;
    }
    doc->Mail_PrepareWorkingCopies();

    // The sink gets the chosen recipient's line and a fresh Message-ID built from the sender
    // address before the writer starts.
    PreviewSink sink;
    sink.recipientLine = lines.at(number - 1);
    sink.messageId = Send_Message::NewMessageID(doc->ED_From.text());
    Send_Message writer(sink, doc->Mail_BuildMessage(), doc->Mail_MergeFunction());
    // The writer is linked to the sink only while start() runs. The state is read straight after
    // it, with no event loop in between.
    sink.writer = &writer;
    writer.start();
    sink.writer = nullptr;
    if (writer.state() != Send_Message::State::Done) {
        ctx.err << "qlm preview: the message could not be written" << Qt::endl;
        for (const QString &l : sink.logs)
            ctx.err << "  " << l.trimmed() << Qt::endl;
        return 1;
    }

    // receivedMessage turns the bytes the sink collected into the message that is written out.
    const QByteArray message = receivedMessage(sink.data);
    // Both the QTextStream and C stdio are flushed before the raw write to descriptor 1, so
    // earlier buffered text cannot end up after the message.
    ctx.out.flush();
    std::fflush(stdout);
    QFile out;
    // DontCloseHandle keeps descriptor 1 open when the QFile goes away. A short write counts as
    // failure just like a failed open.
    if (!out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) ||
        out.write(message) != message.size()) {
        ctx.err << "qlm preview: cannot write to standard output" << Qt::endl;
        return 1;
    }
    return 0;
}

// Declared ahead because the table names cmdHelp, and cmdHelp reads the table in turn.
int cmdHelp(Context &ctx, const QStringList &args);

} // namespace

// Built once, on the first call. Names may repeat: import has three forms, all with the same
// handler. run calls the first entry with a matching name, so cmdImport must tell the forms apart
// from their arguments.
const QList<Command> &commands()
{
    static const QList<Command> list{
        {QStringLiteral("help"), QStringLiteral("[COMMAND]"), QStringLiteral("show help"), cmdHelp},
        {QStringLiteral("env"), QString(), QStringLiteral("show the version, the folders and the host name"),
         cmdEnv},
        {QStringLiteral("info"), QStringLiteral("DOC"),
         QStringLiteral("show a document's subject, format, account host, recipients (sent, not sent, failed, "
                        "ticked) and attachments"), cmdInfo},
        {QStringLiteral("convert"), QStringLiteral("IN.qlm OUT.qlm"),
         QStringLiteral("read a document of any version and write it in the current format"), cmdConvert},
        {QStringLiteral("list"), QStringLiteral("export DOC FILE"),
         QStringLiteral("write a document's recipients to FILE as a saved list (TAB-separated, a header line, "
                        "X for unticked rows), the format of the lists folder"),
         cmdList},
        {QStringLiteral("export"), QStringLiteral("DOC FILE"),
         QStringLiteral("write every recipient of a document to FILE as the desktop's \"Esporta Destinatari...\" "
                        "does: the saved-list layout, UTF-8, X for unticked rows"),
         cmdExport},
        {QStringLiteral("preview"), QStringLiteral("DOC --recipient N [--eml | --html FILE]"),
         QStringLiteral("write to standard output the message a run would send to its N-th recipient "
                        "(from 1), exactly as received: every header, part and attachment, CRLF line ends"
                        "; without --eml the preview page's text for its N-th recipient (ticked rows with an "
                        "address, sent ones too); --html FILE: the page the browser preview shows, into FILE"),
         cmdPreview},
        {QStringLiteral("send"), QStringLiteral("DOC [--test] [--yes] [--password-file FILE] [--json] "
                                                "[--at \"YYYY-MM-DD HH:MM\"] [--resume-after TEXT]"),
         QStringLiteral("deliver a document for real: progress on the terminal, the report on standard output, "
                        "the statuses written back; exits 1 when recipients were left unsent or refused. The "
                        "password comes from the keyring, else --password-file or QLM_PASSWORD"
                        ". --at waits for that moment (Ctrl+C cancels the wait); --resume-after marks every "
                        "recipient down to the first whose name, address, fields 1 to 10 or company holds "
                        "TEXT as sent, so the run goes on after it"),
         cmdSend},
        {QStringLiteral("spam"), QStringLiteral("DOC [--no-spamassassin]"),
         QStringLiteral("check a document against the spam rules: one line a finding, its severity (0 advice, "
                        "1 warning, 2 spam sign), a TAB and its text, then SpamAssassin's score and tests for the "
                        "first recipient's message where it is installed; exits 1 when a spam sign was found"),
         cmdSpam},
        {QStringLiteral("new"),
         QStringLiteral("DOC [--account NAME] [--from ADDRESS] [--name NAME] [--subject TEXT] [--body FILE] "
                        "[--format plain|text-html|html|web|styled] [--smtp HOST] [--port N] "
                        "[--security none|ssl2|ssl23|ssl3|tls] [--user NAME]"),
         QStringLiteral("write a new document with the preferences' defaults (default account and list); "
                        "--account takes an account preset by name, the other options set the sender, subject, "
                        "body (from a UTF-8 text file), format, SMTP server and port, security and account user"),
         cmdNew},
        {QStringLiteral("import"), QStringLiteral("DOC FILE [--delimiter TAB|,|;|:] [--encoding NAME] [--order LIST]"),
         QStringLiteral("add the recipients of a delimited text file to a document and write it back; column r "
                        "goes to field r (1 first name, 2 surname, 3 company, 4 e-mail address, 5-24 optional "
                        "fields) unless --order gives each column's field, 0 for a column left out (\"4,1,0,2\"). "
                        "Refused addresses go to standard error; a vCard file is read as vCards"),
         cmdImport},
        {QStringLiteral("bounces"), QStringLiteral("DOC [--delete]"),
         QStringLiteral("read the delivery notices waiting in the document's POP mailbox (its POP server, user "
                        "and security; the password from the keyring, else QLM_POP_PASSWORD), mark the "
                        "recipients they name \"Failed\" with the server's words in the detail column and write "
                        "the document back; one line a marked row (address, TAB, reason), then a summary of "
                        "what was left alone and why. --delete removes from the mailbox the notices used, and "
                        "only those"),
         cmdBounces},
        {QStringLiteral("script"), QStringLiteral("COMMAND [ARG]"),
         QStringLiteral("send one command to the running desktop program over the session bus and print its "
                        "reply; COMMAND is a method name or its four-letter code (qlm script --list shows them); "
                        "exits 1 when no program is running or it refused the command"),
         cmdScript},
        {QStringLiteral("import"), QStringLiteral("DOC DIR [--group NAME]"),
         QStringLiteral("add the contacts of an address book (a folder of vCard files, one card a file; with "
                        "--group also a single vCard file), one recipient per e-mail address, all or those of one "
                        "group (CATEGORIES or a vCard 4.0 group card), and write the document back"),
         cmdImport},
        {QStringLiteral("import"),
         QStringLiteral("DOC --db postgresql://USER@HOST:PORT/DB --query SQL [--order LIST] [--encoding NAME]"),
         QStringLiteral("add the records of a query to a PostgreSQL or MariaDB/MySQL server (mysql:// or "
                        "mariadb:// for those) as recipients, result column r to field r unless --order says "
                        "otherwise; the password from the keyring, else QLM_DB_PASSWORD, never the arguments"),
         cmdImport},
    };
    return list;
}

namespace {
// With no arguments it prints the full usage. Otherwise it prints every entry named by the first
// argument, with the summary wrapped two columns narrower to leave room for its indent. An unknown
// name returns 2.
int cmdHelp(Context &ctx, const QStringList &args)
{
    if (args.isEmpty()) {
        printUsage(ctx.out, terminalWidth(STDOUT_FILENO));
        return 0;
    }
    // A command with several forms shows each of them.
    bool found = false;
    for (const Command &c : commands()) {
        if (c.name == args.first()) {
            ctx.out << "Usage: qlm " << c.name << (c.arguments.isEmpty() ? "" : " ") << c.arguments << '\n'
                    << "  " << wrapWords(c.summary, terminalWidth(STDOUT_FILENO) - 2).join(QStringLiteral("\n  "))
                    << Qt::endl;
            found = true;
        }
    }
    if (found)
        return 0;
    ctx.err << "qlm: unknown command '" << args.first() << "'" << Qt::endl;
    return 2;
}
} // namespace

// Options are read only before the command name. A Main built for a command lives in the loop's
// scope, declared after presenter, so it is destroyed before the presenter it was built with.
int run(const QStringList &argsIn, QTextStream &out, QTextStream &err)
{
    QStringList args = argsIn;
    CliPresenter presenter(err);
    // For example, "--yes --help" shows the usage, while "-x" is unknown and returns 2 before any
    // command runs.
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            printUsage(out, terminalWidth(STDOUT_FILENO));
            return 0;
        }
        if (opt == QLatin1String("--version")) {
            out << Main::mailerVersion() << Qt::endl;
            return 0;
        }
        if (opt == QLatin1String("--yes")) {
            presenter.assumeYes = true;
            continue;
        }
        err << "qlm: unknown option '" << opt << "'\n";
        err << "Try 'qlm --help'." << Qt::endl;
        return 2;
    }
    // Without a command the usage goes to standard error, laid out for that descriptor's width,
    // and the status is 2.
    if (args.isEmpty()) {
        printUsage(err, terminalWidth(STDERR_FILENO));
        return 2;
    }
    const QString name = args.takeFirst();
    for (const Command &c : commands()) {
        if (c.name != name)
            continue;
        std::unique_ptr<Main> main;
        Context ctx{out, err, presenter, [&]() -> Main & {
                        if (!main) {
                            main = std::make_unique<Main>(presenter);
                            main->Open();
                        }
                        return *main;
                    }};
        // "--help" or "-h" anywhere among a command's arguments, even as the value of another
        // option, shows that command's help instead of running it.
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
            return cmdHelp(ctx, {name});
        return c.run(ctx, args);
    }
    err << "qlm: unknown command '" << name << "'\n";
    err << "Try 'qlm --help'." << Qt::endl;
    return 2;
}

} // namespace qlm::cli
