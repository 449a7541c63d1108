// Finds a row near the end of a large recipient list (1,000,000 rows by
// default) and ticks recipients by the selector, each next to plain loops
// that read one cell, or the cells a find reads, of every row, measured in
// the same run.
// Usage: bench_list_find [rows]
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "recipients/Dlg_Find.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Answers the find dialog with a text, as the user would.
class FindingPresenter : public qlm::NullPresenter {
public:
    QString answer;
    void showDialog(qlm::DialogModel &dialog, bool) override
    {
        dialog.open();
        if (auto *find = qobject_cast<qlm::Dlg_Find *>(&dialog)) {
            find->ED_Find.setText(answer);
            find->PB_Ok.push();
        }
    }
};

const char *const Surnames[] = {"Rossi", "Bianchi", "Esposito", "Colombo", "Ricci", "Marino", "Greco", "Bruno",
                                "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Dvořák", "Lombardi"};
const char *const Cities[] = {"Milano", "Roma", "Torino", "Napoli", "Bologna", "Firenze", "Forlì", "Verona"};
const char *const Companies[] = {"Alfa Srl", "Beta Spa", "Gamma Sas", "Rossi & Figli", "Epsilon Snc", "Zeta Coop"};

// The best of three runs, in milliseconds.
double best(const std::function<void()> &run)
{
    double ms = 1e18;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms = std::min(ms, double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir home;
    qlm::bench::useHome(home.path());
    FindingPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());
    qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
    qlm::ListBox &list = doc->LB_AddrList;

    // Names, an address, a city, a code and a company a row, as an import gives them.
    qlm::ListBox::RowBatch batch;
    for (int i = 0; i < rows; ++i) {
        const QByteArray first = "Nome" + QByteArray::number(i % 5000);
        const QByteArray surname = Surnames[i % 16];
        const QByteArray address = "utente" + QByteArray::number(i) + "@example.org";
        const QByteArray city = Cities[(i / 7) % 8];
        const QByteArray code = QByteArray::number(100000 + i % 900000);
        QByteArrayView cells[qlm::Dlg_Mail::ColCompany + 1];
        cells[qlm::Dlg_Mail::ColFirstName] = first;
        cells[qlm::Dlg_Mail::ColSurname] = surname;
        cells[qlm::Dlg_Mail::ColEmail] = address;
        cells[qlm::Dlg_Mail::ColOpt1] = city;
        cells[qlm::Dlg_Mail::ColOpt1 + 1] = code;
        cells[qlm::Dlg_Mail::ColCompany] = Companies[(i / 3) % 6];
        batch.add(cells, qlm::Dlg_Mail::ColCompany + 1, {true, true, qlm::Dlg_Mail::IconRecipient});
    }
    list.appendRows(batch);
    doc->TabPanel1.setValue(qlm::Dlg_Mail::PageRecipients);

    // The reference: one cell of every row read, as the plainest loop would.
    qsizetype sink = 0;
    const double plainMs = best([&] {
        for (int r = 0; r < list.rowCount(); ++r)
            sink += list.cell(r, qlm::Dlg_Mail::ColEmail).size();
    });

    // And every cell a find reads, as strings.
    const double plainRowMs = best([&] {
        for (int r = 0; r < list.rowCount(); ++r)
            sink += list.rowCells(r, qlm::Dlg_Mail::ColCompany + 1).size();
    });

    // A row near the end: nearly every row is read and searched.
    const int wanted = rows - 10;
    presenter.answer = QStringLiteral("UTENTE%1@").arg(wanted);
    const double findMs = best([&] { doc->Interface_Find(); });
    const bool found = list.listIndex() == wanted && doc->FindNext;

    // Tick the recipients of one company (a sixth of them), the others off.
    doc->Popup_SelectorName.setListIndex(2);
    doc->Popup_SelectorCondition.setListIndex(0);
    doc->ED_SelectorRule.setText(QStringLiteral("rossi"));
    const double tickMs = best([&] { doc->Push_Selector.push(); });
    const int ticked = doc->gCheckedRecipients;

    // And by an optional field, the city, equal to a value.
    doc->Popup_SelectorName.setListIndex(4);
    doc->Popup_SelectorCondition.setListIndex(2);
    doc->ED_SelectorRule.setText(QStringLiteral("forlì"));
    const double tickCityMs = best([&] { doc->Push_Selector.push(); });

    std::printf("rows                          %d\n", rows);
    std::printf("plain loop, one cell a row    %.1f ms\n", plainMs);
    std::printf("plain loop, the row's cells   %.1f ms\n", plainRowMs);
    std::printf("find row %-9d             %.1f ms%s\n", wanted, findMs, found ? "" : " (NOT FOUND)");
    std::printf("tick by company contains      %.1f ms (%d ticked)\n", tickMs, ticked);
    std::printf("tick by city equals           %.1f ms (%d ticked)\n", tickCityMs, doc->gCheckedRecipients);
    const double plain = std::max(plainMs, 0.001);
    std::printf("find / plain loop             %.1fx\n", findMs / plain);
    std::printf("find / row cells loop         %.2fx\n", findMs / std::max(plainRowMs, 0.001));
    std::printf("tick company / plain loop     %.1fx\n", tickMs / plain);
    std::printf("tick city / plain loop        %.1fx\n", tickCityMs / plain);
    return found && ticked > 0 && sink > 0 ? 0 : 1;
}
