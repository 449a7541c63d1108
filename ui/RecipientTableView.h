#pragma once

#include <QPointer>
#include <QTableView>

namespace qlm {

class Dlg_Mail;
class RecipientTableModel;

// The recipient list of a document: its cells edited in place (a click on a
// selected row's cell, or F2), TAB and Shift-TAB handed to the document,
// which opens the next cell; ticks, selection, column widths and sorting by
// heading in step with LB_AddrList.
class RecipientTableView : public QTableView {
    Q_OBJECT
public:
    explicit RecipientTableView(Dlg_Mail &doc, QWidget *parent = nullptr);

    RecipientTableModel *recipientModel() const { return m_model; }

protected:
    // The list's contextual menu, the Delete key, "+" and "-" to show and
    // hide a row's detail line, rows dragged out as vCards, files and text
    // dropped in.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void openEditor(int row, int col);
    bool acceptsDrop(const QDropEvent *event) const;

    QPointer<Dlg_Mail> m_doc;
    RecipientTableModel *m_model = nullptr;
};

} // namespace qlm
