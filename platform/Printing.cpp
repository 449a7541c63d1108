/*
 * Turns a page setup into one line of text and back, makes PDF targets, and draws print-outs on a
 * paged device. The private Sheet wraps the target's device and one painter. Callers measure in
 * points and Sheet scales by k into device units. Sheet also applies the target's page range:
 * pages before fromPage are laid out but not painted, and any page after toPage ends the run.
 * printPlainText builds a Table for printTable, while printText flows a styled QTextDocument page
 * by page; each reports the pages actually begun.
 */
#include "platform/Printing.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qlm {

// ---------------------------------------------------------------------------
// Page setup

PageSetup PageSetup::defaults()
{
    // Eighteen points all round on portrait A4, with an empty printer name.
    return {QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                        QPageLayout::Point),
            QString()};
}

// "paper=A4;size=595x842;orientation=portrait;margins=18,18,18,18;printer=NAME"
QString PageSetup::toString() const
{
    // The size is written in points so that fromString can rebuild a custom paper whose key names
    // no standard size.
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    const QMarginsF m = layout.margins(QPageLayout::Point);
    return QStringLiteral("paper=%1;size=%2x%3;orientation=%4;margins=%5,%6,%7,%8;printer=%9")
        .arg(layout.pageSize().key())
        .arg(size.width())
        .arg(size.height())
        .arg(layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                             : QStringLiteral("portrait"))
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom())
        .arg(printer);
}

PageSetup PageSetup::fromString(const QString &text)
{
    PageSetup setup = defaults();
    QString paper;
    QSizeF size;
    QMarginsF margins = setup.layout.margins(QPageLayout::Point);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Fields without '=' are skipped and unknown keys ignored; a repeated key keeps its last
    // value. Only the key is trimmed.
    for (const QString &field : text.split(QLatin1Char(';'))) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = field.left(eq).trimmed();
        const QString value = field.mid(eq + 1);
        if (key == QLatin1String("paper")) {
            paper = value;
        } else if (key == QLatin1String("size")) {
            const QStringList wh = value.split(QLatin1Char('x'));
            // Both sides must read as positive numbers, else size stays invalid and is not used.
            if (wh.size() == 2 && wh[0].toDouble() > 0 && wh[1].toDouble() > 0)
                size = QSizeF(wh[0].toDouble(), wh[1].toDouble());
        } else if (key == QLatin1String("orientation")) {
            // Any value other than "landscape", including an empty one, means portrait.
            orientation = value == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
        } else if (key == QLatin1String("margins")) {
            const QStringList m = value.split(QLatin1Char(','));
            if (m.size() == 4)
                margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        } else if (key == QLatin1String("printer")) {
            setup.printer = value;
        }
    }
    QPageSize pageSize;
    // Looks the paper key up among Qt's standard sizes; with no paper field the loop does not run.
    for (int id = 0; id <= int(QPageSize::LastPageSize) && !paper.isEmpty(); ++id)
        if (QPageSize::key(QPageSize::PageSizeId(id)) == paper) {
            pageSize = QPageSize(QPageSize::PageSizeId(id));
            break;
        }
    // Fallback order: the size= field, snapped to a standard size when close (FuzzyMatch), then
    // the default page size.
    if (!pageSize.isValid() && size.isValid())
        pageSize = QPageSize(size, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    if (!pageSize.isValid())
        pageSize = setup.layout.pageSize();
    // The layout starts with zero margins so that setMargins can check the wanted ones against
    // this paper; it returns false when they do not fit.
    setup.layout = QPageLayout(pageSize, orientation, QMarginsF(), QPageLayout::Point);
    // Margins the paper cannot hold leave the defaults.
    if (!setup.layout.setMargins(margins))
        setup.layout.setMargins(defaults().layout.margins(QPageLayout::Point));
    return setup;
}

PrintTarget pdfPrintTarget(const QString &file, const QString &pageSetup)
{
    // The returned target owns the writer, and its page range stays 0 to 0, meaning every page.
    auto writer = std::make_unique<QPdfWriter>(file);
    writer->setCreator(QStringLiteral("Quilmar Mailer"));
    writer->setPageLayout(PageSetup::fromString(pageSetup).layout);
    PrintTarget target;
    target.device = std::move(writer);
    return target;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// One print-out on its device, in points from the printable area's corner.
class Sheet {
public:
    // The target, and through it the device, must outlive the Sheet. left and top stay 0 because
    // painting starts at the printable area's corner; width and height are truncated to whole
    // points.
    explicit Sheet(PrintTarget &target) : m_target(target), m_device(*target.device)
    {
        const QPageLayout layout = m_device.pageLayout();
        const QRectF full = layout.fullRectPoints();
        const QRectF paint = layout.paintRectPoints();
        left = 0;
        top = 0;
        width = int(paint.width());
        height = int(paint.height());
        pageWidth = int(full.width());
        // Points to device units: at 1200 dpi, k is about 16.67, so 10 points become about 167
        // units.
        k = m_device.logicalDpiX() / 72.0;
    }
    ~Sheet()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    // Starts page number `page` (from 1); false once past the last page wanted.
    bool beginPage(int page)
    {
        m_page = page;
        // A toPage of 0 sets no upper limit.
        if (m_target.toPage > 0 && page > m_target.toPage)
            return false;
        // Pages before fromPage still return true, so callers keep paginating, but nothing is
        // drawn on them.
        m_drawing = page >= m_target.fromPage;
        if (!m_drawing)
            return true;
        // The painter begins on the first drawn page and each later drawn page calls newPage;
        // either failing ends the print-out.
        if (!m_painter.isActive()) {
            if (!m_painter.begin(&m_device))
                return false;
        } else if (!m_device.newPage()) {
            return false;
        }
        ++m_printed;
        return true;
    }
    // Every draw call checks this, so drawing on a skipped page does nothing.
    bool drawing() const { return m_drawing && m_painter.isActive(); }
    int printed() const { return m_printed; }

    void setFont(const QString &family, int points, bool bold)
    {
        m_font = QFont(family);
        m_font.setPointSize(points);
        m_font.setBold(bold);
    }
    void setColor(const QColor &c) { m_color = c; }
    // Ascent and descent: how tall a line of the current font is.
    qreal textHeight() const { return QFontMetricsF(m_font, &m_device).height() / k; }
    qreal textWidth(const QString &text) const
    {
        return QFontMetricsF(m_font, &m_device).horizontalAdvance(text) / k;
    }
    // Text with its baseline at y.
    void drawText(qreal x, qreal y, const QString &text)
    {
        if (!drawing())
            return;
        m_painter.setFont(m_font);
        m_painter.setPen(m_color);
        m_painter.drawText(QPointF(x * k, y * k), text);
    }
    void fillRect(qreal x, qreal y, qreal w, qreal h, const QColor &c)
    {
        if (drawing())
            m_painter.fillRect(QRectF(x * k, y * k, w * k, h * k), c);
    }
    // A rule `thickness` points high under y.
    void drawRule(qreal x1, qreal x2, qreal y, qreal thickness)
    {
        fillRect(x1, y, x2 - x1, thickness, m_color);
    }
    QPainter &painter() { return m_painter; }
    QPagedPaintDevice &device() { return m_device; }

    int left = 0, top = 0, width = 0, height = 0, pageWidth = 0;
    qreal k = 1;

private:
    PrintTarget &m_target;
    QPagedPaintDevice &m_device;
    QPainter m_painter;
    QFont m_font;
    QColor m_color = Qt::black;
    int m_page = 0;
    int m_printed = 0;
    bool m_drawing = false;
};

const QString kFont = QStringLiteral("Helvetica");

} // namespace

namespace Printing {

int printTable(PrintTarget &target, const Table &table)
{
    if (!target)
        return 0;
    Sheet s(target);
    QList<int> x;
    // Column starts in points, using integer division: a width of 559 at 50 per cent gives 279.
    // The first column is always placed at 5, whatever its percent says.
    for (qsizetype i = 0; i < table.columnPercents.size(); ++i)
        x.append(i == 0 ? s.left + 5 : s.left + s.width * table.columnPercents.at(i) / 100);

    int page = 1;
    // Captures page by reference, so each call prints the page current at that moment.
    const auto footer = [&s, &page] {
        s.setFont(kFont, 12, false);
        s.setColor(Qt::black);
        const QString text = QStringLiteral("- Pagina %1 -").arg(page);
        s.drawText(s.pageWidth / 2.0 - s.textWidth(text) / 2, s.height - 10, text);
    };
    if (!s.beginPage(page))
        return s.printed();

    // The band over the first page.
    s.fillRect(s.left, s.top, s.width, 30, Qt::black);
    s.setColor(Qt::white);
    s.setFont(kFont, 18, true);
    // The baseline sits half the spare height above the band's bottom, centring the text. A
    // 21-point line gives 30 - 4.5 = 25.5.
    s.drawText(s.left + 5, s.top + 30 - (30 - s.textHeight()) / 2, table.title);
    s.setFont(kFont, 14, false);
    s.drawText(s.width - 10 - s.textWidth(table.rightText), s.top + 30 - (30 - s.textHeight()) / 2,
               table.rightText);

    // y is the baseline of the row about to print, advanced first, so the first row lands one
    // rowHeight under the band.
    qreal y = s.top + 30;
    for (int r = 0; r < table.rowCount; ++r) {
        y += table.rowHeight;
        // A row that would fall within 20 points of the bottom starts a new page. The footer is
        // drawn on the page being left, before page is incremented. Later pages have no band, and
        // their rows resume 20 points from the top.
        if (y > s.height - 20) {
            footer();
            if (!s.beginPage(++page))
                return s.printed();
            y = s.top + 20;
        }
        // Rows on skipped pages still advance y, so page breaks match those of a full print.
        if (!s.drawing())
            continue;
        s.setFont(kFont, 12, false);
        s.setColor(Qt::black);
        const QStringList cells = table.row(r);
        // Cells beyond the columns are dropped, and a short row leaves its remaining columns
        // empty.
        for (qsizetype c = 0; c < x.size() && c < cells.size(); ++c)
            s.drawText(x.at(c), y, cells.at(c));
    }
    footer();
    return s.printed();
}

int printPlainText(PrintTarget &target, const QString &title, const QString &text)
{
    QString normalised = text;
    // CRLF is replaced first so it does not turn into two line breaks.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // Otherwise a trailing newline would print an empty last row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype columns = 1;
    for (const QString &l : lines)
        columns = std::max(columns, l.count(QLatin1Char('\t')) + 1);
    Table table;
    table.title = title;
    for (qsizetype c = 0; c < columns; ++c)
        table.columnPercents.append(int(c * 100 / columns));
    table.rowCount = int(lines.size());
    // lines is captured by reference, which holds only because printTable finishes before this
    // function returns.
    table.row = [&lines](int r) { return lines.at(r).split(QLatin1Char('\t')); };
    return printTable(target, table);
}

namespace {

// An empty font or a size of 0 leaves the document default in place; colour, weight, italic and
// underline are always set.
QTextCharFormat charFormat(const TextStyle &style)
{
    QTextCharFormat f;
    if (!style.font.isEmpty())
        f.setFontFamilies({style.font});
    if (style.size > 0)
        f.setFontPointSize(style.size);
    f.setForeground(style.color);
    f.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style.italic);
    f.setFontUnderline(style.underline);
    return f;
}

// 2 means centre and 3 means right; any other value, 0 included, means left.
Qt::Alignment blockAlignment(int value)
{
    switch (value) {
    case 2:
        return Qt::AlignHCenter;
    case 3:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The field's text laid out as it shows: its runs and line alignments.
void fillDocument(QTextDocument &doc, const StyledText &t)
{
    QString text = t.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.setDefaultFont(t.baseFont);
    doc.setDocumentMargin(0);
    doc.setPlainText(text);
    QTextCursor c(&doc);
    for (qsizetype i = 0; i < t.runs.size(); ++i) {
        // Each run reaches to the next run's start, and the last to the end of the text. Starts
        // are clamped to the text length, and empty or backwards spans are skipped.
        const int start = std::min<int>(t.runs.at(i).start, int(text.size()));
        const int end = i + 1 < t.runs.size() ? std::min<int>(t.runs.at(i + 1).start, int(text.size()))
                                              : int(text.size());
        if (start >= end)
            continue;
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.setCharFormat(charFormat(t.runs.at(i).style));
    }
    int line = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++line) {
        // value() gives 0 for lines past the list's end, so those lines stay left-aligned, which
        // is already the block default.
        const Qt::Alignment a = blockAlignment(t.alignments.value(line));
        if (a == Qt::AlignLeft)
            continue;
        QTextCursor bc(b);
        QTextBlockFormat f = b.blockFormat();
        f.setAlignment(a);
        bc.setBlockFormat(f);
    }
}

} // namespace

int printText(PrintTarget &target, const QString &documentName, const StyledText &text)
{
    if (!target)
        return 0;
    Sheet s(target);
    QTextDocument doc;
    // The layout measures fonts against the printer's device, so line breaks match the printed
    // output.
    doc.documentLayout()->setPaintDevice(&s.device());
    fillDocument(doc, text);
    // Both sizes are in device units; the text block leaves the top 40 points for the header and
    // rules.
    const qreal blockWidth = (s.width - s.left) * s.k;
    const qreal blockHeight = (s.height - 40) * s.k;
    doc.setPageSize(QSizeF(blockWidth, blockHeight));
    // An empty text still prints one page with its header.
    const int blocks = std::max(1, doc.pageCount());

    for (int page = 1; page <= blocks; ++page) {
        if (!s.beginPage(page))
            break;
        if (!s.drawing())
            continue; // laid out, not drawn
        s.setColor(Qt::black);
        s.setFont(kFont, 10, false);
        s.drawText(s.left, 10, documentName);
        const QString number = QStringLiteral("Pagina %1").arg(page);
        s.drawText(s.width - 2 - s.textWidth(number), 10, number);
        s.drawRule(s.left, s.width, 20, 1);
        s.drawRule(s.left, s.width, 22, 1);

        QPainter &p = s.painter();
        p.save();
        // Shifts the document up by one blockHeight per earlier page and down 40 points, so this
        // page's slice lands under the header.
        p.translate(s.left * s.k, 40 * s.k - (page - 1) * blockHeight);
        // The rectangle limits painting to this page's slice of the document.
        doc.drawContents(&p, QRectF(0, (page - 1) * blockHeight, blockWidth, blockHeight));
        p.restore();
    }
    return s.printed();
}

} // namespace Printing

} // namespace qlm
