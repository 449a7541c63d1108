// Time per frame while paging through the recipient list in a table view,
// for a short list and for a million rows. The view asks the model only for
// the cells it paints, so both should cost about the same per frame.
// Usage: bench_table_scroll [frames]   (offscreen unless QT_QPA_PLATFORM is set)
#include "controls/ListBox.h"
#include "document/Dlg_Mail.h"
#include "ui/RecipientTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qlm::Dlg_Mail;
using qlm::ListBox;

// Every row hands the batch cells 0 through ColDetail, including the ones left empty.
constexpr int CellsPerRow = Dlg_Mail::ColDetail + 1;

const char *const FirstNames[] = {"Anna", "Marco", "Giulia", "Luca", "Sofia", "Matteo", "Chiara", "Davide",
                                  "Elena", "Paolo", "Sara", "Andrea", "Marta", "Simone", "Laura", "Fabio"};
const char *const Surnames[] = {"Rossi", "Bianchi", "Esposito", "Colombo", "Ricci", "Marino", "Greco", "Bruno",
                                "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Wójcik", "Dvořák"};
const char *const Cities[] = {"Milano", "Roma", "Torino", "Napoli", "Bologna", "Firenze", "Genova", "Verona"};
const char *const Companies[] = {"Alfa Srl", "Beta Spa", "Gamma Sas", "Delta Group", "Epsilon Snc"};

// Spreads the row number over all 64 bits. Separate bit ranges of one result then pick the name,
// surname, city, number, company and tick, varied yet the same on every run.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Set up as the document sets up its recipients.
void setUpColumns(ListBox &list)
{
    // There are 27 widths: four fixed, twenty of 180 and three of 0. In measure, any column whose
    // pixel width comes out 0 is hidden rather than sized.
    list.setColumnCount(Dlg_Mail::AddrListColumns);
    QStringList widths{"60", "142", "142", "142"};
    for (int i = 0; i < 20; ++i)
        widths << "180";
    widths << "0" << "0" << "0";
    list.setColumnWidths(widths.join(u','));
    list.setHasHeading(true);
    QStringList headings{"Invia", "Nome", "Cognome", "Indirizzo E-Mail"};
    for (int i = 1; i <= 20; ++i)
        headings << QStringLiteral("Campo %1").arg(i);
    list.setHeadings(headings);
    list.setColumnType(Dlg_Mail::ColSend, ListBox::CellType::CheckBox);
}

// Recipients of every status: a third sent (grey, with the sent picture), a
// few refused, most ticked.
void fill(ListBox &list, int rows)
{
    // The batch is handed to the list each time it reaches 65536 rows, and once more after the
    // loop for the rest.
    ListBox::RowBatch batch;
    // The cells are views into these strings, so the strings must stay unchanged until batch.add
    // has taken the row.
    std::vector<std::string> text(CellsPerRow);
    std::vector<QByteArrayView> cells(CellsPerRow);
    for (int i = 0; i < rows; ++i) {
        const quint64 h = mix(quint64(i));
        const std::string first = FirstNames[h % std::size(FirstNames)];
        const std::string surname = Surnames[(h >> 8) % std::size(Surnames)];
        text[Dlg_Mail::ColFirstName] = first;
        text[Dlg_Mail::ColSurname] = surname;
        char address[64];
        std::snprintf(address, sizeof address, "%s.%d@example.it", first.c_str(), i);
        text[Dlg_Mail::ColEmail] = address;
        text[Dlg_Mail::ColOpt1] = Cities[(h >> 16) % std::size(Cities)];
        text[Dlg_Mail::ColOpt1 + 1] = std::to_string((h >> 24) % 1000000000);
        text[Dlg_Mail::ColCompany] = Companies[(h >> 40) % std::size(Companies)];
        ListBox::RowState state{true, (h >> 48) % 8 != 0, Dlg_Mail::IconRecipient};
        // The status is cleared on every row so that "Sent" or "Failed" from the previous row does
        // not carry over.
        text[Dlg_Mail::ColStatus].clear();
        // Row 7 matches both tests but becomes Sent, because the first test wins. Row 57 (57 % 3
        // == 0) is the first Failed one.
        if (i % 3 == 1) {
            text[Dlg_Mail::ColStatus] = "Sent";
            state.picture = Dlg_Mail::IconSent;
        } else if (i % 50 == 7) {
            text[Dlg_Mail::ColStatus] = "Failed";
            state.picture = Dlg_Mail::IconStop;
        }
        // The views are rebuilt after the strings are assigned, since assignment may move a
        // string's characters.
        for (int c = 0; c < CellsPerRow; ++c)
            cells[size_t(c)] = QByteArrayView(text[size_t(c)].data(), qsizetype(text[size_t(c)].size()));
        batch.add(cells.data(), CellsPerRow, state);
        if (batch.size() == 65536)
            list.appendRows(batch);
    }
    list.appendRows(batch);
}

struct Figures {
    double fillMs = 0;
    double setUpMs = 0;
    double meanMs = 0;
    double medianMs = 0;
    double maxMs = 0;
};

// Times three phases on a fresh list: filling, building the model and view through the first
// paint, and then one page scroll plus paint per frame.
Figures measure(int rows, int frames)
{
    Figures f;
    ListBox list;
    setUpColumns(list);
    QElapsedTimer t;
    t.start();
    fill(list, rows);
    f.fillMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    qlm::RecipientTableModel model(list);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->hide();
    view.resize(1200, 800);
    const int total = view.viewport()->width();
    for (int c = 0; c < model.columnCount(); ++c) {
        const int width = list.columnWidthPixels(c, total);
        if (width == 0)
            view.setColumnHidden(c, true);
        else
            view.setColumnWidth(c, width);
    }
    view.show();
    QApplication::processEvents();
    // A synchronous repaint makes the first frame's painting part of setUpMs.
    view.viewport()->repaint();
    QApplication::processEvents();
    f.setUpMs = double(t.nsecsElapsed()) / 1e6;

    QScrollBar *bar = view.verticalScrollBar();
    std::vector<double> times;
    times.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        t.restart();
        const int next = bar->value() + bar->pageStep();
        // Going past the end wraps to the top. The 100-row list therefore cycles through its few
        // pages, while the large list keeps reaching rows it has not painted.
        bar->setValue(next > bar->maximum() ? 0 : next);
        // Repaint paints before returning, so each frame's time includes the painting, not only
        // the scroll bar move.
        view.viewport()->repaint();
        QApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // QLM_BENCH_SHOT=DIR keeps the last frame, to see what was painted.
    if (const QString dir = qEnvironmentVariable("QLM_BENCH_SHOT"); !dir.isEmpty())
        view.grab().save(QStringLiteral("%1/table_scroll_%2.png").arg(dir).arg(rows));
    double sum = 0;
    for (double ms : times)
        sum += ms;
    f.meanMs = sum / frames;
    f.maxMs = *std::max_element(times.begin(), times.end());
    // nth_element reorders times, so it runs after the mean and maximum. With 300 frames the
    // median is element 150, the upper of the two middle values.
    std::nth_element(times.begin(), times.begin() + frames / 2, times.end());
    f.medianMs = times[size_t(frames / 2)];
    std::printf("%8d rows: fill %.0f ms, model + view + first frame %.1f ms, %d frames: mean %.2f ms, "
                "median %.2f ms, max %.2f ms per frame (page of %d rows, ended at row %d)\n",
                rows, f.fillMs, f.setUpMs, frames, f.meanMs, f.medianMs, f.maxMs, bar->pageStep(),
                view.rowAt(0));
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
        return 2;
    }
    {
        // The row pictures must be there to be painted.
        ListBox list;
        // An empty list is enough to build a model and ask it for a picture. The block then frees
        // both before any measuring.
        qlm::RecipientTableModel model(list);
        if (model.pictureIcon(Dlg_Mail::IconSent).isNull()) {
            std::fprintf(stderr, "no row pictures\n");
            return 1;
        }
    }
    const Figures small = measure(100, frames);
    const Figures large = measure(1000000, frames);
    // A ratio near 1 means the cost per frame does not grow with the number of rows.
    std::printf("per frame, 1000000 rows / 100 rows: mean %.2f, median %.2f\n", large.meanMs / small.meanMs,
                large.medianMs / small.medianMs);
    return 0;
}
