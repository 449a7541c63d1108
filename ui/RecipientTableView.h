#pragma once

#include <QPointer>
#include <QTableView>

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

private:
    void openEditor(int row, int col);
    // Brings a row the program found into sight as the current row.
    void showRow(int row);

    QPointer<Dlg_Mail> m_doc;
    RecipientTableModel *m_model = nullptr;
};

} // namespace qlm
