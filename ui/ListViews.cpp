/*
 * Keeps a Qt item view in step with a ListBox. SelectionFollower copies selections both ways, and
 * WidthFollower shows the list's column widths and writes back widths the user drags. Each
 * follower is a child of the view and dies with it, and it holds the list by QPointer so it goes
 * quiet if the list goes first. Flags stop echoes: m_showing and m_taking keep one side's update
 * from bouncing back as a change from the other, and m_applying and m_writing do the same for
 * widths.
 */
#include "ui/ListViews.h"

#include "controls/ListBox.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

#include <optional>

namespace qlm::ui {

namespace {

QAbstractItemView::SelectionMode viewMode(ListBox::SelectionMode mode)
{
    switch (mode) {
    case ListBox::SelectionMode::None:
        return QAbstractItemView::NoSelection;
    case ListBox::SelectionMode::Single:
        return QAbstractItemView::SingleSelection;
    case ListBox::SelectionMode::Multiple:
        // Multiple falls through to ExtendedSelection, which allows shift and ctrl ranges.
        break;
    }
    return QAbstractItemView::ExtendedSelection;
}

class SelectionFollower : public QObject {
public:
    SelectionFollower(QAbstractItemView &view, ListBox &list) : QObject(&view), m_view(view), m_list(&list)
    {
        // Whole rows are selected. The view's mode is read again each time the list raises
        // changed.
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        const auto mode = [this] { m_view.setSelectionMode(viewMode(m_list->selectionMode())); };
        mode();
        connect(&list, &Control::changed, this, mode);
        connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this, &SelectionFollower::takeFromView);
        connect(&list, &ListBox::change, this, &SelectionFollower::schedule);
        // A sort moves the selected rows; a reset may have dropped what the view kept.
        connect(&list, &ListBox::layoutChanged, this, &SelectionFollower::schedule);
        connect(&list, &ListBox::modelReset, this, &SelectionFollower::schedule);
        showFromList();
    }

private:
    void takeFromView(const QItemSelection &selected, const QItemSelection &deselected)
    {
        if (m_showing || !m_list)
            return;
        // While this is set, list signals raised by the writes below do not schedule a
        // showFromList.
        m_taking = true;
        // A range of many rows reaches the list as one change, not one per row.
        std::optional<ListBox::Batch> batch(std::in_place, *m_list);
        const QItemSelectionModel *sm = m_view.selectionModel();
        const QModelIndex root = m_view.rootIndex();
        if (!sm->hasSelection()) {
            m_list->clearSelection();
        } else if (m_pending) {
            // The view still shows an older selection of the list's: what
            // the user now sees selected is the whole of it.
            m_list->clearSelection();
            for (const QModelIndex &i : sm->selectedRows())
                m_list->setSelected(i.row(), true);
        } else if (m_list->selectionMode() == ListBox::SelectionMode::Multiple &&
                   sm->selectedRows().size() == m_list->rowCount()) {
            m_list->selectAll();
        } else {
            // A deselected row is cleared in the list only if no part of it is still selected in
            // the view.
            for (const QItemSelectionRange &range : deselected)
                for (int r = range.top(); r <= range.bottom(); ++r)
                    if (!sm->rowIntersectsSelection(r, root))
                        m_list->setSelected(r, false);
            for (const QItemSelectionRange &range : selected)
                for (int r = range.top(); r <= range.bottom(); ++r)
                    m_list->setSelected(r, true);
        }
        // The batch ends while m_taking is still set, so signals the list raises as it closes are
        // ignored too.
        batch.reset();
        m_taking = false;
    }

    void schedule()
    {
        // Several list changes in one event turn give one queued showFromList.
        if (m_taking || m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, &SelectionFollower::showFromList, Qt::QueuedConnection);
    }

    void showFromList()
    {
        // Cleared first, so a change raised during or after this pass can queue another.
        m_pending = false;
        QAbstractItemModel *model = m_view.model();
        if (!m_list || !model)
            return;
        m_showing = true;
        QItemSelectionModel *sm = m_view.selectionModel();
        if (m_list->selCount() == 0) {
            sm->clearSelection();
        } else {
            // The view's model may lag the list, so only rows that both have are shown.
            const int rows = qMin(m_list->rowCount(), model->rowCount(m_view.rootIndex()));
            const int lastColumn = model->columnCount(m_view.rootIndex()) - 1;
            QItemSelection selection;
            int start = -1;
            // The loop runs one past the last row, which counts as off, so a run reaching the end
            // is closed. With 4 rows and rows 1, 2 and 3 selected, start becomes 1 at r=1, and at
            // r=4 rows 1 to 3 are added.
            for (int r = 0; r <= rows; ++r) {
                const bool on = r < rows && m_list->selected(r);
                if (on && start < 0) {
                    start = r;
                } else if (!on && start >= 0) {
                    selection.select(model->index(start, 0, m_view.rootIndex()),
                                     model->index(r - 1, lastColumn, m_view.rootIndex()));
                    start = -1;
                }
            }
            // ClearAndSelect replaces whatever the view had selected.
            sm->select(selection, QItemSelectionModel::ClearAndSelect);
        }
        m_showing = false;
    }

    QAbstractItemView &m_view;
    QPointer<ListBox> m_list;
    bool m_taking = false;
    bool m_showing = false;
    bool m_pending = false;
};

class WidthFollower : public QObject {
public:
    WidthFollower(QTableView &view, ListBox &list, std::function<void()> written)
        : QObject(&view), m_view(view), m_list(&list), m_written(std::move(written))
    {
        apply();
        connect(&list, &ListBox::columnsChanged, this, &WidthFollower::apply);
        connect(view.model(), &QAbstractItemModel::columnsInserted, this, &WidthFollower::apply);
        connect(view.horizontalHeader(), &QHeaderView::sectionResized, this, &WidthFollower::take);
        view.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Widths come from columnWidthPixels with the viewport width as total, so a resize
        // reapplies them. Returning false lets the view handle the event too.
        if (event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    void apply()
    {
        if (!m_list || m_writing)
            return;
        m_applying = true;
        const int total = m_view.viewport()->width();
        const int columns = m_view.model()->columnCount(m_view.rootIndex());
        for (int col = 0; col < columns; ++col) {
            const int width = m_list->columnWidthPixels(col, total);
            // A width of zero or less hides the column instead.
            if (width <= 0) {
                m_view.setColumnHidden(col, true);
                continue;
            }
            m_view.setColumnHidden(col, false);
            // Setting only on a difference avoids needless sectionResized signals.
            if (m_view.columnWidth(col) != width)
                m_view.setColumnWidth(col, width);
        }
        m_applying = false;
    }

    void take(int col, int, int width)
    {
        // Resizes made by apply, hidden columns and zero widths are not written back.
        if (m_applying || width <= 0 || !m_list || m_view.isColumnHidden(col))
            return;
        m_writing = true;
        // The width is stored as text in pixels. m_writing stops a columnsChanged raised by this
        // from running apply.
        m_list->setColumnWidth(col, QString::number(width));
        m_writing = false;
        if (m_written)
            m_written();
    }

    QTableView &m_view;
    QPointer<ListBox> m_list;
    std::function<void()> m_written;
    bool m_applying = false;
    bool m_writing = false;
};

} // namespace

// The follower is owned by the view as parent, so nothing is returned or kept.
void followSelection(QAbstractItemView &view, ListBox &list) { new SelectionFollower(view, list); }

void followColumnWidths(QTableView &view, ListBox &list, std::function<void()> written)
{
    new WidthFollower(view, list, std::move(written));
}

} // namespace qlm::ui
