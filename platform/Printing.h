#pragma once

#include "platform/StyleRecord.h"

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <QPagedPaintDevice>

namespace qlm {

// The page setup every print-out uses: paper, orientation and margins, and
// the printer last chosen. The preferences keep it as one line of text.
struct PageSetup {
    QPageLayout layout;
    QString printer; // empty: the system's default

    // A4, portrait, half-inch margins.
    static PageSetup defaults();
    // Reads what toString() wrote; an empty or unreadable text gives the defaults.
    static PageSetup fromString(const QString &text);
    QString toString() const;
};

// Where a print-out goes, as the printer dialog chose it. Without a device
// the user cancelled.
struct PrintTarget {
    std::unique_ptr<QPagedPaintDevice> device;
    int fromPage = 0; // first page wanted, from 1; 0 for the first
    int toPage = 0;   // last page wanted; 0 for the last
    explicit operator bool() const { return bool(device); }
};

// A PDF file laid out with a page setup (what "print to file" makes).
PrintTarget pdfPrintTarget(const QString &file, const QString &pageSetup);

// The print-outs. Measures are points; Left, Top, Width and Height are the
// printable area as the page setup reports it, PageWidth the paper's width,
// all from the paper's top-left corner. Each returns the pages printed.
namespace Printing {

// A table of rows: on the first page a black band with the title (and a
// second text at its right end), then one row every rowHeight points with
// its cells at their columns; "- Pagina n -" under every page.
struct Table {
    QString title;
    QString rightText;
    // Where each cell starts, in per cent of Width; the first column always
    // starts 5 points into the page.
    QList<int> columnPercents;
    int rowHeight = 20;
    int rowCount = 0;
    std::function<QStringList(int row)> row;
};
int printTable(PrintTarget &target, const Table &table);

// A plain text under a title: its lines are the rows, and the cells of a
// line (split at TAB) share the width equally.
int printPlainText(PrintTarget &target, const QString &title, const QString &text);

// A text field's text: every page headed by the document's name, its number
// and two rules, the text flowing from 40 points down in blocks as tall as
// the page allows. Runs and alignments as the styled field keeps them (one
// run and no alignments for plain text); baseFont for text without a font
// of its own.
struct StyledText {
    QString text;
    QList<StyleRun> runs;
    QList<int> alignments;
    QFont baseFont;
};
int printText(PrintTarget &target, const QString &documentName, const StyledText &text);

} // namespace Printing

} // namespace qlm
