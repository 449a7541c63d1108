/*
 * Relays a ListBox's notifications as the matching begin/end calls of a flat Qt table model. The
 * list's own signals drive every change the views see. The column count is cached in m_columns and
 * only changes inside a reset, so columnCount stays stable between the begin and end of any other
 * change.
 */
#include "ui/ListBoxTableModel.h"

#include "controls/ListBox.h"

namespace qlm::ui {

ListBoxTableModel::ListBoxTableModel(ListBox &list, QObject *parent, Follow follow)
    : QAbstractTableModel(parent), m_list(list), m_columns(list.columnCount())
{
    // A default index is the invalid root of a flat table. The list's (first, count) become Qt's
    // inclusive range, e.g. first 3 and count 2 give rows 3 to 4.
    const QModelIndex root;
    connect(&list, &ListBox::rowsAboutToBeInserted, this,
            [this, root](int first, int count) { beginInsertRows(root, first, first + count - 1); });
    connect(&list, &ListBox::rowsInserted, this, [this] { endInsertRows(); });
    connect(&list, &ListBox::rowsAboutToBeRemoved, this,
            [this, root](int first, int count) { beginRemoveRows(root, first, first + count - 1); });
    connect(&list, &ListBox::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&list, &ListBox::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&list, &ListBox::modelReset, this, [this] { endResetModel(); });
    connect(&list, &ListBox::cellsChanged, this, [this](int firstRow, int lastRow) {
        // With no columns there is no valid cell to name, so no dataChanged is sent.
        if (m_columns > 0)
            emit dataChanged(index(firstRow, 0), index(lastRow, m_columns - 1));
    });
    // A RowsAndCells model stops here and raises layout and column changes itself.
    if (follow == Follow::RowsAndCells)
        return;
    connect(&list, &ListBox::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(&list, &ListBox::layoutChanged, this, [this] { emit layoutChanged(); });
    connect(&list, &ListBox::columnsChanged, this, [this] {
        // An unchanged count means only headings changed, so they are just repainted. A new count,
        // e.g. 3 to 4, resets the model, since m_columns may change only between beginResetModel
        // and endResetModel.
        if (m_list.columnCount() == m_columns) {
            if (m_columns > 0)
                emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
            return;
        }
        beginResetModel();
        m_columns = m_list.columnCount();
        endResetModel();
    });
}

// Children of any valid index are zero: the table has one level.
int ListBoxTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_list.rowCount(); }

int ListBoxTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

} // namespace qlm::ui
