// Writes a saved recipient list of 1,000,000 rows (by default) and reads it
// back into a new window, next to a plain copy of the same file measured in
// the same run. Usage: bench_list_files [recipients [save|load]]; naming one
// step times only that one, ten times over, for a profiler to look at.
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

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int recipients = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();

    QTemporaryDir home;
    qlm::bench::useHome(home.path());

    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());

    qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
    doc->LB_AddrList.reserveRows(recipients);
    for (int i = 0; i < recipients; ++i) {
        const QString n = QString::number(i);
        const int row = doc->LB_AddrList.addFolder({QString(), QStringLiteral("Nome") + n, QStringLiteral("Cognome") + n,
                                                    QStringLiteral("utente") + n + QStringLiteral("@example.org"),
                                                    QStringLiteral("Milano"), QStringLiteral("cliente")});
        doc->LB_AddrList.setCellCheck(row, i % 10 != 0);
        doc->LB_AddrList.setCell(row, qlm::Dlg_Mail::ColCompany, QStringLiteral("Ditta ") + n);
    }

    // Each step runs three times, the best time counts: other work on the
    // machine only ever adds to a time.
    const QString file = main.Folder_Lists + QStringLiteral("/Clienti");
    const QString copy = home.path() + QStringLiteral("/Clienti.copy");
    qint64 saveMs = -1, copyMs = -1, blockMs = -1, syncedMs = -1, loadMs = -1;
    bool saved = true, copied = true, blockCopied = true, synced = true, loaded = true;
    int rows = 0, ticked = 0;
    const auto best = [](qint64 &slot, qint64 ms) { slot = slot < 0 ? ms : qMin(slot, ms); };
    QElapsedTimer t;
    if (!only.isEmpty()) {
        if (!doc->List_WriteAddressList(file, QStringConverter::Utf8, 0))
            return 1;
        t.start();
        for (int round = 0; round < 10; ++round) {
            if (only == "save") {
                doc->List_WriteAddressList(file, QStringConverter::Utf8, 0);
            } else {
                qlm::Dlg_Mail *fresh = main.Document_Create(QString(), true);
                fresh->Popup_Mailists.setListIndex(fresh->Popup_Mailists.indexOfText(QStringLiteral("Clienti")));
                delete fresh;
            }
        }
        std::printf("%s x10             %lld ms\n", only.constData(), static_cast<long long>(t.elapsed()));
        return 0;
    }
    // Every step starts once the disk has what the steps before wrote, so
    // that the kernel writing it back does not take the cores from it.
    const auto quiet = [] { ::sync(); };
    for (int round = 0; round < 3; ++round) {
        quiet();
        t.start();
        saved = doc->List_WriteAddressList(file, QStringConverter::Utf8, 0) && saved;
        best(saveMs, t.elapsed());

        QFile::remove(copy);
        quiet();
        t.restart();
        copied = QFile::copy(file, copy) && copied;
        best(copyMs, t.elapsed());

        quiet();
        t.restart();
        blockCopied = qlm::bench::copyFile(file, copy + QStringLiteral("2")) && blockCopied;
        best(blockMs, t.elapsed());

        // What a save that survives a power cut costs at least: the copy,
        // then the wait until the disk has it (the list's save waits too).
        quiet();
        t.restart();
        synced = qlm::bench::copyFile(file, copy + QStringLiteral("3"), true) && synced;
        best(syncedMs, t.elapsed());

        // The way a user loads it: chosen in the window's menu of lists.
        qlm::Dlg_Mail *fresh = main.Document_Create(QString(), true);
        quiet();
        t.restart();
        fresh->Popup_Mailists.setListIndex(fresh->Popup_Mailists.indexOfText(QStringLiteral("Clienti")));
        best(loadMs, t.elapsed());
        rows = fresh->LB_AddrList.rowCount();
        ticked = fresh->gCheckedRecipients;
        loaded = rows == recipients && loaded;
        delete fresh;
    }

    std::printf("recipients          %d\n", recipients);
    std::printf("file size           %.1f MB\n", double(QFileInfo(file).size()) / 1e6);
    std::printf("list save           %lld ms%s\n", static_cast<long long>(saveMs), saved ? "" : " (FAILED)");
    std::printf("list load           %lld ms%s (%d rows, %d ticked)\n", static_cast<long long>(loadMs),
                loaded ? "" : " (FAILED)", rows, ticked);
    std::printf("QFile::copy         %lld ms%s\n", static_cast<long long>(copyMs), copied ? "" : " (FAILED)");
    std::printf("block copy          %lld ms%s\n", static_cast<long long>(blockMs), blockCopied ? "" : " (FAILED)");
    std::printf("block copy + sync   %lld ms%s\n", static_cast<long long>(syncedMs), synced ? "" : " (FAILED)");
    const double c = double(qMax<qint64>(copyMs, 1));
    const double b = double(qMax<qint64>(blockMs, 1));
    std::printf("save / QFile::copy  %.1fx    save / block copy  %.1fx    save / copy + sync  %.1fx\n",
                double(saveMs) / c, double(saveMs) / b, double(saveMs) / double(qMax<qint64>(syncedMs, 1)));
    std::printf("load / QFile::copy  %.1fx    load / block copy  %.1fx\n", double(loadMs) / c, double(loadMs) / b);
    return saved && loaded && copied && blockCopied && synced ? 0 : 1;
}
