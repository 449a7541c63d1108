// Time per line while a run writes its connection log into a document whose
// window is open on the log page, for a short log and for a long one. Each
// line should cost about the same however long the log already is.
// Usage: bench_log_append [lines]   (offscreen unless QT_QPA_PLATFORM is set;
// the short log has a tenth of the lines)
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "ui/DocumentWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A line as a connection writes it: number, time stamp, command or reply.
QString logLine(int i)
{
    static const char *const Lines[] = {
        "C: MAIL FROM:<info@bianchi.example>", "S: 250 2.1.0 Ok", "C: RCPT TO:<cliente.%1@example.org>",
        "S: 250 2.1.5 Ok", "C: DATA", "S: 354 End data with <CR><LF>.<CR><LF>", "S: 250 2.0.0 Ok: queued as %1"};
    const QString text = QString::fromLatin1(Lines[i % std::size(Lines)]).replace(QLatin1String("%1"), QString::number(i));
    return QStringLiteral("[%1] 12/14 18:34:50 %2\r").arg(1 + i % 5, 2, 10, QLatin1Char('0')).arg(text);
}

struct Figures {
    double totalMs = 0;
    double perLineUs = 0;
    bool shown = false; // the widget holds the model's text at the end
};

Figures measure(qlm::Main &main, int lines)
{
    Figures f;
    qlm::Dlg_Mail *doc = main.Document_NewWindow();
    doc->CheckLogOutput.setValue(false);
    qlm::DocumentWindow window(*doc);
    doc->TabPanel1.setValue(4); // the delivery page, where the log is
    window.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < lines; ++i) {
        doc->ED_Log.appendText(logLine(i));
        // The window paints now and then, as it does between socket events.
        if (i % 100 == 99)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    f.totalMs = double(t.nsecsElapsed()) / 1e6;
    f.perLineUs = f.totalMs * 1000 / lines;

    auto *log = window.findChild<QPlainTextEdit *>(QStringLiteral("ED_Log"));
    f.shown = log && log->toPlainText() == QString(doc->ED_Log.text()).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::printf("%8d lines: %9.1f ms, %8.2f us per line%s\n", lines, f.totalMs, f.perLineUs,
                f.shown ? "" : " (the window does NOT show the log)");
    window.close();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (lines < 10) {
        std::fprintf(stderr, "usage: %s [lines, at least 10]\n", argv[0]);
        return 2;
    }

    QTemporaryDir home;
    qlm::bench::useHome(home.path());
    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());

    // The first window pays for fonts and styles; the machine may be shared,
    // so each size keeps its best of three.
    measure(main, lines / 10);
    double small = 0, large = 0;
    bool shown = true;
    for (int round = 0; round < 3; ++round) {
        const Figures s = measure(main, lines / 10);
        const Figures l = measure(main, lines);
        small = round == 0 ? s.perLineUs : std::min(small, s.perLineUs);
        large = round == 0 ? l.perLineUs : std::min(large, l.perLineUs);
        shown = shown && s.shown && l.shown;
    }
    std::printf("best per line: %d lines %.2f us, %d lines %.2f us, ratio %.2f\n", lines / 10, small, lines, large,
                large / small);
    return shown ? 0 : 1;
}
