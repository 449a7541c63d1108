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
#include <QTimer>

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

void drawProgress(QTextStream &err, const Dlg_Mail &doc, bool final)
{
    const int total = doc.SMTP_TotalRecipients;
    const int sent = doc.SMTP_TotalMailSent;
    const int width = 30;
    const int filled = total > 0 ? int(qint64(width) * sent / total) : 0;
    err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' ')) << "] " << sent
        << '/' << total << "  " << doc.StatusMessage.text().left(40).leftJustified(40);
    if (final)
        err << '\n';
    err.flush();
}

} // namespace

int cmdSend(Context &ctx, const QStringList &args)
{
    QString file, passwordFile;
    bool test = false, json = false, usageOk = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--test"))
            test = true;
        else if (a == QLatin1String("--yes"))
            ctx.presenter.assumeYes = true;
        else if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--password-file") && i + 1 < args.size())
            passwordFile = args.at(++i);
        else if (a.startsWith(QLatin1Char('-')) || !file.isEmpty())
            usageOk = false;
        else
            file = a;
    }
    if (!usageOk || file.isEmpty()) {
        ctx.err << "qlm send: a document expected, with --test, --yes, --json or --password-file FILE" << Qt::endl;
        return 2;
    }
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

    const bool wasTest = doc->CK_TestMode.value();
    doc->CK_TestMode.setValue(test);
    CliPresenter::installInterruptHandler();

    QEventLoop loop;
    QObject::connect(doc, &Dlg_Mail::runEnded, &loop, &QEventLoop::quit);
    const bool tty = isatty(fileno(stderr)) != 0 && !json;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ctx.presenter.userCancelled() && doc->isRunning())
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

    if (json) {
        QJsonObject o{{QStringLiteral("client"), QStringLiteral("qlm")},
                      {QStringLiteral("messages"), doc->SMTP_TotalMailSent},
                      {QStringLiteral("connections"), doc->Delivery_Connections()},
                      {QStringLiteral("seconds"), seconds},
                      {QStringLiteral("msgs_per_s"), seconds > 0 ? doc->SMTP_TotalMailSent / seconds : 0.0}};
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
        // The statuses go back into the document, every row of it.
        const int saveList = m.Prefs_SaveAddressList;
        m.Prefs_SaveAddressList = 1;
        const bool saved = doc->Document_Save();
        m.Prefs_SaveAddressList = saveList;
        if (!saved)
            ctx.err << "qlm send: the statuses could not be written to " << file << Qt::endl;
        ok = saved && doc->SMTP_TotalMailSent == doc->SMTP_TotalRecipients;
    }
    if (!ok && doc->SMTP_TotalMailSent < doc->SMTP_TotalRecipients)
        ctx.err << "qlm send: " << (doc->SMTP_TotalRecipients - doc->SMTP_TotalMailSent - doc->Report_ErrorCount)
                << " not sent, " << doc->Report_ErrorCount << " refused" << Qt::endl;
    return ok ? 0 : 1;
}

} // namespace qlm::cli
