#pragma once

#include "controls/ListBox.h"
#include "recipients/AddressIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <vector>

// Recipients read from a delimited text file: each column of the file goes
// to the field the order string names for it. Files of a million lines are
// common (exports of whole customer bases), so the lines are read as UTF-8
// bytes and rows go into the list in batches, with no QString per cell on
// the common path.
namespace qlm::AddressImport {

// Destination numbers: 1 first name, 2 surname, 3 company, 4 address, 5 to
// 24 optional fields 1 to 20.
constexpr int Destinations = 24;

// Which file column feeds each destination. An order string holds one entry
// per file column, each followed by a TAB: the destination that column goes
// to, or 0 for a column left out. A destination named twice takes the first
// column that names it.
struct Order {
    std::array<int, Destinations + 1> column{}; // column[d]: from 1; 0 for none
    static Order parse(QStringView order);
    // "1\t2\t…\t24\t": column r goes to destination r.
    static QString defaultString();
    int highestColumn() const;
};

// What a file does to the list, told by its name alone (letter case
// ignored): a delete file removes the rows whose addresses it lists, a keep
// file removes every row whose address it does not list.
enum class Mode { Import, Delete, Keep };
Mode modeForFileName(const QString &fileName);

// Each word's first letter in capitals, its other letters in small ones. A
// word starts after anything that is neither a letter nor a digit, so
// "d'angelo rossi-bianchi" gives "D'Angelo Rossi-Bianchi" and "2a" stays.
QString titleCase(const QString &text);

// The list's columns a row's fields go to.
struct Columns {
    int firstName = 1;
    int surname = 2;
    int email = 3;
    int opt1 = 4; // to opt1 + 19
    int company = 26;
    int count = 28; // cells a row holds
};

struct Options {
    Order order;
    // ',' lines are read as comma-separated values; any other byte splits
    // fields as it is. The fallback always splits at TAB.
    char delimiter = '\t';
    bool checkDuplicates = true;
    // Two-field reading first, and an address searched anywhere in a line
    // that fits neither reading (files dropped on the list).
    bool fallback = false;
    bool titleCase = false;
    // The free-form reading guesses a first name from the line.
    bool extractName = false;
    int picture = 0; // of every new row
    Columns columns;
    // Polled after each line; true stops the import.
    std::function<bool()> cancelled;
    // Called after every line whose number is a multiple of a tenth of the
    // lines (files of ten lines or more), once the rows so far are in the
    // list.
    std::function<void(qint64 line, qint64 lines)> tenth;
};

struct Result {
    int rows = 0;    // rows added
    qint64 lines = 0;
    bool cancelled = false;
    // One line per refused address: the address, TAB, "Duplicato" or
    // "Difettoso", CR.
    QString errors;
};

// A comma-separated line as a TAB-separated one. A value in double quotes
// keeps its commas, and a doubled quote inside it stands for one quote, as
// spreadsheets and CSV libraries write them; other quotes go, and a TAB
// already there becomes a blank.
QByteArray csvLineToTab(QByteArrayView line);

// The lines of the text (UTF-8, without NUL bytes), split at CR, LF or CR LF.
qint64 countLines(QByteArrayView utf8);

// Adds a ticked row for every line with a valid address that is new to the
// index (or every valid one without the duplicate check) and tells what it
// refused. Every address read is added to the index. A line of more than
// 64 KiB is no recipient's: it is refused whole (reported by its start when
// it holds an "@"), as delete and keep files ignore it.
Result importLines(QByteArrayView utf8, ListBox &list, AddressIndex &index, const Options &options);

// The rows a delete or keep file takes away: removed[row] is set for each.
// A delete file's line removes the last row still present with the address
// it holds; a keep file removes every row whose address none of its lines
// holds. Addresses compare without letter case; rows for which isRecipient
// is false are never touched. Stops when cancelled() says so, with the rows
// found until then.
struct Removal {
    std::vector<char> removed;
    int count = 0;
    bool cancelled = false;
};
Removal rowsToRemove(QByteArrayView utf8, Mode mode, const ListBox &list, int emailColumn,
                     const std::function<bool(int row)> &isRecipient, const std::function<bool()> &cancelled);

// How an address appears in the error text: an address longer than any
// real one (254 characters) is cut there and marked, so a file of one huge
// line does not make a report of megabytes.
QString reportedAddress(const QString &address);

} // namespace qlm::AddressImport
