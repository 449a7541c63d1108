#pragma once

#include "ui/ListBoxTableModel.h"

#include <QHash>
#include <QIcon>

namespace qlm {

class ListBox;

// The recipient list as a Qt table: every row and cell is read from the
// ListBox when a view asks, so a million rows cost the view nothing but
// what it paints. Edits, ticks and sorting go through the list's user entry
// points, so the document's handlers run as they do for any user input.
//
// All of the list's columns are in the model, the hidden ones too; hiding
// columns whose width is 0 is the view's business. Detail lines are rows
// like the others. The list must outlive the model.
class RecipientTableModel : public ui::ListBoxTableModel {
    Q_OBJECT
public:
    explicit RecipientTableModel(ListBox &list, QObject *parent = nullptr);

    ListBox &list() const { return m_list; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Sorts as a click on the list's heading does, ending in the given order.
    // Column -1 sorts nothing: QTableView::setSortingEnabled sorts at once by
    // the header's indicator, so a window that must not sort on opening sets
    // the indicator to -1 first.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The icon shown for a row picture; null for none or an unknown code, and
    // always null without a QGuiApplication (pixmaps need one).
    QIcon pictureIcon(int picture) const;

private:
    bool isDetailLine(int row) const;
    bool isEditable(int row, int col) const;
    void syncColumns();
    void listLayoutChanged();

    // m_columns is the column count views were last told about: the list
    // reports a new count only after it changed, too late for beginInsertColumns.
    mutable QHash<int, QIcon> m_icons;
};

} // namespace qlm
