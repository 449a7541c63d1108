#pragma once

#include "controls/ListBox.h"
#include "recipients/AddressIndex.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QStringConverter>

#include <array>
#include <functional>

// A saved recipient list: a header line, then one line per recipient of 25
// TAB-separated fields (first name, surname, company, address, twenty
// optional fields, "X" for a recipient left unticked). Lists of a million
// rows are common, so both ways stream: rows go from the list's cells to the
// file, and from the file into the list, as UTF-8 bytes with no QString per
// cell.
namespace qlm::ListFile {

constexpr int Fields = 25;

// The list's columns a line's fields come from and go to.
struct Columns {
    int tick = 0;
    int firstName = 1;
    int surname = 2;
    int email = 3;
    int opt1 = 4; // to opt1 + 19
    int company = 26;
    int count = 28; // cells a row holds
};

// The header's fields: the four fixed names, then optional fields 1 to 20.
QStringList headerFields(const std::array<QString, 21> &tagOpt);

// Writes the header and one line for every row that include() takes, in
// list order. Lines end with CR. An encoding other than UTF-8 converts each
// line. False when the device refused a write. A large list is formatted on
// several threads at once: include() and the list's reading members must
// bear being called from them together (they only read).
bool write(QIODevice &out, const ListBox &list, const std::array<QString, 21> &tagOpt,
           const std::function<bool(int row)> &include, QStringConverter::Encoding encoding = QStringConverter::Utf8,
           const Columns &columns = {});

struct ReadOptions {
    char delimiter = '\t';
    // Rows only for addresses the index does not hold yet (each is added).
    // Without it every address is added to the index and kept.
    bool checkDuplicates = false;
    int picture = 0;         // of every new row
    Columns columns;
    // Polled after each line; true stops the reading.
    std::function<bool()> cancelled;
    // Called once more than 25 lines have gone by (a list worth a progress
    // bar), then with the share read (0 to 100) at every fifth of the input.
    std::function<void()> manyLines;
    std::function<void(int percent)> progress;
    qint64 totalBytes = 0; // of the input, for progress
};

struct ReadResult {
    int rows = 0;    // rows added
    int checked = 0; // of them with a ticked send box
    qint64 lines = 0;
    bool cancelled = false;
    bool failed = false; // the device refused a read
};

// Appends a row to the list for every line with a valid address (field 4,
// else field 3, else field 2, each cleaned); others, the header too, are
// skipped. The input is UTF-8.
ReadResult read(QIODevice &in, ListBox &list, AddressIndex &index, const ReadOptions &options);
ReadResult read(QByteArrayView bytes, ListBox &list, AddressIndex &index, const ReadOptions &options);

// The address a field gives: separators, quotes, brackets and header words
// blanked, then trimmed. The result is a view into field or into scratch.
QByteArrayView cleanAddress(QByteArrayView field, QByteArray &scratch);

} // namespace qlm::ListFile
