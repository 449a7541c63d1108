#pragma once

#include <QAbstractTableModel>

namespace qlm {
class ListBox;
}

namespace qlm::ui {

// The common part of the Qt table models over a list model: rows inserted
// and removed, resets, changed cells and layout changes reach the views as
// the list raises them, and a new column count resets the model (new
// headings alone only repaint them). The list must outlive the model.
class ListBoxTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A model with layout and column changes of its own follows only rows,
    // resets and cells.
    enum class Follow { Everything, RowsAndCells };
    explicit ListBoxTableModel(ListBox &list, QObject *parent = nullptr, Follow follow = Follow::Everything);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

protected:
    ListBox &m_list;
    int m_columns = 0;
};

} // namespace qlm::ui
