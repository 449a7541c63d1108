// Times the list operations a user runs on a large recipient list: select
// by status, reset every status, sort by a heading, remove a tenth of the
// rows selected. Each figure is printed next to a plain loop over the same
// rows reading one cell, measured in the same run.
// Usage: bench_list_ops [rows]
#include "app/Dlg_AlertSmall.h"
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using qlm::Dlg_Mail;

// Says yes to every question, as a user removing rows does.
class YesPresenter : public qlm::NullPresenter {
public:
    // Opens every dialog but pushes OK only on an alert; any other dialog is left as opened.
    void showDialog(qlm::DialogModel &dialog, bool) override
    {
        dialog.open();
        if (auto *alert = qobject_cast<qlm::Dlg_AlertSmall *>(&dialog))
            alert->PushOK.push();
    }
};

const char *const Surnames[] = {"Rossi", "Bianchi", "Esposito", "Colombo", "Ricci", "Marino", "Greco", "Bruno",
                                "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi"};
const char *const Statuses[] = {"", "Sent", "Failed"};

// Hashes a row index; fill reads separate bit ranges of the result (low bits for the surname, from
// bit 8 for the status, bit 16 for a row flag), so neighbouring rows differ.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Builds the rows in one RowBatch and registers each address with gAddressBase, which is settled
// once after the last append.
void fill(Dlg_Mail &doc, int rows)
{
    qlm::ListBox::RowBatch batch;
    for (int i = 0; i < rows; ++i) {
        const quint64 h = mix(quint64(i));
        const QByteArray first = "Nome" + QByteArray::number(i);
        const QByteArray surname = Surnames[h % 16];
        const QByteArray address = "nome" + QByteArray::number(i) + "@example.it";
        // Roughly a third of the rows each get no status, Sent or Failed; only Sent rows get the
        // sent icon.
        const QByteArray status = Statuses[(h >> 8) % 3];
        QByteArrayView cells[Dlg_Mail::ColDetail + 1];
        cells[Dlg_Mail::ColFirstName] = first;
        cells[Dlg_Mail::ColSurname] = surname;
        cells[Dlg_Mail::ColEmail] = address;
        cells[Dlg_Mail::ColStatus] = status;
        const int picture = status == "Sent" ? Dlg_Mail::IconSent : Dlg_Mail::IconRecipient;
        batch.add(cells, Dlg_Mail::ColDetail + 1, {true, ((h >> 16) & 1) != 0, picture});
        doc.gAddressBase.addUtf8(address);
        if (batch.size() >= 4096)
            doc.LB_AddrList.appendRows(batch);
    }
    doc.LB_AddrList.appendRows(batch);
    doc.gAddressBase.settle();
}

// Times a single run, unlike the best-of-three benches, so any noise in that run stays in the
// figure.
double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // atoi gives 0 for a non-number, so a bad argument also ends up here.
    if (rows <= 0) {
        std::fprintf(stderr, "usage: %s [rows]\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    qlm::bench::useHome(home.path());

    YesPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, home.path());
    Dlg_Mail *doc = main.Document_Create(QString(), true);
    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    fill(*doc, rows);
    qlm::ListBox &list = doc->LB_AddrList;

    qint64 sink = 0;
    // Every figure is divided by this reference. sink adds up the cell sizes and is printed at the
    // end, so the reads are used.
    const double reference = timed([&] {
        for (int r = 0; r < list.rowCount(); ++r)
            sink += list.cell(r, Dlg_Mail::ColEmail).size();
    });
    std::printf("%d rows; reference, a loop reading one cell a row: %.1f ms\n", list.rowCount(), reference);
    const auto report = [&](const char *what, double ms) {
        std::printf("  %-34s %9.1f ms  %6.2f x reference\n", what, ms, ms / reference);
    };

    // The steps run in this order on the same list: the selects, the status reset, two sorts, then
    // the removal. Each step sees the list the previous one left.
    report("select sent", timed([&] { doc->Recipient_Select(1); }));
    sink += list.selCount();
    report("select not sent", timed([&] { doc->Recipient_Select(0); }));
    sink += list.selCount();
    report("reset every status", timed([&] { doc->Mail_ResetStatus(); }));
    report("sort by surname", timed([&] { list.userSortColumn(Dlg_Mail::ColSurname); }));
    report("sort by the send box", timed([&] { list.userSortColumn(Dlg_Mail::ColSend); }));
    {
        qlm::ListBox::Batch batch(list);
        list.clearSelection();
        for (int r = 0; r < list.rowCount(); r += 10)
            list.setSelected(r, true);
    }
    const int before = list.rowCount();
    report("remove 10% selected", timed([&] { doc->Recipient_Remove(); }));
    // before minus the row count afterwards is the number of rows removed.
    std::printf("  (%d rows removed; checksum %lld)\n", before - list.rowCount(), static_cast<long long>(sink));
    return 0;
}
