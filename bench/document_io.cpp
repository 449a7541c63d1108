// Saves and reads back a document with a large recipient list (1,000,000
// by default) and prints both times next to a plain copy of the same file
// measured in the same run. Usage: bench_document_io [recipients]
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing argument gives one million; std::atoi turns text that is not a number into 0, and
    // the run then saves and loads an empty list.
    const int recipients = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir home;
    // Done before start so that Open reads and writes only the temporary home.
    qlm::bench::useHome(home.path());

    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());
    // The final check expects every row back from the load, so this preference is set before
    // anything is saved.
    main.Prefs_SaveAddressList = 1;

    qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
    doc->ED_Subject.setText(QStringLiteral("Offerte della settimana"));
    doc->ED_Body.setText(QStringLiteral("Gentile [Nome],\rle nostre offerte.\r"));
    // Reserving once keeps a million addFolder calls from growing the row storage over and over.
    doc->LB_AddrList.reserveRows(recipients);
    for (int i = 0; i < recipients; ++i) {
        const QString n = QString::number(i);
        // addFolder returns the new row's index, which the check mark and the company cell then
        // use.
        const int row = doc->LB_AddrList.addFolder({QString(), QStringLiteral("Nome") + n, QStringLiteral("Cognome") + n,
                                                    QStringLiteral("utente") + n + QStringLiteral("@example.org"),
                                                    QStringLiteral("Milano"), QStringLiteral("cliente")});
        doc->LB_AddrList.setCellCheck(row, true);
        doc->LB_AddrList.setCell(row, qlm::Dlg_Mail::ColCompany, QStringLiteral("Ditta ") + n);
    }

    const QString file = home.path() + QStringLiteral("/bench.qlm");
    doc->Mailfile = file;
    QElapsedTimer t;
    t.start();
    const bool saved = doc->Document_Save();
    const qint64 saveMs = t.elapsed();

    t.restart();
    // The copy reads the file just saved, so it meets the same page-cache state the load meets
    // next.
    const bool copied = qlm::bench::copyFile(file, file + QStringLiteral(".copy"));
    const qint64 copyMs = t.elapsed();

    // A second, fresh document reads the file, so the loaded rows cannot be the ones doc still
    // holds.
    qlm::Dlg_Mail *fresh = main.Document_Create(QString(), true);
    fresh->Mailfile = file;
    t.restart();
    const bool loaded = fresh->Document_Load();
    const qint64 loadMs = t.elapsed();

    std::printf("recipients          %d\n", recipients);
    std::printf("file size           %.1f MB\n", double(QFileInfo(file).size()) / 1e6);
    std::printf("Document_Save       %lld ms%s\n", static_cast<long long>(saveMs), saved ? "" : " (FAILED)");
    std::printf("Document_Load       %lld ms%s (%d rows)\n", static_cast<long long>(loadMs), loaded ? "" : " (FAILED)",
                fresh->LB_AddrList.rowCount());
    std::printf("plain copy          %lld ms%s\n", static_cast<long long>(copyMs), copied ? "" : " (FAILED)");
    // At least 1 ms avoids dividing by zero: a 500 ms save against a 0 ms copy prints 500.0x.
    const double copy = double(qMax<qint64>(copyMs, 1));
    std::printf("save / copy         %.1fx\n", double(saveMs) / copy);
    std::printf("load / copy         %.1fx\n", double(loadMs) / copy);
    // Exits 0 only when save, load and copy all succeed and the load brought back exactly as many
    // rows as were written.
    return saved && loaded && copied && fresh->LB_AddrList.rowCount() == recipients ? 0 : 1;
}
