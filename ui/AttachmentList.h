#pragma once

#include "ui/ListBoxTableModel.h"

#include <QPointer>
#include <QTableView>

namespace qlm {

class Dlg_Mail;
class ListBox;

// The attachment list as a Qt table, read from the ListBox as a view asks:
// its columns as the list has them, the file's own icon as row picture.
class AttachmentTableModel : public ui::ListBoxTableModel {
    Q_OBJECT
public:
    explicit AttachmentTableModel(ListBox &list, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// ListAttachments on the message page: files dropped on it are added,
// Backspace and Delete remove the selected rows, a double click opens (or,
// with Ctrl or Alt held, replaces) a file; the document decides each.
class AttachmentListView : public QTableView {
    Q_OBJECT
public:
    explicit AttachmentListView(Dlg_Mail &doc, QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<Dlg_Mail> m_doc;
};

} // namespace qlm
