/*
 * Shows a ListBox as a QTableView. ListTableModel reads cells and headings from the list. It marks
 * text-field and text-area cells editable while the list is enabled, and sends edits back through
 * userEditCell. A dialog may supply fonts and colours through a cell style callback. bindList
 * installs the model and mirrors the selection both ways, with a shared busy flag so a change
 * pushed from one side is not echoed back. CellKeysDelegate records each open editor with its cell
 * and, from its event filter, offers every key press to a callback before the normal editor
 * handling.
 */
#include "ui/dialogs/ListTable.h"

#include "controls/ListBox.h"
#include "ui/Bindings.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QTableView>

#include <memory>

namespace qlm::ui {

ListTableModel::ListTableModel(ListBox &list, QObject *parent) : ListBoxTableModel(list, parent) {}

QVariant ListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return {};
    // Display and edit text both come from the list's cell. Any other role goes to the dialog's
    // style, or stays empty when none is set.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_list.cell(index.row(), index.column());
    if (m_style)
        return m_style(index.row(), index.column(), role);
    return {};
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections below m_columns take the list's heading; everything else gets Qt's
    // default.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns)
        return m_list.heading(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const ListBox::CellType type = m_list.effectiveCellType(index.row(), index.column());
    // A cell is editable only while the list is enabled and its effective type is a text field or
    // text area.
    if (m_list.enabled() && (type == ListBox::CellType::TextField || type == ListBox::CellType::TextArea))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ListTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Going through flags() means a disabled list or a read-only cell refuses the edit here too.
    // The value always arrives as a string.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_list.userEditCell(index.row(), index.column(), value.toString());
    return true;
}

void bindList(ListBox &list, QTableView &table, ListTableModel *model)
{
    bindCommon(list, table);
    if (!model)
        model = new ListTableModel(list, &table);
    // The table owns the model whichever way it was made, including the parentless model the
    // headers page passes.
    model->setParent(&table);
    table.setModel(model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(list.selectionMode() == ListBox::SelectionMode::Multiple
                               ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
    table.verticalHeader()->hide();
    // Rows are the font's height plus 8 px.
    table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 8);
    table.horizontalHeader()->setVisible(list.hasHeading());
    table.horizontalHeader()->setStretchLastSection(true);
    table.setWordWrap(false);

    // The flag lives in a shared_ptr because both lambdas outlive this function and must see the
    // same value.
    auto busy = std::make_shared<bool>(false);
    QItemSelectionModel *selection = table.selectionModel();
    const auto showSelection = [&list, &table, selection, busy] {
        if (*busy)
            return;
        *busy = true;
        QItemSelection wanted;
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.selected(r))
                wanted.select(table.model()->index(r, 0), table.model()->index(r, table.model()->columnCount() - 1));
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
        if (list.listIndex() >= 0)
            selection->setCurrentIndex(table.model()->index(list.listIndex(), 0), QItemSelectionModel::NoUpdate);
        *busy = false;
    };
    showSelection();
    // List to table: any change in the list redraws the table's selection.
    QObject::connect(&list, &ListBox::change, &table, showSelection);
    // Table to list, skipped while showSelection is writing.
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, &list, [&list, selection, busy] {
        if (*busy)
            return;
        *busy = true;
        const QModelIndexList rows = selection->selectedRows();
        if (rows.isEmpty()) {
            list.clearSelection();
        } else if (list.selectionMode() != ListBox::SelectionMode::Multiple) {
            list.setListIndex(rows.first().row());
        } else {
            // In multiple selection, each list row is set on or off. For example, with view rows 0
            // and 2 selected in a three-row list, it sets 0 on, 1 off and 2 on.
            for (int r = 0; r < list.rowCount(); ++r) {
                bool on = false;
                for (const QModelIndex &i : rows)
                    on = on || i.row() == r;
                list.setSelected(r, on);
            }
        }
        *busy = false;
    });
}

CellKeysDelegate::CellKeysDelegate(KeyPressed keyPressed, QObject *parent)
    : QStyledItemDelegate(parent), m_keyPressed(std::move(keyPressed))
{
}

QWidget *CellKeysDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A persistent index keeps pointing at the same cell if rows move while the editor is open.
    if (editor)
        m_open.insert(editor, index);
    return editor;
}

void CellKeysDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // The editor leaves the map before it is destroyed, so the filter never matches a dead
    // pointer.
    m_open.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CellKeysDelegate::finish(QWidget *editor)
{
    emit commitData(editor);
    // The value is committed first. NoHint then closes the editor without moving to another cell.
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool CellKeysDelegate::isTab(const QKeyEvent &key, bool *backwards)
{
    // Any other key returns false and leaves backwards untouched. Only for a tab is the pointer
    // written, and it must not be null.
    if (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab)
        return false;
    *backwards = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
    return true;
}

bool CellKeysDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    // Only key presses in editors still open reach the callback. When the callback returns false,
    // the base filter handles Tab, Enter and Escape as usual.
    if (m_keyPressed && editor && event->type() == QEvent::KeyPress && m_open.contains(editor)) {
        const QPersistentModelIndex at = m_open.value(editor);
        if (m_keyPressed(*this, editor, at, *static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace qlm::ui
