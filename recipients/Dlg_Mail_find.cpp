// Searching the body, the log and the recipient list, and the recipient
// dialog.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "document/Dlg_Recipients.h"
#include "recipients/Dlg_Find.h"
#include "recipients/RecipientSearch.h"

namespace qlm {

// Fills the selector popups, then wires the selector pane, the rule field's undo step and the
// list's edit caption to the document.
Dlg_Mail::FindHandlers::FindHandlers(Dlg_Mail &doc)
{
    // Runs before the window's own set-up: only the controls above may be
    // touched here.
    for (const char *t : {"Seleziona", "Non selezionato"})
        doc.Popup_SelectorType.addRow(QString::fromUtf8(t));
    doc.Popup_SelectorType.setListIndex(0);
    for (const char *t : {"contiene", "non contiene", "è uguale a", "non è uguale a", "inizia con", "finisce con",
                          "è maggiore di", "è minore di", "è maggiore o uguale a", "è minore o uguale a"})
        doc.Popup_SelectorCondition.addRow(QString::fromUtf8(t));
    doc.Popup_SelectorCondition.setListIndex(0);
    doc.Interface_UpdateSelectorNames();

    QObject::connect(&doc.DisclosureTriangle2, &CheckBox::action, &doc,
                     [&doc] { doc.Interface_ShowSelectorPane(doc.DisclosureTriangle2.value()); });
    // Matches the pane to the triangle's starting value at once, since the connection only reacts
    // to later clicks.
    doc.Interface_ShowSelectorPane(doc.DisclosureTriangle2.value());
    QObject::connect(&doc.Push_Selector, &PushButton::action, &doc, &Dlg_Mail::Push_Selector_Action);

    // The rule takes part in the window's one undo step.
    QObject::connect(&doc.ED_SelectorRule, &TextField::focusChanged, &doc, [&doc](bool focus) {
        // Gaining focus makes the rule's current text the undo buffer. Either change of focus
        // marks undo unavailable until the next edit.
        if (focus) {
            doc.Undo_Field = &doc.ED_SelectorRule;
            doc.Undo_Buffer = doc.ED_SelectorRule.text();
            doc.Undo_Styles.clear();
        }
        doc.Undo_Available = false;
    });
    QObject::connect(&doc.ED_SelectorRule, &TextField::textChanged, &doc, [&doc] {
        // Only the first edit made while the field has focus enables undo and refreshes the menus;
        // later edits change nothing here.
        if (doc.ED_SelectorRule.hasFocus() && !doc.Undo_Available) {
            doc.Undo_Available = true;
            doc.EnableMenuItems();
        }
    });

    QObject::connect(&doc.LB_AddrList, &ListBox::change, &doc, &Dlg_Mail::Interface_UpdateListEditCaption);
}

// ---------------------------------------------------------------------------
// Finding

void Dlg_Mail::Interface_Find()
{
    switch (TabPanel1.value()) {
    case PageMessage:
        // A first search asks for the text and starts at the beginning; a next search reuses the
        // text from FindNextStart.
        Text_Find(ED_Body, 0, true);
        break;
    case PageRecipients:
        List_Find();
        break;
    case PageDelivery:
        Text_Find(ED_Log, 0, true);
        break;
    default:
        break; // the options hold nothing to search; the preview is drawn by its view
    }
}

void Dlg_Mail::Interface_FindNext()
{
    switch (TabPanel1.value()) {
    case PageMessage:
        Text_Find(ED_Body, FindNextStart, false);
        break;
    case PageRecipients:
        List_FindNext();
        break;
    case PageDelivery:
        Text_Find(ED_Log, FindNextStart, false);
        break;
    default:
        break;
    }
}

void Dlg_Mail::Find_ShowDialog()
{
    // The dialog writes straight into Find_String, so an empty string afterwards means no search.
    Dlg_Find dialog(m_main.Find_String);
    m_main.ShowDialog(dialog, this, true);
}

int Dlg_Mail::List_FindRow(int first) const
{
    // Returns the first recipient row at or after first whose joined fields contain the folded
    // search text. It returns -1 for an empty search or no match, and a negative first counts as
    // 0.
    if (m_main.Find_String.isEmpty())
        return -1;
    const RecipientSearch::Finder needle(RecipientSearch::folded(m_main.Find_String));
    RecipientSearch::RowCells cells(LB_AddrList);
    RecipientSearch::FoldedText text;
    for (int row = qMax(first, 0); row < LB_AddrList.rowCount(); ++row) {
        if (!Recipient_IsRow(row))
            continue;
        // Reads each cell up to and including the company column, the last one used below.
        cells.read(row, ColCompany + 1);
        text.clear();
        // Fields from the first name through optional field 20 are joined by single blanks, so a
        // text spanning two adjacent fields can match.
        for (int col = ColFirstName; col <= ColOpt1 + 19; ++col) {
            if (!text.isEmpty())
                text.append(u' ');
            text.appendUtf8(cells.cell(col));
        }
        // The company follows field 20 directly, so a text across the two matches.
        text.appendUtf8(cells.cell(ColCompany));
        if (needle.foundIn(text.view()))
            return row;
    }
    return -1;
}

namespace {

void showFound(ListBox &list, int row)
{
    list.setListIndex(row);
    list.scrollToRow(row);
}

} // namespace

void Dlg_Mail::List_Find()
{
    Find_ShowDialog();
    if (m_main.Find_String.isEmpty() || LB_AddrList.rowCount() == 0)
        return;
    // Clearing first means a miss leaves no row selected.
    LB_AddrList.clearSelection();
    const int row = List_FindRow(0);
    // FindNext records whether a following search can continue from here.
    FindNext = row >= 0;
    if (row >= 0)
        showFound(LB_AddrList, row);
    else
        m_main.presenter().beep();
}

void Dlg_Mail::List_FindNext()
{
    // The search resumes after the current row; with no current row (-1) it starts at row 0.
    const int from = LB_AddrList.listIndex() + 1;
    LB_AddrList.clearSelection();
    // A current row that is already the last one gives a beep without searching.
    const int row = from < LB_AddrList.rowCount() ? List_FindRow(from) : -1;
    FindNext = row >= 0;
    if (row >= 0)
        showFound(LB_AddrList, row);
    else
        m_main.presenter().beep();
}

void Dlg_Mail::Text_Find(TextField &field, int start, bool showDialog)
{
    if (showDialog)
        Find_ShowDialog();
    const QString &wanted = m_main.Find_String;
    if (wanted.isEmpty()) {
        // An empty search also resets the continuation point, so a later next search starts from
        // the top.
        FindNext = false;
        FindNextStart = 0;
        return;
    }
    // The search ignores letter case, and a negative start is clamped to 0.
    const qsizetype at = field.text().indexOf(wanted, qMax(start, 0), Qt::CaseInsensitive);
    if (at < 0) {
        m_main.presenter().beep();
        FindNext = false;
        FindNextStart = 0;
        return;
    }
    Interface_Focus(field);
    field.setSelection(int(at), int(wanted.size()));
    FindNext = true;
    // The match's last character, counted from 1: the next search starts after it.
    FindNextStart = int(at + wanted.size());
}

// ---------------------------------------------------------------------------
// The recipient dialog

void Dlg_Mail::Recipient_Edit()
{
    const int row = LB_AddrList.listIndex();
    // Only a recipient row opens the dialog.
    if (row < 0 || !Recipient_IsRow(row))
        return;
    Dlg_Recipients dialog(*this, row);
    m_main.ShowDialog(dialog, this, true);
}

void Dlg_Mail::LB_AddrList_DoubleClick()
{
    // A double-click drops any pending undo step before the dialog opens, and the menus are
    // refreshed once it closes.
    Undo_Available = false;
    Recipient_Edit();
    EnableMenuItems();
}

void Dlg_Mail::Interface_UpdateListEditCaption()
{
    QString caption = QStringLiteral("Modifica Destinatario...");
    const int row = LB_AddrList.listIndex();
    if (row >= 0 && Recipient_IsRow(row)) {
        // The caption names the row by first name and surname, falls back to its address when both
        // are empty, and keeps the plain caption when that is empty too.
        QString name = (LB_AddrList.cell(row, ColFirstName) + QLatin1Char(' ') + LB_AddrList.cell(row, ColSurname))
                           .trimmed();
        if (name.isEmpty())
            name = LB_AddrList.cell(row, ColEmail).trimmed();
        if (!name.isEmpty())
            caption = QStringLiteral("Modifica %1...").arg(name);
    }
    Menus.setCaption(QStringLiteral("ListEdit"), caption);
}

} // namespace qlm
