// qlm new: a new document, as the File menu's New makes it, written to a file.
#include "app/Main.h"
#include "cli/Cli.h"
#include "document/Dlg_Mail.h"

#include <QFile>
#include <QFileInfo>

namespace qlm::cli {

namespace {

// The value of an option that takes one, or usage trouble.
struct Options {
    // The document path, the only argument without a leading '-'.
    QString file;
    // Each holds an option's raw text; body is the name of a file whose contents become the body.
    QString account, from, name, subject, body, format, smtp, port, security, user;
    // Set when --subject or --name appear, so an empty value still clears the field, unlike the
    // other options, which act only when non-empty.
    bool subjectGiven = false, nameGiven = false;
};

// Item of PopupFormat and Popup_SMTPSSL for an option's word; -1 for none.
int formatItem(const QString &word)
{
    static const QStringList words{QStringLiteral("plain"), QStringLiteral("text-html"), QStringLiteral("html"),
                                   QStringLiteral("web"), QStringLiteral("styled")};
    // Matching ignores case and the index is the list item: plain 0, text-html 1, html 2, web 3,
    // styled 4; an unknown word gives -1.
    return int(words.indexOf(word.toLower()));
}

int securityItem(const QString &word)
{
    // The menu: "SSL disattivato", a separator, "SSL v2", "SSL v2/3", "SSL v3", "TLS v1".
    static const QStringList words{QStringLiteral("none"), QString(), QStringLiteral("ssl2"),
                                   QStringLiteral("ssl23"), QStringLiteral("ssl3"), QStringLiteral("tls")};
    const QString w = word.toLower();
    // An empty word is refused before lookup, since it would otherwise match the separator's empty
    // slot at index 1; e.g. tls gives 5.
    return w.isEmpty() ? -1 : int(words.indexOf(w));
}

// The body of a text file: UTF-8 (or, when it is not, Windows-1252) with the
// document's line end.
bool readBody(const QString &file, QString &body)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Import_DecodeText's result is read as UTF-8.
    body = QString::fromUtf8(Dlg_Mail::Import_DecodeText(f.readAll(), {}));
    // CRLF pairs are replaced first so each becomes one CR; the other order would turn each CRLF
    // into two CRs.
    body.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return true;
}

} // namespace

int cmdNew(Context &ctx, const QStringList &args)
{
    Options o;
    bool usageOk = true;
    // Each valued option points at the field it fills; a repeated option overwrites the earlier
    // value.
    const QHash<QString, QString *> valued{
        {QStringLiteral("--account"), &o.account}, {QStringLiteral("--from"), &o.from},
        {QStringLiteral("--name"), &o.name},       {QStringLiteral("--subject"), &o.subject},
        {QStringLiteral("--body"), &o.body},       {QStringLiteral("--format"), &o.format},
        {QStringLiteral("--smtp"), &o.smtp},       {QStringLiteral("--port"), &o.port},
        {QStringLiteral("--security"), &o.security}, {QStringLiteral("--user"), &o.user},
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option name without a following value, or any unknown '-' word, makes usage wrong.
        if (QString *slot = valued.value(a); slot && i + 1 < args.size()) {
            *slot = args.at(++i);
            o.subjectGiven = o.subjectGiven || a == QLatin1String("--subject");
            o.nameGiven = o.nameGiven || a == QLatin1String("--name");
        } else if (!a.startsWith(QLatin1Char('-')) && o.file.isEmpty()) {
            o.file = a;
        } else {
            usageOk = false;
        }
    }
    bool portOk = true;
    // An empty --port gives 0, meaning none; a given 0, or text like "abc", is refused below.
    const int port = o.port.isEmpty() ? 0 : o.port.toInt(&portOk);
    QString problem;
    if (!usageOk || o.file.isEmpty())
        problem = QStringLiteral("a document to write expected, with the options of 'qlm help new'");
    else if (!o.format.isEmpty() && formatItem(o.format) < 0)
        problem = QStringLiteral("--format takes plain, text-html, html, web or styled");
    else if (!o.security.isEmpty() && securityItem(o.security) < 0)
        problem = QStringLiteral("--security takes none, ssl2, ssl23, ssl3 or tls");
    else if (!portOk || port < 0 || port > 65535 || (!o.port.isEmpty() && port == 0))
        problem = QStringLiteral("--port takes a number from 1 to 65535");
    else if (!o.port.isEmpty() && o.smtp.isEmpty())
        problem = QStringLiteral("--port goes with --smtp HOST");
    if (!problem.isEmpty()) {
        ctx.err << "qlm new: " << problem << Qt::endl;
        return 2;
    }
    // The file check comes before any document is made.
    if (QFileInfo::exists(o.file)) {
        ctx.err << "qlm new: " << o.file << " exists already; a new document is never written over another file"
                << Qt::endl;
        return 1;
    }
    QString body;
    if (!o.body.isEmpty() && !readBody(o.body, body)) {
        ctx.err << "qlm new: cannot read the body file " << o.body << Qt::endl;
        return 1;
    }

    Main &m = ctx.main();
    // Defaults are applied before the options, so every option given overrides them.
    Dlg_Mail *doc = m.Document_Create(QString(), true);
    m.Document_SetDefaults();
    if (!o.account.isEmpty()) {
        const int i = doc->Pop_accounts.indexOfText(o.account);
        // The last three items of the account list are refused like an unknown name, so only
        // entries before them count as presets.
        if (i < 0 || i >= doc->Pop_accounts.listCount() - 3) {
            ctx.err << "qlm new: no account preset named '" << o.account << "'" << Qt::endl;
            return 1;
        }
        doc->Pop_accounts.setListIndex(i);
    }
    if (!o.from.isEmpty())
        doc->ED_From.setText(o.from);
    if (o.nameGiven)
        doc->Ed_Name.setText(o.name);
    if (o.subjectGiven)
        doc->ED_Subject.setText(o.subject);
    if (!o.body.isEmpty())
        doc->ED_Body.setText(body);
    if (!o.format.isEmpty()) {
        doc->PopupFormat.setListIndex(formatItem(o.format));
        // PopupFormat_Change runs after the index is set so the document follows the new format.
        doc->PopupFormat_Change();
    }
    if (!o.smtp.isEmpty())
        doc->ED_SMTPHostAdress.setText(o.port.isEmpty() ? o.smtp : o.smtp + QLatin1Char(':') + QString::number(port));
    if (!o.security.isEmpty())
        doc->Popup_SMTPSSL.setListIndex(securityItem(o.security));
    if (!o.user.isEmpty()) {
        doc->ED_POPAccountID.setText(o.user);
        // A user name is for logging in to the server.
        if (doc->PopAuth.listIndex() <= 0) {
            doc->PopAuth.setListIndex(2);
            doc->PopAuth_Change();
        }
    }

    // The absolute path is stored as the document's file before saveStatuses runs.
    doc->Mailfile = QFileInfo(o.file).absoluteFilePath();
    // The rows a default list brought go into the file whatever the preferences say.
    if (!saveStatuses(m, *doc)) {
        ctx.err << "qlm new: cannot write " << o.file << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace qlm::cli
