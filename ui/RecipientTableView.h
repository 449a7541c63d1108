#pragma once

#include <QPoint>
#include <QPointer>
#include <QTableView>

class QMimeData;

namespace qlm {

class Dlg_Mail;
class RecipientTableModel;

// The recipient list of a document: its cells edited in place (a click on a
// selected row's cell, or F2), TAB and Shift-TAB handed to the document,
// which opens the next cell; ticks, selection, column widths and sorting by
// heading in step with LB_AddrList. A double click opens the recipient
// dialog on the row, and a row the program finds comes into sight.
class RecipientTableView : public QTableView {
    Q_OBJECT
public:
    explicit RecipientTableView(Dlg_Mail &doc, QWidget *parent = nullptr);

    RecipientTableModel *recipientModel() const { return m_model; }
    // What dragging the selected rows out offers: the vCards as
    // "text/vcard" in the document's character set, and as plain text.
    // nullptr when no recipient is selected.
    QMimeData *rowsMimeData() const;

protected:
    // The list's contextual menu, the Delete key, "+" and "-" to show and
    // hide a row's detail line, rows dragged out as vCards, files and text
    // dropped in.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void openEditor(int row, int col);
    bool acceptsDrop(const QDropEvent *event) const;
    // Brings a row the program found into sight as the current row.
    void showRow(int row);

    QPointer<Dlg_Mail> m_doc;
    // Where a press on a selected row was: moving on from there drags the rows.
    QPoint m_dragFrom{-1, -1};
    RecipientTableModel *m_model = nullptr;
};

} // namespace qlm
