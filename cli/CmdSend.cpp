// qlm send: a real delivery run of a document from the command line.
#include "app/Main.h"
#include "cli/Cli.h"
#include "cli/CliPresenter.h"
#include "document/Dlg_Mail.h"
#include "platform/SecretStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace qlm::cli {

Dlg_Mail *readDocumentForSend(Context &ctx, const QString &file);

namespace {

// The password when the document's account has none stored: a file's first
// line, else the environment. Never an argument: other users can read those.
QString passwordFromOutside(const QString &passwordFile, QTextStream &err, bool &failed)
{
    failed = false;
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "qlm send: cannot read the password file " << passwordFile << Qt::endl;
            failed = true;
            return {};
        }
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    return qEnvironmentVariable("QLM_PASSWORD");
}

// The run's own figures, as the run wrote them ("sent/refused/total") before
// the report stage, which counts a recipient of its own.
struct RunCounts {
    int sent = 0;
    int refused = 0;
    int total = 0;
    int unsent() const { return qMax(0, total - sent - refused); }
};

RunCounts runCounts(const Dlg_Mail &doc)
{
    const QStringList parts = doc.DeliveryStatus.split(QLatin1Char('/'));
    return {parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt()};
}

QString signalName(int sig)
{
    switch (sig) {
    case SIGINT:
        return QStringLiteral("Ctrl+C");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(sig);
    }
}

} // namespace

// Refuses a run whose statuses could not be written afterwards. The save
// writes the new file beside the document under the document's name and a
// suffix, then renames it over the document: both the file and its folder
// must take a write, and the longer name must be possible. Trying those
// steps holds for any user (root too) and any reason (permissions, a
// read-only file system, a name too long).
bool statusesCanBeWritten(const QString &file, QString &why)
{
    const QFileInfo info(file);
    if (!info.isWritable()) {
        why = QStringLiteral("the file is not writable");
        return false;
    }
    QTemporaryFile probe(file + QStringLiteral(".XXXXXX"));
    // The name asked for makes the file exist under it, as the save's does.
    if (!probe.open() || probe.fileName().isEmpty() || !QFileInfo::exists(probe.fileName())) {
        why = QStringLiteral("no new file can be made beside it: ") + probe.errorString();
        return false;
    }
    return true;
}

// Every row goes into the file, whatever the preferences say; the
// preferences themselves are left as they were.
bool saveStatuses(Main &m, Dlg_Mail &doc)
{
    const int saveList = m.Prefs_SaveAddressList;
    m.Prefs_SaveAddressList = 1;
    const bool saved = doc.Document_Save();
    m.Prefs_SaveAddressList = saveList;
    return saved;
}

QString progressLine(const Dlg_Mail &doc)
{
    const int total = doc.Report_TotalRecipients;
    const int sent = doc.SMTP_TotalMailSent;
    const int width = 30;
    const int filled = total > 0 ? int(std::clamp<qint64>(qint64(width) * sent / total, 0, width)) : 0;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char(' ')) +
           QStringLiteral("] %1/%2  ").arg(sent).arg(total) + doc.StatusMessage.text().left(40).leftJustified(40);
}

RunTrouble::RunTrouble(Dlg_Mail &doc) : m_doc(doc), m_seen(doc.ED_Log.text().size())
{
    // The log read from the document is an earlier run's: only what follows counts.
    m_onStatus = QObject::connect(&doc.StatusMessage, &StaticText::changed, &doc, [this] { statusChanged(); });
    m_onLog = QObject::connect(&doc.ED_Log, &TextField::textChanged, &doc, [this] { logChanged(); });
}

RunTrouble::~RunTrouble()
{
    QObject::disconnect(m_onStatus);
    QObject::disconnect(m_onLog);
}

QString RunTrouble::reason() const { return m_last.isEmpty() ? m_timeOut : m_last; }

// The report stage is left out: its troubles are not why recipients were
// left unsent.
bool RunTrouble::watching() const { return m_doc.isRunning() && m_doc.Report_Stage == 0; }

void RunTrouble::statusChanged()
{
    const QString &text = m_doc.StatusMessage.text();
    if (!watching() || text == m_lastStatus)
        return;
    m_lastStatus = text;
    if (!text.startsWith(QLatin1String("Error"), Qt::CaseInsensitive))
        return;
    m_last = m_reply.isEmpty() ? text : text + QStringLiteral(" (server: ") + m_reply + QLatin1Char(')');
    m_reply.clear();
}

void RunTrouble::logChanged()
{
    const QString &text = m_doc.ED_Log.text();
    if (text.size() < m_seen)
        m_seen = 0; // the field was emptied to keep it short
    // Only whole lines: the rest waits for its line end.
    const qsizetype end = text.lastIndexOf(QLatin1Char('\r'));
    if (end < m_seen)
        return;
    const QStringView fresh = QStringView(text).mid(m_seen, end - m_seen);
    m_seen = end + 1;
    if (!watching())
        return;
    for (const QStringView line : fresh.split(QLatin1Char('\r')))
        logLine(line);
}

void RunTrouble::logLine(QStringView line)
{
    // "[NN] M/D HH:MM:SS " before what a connection wrote.
    if (line.startsWith(QLatin1Char('['))) {
        const qsizetype close = line.indexOf(QLatin1String("] "));
        const qsizetype date = close < 0 ? -1 : line.indexOf(QLatin1Char(' '), close + 2);
        const qsizetype time = date < 0 ? -1 : line.indexOf(QLatin1Char(' '), date + 1);
        if (time > 0)
            line = line.mid(time + 1);
    }
    line = line.trimmed();
    if (line.startsWith(QLatin1String("*** "))) {
        // A time-out follows what went wrong, or is all there is to say.
        const QString problem = line.mid(4).toString();
        if (problem.contains(QLatin1String("TIME-OUT"))) {
            m_timeOut = problem;
        } else {
            m_last = problem;
            m_reply.clear();
        }
        return;
    }
    const bool refusal = line.size() >= 4 && (line.at(0) == QLatin1Char('4') || line.at(0) == QLatin1Char('5')) &&
                         line.at(1).isDigit() && line.at(2).isDigit() &&
                         (line.at(3) == QLatin1Char(' ') || line.at(3) == QLatin1Char('-'));
    if (refusal)
        m_reply = line.toString();
}

namespace {

void drawProgress(QTextStream &err, const Dlg_Mail &doc, bool final)
{
    err << '\r' << progressLine(doc);
    if (final)
        err << '\n';
    err.flush();
}

} // namespace

namespace {

struct SendOptions {
    QString file;
    QString passwordFile;
    QString resumeAfter; // mark the rows down to the one that matches
    QDateTime at;        // the moment the run waits for; invalid for none
    bool test = false;
    bool json = false;
};

// Reads the document and sends it. A dry pass does and checks everything a
// run needs first, then lets the document go without sending.
int sendDocument(Context &ctx, const SendOptions &options, bool dryRun);

} // namespace

int cmdSend(Context &ctx, const QStringList &args)
{
    SendOptions o;
    QString atText;
    bool usageOk = true, hasAt = false, hasResume = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--test")) {
            o.test = true;
        } else if (a == QLatin1String("--yes")) {
            ctx.presenter.assumeYes = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--password-file") && i + 1 < args.size()) {
            o.passwordFile = args.at(++i);
        } else if (a == QLatin1String("--at") && i + 1 < args.size() && !hasAt) {
            hasAt = true;
            atText = args.at(++i);
        } else if (a == QLatin1String("--resume-after") && i + 1 < args.size() && !hasResume) {
            hasResume = true;
            o.resumeAfter = args.at(++i);
        } else if (a.startsWith(QLatin1Char('-')) || !o.file.isEmpty()) {
            usageOk = false;
        } else {
            o.file = a;
        }
    }
    if (!usageOk || o.file.isEmpty() || (hasResume && o.resumeAfter.isEmpty())) {
        ctx.err << "qlm send: a document expected, with --test, --yes, --json, --password-file FILE, "
                   "--at \"YYYY-MM-DD HH:MM\" or --resume-after TEXT"
                << Qt::endl;
        return 2;
    }
    if (hasAt) {
        o.at = parseSendMoment(atText);
        if (!o.at.isValid()) {
            ctx.err << "qlm send: --at expects a moment of the calendar as \"YYYY-MM-DD HH:MM\", not \"" << atText
                    << '"' << Qt::endl;
            return 2;
        }
        if (sendMomentHasPassed(o.at, QDateTime::currentDateTime())) {
            ctx.err << "qlm send: " << atText << " has passed already; nothing was sent" << Qt::endl;
            return 2;
        }
        // What would stop the run is told now, not when the moment comes;
        // the document is read again then, with what changed meanwhile.
        if (const int checked = sendDocument(ctx, o, true); checked != 0)
            return checked;
        if (!waitForMoment(ctx, o.at)) {
            ctx.err << "qlm send: cancelled by " << signalName(CliPresenter::lastSignal())
                    << " while waiting for the moment; nothing was sent" << Qt::endl;
            return 1;
        }
    }
    return sendDocument(ctx, o, false);
}

namespace {

int sendDocument(Context &ctx, const SendOptions &o, bool dryRun)
{
    const QString &file = o.file;
    const QString &passwordFile = o.passwordFile;
    const bool test = o.test, json = o.json;
    Dlg_Mail *doc = readDocumentForSend(ctx, file);
    if (!doc)
        return 1;
    if (doc->Document_MissingAttachments > 0)
        return 1;
    Main &m = ctx.main();

    const int auth = qMax(0, doc->PopAuth.listIndex());
    if (auth != 0 && doc->ED_POPPassword.text().isEmpty()) {
        bool failed = false;
        const QString password = passwordFromOutside(passwordFile, ctx.err, failed);
        if (failed)
            return 1;
        doc->ED_POPPassword.setText(password);
    }

    if (!test) {
        QString why;
        if (!statusesCanBeWritten(doc->Mailfile, why)) {
            ctx.err << "qlm send: the statuses could not be written back to " << file << " (" << why
                    << "); nothing was sent" << Qt::endl;
            return 1;
        }
    }
    // What an unfinished run left goes into the file before anything is sent.
    if (!test && !dryRun && doc->Journal_Recovered > 0 && !saveStatuses(m, *doc)) {
        ctx.err << "qlm send: the recovered statuses could not be written to " << file << "; nothing was sent"
                << Qt::endl;
        return 1;
    }

    if (!o.resumeAfter.isEmpty() && doc->Recipient_MarkSentUpTo(o.resumeAfter) < 0) {
        ctx.err << "qlm send: no recipient matches \"" << o.resumeAfter
                << "\" (names, addresses, fields 1 to 10 and companies are searched); nothing was marked or sent"
                << Qt::endl;
        return 1;
    }
    if (dryRun) {
        doc->Mail_PrepareRCPTList(test ? Dlg_Mail::ModeTest : Dlg_Mail::ModeRun);
        const bool ok = doc->Mail_CheckData();
        if (!ok && !doc->StatusMessage.text().isEmpty())
            ctx.err << "qlm send: " << doc->StatusMessage.text() << Qt::endl;
        delete doc;
        return ok ? 0 : 1;
    }

    const bool wasTest = doc->CK_TestMode.value();
    doc->CK_TestMode.setValue(test);
    CliPresenter::installInterruptHandler();
    // A logout or a service stop ends the run as Ctrl+C does, so what was
    // sent is written back before the program goes.
    CliPresenter::installStopHandlers();
    RunTrouble trouble(*doc);

    QEventLoop loop;
    QObject::connect(doc, &Dlg_Mail::runEnded, &loop, &QEventLoop::quit);
    const bool tty = isatty(fileno(stderr)) != 0 && !json;
    QTimer poll;
    // Mail_Send gives the event loop turns before its run is set up; a cancel
    // taken then would be undone by the set-up, so it waits for the run.
    bool started = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (started && doc->isRunning() && ctx.presenter.userCancelled())
            doc->Mail_CancelCommand();
        if (tty && doc->isRunning())
            drawProgress(ctx.err, *doc, false);
    });
    poll.start(200);

    // The TLS library is loaded here, with the rest of the start-up, rather
    // than by the first connection of the run.
    QSslSocket::supportsSsl();

    QElapsedTimer clock;
    clock.start();
    doc->SendRetries = 0;
    doc->Mail_Send(test ? Dlg_Mail::ModeTest : Dlg_Mail::ModeRun, true);
    started = true;
    if (doc->isRunning())
        loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    poll.stop();
    if (tty)
        drawProgress(ctx.err, *doc, true);

    if (doc->Report_Body.isEmpty() || doc->DeliveryStatus.isEmpty()) {
        // Refused before anything was sent: the status line says why.
        ctx.err << "qlm send: " << doc->StatusMessage.text() << Qt::endl;
        doc->CK_TestMode.setValue(wasTest);
        return 1;
    }

    const RunCounts counts = runCounts(*doc);
    if (json) {
        QJsonObject o{{QStringLiteral("client"), QStringLiteral("qlm")},
                      {QStringLiteral("messages"), counts.sent},
                      {QStringLiteral("recipients"), counts.total},
                      {QStringLiteral("refused"), counts.refused},
                      {QStringLiteral("unsent"), counts.unsent()},
                      {QStringLiteral("connections"), doc->Delivery_Connections()},
                      {QStringLiteral("seconds"), seconds},
                      {QStringLiteral("msgs_per_s"), seconds > 0 ? counts.sent / seconds : 0.0}};
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        QString report = doc->Report_Body;
        report.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        ctx.out << report;
        ctx.out.flush();
    }

    doc->CK_TestMode.setValue(wasTest);
    bool ok;
    if (test) {
        ok = doc->Report_TestMessagesSent > 0;
    } else {
        const bool saved = saveStatuses(m, *doc);
        if (!saved)
            ctx.err << "qlm send: the statuses could not be written to " << file << Qt::endl;
        else if (doc->Document_PasswordInFile)
            ctx.err << "qlm send: no keyring took the password, so it stays written in " << file << Qt::endl;
        ok = saved && counts.sent == counts.total;
    }

    const bool leftOver = test ? !ok : counts.sent < counts.total;
    if (leftOver) {
        if (test)
            ctx.err << "qlm send: the test message was not sent" << Qt::endl;
        else
            ctx.err << "qlm send: " << counts.unsent() << " not sent, " << counts.refused << " refused" << Qt::endl;
        if (doc->isCancelled && CliPresenter::lastSignal() != 0)
            ctx.err << "qlm send: cancelled by " << signalName(CliPresenter::lastSignal()) << Qt::endl;
        const QString reason = trouble.reason();
        if (!reason.isEmpty())
            ctx.err << "qlm send: " << reason << Qt::endl;
    }
    return ok ? 0 : 1;
}

} // namespace

} // namespace qlm::cli
