#include "ui/RecipientTableModel.h"

#include "controls/ListBox.h"
#include "document/Dlg_Mail.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qlm {

namespace {

constexpr int IconSize = 16;

// Drawn when the desktop theme has no icon of that name (and offscreen).
QPixmap drawnPicture(int picture)
{
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case Dlg_Mail::IconRecipient:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5b, 0x7d, 0xa8));
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawPie(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
        break;
    case Dlg_Mail::IconSent: {
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3a), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 8.5);
        tick.lineTo(6.5, 12);
        tick.lineTo(13, 4);
        p.drawPath(tick);
        break;
    }
    case Dlg_Mail::IconStop:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc6, 0x28, 0x28));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 7, 8, 2));
        break;
    }
    return pixmap;
}

const char *themeName(int picture)
{
    switch (picture) {
    case Dlg_Mail::IconRecipient:
        return "avatar-default";
    case Dlg_Mail::IconSent:
        return "mail-send";
    case Dlg_Mail::IconStop:
        return "process-stop";
    }
    return nullptr;
}

} // namespace

RecipientTableModel::RecipientTableModel(ListBox &list, QObject *parent)
    : ui::ListBoxTableModel(list, parent, Follow::RowsAndCells)
{
    connect(&list, &ListBox::layoutAboutToBeChanged, this,
            [this] { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); });
    connect(&list, &ListBox::layoutChanged, this, &RecipientTableModel::listLayoutChanged);
    connect(&list, &ListBox::columnsChanged, this, &RecipientTableModel::syncColumns);
}

bool RecipientTableModel::isDetailLine(int row) const
{
    return m_list.rowDepth(row) > 0 || m_list.cellType(row, Dlg_Mail::ColSend) != ListBox::CellType::Default ||
           m_list.cellEquals(row, Dlg_Mail::ColStatus, u"LOCKEDFORDELETION");
}

bool RecipientTableModel::isEditable(int row, int col) const
{
    const ListBox::CellType type = m_list.effectiveCellType(row, col);
    if (type == ListBox::CellType::TextField || type == ListBox::CellType::TextArea)
        return true;
    // A recipient is edited in place from its first name to the stored value;
    // its detail line holds only the two values it hands back to the row.
    const int last = isDetailLine(row) ? Dlg_Mail::ColSurname : Dlg_Mail::ColStored;
    return col >= Dlg_Mail::ColFirstName && col <= last;
}

QVariant RecipientTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_list.cell(row, col);
    case Qt::CheckStateRole:
        if (col == Dlg_Mail::ColSend && m_list.effectiveCellType(row, col) == ListBox::CellType::CheckBox)
            return m_list.cellCheck(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (col == Dlg_Mail::ColSend) {
            const QIcon icon = pictureIcon(m_list.rowPicture(row));
            if (!icon.isNull())
                return icon;
        }
        return {};
    case Qt::ForegroundRole:
        if (m_list.cellEquals(row, Dlg_Mail::ColStatus, u"Sent"))
            return QColor(Qt::gray);
        return {};
    }
    return {};
}

QVariant RecipientTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section >= 0 && section < m_columns ? QVariant(m_list.heading(section)) : QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecipientTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A disabled list (a run is on) ignores user input, so no editor opens.
    if (!m_list.enabled())
        return f;
    const int row = index.row();
    const int col = index.column();
    if (col == Dlg_Mail::ColSend && m_list.effectiveCellType(row, col) == ListBox::CellType::CheckBox)
        f |= Qt::ItemIsUserCheckable;
    if (isEditable(row, col))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecipientTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !checkIndex(index))
        return false;
    const Qt::ItemFlags f = flags(index);
    const int row = index.row();
    if (role == Qt::EditRole && (f & Qt::ItemIsEditable)) {
        // The list raises cellsChanged (and so dataChanged) only when the text differs.
        m_list.userEditCell(row, index.column(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole && (f & Qt::ItemIsUserCheckable)) {
        if (m_list.cellCheck(row) != (value.toInt() == Qt::Checked))
            m_list.userToggleCheck(row);
        return true;
    }
    return false;
}

void RecipientTableModel::sort(int column, Qt::SortOrder order)
{
    if (!m_list.enabled() || column < 0 || column >= m_columns)
        return;
    using Dir = ListBox::SortDirection;
    const Dir want = order == Qt::AscendingOrder ? Dir::Ascending : Dir::Descending;
    const Dir other = want == Dir::Ascending ? Dir::Descending : Dir::Ascending;
    // A heading click flips an already sorted column and keeps the direction
    // of another one: set the direction up so the click ends where the view's
    // header says.
    m_list.setColumnSortDirection(column, column == m_list.sortedColumn() ? other : want);
    m_list.userSortColumn(column);
}

QIcon RecipientTableModel::pictureIcon(int picture) const
{
    const char *name = themeName(picture);
    if (!name || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    auto it = m_icons.constFind(picture);
    if (it == m_icons.cend())
        it = m_icons.insert(picture, QIcon::fromTheme(QLatin1String(name), QIcon(drawnPicture(picture))));
    return *it;
}

void RecipientTableModel::syncColumns()
{
    const int count = m_list.columnCount();
    if (count > m_columns) {
        beginInsertColumns({}, m_columns, count - 1);
        m_columns = count;
        endInsertColumns();
    } else if (count < m_columns) {
        beginRemoveColumns({}, count, m_columns - 1);
        m_columns = count;
        endRemoveColumns();
    }
    // Headings may have changed with anything else about the columns.
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void RecipientTableModel::listLayoutChanged()
{
    // A sort says where each row went; kept indexes (the current cell, the
    // selection, an open editor) go with their recipient. A change that does
    // not say would leave them on other recipients: drop them rather.
    const std::vector<int> &moves = m_list.sortMoves();
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList now;
    now.reserve(kept.size());
    for (const QModelIndex &i : kept) {
        const size_t row = size_t(i.row());
        now.append(row < moves.size() ? index(moves[row], i.column()) : QModelIndex());
    }
    changePersistentIndexList(kept, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace qlm
