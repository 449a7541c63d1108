/*
 * Shows a document's attachment ListBox as a borderless, read-only QTableView. The model reads
 * cells from the list as the view asks, shows the file's system icon in the icon column for rows
 * that have a picture, and right-aligns the size column. The view passes dropped local files,
 * Backspace/Delete and double clicks to the Dlg_Mail, which decides what each does. It holds the
 * document through a QPointer, so once the document is destroyed these events are ignored or fall
 * through to the table.
 */
#include "ui/AttachmentList.h"

#include "document/Dlg_Mail.h"
#include "ui/Bindings.h"
#include "ui/ListViews.h"

#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace qlm {

namespace {

// Only local file URLs are kept. Missing mime data, data without URLs, or only remote URLs give an
// empty list, which the drag handlers treat as refusal.
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

AttachmentTableModel::AttachmentTableModel(ListBox &list, QObject *parent) : ui::ListBoxTableModel(list, parent) {}

QVariant AttachmentTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The icon column shows no text; every other column gives the same cell text for display
        // and tooltip.
        return col == Dlg_Mail::AttColIcon ? QVariant() : QVariant(m_list.cell(row, col));
    case Qt::DecorationRole:
        // The icon is looked up from the path in the file column, and only for rows whose picture
        // is non-zero.
        if (col == Dlg_Mail::AttColIcon && m_list.rowPicture(row) != 0)
            return QFileIconProvider().icon(QFileInfo(m_list.cell(row, Dlg_Mail::AttColFile)));
        return {};
    case Qt::TextAlignmentRole:
        if (col == Dlg_Mail::AttColSize)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    return {};
}

AttachmentListView::AttachmentListView(Dlg_Mail &doc, QWidget *parent) : QTableView(parent), m_doc(&doc)
{
    ListBox &list = doc.ListAttachments;
    setModel(new AttachmentTableModel(list, this));
    ui::bindCommon(list, *this);
    setAccessibleName(QStringLiteral("Allegati"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The rows are 6 pixels taller than a line of the view's font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    ui::followSelection(*this, list);
    ui::followColumnWidths(*this, list);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_doc)
            m_doc->ListAttachments_DoubleClick();
    });
}

void AttachmentListView::dragEnterEvent(QDragEnterEvent *event)
{
    // The same test is repeated on every move, because Qt rejects a drop over the view unless each
    // move is accepted too.
    if (m_doc && isEnabled() && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void AttachmentListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_doc && isEnabled() && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void AttachmentListView::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (!m_doc || !isEnabled() || paths.isEmpty()) {
        event->ignore();
        return;
    }
    // The document receives every local path at once and decides which of them to add.
    m_doc->ListAttachments_DropFiles(paths);
    event->acceptProposedAction();
}

void AttachmentListView::keyPressEvent(QKeyEvent *event)
{
    // Backspace is the list's delete key; the Delete key does the same here.
    if (m_doc && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
        m_doc->ListAttachments_KeyDown(QChar(8))) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace qlm
