// Fills the recipient list the way a large address book import does and
// reports time and memory, against a plain QList<QStringList> of the same
// rows measured in a child process so that each figure starts from a clean
// heap. Usage: bench_listbox_fill [rows]
#include "bench/ProcStatus.h"
#include "controls/ListBox.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ListBox gets 27 columns, while makeRow and the read-back loop use 28 cells a row.
constexpr int Columns = 27;       // visible columns of the recipient list
constexpr int CellsPerRow = 28;   // plus the detail value past them
// makeRow asserts that this cell is empty in every generated row.
constexpr int StatusColumn = 7;

const char *const FirstNames[] = {"Anna",   "Marco", "Giulia", "Luca",   "Sofia",  "Matteo", "Chiara", "Davide",
                                  "Elena",  "Paolo", "Sara",   "Andrea", "Marta",  "Simone", "Laura",  "Fabio",
                                  "Irene",  "Pietro", "Alice", "Nicola", "Franca", "Bruno",  "Teresa", "Enzo"};
// Surname and the ASCII form used in the address; a few are not Latin-1.
const char *const Surnames[][2] = {
    {"Rossi", "rossi"},       {"Bianchi", "bianchi"},     {"Esposito", "esposito"}, {"Colombo", "colombo"},
    {"Ricci", "ricci"},       {"Marino", "marino"},       {"Greco", "greco"},       {"Bruno", "bruno"},
    {"Gallo", "gallo"},       {"Conti", "conti"},         {"De Luca", "deluca"},    {"Mancini", "mancini"},
    {"Costa", "costa"},       {"Giordano", "giordano"},   {"Rizzo", "rizzo"},       {"Lombardi", "lombardi"},
    {"Moretti", "moretti"},   {"Barbieri", "barbieri"},   {"Fontana", "fontana"},   {"Santoro", "santoro"},
    {"Mariani", "mariani"},   {"Rinaldi", "rinaldi"},     {"Caruso", "caruso"},     {"Ferrara", "ferrara"},
    {"Galli", "galli"},       {"Martini", "martini"},     {"Leone", "leone"},       {"Longo", "longo"},
    {"Gentile", "gentile"},   {"Martinelli", "martinelli"}, {"Vitale", "vitale"},   {"Lombardo", "lombardo"},
    {"Serra", "serra"},       {"Coppola", "coppola"},     {"De Santis", "desantis"}, {"D'Angelo", "dangelo"},
    {"Marchetti", "marchetti"}, {"Parisi", "parisi"},     {"Villa", "villa"},       {"Conte", "conte"},
    {"Ferraro", "ferraro"},   {"Ferri", "ferri"},         {"Fabbri", "fabbri"},     {"Bianco", "bianco"},
    {"Marini", "marini"},     {"Grasso", "grasso"},       {"Valentini", "valentini"}, {"Messina", "messina"},
    {"Sala", "sala"},         {"Wójcik", "wojcik"},       {"Dvořák", "dvorak"},    {"Nowakowski", "nowakowski"},
};
const char *const Domains[] = {"example.it", "posta.example", "mail.example.com", "azienda.example", "libero.example"};
const char *const Cities[] = {"Milano", "Roma", "Torino", "Napoli", "Bologna", "Firenze", "Genova", "Verona",
                              "Padova", "Trieste", "Brescia", "Parma", "Modena", "Reggio Emilia", "Perugia"};
const char *const Companies[] = {"Alfa Srl", "Beta Spa", "Gamma Sas", "Delta Group", "Epsilon Snc",
                                 "Zeta Coop", "Eta Studio", "Theta Lab", "Iota Servizi"};

// Indexes a table with the hash modulo its size, so any hash gives a valid entry. For the 52
// surnames, h >> 8 = 105 gives 105 % 52 = 1, which is Bianchi.
template <typename T, size_t N>
const T &pick(const T (&table)[N], quint64 h)
{
    return table[h % N];
}

// The same index always yields the same hash, so the child and the parent build identical rows.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A recipient: check box column and status column empty, names, address
// and three ~10 character fields.
QStringList makeRow(quint64 i)
{
    // Separate bits of one hash pick each field: from bit 0 the first name, 8 the surname, 16 the
    // domain, 24 the city, 32 the number and 40 the company.
    const quint64 h = mix(i);
    const QString first = QString::fromLatin1(pick(FirstNames, h));
    const auto &surname = pick(Surnames, h >> 8);
    // All 28 cells start empty; cells 0, 7 and 8 to 27 are never filled.
    QStringList cells(CellsPerRow);
    cells[1] = first;
    cells[2] = QString::fromUtf8(surname[0]);
    // Uses the lower-cased first name and the ASCII surname form, e.g. "luca.deluca@" plus a
    // domain, so the surnames that are not Latin-1 still give an ASCII address.
    cells[3] = first.toLower() + u'.' + QLatin1String(surname[1]) + u'@' + QLatin1String(pick(Domains, h >> 16));
    cells[4] = QString::fromLatin1(pick(Cities, h >> 24));
    // A leading 0 and then nine zero-padded digits: (h >> 32) % 1000000000 = 42 gives
    // "0000000042".
    cells[5] = QStringLiteral("0%1").arg((h >> 32) % 1000000000, 9, 10, QLatin1Char('0'));
    cells[6] = QString::fromLatin1(pick(Companies, h >> 40));
    Q_ASSERT(cells[StatusColumn].isEmpty());
    return cells;
}

// The child writes this struct as raw bytes and the parent reads it back. This works because both
// sides run the same program and the struct holds only plain numbers.
struct Figures {
    double ms = 0;
    double rssBefore = 0;
    double rssAfter = 0;
    qint64 checksum = 0; // keeps the work from being optimised away
};

void print(const char *what, int rows, const Figures &f)
{
    // Turns the growth in MB back into bytes with 1024 * 1024 before dividing by the row count;
    // main has already rejected zero rows.
    const double grown = f.rssAfter - f.rssBefore;
    std::printf("%s: fill %d rows: %.0f ms, rss %.1f -> %.1f MB, +%.1f MB (%.0f bytes/row)\n", what, rows, f.ms,
                f.rssBefore, f.rssAfter, grown, grown * 1024 * 1024 / rows);
}

Figures naiveFill(int rows)
{
    Figures f;
    f.rssBefore = qlm::bench::statusMB("VmRSS:");
    QElapsedTimer t;
    t.start();
    QList<QStringList> store;
    // Reserved up front, as the ListBox fill does with reserveRows, so neither fill pays for
    // growing its row array.
    store.reserve(rows);
    for (int i = 0; i < rows; ++i)
        store.append(makeRow(quint64(i)));
    f.ms = double(t.nsecsElapsed()) / 1e6;
    f.rssAfter = qlm::bench::statusMB("VmRSS:");
    // Reads the last row, so the store is still in use when VmRSS is taken.
    f.checksum = store.size() + store.last().at(3).size();
    return f;
}

// Runs the naive fill in a child, so its heap never touches ours.
bool naiveFillInChild(int rows, Figures &out)
{
    // Flushed before forking so the child's copy of the stdio buffer is empty; the child leaves
    // with _exit, which skips flushing and exit handlers.
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    // The child closes the read end, fills, sends the figures and exits with 0 only if every byte
    // was written.
    if (pid == 0) {
        close(fds[0]);
        const Figures f = naiveFill(rows);
        const ssize_t written = write(fds[1], &f, sizeof f);
        _exit(written == ssize_t(sizeof f) ? 0 : 1);
    }
    // The parent closes its write end, so the read sees end of file, and the function returns
    // false, if the child dies before writing.
    close(fds[1]);
    const bool ok = read(fds[0], &out, sizeof out) == ssize_t(sizeof out);
    close(fds[0]);
    int status = 0;
    // Reaps the child; the figures count only when all bytes arrived and the child exited normally
    // with status 0.
    waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Also rejects a non-number, which atoi turns into 0, so the per-row divisions in print and in
    // the input line never divide by zero.
    if (rows <= 0) {
        std::fprintf(stderr, "usage: %s [rows]\n", argv[0]);
        return 2;
    }

    // The cost of making the input alone, included in both fill times.
    QElapsedTimer t;
    t.start();
    qint64 sink = 0;
    // Sums the address lengths, both to report their average and so the made rows are used.
    for (int i = 0; i < rows; ++i)
        sink += makeRow(quint64(i)).at(3).size();
    const double generateMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("input: generate %d rows: %.0f ms (avg email %.1f chars)\n", rows, generateMs, double(sink) / rows);

    Figures naive;
    const bool haveNaive = naiveFillInChild(rows, naive);
    if (haveNaive)
        print("naive QList<QStringList>", rows, naive);
    else
        std::printf("naive QList<QStringList>: child failed\n");

    // Filled in this process after the child has been reaped; column 0 is made a check box,
    // matching the empty first cell of each row.
    Figures lbFig;
    qlm::ListBox lb;
    lb.setColumnCount(Columns);
    lb.setColumnType(0, qlm::ListBox::CellType::CheckBox);
    lbFig.rssBefore = qlm::bench::statusMB("VmRSS:");
    t.restart();
    lb.reserveRows(rows);
    for (int i = 0; i < rows; ++i)
        lb.addRow(makeRow(quint64(i)));
    lbFig.ms = double(t.nsecsElapsed()) / 1e6;
    lbFig.rssAfter = qlm::bench::statusMB("VmRSS:");
    print("listbox", rows, lbFig);

    if (haveNaive) {
        const double lbGrown = lbFig.rssAfter - lbFig.rssBefore;
        const double naiveGrown = naive.rssAfter - naive.rssBefore;
        // Subtracting generateMs leaves only the time spent storing, since both fills call makeRow
        // once for every row.
        std::printf("ratio listbox/naive: memory %.2f (naive uses %.1fx), time %.2f; "
                    "fill minus input: listbox %.0f ms, naive %.0f ms\n",
                    lbGrown / naiveGrown, naiveGrown / lbGrown, lbFig.ms / naive.ms, lbFig.ms - generateMs,
                    naive.ms - generateMs);
    }

    t.restart();
    qint64 chars = 0;
    // Reads all 28 cells of every row through cell(), one more than the 27 columns set.
    for (int r = 0; r < lb.rowCount(); ++r)
        for (int c = 0; c < CellsPerRow; ++c)
            chars += lb.cell(r, c).size();
    std::printf("listbox: read all %d x %d cells: %.0f ms (%lld chars)\n", rows, CellsPerRow,
                double(t.nsecsElapsed()) / 1e6, static_cast<long long>(chars));

    // Column 2 holds the surname. The first sort is ascending and the second descending, and the
    // printed first row shows the result of the last one.
    lb.setSortedColumn(2);
    lb.setColumnSortDirection(2, qlm::ListBox::SortDirection::Ascending);
    t.restart();
    lb.sort();
    std::printf("listbox: sort %d rows by surname: %.0f ms, rss %.1f MB (peak so far %.1f MB)\n", rows,
                double(t.nsecsElapsed()) / 1e6, qlm::bench::statusMB("VmRSS:"), qlm::bench::statusMB("VmHWM:"));
    t.restart();
    lb.setColumnSortDirection(2, qlm::ListBox::SortDirection::Descending);
    lb.sort();
    std::printf("listbox: sort again descending: %.0f ms (first row %s %s)\n", double(t.nsecsElapsed()) / 1e6,
                qPrintable(lb.cell(0, 1)), qPrintable(lb.cell(0, 2)));
    // sink is the sum of the generated address lengths, so it is 0 only when no rows were made.
    return sink == 0 ? 1 : 0;
}
