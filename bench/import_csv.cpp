// Imports a comma-separated file of 1,000,000 lines (by default) into a new
// document as the import dialog does it (duplicate check on, 5% of the
// addresses repeated, a tenth of the companies quoted with a comma inside),
// next to Python's csv module merely reading the same file in the same run.
// Usage: bench_import_csv [lines]
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "bench/ProcStatus.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *const Names[] = {"Mario", "Anna",  "Luca",  "Giulia", "Marco",
                             "Sara",  "Paolo", "Elena", "nicolò", "ÉLODIE"};
const char *const Surnames[] = {"Rossi", "Bianchi", "Verdi", "Neri", "ESPOSITO", "Romano", "Colombo", "D'Angelo"};
const char *const Cities[] = {"Milano", "Roma", "Torino", "Forlì", "Napoli", "Bologna", "Città di Castello"};

bool writeCsv(const QString &path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    block += "Nome,Cognome,Azienda,Email,Città,Telefono\r\n";
    for (int i = 1; i < lines; ++i) {
        // Every twentieth line repeats an address of an earlier one.
        const int who = i % 20 == 0 ? i - 7 : i;
        block += Names[who % 10];
        block += ',';
        block += Surnames[who % 8];
        block += ',';
        if (who % 10 == 3)
            block += "\"Ditta " + QByteArray::number(who) + ", S.r.l.\"";
        else
            block += "Ditta " + QByteArray::number(who);
        block += ",cliente" + QByteArray::number(who) + "@example.it,";
        block += Cities[who % 7];
        block += ",+39 02 " + QByteArray::number(1000000 + who) + "\r\n";
        if (block.size() > (1 << 20)) {
            if (f.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return f.write(block) == block.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir home;
    qlm::bench::useHome(home.path());
    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());

    const QString csv = home.path() + QStringLiteral("/clienti.csv");
    if (!writeCsv(csv, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
        return 1;
    }

    // Python's csv module reading every row, in its own process, best of three.
    const QByteArray script = "import csv, sys, time\n"
                              "best = None\n"
                              "for _ in range(3):\n"
                              "    t = time.perf_counter()\n"
                              "    with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                              "        n = sum(1 for _ in csv.reader(f))\n"
                              "    d = time.perf_counter() - t\n"
                              "    best = d if best is None or d < best else best\n"
                              "print(best * 1000, n)\n";
    const QByteArray command = "/usr/bin/python3 -c \"" + script + "\" '" + csv.toLocal8Bit() + "'";
    FILE *pipe = popen(command.constData(), "r");
    double pythonMs = 0;
    long pythonRows = 0;
    if (!pipe || std::fscanf(pipe, "%lf %ld", &pythonMs, &pythonRows) != 2) {
        std::fprintf(stderr, "python3 did not report\n");
        if (pipe)
            pclose(pipe);
        return 1;
    }
    pclose(pipe);

    // Each round imports into a new document; the best time counts, the
    // peak memory is the whole program's (file, rows, index, error text).
    const double before = qlm::bench::statusMB("VmRSS:");
    qint64 best = -1;
    int rows = 0;
    qsizetype refused = 0;
    QElapsedTimer t;
    for (int round = 0; round < 3; ++round) {
        qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
        main.Delimiter = QStringLiteral(",");
        t.start();
        const QString errors = doc->List_ImportAddressList(csv, true, doc->DefaultImportOrder, false);
        const qint64 ms = t.elapsed();
        best = best < 0 ? ms : qMin(best, ms);
        rows = doc->LB_AddrList.rowCount();
        refused = errors.count(QLatin1Char('\r'));
        delete doc;
    }
    const double peak = qlm::bench::statusMB("VmHWM:");

    std::printf("lines               %d (%.1f MB, comma-separated)\n", lines, double(QFileInfo(csv).size()) / 1e6);
    std::printf("import              %lld ms  (%d recipients, %lld refused as duplicates)\n",
                static_cast<long long>(best), rows, static_cast<long long>(refused));
    std::printf("python csv.reader   %.0f ms  (%ld rows read, nothing kept)\n", pythonMs, pythonRows);
    std::printf("import / csv.reader %.2fx\n", double(best) / qMax(1.0, pythonMs));
    std::printf("memory              %.0f MB before, %.0f MB peak\n", before, peak);
    return rows == lines - 1 - (lines - 1) / 20 ? 0 : 1;
}
