#pragma once

#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/WindowModel.h"

namespace qlm {

class Dlg_Mail;

// The recipient dialog: one row per field of a recipient of the document's
// list, its value edited in place; OK writes them back to that row.
class Dlg_Recipients : public DialogModel {
    Q_OBJECT
public:
    // Rows of LB_Tags; the optional fields follow from RowOpt1 to RowOpt1 + 19.
    enum { RowFirstName = 0, RowSurname, RowCompany, RowEmail, RowOpt1, RowCount = RowOpt1 + 20 };
    enum { ColField = 0, ColValue = 1 };

    Dlg_Recipients(Dlg_Mail &doc, int row, QObject *parent = nullptr);

    ListBox LB_Tags{QStringLiteral("LB_Tags"), this}; // "Campo", "Valore"
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // The document row the dialog edits.
    int row() const { return m_row; }
    // A key typed into a value: true when the dialog takes it, so the
    // editor must not. TAB and Shift-TAB move to the next or previous
    // row's value, wrapping around; the names and the company refuse the
    // characters that would break an address header.
    bool LB_Tags_CellKeyDown(int row, int col, QChar key, bool shift);
    static bool isRefusedInName(QChar key);
    // Checks the values and, when they are acceptable, writes them to the
    // row and closes; otherwise beeps and stays open.
    void PB_Ok_Action();

    // The cleaning rules of names and addresses, in one place each.
    static QString cleanName(const QString &text);
    static QString cleanAddress(const QString &text);

private:
    Dlg_Mail &m_doc;
    int m_row;
};

} // namespace qlm
