// qlm send against servers that do not behave, played by the test suite's
// scripted server: how long each run takes to end, the peak resident size of
// the qlm process and what it said last, next to a server that behaves.
// Every run uses the program's own budget (a time-out of two minutes, five
// reconnections) and mails the report, as for a new user; a run that has not
// ended after five minutes gets SIGTERM.
//
// Usage: bench_hostile_send [--unreachable]
//   --unreachable  also a port where nothing listens and an unknown host:
//                  each waits a time-out between its six attempts, about
//                  twelve minutes (the two run side by side)
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "bench/ProcStatus.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "support/ScriptedServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct Case {
    const char *name;
    QString host; // empty: the scripted server
    quint16 port = 0;
    QList<QStringList> scripts;
};

// One qlm process and what it came to.
struct Run {
    const Case *c = nullptr;
    std::unique_ptr<qlm::test::ScriptedServer> server;
    QString folder;
    pid_t pid = -1;
    QElapsedTimer clock;
    double seconds = 0;
    long peakKB = 0;
    int exit = -1;
    bool ended = false;
    bool stopped = false; // still going after StopAfter seconds
};

constexpr int StopAfter = 300;

QStringList greeting() { return {QStringLiteral("S: 220 a"), QStringLiteral("C~ ^HELO "), QStringLiteral("S: 250 a")}; }

QStringList message(const QString &to, const QString &answer)
{
    return {QStringLiteral("C: MAIL FROM:<info@bianchi.example>"), QStringLiteral("S: 250 ok"),
            QStringLiteral("C: RCPT TO:<") + to + QLatin1Char('>'), QStringLiteral("S: 250 ok"),
            QStringLiteral("C: DATA"), QStringLiteral("S: 354 go ahead"), QStringLiteral("accept-data"), answer};
}

QStringList delivered(const QString &to)
{
    return greeting() + message(to, QStringLiteral("S: 250 queued")) +
           QStringList{QStringLiteral("C: QUIT"), QStringLiteral("S: 221 bye")};
}

// The same script for every connection the run and its report may open.
QList<QStringList> everyTime(const QStringList &script) { return QList<QStringList>(20, script); }

bool start(Run &run, const QString &qlm)
{
    const QByteArray doc = (run.folder + QStringLiteral("/campagna.qlm")).toLocal8Bit();
    const QByteArray out = (run.folder + QStringLiteral("/out.txt")).toLocal8Bit();
    const QByteArray err = (run.folder + QStringLiteral("/err.txt")).toLocal8Bit();
    const QByteArray program = qlm.toLocal8Bit();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("send"),
                    const_cast<char *>(doc.constData()), const_cast<char *>("--yes"), nullptr};
    run.clock.start();
    const int failed = posix_spawn(&run.pid, program.constData(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    return failed == 0;
}

void poll(Run &run)
{
    if (run.ended)
        return;
    // The program's own peak, read while it runs: the kernel's figure for an
    // ended child also counts the memory of the parent it was spawned from.
    run.peakKB = qMax(run.peakKB, long(qlm::bench::statusKB("VmHWM:", run.pid)));
    int status = 0;
    if (waitpid(run.pid, &status, WNOHANG) != run.pid)
        return;
    run.ended = true;
    run.seconds = double(run.clock.nsecsElapsed()) / 1e9;
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString lastLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n'));
    return lines.isEmpty() ? QString() : lines.last().left(90);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool unreachable = app.arguments().contains(QStringLiteral("--unreachable"));

    QTemporaryDir home;
    qlm::bench::useHome(home.path());
    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());
    main.Prefs_SaveAddressList = 1;
    main.Prefs_Save();

    quint16 closed = 0;
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost))
            closed = probe.serverPort();
    }
    const QString eightMB = QStringLiteral("S: 220 ") + QString(8 << 20, QLatin1Char('x'));
    QStringList unanswered = greeting() + message(QStringLiteral("mario@example.org"), QStringLiteral("S: \\x00\\x00"));
    std::vector<Case> cases = {
        {"a server that behaves", {}, 0, {delivered("mario@example.org"), delivered("info@bianchi.example")}},
        {"greeting of words", {}, 0, everyTime({QStringLiteral("S: hello, who is there?")})},
        {"greeting 99999", {}, 0, everyTime({QStringLiteral("S: 99999")})},
        {"endless greeting line", {}, 0, everyTime({QStringLiteral("flood 220 xxxxxxxxxxxxxxxx")})},
        {"endless HELO reply", {}, 0, everyTime(greeting().mid(0, 2) << QStringLiteral("flood 250-more\\r\\n"))},
        {"8 MB greeting line", {}, 0, everyTime({eightMB})},
        {"endless one-line replies", {}, 0, everyTime(greeting().mid(0, 2) << QStringLiteral("flood 250 ok\\r\\n"))},
        {"garbage after the end of data", {}, 0, {unanswered, unanswered, delivered("info@bianchi.example")}},
    };
    if (unreachable) {
        cases.push_back({"nothing listens", QStringLiteral("127.0.0.1"), closed, {}});
        cases.push_back({"unknown host", QStringLiteral("no-such-host.invalid"), 25, {}});
    }

    const QString qlmProgram = QStringLiteral(QLM_QLM_BINARY);
    std::printf("qlm send, one recipient, report mailed, time-out %d s, %d reconnections\n",
                main.Prefs_SMTPTimeOut / 1000, main.Prefs_SMTPRetries);
    std::printf("%-32s %9s %10s %5s %6s  %s\n", "server", "seconds", "peak MB", "exit", "conns", "last line on stderr");

    // The servers that answer run one after another, so each has the machine
    // to itself; the unreachable ones only wait, side by side.
    std::vector<std::unique_ptr<Run>> waiting;
    for (const Case &c : cases) {
        auto run = std::make_unique<Run>();
        run->c = &c;
        run->folder = home.path() + QStringLiteral("/case%1").arg(&c - cases.data());
        QDir().mkpath(run->folder);
        qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
        doc->Ed_Name.setText(QStringLiteral("Ditta Bianchi"));
        doc->ED_From.setText(QStringLiteral("info@bianchi.example"));
        doc->ED_Subject.setText(QStringLiteral("Offerta per [Nome]"));
        doc->ED_Body.setText(QStringLiteral("Caro [Nome],\recco la nostra offerta."));
        doc->PopupFormat.setListIndex(qlm::Dlg_Mail::FormatPlain);
        doc->PopAuth.setListIndex(0);
        QStringList cells(28);
        cells[qlm::Dlg_Mail::ColFirstName] = QStringLiteral("Mario");
        cells[qlm::Dlg_Mail::ColEmail] = QStringLiteral("mario@example.org");
        doc->LB_AddrList.setCellCheck(doc->LB_AddrList.addRow(cells), true);
        QString host = c.host;
        quint16 port = c.port;
        if (host.isEmpty()) {
            run->server = std::make_unique<qlm::test::ScriptedServer>();
            for (const QStringList &script : c.scripts)
                run->server->addConnection(script);
            host = QStringLiteral("127.0.0.1");
            port = run->server->port();
        }
        doc->ED_SMTPHostAdress.setText(host + QLatin1Char(':') + QString::number(port));
        doc->Mailfile = run->folder + QStringLiteral("/campagna.qlm");
        if (!doc->Document_Save() || !start(*run, qlmProgram)) {
            std::fprintf(stderr, "bench_hostile_send: cannot start %s\n", c.name);
            return 1;
        }
        waiting.push_back(std::move(run));
        if (!c.host.isEmpty())
            continue;
        Run &r = *waiting.back();
        const bool ended = qlm::test::runUntil([&] {
            poll(r);
            return r.ended;
        }, StopAfter * 1000);
        if (!ended) {
            // Stopped as a logout would: the run is cancelled and its end waited for.
            r.stopped = true;
            ::kill(r.pid, SIGTERM);
            qlm::test::runUntil([&] {
                poll(r);
                return r.ended;
            }, 60 * 1000);
        }
    }
    qlm::test::runUntil([&] {
        bool all = true;
        for (auto &r : waiting) {
            poll(*r);
            all = all && r->ended;
        }
        return all;
    }, 3600 * 1000);

    for (const auto &r : waiting) {
        std::printf("%-32s %9.2f %10.1f %5d %6s  %s\n", r->c->name, r->seconds, double(r->peakKB) / 1024.0, r->exit,
                    r->server ? qPrintable(QString::number(r->server->connectionCount())) : "-",
                    r->stopped ? "did not end: stopped by SIGTERM" : qPrintable(lastLine(r->folder + QStringLiteral("/err.txt"))));
    }
    return 0;
}
