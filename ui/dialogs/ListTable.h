#pragma once

#include "ui/ListBoxTableModel.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;
class QTableView;

namespace qlm {
class ListBox;
}

namespace qlm::ui {

// A dialog's short list (tags, headers, links) as a Qt table. Cells whose
// type is a text field are edited in place through the list's user entry
// point, so the dialog's handlers run as for any edit. The list must
// outlive the model.
class ListTableModel : public ListBoxTableModel {
    Q_OBJECT
public:
    explicit ListTableModel(ListBox &list, QObject *parent = nullptr);

    // Fonts and colours a dialog gives its cells: role -> value, or an
    // invalid value for the table's own.
    using CellStyle = std::function<QVariant(int row, int col, int role)>;
    void setCellStyle(CellStyle style) { m_style = std::move(style); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    CellStyle m_style;
};

// Shows the list in the table, with its name, headings and selection kept
// in step both ways. The table owns the model it is given.
void bindList(ListBox &list, QTableView &table, ListTableModel *model = nullptr);

// Hands each key typed into a cell's editor to keyPressed first, with the
// cell being edited; true there means the key is taken. The dialogs walk
// TAB through their cells themselves this way.
class CellKeysDelegate : public QStyledItemDelegate {
public:
    using KeyPressed =
        std::function<bool(CellKeysDelegate &self, QWidget *editor, const QModelIndex &cell, const QKeyEvent &key)>;
    CellKeysDelegate(KeyPressed keyPressed, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // Ends the edit with its value kept.
    void finish(QWidget *editor);
    // TAB (or Shift-TAB, true in backwards): whether the key is one.
    static bool isTab(const QKeyEvent &key, bool *backwards);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    KeyPressed m_keyPressed;
    mutable QHash<QWidget *, QPersistentModelIndex> m_open;
};

} // namespace qlm::ui
