#include "ui/RecipientTableView.h"

#include "document/Dlg_Mail.h"
#include "ui/Bindings.h"
#include "ui/ListViews.h"
#include "ui/RecipientTableModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace qlm {

namespace {

// Tells the list when an editor opens and closes, selects the text of a
// cell as it opens, and gives TAB to the document instead of the view's own
// walk through the items.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(Dlg_Mail &doc, QObject *parent) : QStyledItemDelegate(parent), m_doc(&doc)
    {
        connect(&doc.LB_AddrList, &ListBox::editCellRequested, this,
                [this](int row, int col) { m_requested = {row, col}; });
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor && m_doc) {
            m_open.insert(editor, index);
            m_doc->LB_AddrList.userCellGotFocus(index.row(), index.column());
        }
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        const QPersistentModelIndex at = m_open.take(editor);
        if (m_doc)
            m_doc->LB_AddrList.userCellLostFocus(at.isValid() ? at.row() : -1,
                                                 at.isValid() ? at.column() : index.column());
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
    }

    // The editor open now, if any.
    QWidget *openEditor() const { return m_open.isEmpty() ? nullptr : m_open.constBegin().key(); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress && m_open.contains(editor)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                const bool shift = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                // The edit is taken first, as leaving the cell takes it;
                // the document then says which cell opens next.
                const QPersistentModelIndex at = m_open.value(editor);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (at.isValid())
                    moveOn(at.row(), at.column(), shift);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // A cell the view cannot open (a hidden column, the address of a detail
    // line) is passed as TAB would pass it, so the keys never get stuck.
    void moveOn(int row, int col, bool shift)
    {
        for (int walked = 0; walked < 2 * ListBox::MaxColumns && m_doc; ++walked) {
            m_requested = {-1, -1};
            m_doc->LB_AddrList_CellKeyDown(row, col, QLatin1Char('\t'), shift);
            const std::pair<int, int> next = m_requested;
            if (!m_open.isEmpty() || next.first < 0 || next == std::pair(row, col))
                return;
            row = next.first;
            col = next.second;
        }
    }

    QPointer<Dlg_Mail> m_doc;
    mutable QHash<QWidget *, QPersistentModelIndex> m_open;
    std::pair<int, int> m_requested{-1, -1};
};

} // namespace

RecipientTableView::RecipientTableView(Dlg_Mail &doc, QWidget *parent) : QTableView(parent), m_doc(&doc)
{
    ListBox &list = doc.LB_AddrList;
    m_model = new RecipientTableModel(list, this);
    setModel(m_model);
    setItemDelegate(new CellDelegate(doc, this));
    ui::bindCommon(list, *this);
    setAccessibleName(QStringLiteral("Destinatari"));
    // A double click belongs to the recipient dialog; a click on a cell of
    // the selected row edits it, as F2 does.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui::followSelection(*this, list);
    ui::followColumnWidths(*this, list, [this] {
        // What the document saves and applies again when it comes to the front.
        if (m_doc)
            m_doc->ColumnWidths = m_doc->LB_AddrList.columnWidths().join(QLatin1Char(','));
    });
    // No sort on opening: the rows stay in the document's order until a heading is clicked.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    connect(&list, &ListBox::editCellRequested, this, &RecipientTableView::openEditor);
    setDragEnabled(true);
    viewport()->setAcceptDrops(true);
    connect(&list, &ListBox::scrollToRowRequested, this, &RecipientTableView::showRow);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!m_doc || !index.isValid())
            return;
        // The dialog edits the list's current row: the one clicked.
        m_doc->LB_AddrList.setListIndex(index.row());
        m_doc->LB_AddrList_DoubleClick();
    });
}

void RecipientTableView::showRow(int row)
{
    int col = 0;
    while (col < m_model->columnCount() - 1 && isColumnHidden(col))
        ++col;
    const QModelIndex index = m_model->index(row, col);
    if (!index.isValid())
        return;
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void RecipientTableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_doc || !m_doc->LB_AddrList.enabled() || !m_doc->Interface_BuildListCM())
        return;
    Menu &items = m_doc->ContextualMenu3;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ContextualMenu3"));
    menu->setAccessibleName(QStringLiteral("Destinatari"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < items.count(); ++i) {
        if (items.item(i).text == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(items.item(i).text);
        a->setObjectName(items.item(i).tag.toString());
        QPointer<Dlg_Mail> doc = m_doc;
        connect(a, &QAction::triggered, this, [doc, i] {
            if (doc && i < doc->ContextualMenu3.count())
                doc->ContextualMenu3.choose(i);
        });
    }
    menu->popup(event->globalPos());
}

void RecipientTableView::keyPressEvent(QKeyEvent *event)
{
    if (m_doc && state() != EditingState) {
        ListBox &list = m_doc->LB_AddrList;
        const int key = event->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_doc->LB_AddrList_KeyDown(QChar(8))) {
            event->accept();
            return;
        }
        const int row = currentIndex().row();
        if ((key == Qt::Key_Plus || key == Qt::Key_Minus) && list.enabled() && list.hasChildren(row)) {
            list.setExpanded(row, key == Qt::Key_Plus);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void RecipientTableView::mousePressEvent(QMouseEvent *event)
{
    // The model's cells are no drag sources of their own: the rows are
    // dragged as a whole, from a press on one that is selected.
    const QModelIndex at = indexAt(event->position().toPoint());
    const bool onSelection = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
                             at.isValid() && m_doc && m_doc->LB_AddrList.selected(at.row());
    m_dragFrom = onSelection ? event->position().toPoint() : QPoint(-1, -1);
    QTableView::mousePressEvent(event);
}

void RecipientTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom.x() >= 0 && (event->buttons() & Qt::LeftButton) && state() != EditingState &&
        (event->position().toPoint() - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragFrom = QPoint(-1, -1);
        startDrag(Qt::CopyAction);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

QMimeData *RecipientTableView::rowsMimeData() const
{
    const QString text = m_doc ? m_doc->LB_AddrList_DragText() : QString();
    if (text.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Plain text too, for whatever takes text only.
    data->setData(QStringLiteral("text/vcard"), m_doc->ConvertString(text));
    data->setText(text);
    return data;
}

void RecipientTableView::startDrag(Qt::DropActions)
{
    QMimeData *data = rowsMimeData();
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

bool RecipientTableView::acceptsDrop(const QDropEvent *event) const
{
    // Rows dragged from this list would only come back as duplicates.
    if (!m_doc || !m_doc->LB_AddrList.enabled() || event->source() == this)
        return false;
    const QMimeData *data = event->mimeData();
    return data && (data->hasUrls() || data->hasText());
}

void RecipientTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RecipientTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RecipientTableView::dropEvent(QDropEvent *event)
{
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    event->acceptProposedAction();
    if (!files.isEmpty())
        m_doc->LB_AddrList_DropFiles(files);
    else if (data->hasText())
        m_doc->LB_AddrList_DropText(data->text());
}

void RecipientTableView::openEditor(int row, int col)
{
    const QModelIndex index = m_model->index(row, col);
    if (!index.isValid() || isColumnHidden(col) || !(index.flags() & Qt::ItemIsEditable))
        return;
    // An edit in progress elsewhere is taken, as leaving its cell takes it.
    if (auto *cells = dynamic_cast<CellDelegate *>(itemDelegate())) {
        if (QWidget *open = cells->openEditor()) {
            commitData(open);
            closeEditor(open, QAbstractItemDelegate::NoHint);
        }
    }
    scrollTo(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    edit(index);
}

} // namespace qlm
