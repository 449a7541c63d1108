/*
 * Builds the spam report window from Dlg_SpamReport: a wrapped message, a table of alerts with a
 * severity picture on each row, the SpamAssassin line, a table of its tests, and Close. Both
 * tables are read-only, gridless ListTableModel views. Each table's cell style gives the model's
 * row background and a tooltip taken from one column. drawSeverity paints the three 16-pixel
 * pictures, and severityIcon hands them out as icons.
 */
#include "ui/dialogs/SpamReportView.h"

#include "content/Dlg_SpamReport.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace qlm {

namespace {

constexpr int IconSize = 16;

// Drawn here rather than taken from the theme: the three must differ in
// colour and shape wherever the program runs.
QPixmap drawSeverity(int picture)
{
    QPixmap pixmap(IconSize, IconSize);
    // The fill is transparent, so the corners outside each shape show the row's background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    // The half-pixel inset keeps antialiased edges inside the 16-pixel square.
    const QRectF box(0.5, 0.5, IconSize - 1, IconSize - 1);
    QString mark;
    switch (picture) {
    case Dlg_SpamReport::IconNote:
        p.setBrush(QColor(0x2a, 0x6f, 0xd6));
        p.drawEllipse(box);
        mark = QStringLiteral("i");
        break;
    case Dlg_SpamReport::IconAlert: {
        p.setBrush(QColor(0xf0, 0xa8, 0x00));
        QPolygonF triangle;
        // The apex is at the top centre, and the base runs one pixel above the bottom edge.
        triangle << QPointF(IconSize / 2.0, 0.5) << QPointF(IconSize - 0.5, IconSize - 1.0)
                 << QPointF(0.5, IconSize - 1.0);
        p.drawPolygon(triangle);
        mark = QStringLiteral("!");
        break;
    }
    case Dlg_SpamReport::IconStop: {
        p.setBrush(QColor(0xd0, 0x21, 0x21));
        QPolygonF octagon;
        const double c = IconSize / 2.0;
        // Eight points lie on a circle of radius 7.8 about the centre, starting at 22.5 degrees so
        // that flat edges face the sides. The first point is at about (8 + 7.21, 8 + 2.98).
        for (int i = 0; i < 8; ++i) {
            const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
            octagon << QPointF(c + 7.8 * std::cos(a), c + 7.8 * std::sin(a));
        }
        p.drawPolygon(octagon);
        mark = QStringLiteral("!");
        break;
    }
    default:
        // Any other value returns a null pixmap before a mark is drawn, and severityIcon turns
        // that into a null icon.
        return {};
    }
    // Black on amber and white on blue and red. The alert mark moves down 2 pixels into the wider
    // lower part of the triangle.
    p.setPen(picture == Dlg_SpamReport::IconAlert ? Qt::black : Qt::white);
    p.drawText(box.adjusted(0, picture == Dlg_SpamReport::IconAlert ? 2 : 0, 0, 0), Qt::AlignCenter, mark);
    return pixmap;
}

QTableView *table(ListBox &list, ui::ListTableModel *model, const QString &accessibleName, QWidget *parent)
{
    auto *view = new QTableView(parent);
    ui::bindList(list, *view, model);
    view->setAccessibleName(accessibleName);
    // Reports are read only, so no edit trigger opens a cell.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setIconSize(QSize(IconSize, IconSize));
    return view;
}

} // namespace

QIcon SpamReportView::severityIcon(int picture)
{
    const QPixmap pixmap = drawSeverity(picture);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

SpamReportView::SpamReportView(Dlg_SpamReport &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *message = ui::bound<QLabel>(d.ST_Message, this, d.ST_Message.text());
    message->setWordWrap(true);
    column->addWidget(message);

    ListBox &alerts = d.LB_SpamAlerts;
    auto *alertsModel = new ui::ListTableModel(alerts);
    // Icons made once: a report may list thousands of recipients.
    const QIcon icons[] = {severityIcon(Dlg_SpamReport::IconNote), severityIcon(Dlg_SpamReport::IconAlert),
                           severityIcon(Dlg_SpamReport::IconStop)};
    // The icons are captured by value and the list box by reference, so the list box must outlive
    // the table model.
    alertsModel->setCellStyle([&alerts, icons](int row, int, int role) -> QVariant {
        switch (role) {
        case Qt::BackgroundRole:
            return Dlg_SpamReport::rowBackground(row, false);
        case Qt::DecorationRole: {
            // The lookup relies on IconNote, IconAlert and IconStop being consecutive in that
            // order, matching the icons array. Any other picture shows no icon.
            const int index = alerts.rowPicture(row) - Dlg_SpamReport::IconNote;
            if (index >= 0 && index < 3)
                return icons[index];
            return {};
        }
        case Qt::ToolTipRole:
            // The tooltip repeats the first column's text, which a narrow cell may cut short.
            return alerts.cell(row, 0);
        }
        return {};
    });
    // A stretch of 3 against the tests' 2 gives the alerts three fifths of any spare height.
    column->addWidget(table(alerts, alertsModel, QStringLiteral("Avvisi"), this), 3);

    auto *assassin = ui::bound<QLabel>(d.ST_SpamAssassin, this, QStringLiteral("SpamAssassin"));
    assassin->setWordWrap(true);
    column->addWidget(assassin);

    ListBox &tests = d.LB_SpamAssassinTests;
    auto *testsModel = new ui::ListTableModel(tests);
    testsModel->setCellStyle([&tests](int row, int col, int role) -> QVariant {
        switch (role) {
        case Qt::BackgroundRole:
            return Dlg_SpamReport::rowBackground(row, false);
        case Qt::TextAlignmentRole:
            // Only the first column is right-aligned; the others keep the default alignment.
            return col == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::ToolTipRole:
            // The tooltip shows the third column's text.
            return tests.cell(row, 2);
        }
        return {};
    });
    auto *testsView = table(tests, testsModel, QStringLiteral("Test di SpamAssassin"), this);
    testsView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    testsView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    column->addWidget(testsView, 2);

    auto *close = ui::bound<QPushButton>(d.PB_Close, this);
    // No cancel button: Close alone takes the footer's accept place.
    column->addLayout(ui::footer({}, nullptr, close));
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

} // namespace qlm
