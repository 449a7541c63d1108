// The operations on a document's recipient rows: adding, removing,
// selecting and marking by status, the detail line, sorting by the send
// box, dragging rows out, dropping files and text in, the contextual menu
// and the counters.
#include "app/Dlg_AlertSmall.h"
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "platform/NumberFormat.h"
#include "recipients/MailParsingLib_v1_Lite.h"
#include "recipients/RecipientAlerts.h"
#include "recipients/VCard.h"

#include <QFile>

namespace qlm {

namespace {

// Status text that LB_AddrList_ExpandRow writes into each detail line it creates.
const QString kDetailMark = QStringLiteral("LOCKEDFORDELETION");

// The long walks tell the progress window every this many rows, and look
// for the user's cancel there too.
constexpr int ProgressStep = 100;

// A walk over the rows with the progress window up: the bar moves in
// hundredths, the user may stop it.
class ProgressWalk {
public:
    // Shows the window non-modally on construction and closes it on destruction, so the object's
    // scope bounds the window's life.
    ProgressWalk(Dlg_Mail &doc, const QString &text, int rows) : m_doc(doc), m_rows(rows)
    {
        m_window.setObjectName(QStringLiteral("Dlg_ListProgress"));
        m_window.ST_Message.setText(text);
        m_window.ProgressBar1.setMaximum(100);
        doc.main().ShowDialog(m_window, &doc, false);
    }
    ~ProgressWalk() { m_window.close(); }

    // False once the user has cancelled.
    bool at(int row)
    {
        // Only every hundredth row after row 0 updates the bar and polls for a cancel. Row 250 of
        // 1000 returns at once; row 300 sets the bar to 30.
        if (row % ProgressStep != 0 || row == 0)
            return true;
        // qint64 keeps row * 100 from overflowing on long lists, and qMax guards a row count of
        // zero.
        const int value = int(qint64(row) * 100 / qMax(1, m_rows));
        if (m_window.ProgressBar1.value() != value)
            m_window.ProgressBar1.setValue(value);
        return !m_doc.main().presenter().userCancelled();
    }

private:
    Dlg_Mail &m_doc;
    ProgressWindow m_window;
    int m_rows;
};

// A value of a vCard line: backslashes, commas and semicolons escaped, so
// a reader takes it back whole.
QString vCardValue(const QString &text)
{
    QString v = text;
    // Backslashes are escaped first, so that the ones added before commas and semicolons are not
    // doubled: "a,b" becomes "a\,b".
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char(','), QLatin1String("\\,"));
    return v.replace(QLatin1Char(';'), QLatin1String("\\;"));
}

} // namespace

// Wires the list, the add and remove buttons and the contextual menu to the document's handlers.
// The remove button starts disabled.
Dlg_Mail::ListHandlers::ListHandlers(Dlg_Mail &doc)
{
    ListBox &list = doc.LB_AddrList;
    connect(&list, &ListBox::expandRow, &doc, &Dlg_Mail::LB_AddrList_ExpandRow);
    connect(&list, &ListBox::sortColumn, &doc, &Dlg_Mail::LB_AddrList_SortColumn);
    connect(&list, &ListBox::change, &doc, &Dlg_Mail::LB_AddrList_Change);
    connect(&doc.Push_add, &PushButton::action, &doc, &Dlg_Mail::Recipient_Add);
    connect(&doc.Push_Remove, &PushButton::action, &doc, &Dlg_Mail::Recipient_Remove);
    connect(&doc.ContextualMenu3, &Menu::action, &doc, &Dlg_Mail::ContextualMenu3_Action);
    // The add button goes with the list (a run disables both); removing
    // waits for the next selection either way.
    connect(&list, &Control::enabledChanged, &doc, [&doc](bool on) {
        doc.Push_add.setEnabled(on);
        doc.Push_Remove.setEnabled(false);
    });
    doc.Push_Remove.setEnabled(false);
}

bool Dlg_Mail::Recipient_isValid(const QString &address) const
{
    return MailParsingLib_v1_Lite::ValidMailAddress(address);
}

int Dlg_Mail::Recipient_Count() const
{
    // Rows of depth above 0 are detail lines, so only recipients are counted: 10 rows with 2 of
    // them expanded give 8.
    int details = 0;
    for (int r = 0; r < LB_AddrList.rowCount(); ++r)
        details += LB_AddrList.rowDepth(r) > 0 ? 1 : 0;
    return LB_AddrList.rowCount() - details;
}

void Dlg_Mail::List_UpdateCounters() { List_ShowCounters(Recipient_Count()); }

void Dlg_Mail::List_ShowCounters(int rows)
{
    // The selected counter shows gCheckedRecipients as kept by the other methods; no rows are
    // scanned for it.
    ST_UserCount.setText(rows == 0 ? QStringLiteral("Lista vuota")
                                   : QStringLiteral("%1 utenti nella Lista").arg(NumberFormat::grouped(rows)));
    ST_UserSelected.setText(NumberFormat::grouped(gCheckedRecipients) + QStringLiteral(" destinatari selezionati"));
}

// ---------------------------------------------------------------------------
// Adding and removing

void Dlg_Mail::Recipient_Add()
{
    bool add = true;
    // With no mailing list chosen and rows present, an alert can ask before adding.
    // DisplayNoListSelectedAlert is cleared whatever the answer, so the alert appears at most
    // once.
    const bool noList = Popup_Mailists.listIndex() < 0 || CurrentAddressList.isEmpty();
    if (noList && LB_AddrList.rowCount() > 0 && DisplayNoListSelectedAlert) {
        Dlg_AlertNoListSelected alert;
        m_main.presenter().beep();
        m_main.ShowDialog(alert, this, true);
        add = alert.accepted;
    }
    if (add) {
        // The new row is ticked and counted as checked, then its first-name cell opens for
        // editing.
        const int row = LB_AddrList.addFolder();
        LB_AddrList.setRowPicture(row, IconRecipient);
        LB_AddrList.setCellCheck(row, true);
        ++gCheckedRecipients;
        LB_AddrList.editCell(row, ColFirstName);
        List_UpdateCounters();
        DocHasChanged = true;
        if (!CurrentAddressList.isEmpty())
            Push_UpdateAddrList.setEnabled(true);
    }
    DisplayNoListSelectedAlert = false;
}

void Dlg_Mail::Recipient_Remove()
{
    if (LB_AddrList.selCount() == 0)
        return;
    if (!m_main.ShowAlert(QStringLiteral("Vuoi davvero cancellare i destinatari selezionati?"), true,
                          Main::AlertCaution, this))
        return;
    // A selected recipient goes with its detail line; a detail line alone stays.
    const int rows = LB_AddrList.rowCount();
    std::vector<char> gone(size_t(rows), 0);
    int ticked = 0;
    bool parentGone = false;
    for (int r = 0; r < rows; ++r) {
        if (!Recipient_IsRow(r)) {
            // A detail line goes only when it directly follows a removed recipient and has depth
            // above 0.
            gone[size_t(r)] = parentGone && LB_AddrList.rowDepth(r) > 0;
            continue;
        }
        parentGone = LB_AddrList.selected(r);
        if (!parentGone)
            continue;
        gone[size_t(r)] = 1;
        ticked += LB_AddrList.cellCheck(r) ? 1 : 0;
        // Each removed address leaves the index, whatever case other rows hold it in.
        gAddressBase.remove(LB_AddrList.cell(r, ColEmail));
    }
    if (LB_AddrList.removeMarkedRows(gone) > 0)
        DocHasChanged = true;
    gCheckedRecipients -= ticked;
    List_UpdateCounters();
    if (!CurrentAddressList.isEmpty())
        Push_UpdateAddrList.setEnabled(true);
    // An empty list also empties the index.
    if (LB_AddrList.rowCount() == 0)
        gAddressBase.clear();
}

void Dlg_Mail::Recipient_RemoveAll()
{
    // Removes every row without asking. It also unhooks the current mailing list, which is why the
    // update button goes off.
    DocHasChanged = true;
    LB_AddrList.deleteAllRows();
    gCheckedRecipients = 0;
    List_UpdateCounters();
    Push_UpdateAddrList.setEnabled(false);
    Popup_Mailists.setListIndex(-1);
    CurrentAddressList.clear();
    gAddressBase.clear();
}

bool Dlg_Mail::LB_AddrList_KeyDown(QChar key)
{
    // Only character 8 (backspace) with a selection removes rows. Returning false leaves every
    // other key to the list.
    if (key != QChar(8) || LB_AddrList.selCount() == 0)
        return false;
    Recipient_Remove();
    return true;
}

// ---------------------------------------------------------------------------
// Statuses

void Dlg_Mail::Recipient_Select(int kind)
{
    const int rows = LB_AddrList.rowCount();
    if (rows == 0)
        return;
    // kind 1 picks "Sent", kind 0 picks an empty status or "*", and any other value picks
    // "Failed".
    const QString text = kind == 1   ? QStringLiteral("Seleziono gli inviati...")
                         : kind == 0 ? QStringLiteral("Seleziono i non inviati...")
                                     : QStringLiteral("Seleziono invii non riusciti");
    int selected = 0;
    {
        ProgressWalk walk(*this, text, rows);
        ListBox::Batch batch(LB_AddrList);
        // Every row's selection is set, replacing the earlier one, and detail lines end up
        // deselected. After a cancel, the rows not yet visited keep their old selection.
        for (int r = 0; r < rows; ++r) {
            if (!walk.at(r))
                break;
            bool pick = false;
            if (Recipient_IsRow(r)) {
                if (kind == 1)
                    pick = LB_AddrList.cellEquals(r, ColStatus, u"Sent");
                else if (kind == 0)
                    pick = LB_AddrList.cellEquals(r, ColStatus, u"") || LB_AddrList.cellEquals(r, ColStatus, u"*");
                else
                    pick = LB_AddrList.cellEquals(r, ColStatus, u"Failed");
            }
            LB_AddrList.setSelected(r, pick);
            selected += pick ? 1 : 0;
        }
    }
    // The inner braces have ended the batch and closed the window before the remove button is
    // updated.
    Push_Remove.setEnabled(selected > 0 && LB_AddrList.enabled());
}

void Dlg_Mail::Mail_ResetStatus()
{
    const int rows = LB_AddrList.rowCount();
    {
        ProgressWalk walk(*this, QStringLiteral("Azzero lo stato di spedizione..."), rows);
        ListBox::Batch batch(LB_AddrList);
        for (int r = 0; r < rows; ++r) {
            // Resets the picture and status of each recipient row. The document is marked changed
            // even when the user cancels partway.
            if (!walk.at(r))
                break;
            if (!Recipient_IsRow(r))
                continue;
            LB_AddrList.setRowPicture(r, IconRecipient);
            LB_AddrList.setCell(r, ColStatus, QString());
        }
    }
    const QString t = title();
    const qsizetype cut = t.indexOf(QStringLiteral(" \u2013 "));
    if (cut >= 0)
        setTitle(t.left(cut));
    DocHasChanged = true;
}

// ---------------------------------------------------------------------------
// Events of the list

void Dlg_Mail::LB_AddrList_ExpandRow(int row)
{
    // The detail line carries the company in its first-name cell and the detail in its surname
    // cell, with kDetailMark as its status. It sits at depth 1 just below its row, with a plain
    // send cell.
    QStringList cells(ColStatus + 1);
    cells[ColFirstName] = LB_AddrList.cell(row, ColCompany);
    cells[ColSurname] = LB_AddrList.cell(row, ColDetail);
    cells[ColStatus] = kDetailMark;
    const int line = LB_AddrList.insertRow(row + 1, cells);
    LB_AddrList.setCellType(line, ColSend, ListBox::CellType::Normal);
    LB_AddrList.setRowDepth(line, 1);
}

void Dlg_Mail::LB_AddrList_SortColumn(int col)
{
    if (col != ColSend)
        return;
    // The ticks sort whole rows: the detail lines are folded away first.
    for (int r = LB_AddrList.rowCount() - 1; r >= 0; --r) {
        if (LB_AddrList.expanded(r))
            LB_AddrList.setExpanded(r, false);
    }
}

void Dlg_Mail::LB_AddrList_Change()
{
    const int row = LB_AddrList.listIndex();
    // A detail line, or no row at all, leaves the remove button off.
    const bool recipient = row >= 0 && Recipient_IsRow(row);
    // Nothing of a selection is saved, so selecting leaves the document unchanged.
    Push_Remove.setEnabled(recipient && LB_AddrList.enabled());
}

QString Dlg_Mail::LB_AddrList_DragText() const
{
    const QString cr = QStringLiteral("\r");
    QString text;
    // Starts at the list index and writes one vCard 3.0 for each selected recipient, with CR line
    // ends. N holds surname;first name, FN holds first name and surname. The email goes out
    // unescaped.
    const int first = LB_AddrList.listIndex();
    if (first < 0)
        return text;
    for (int r = first; r < LB_AddrList.rowCount(); ++r) {
        if (!LB_AddrList.selected(r) || !Recipient_IsRow(r))
            continue;
        const QString name = vCardValue(LB_AddrList.cell(r, ColFirstName));
        const QString surname = vCardValue(LB_AddrList.cell(r, ColSurname));
        text += QStringLiteral("BEGIN:VCARD") + cr + QStringLiteral("VERSION:3.0") + cr;
        text += QStringLiteral("N:") + surname + QLatin1Char(';') + name + QStringLiteral(";;;") + cr;
        text += QStringLiteral("FN:") + name + QLatin1Char(' ') + surname + cr;
        text += QStringLiteral("ORG:") + vCardValue(LB_AddrList.cell(r, ColCompany)) + QLatin1Char(';') + cr;
        text += QStringLiteral("EMAIL;type=HOME;type=pref:") + LB_AddrList.cell(r, ColEmail) + cr;
        text += QStringLiteral("END:VCARD") + cr;
    }
    return text;
}

void Dlg_Mail::LB_AddrList_DropFiles(const QStringList &paths)
{
    const DropImporters &in = List_DropImporters;
    QString errors;
    bool any = false;
    // vCard files go to the vCard importer; every other file goes to the address-list importer
    // with the duplicate preference. All errors collect into one report, then the last row is
    // selected.
    for (const QString &file : paths) {
        if (VCard::isCardFile(file)) {
            if (in.vCardFile) {
                errors += in.vCardFile(file);
                any = true;
            }
        } else if (in.addressList) {
            errors += in.addressList(file, m_main.Prefs_Recipients_DupCheck == 1);
            any = true;
        }
    }
    if (!any)
        return;
    if (in.showErrors)
        in.showErrors(errors);
    if (LB_AddrList.rowCount() > 0)
        LB_AddrList.setListIndex(LB_AddrList.rowCount() - 1);
}

void Dlg_Mail::LB_AddrList_DropText(const QString &text)
{
    const DropImporters &in = List_DropImporters;
    // Text starting with BEGIN:VCARD, in any case, goes to the vCard importer; any other text goes
    // to the free-text one.
    const bool vCard = text.startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive);
    const auto &import = vCard ? in.vCardText : in.freeText;
    if (!import)
        return;
    const QString errors = import(text);
    if (in.showErrors)
        in.showErrors(errors);
}

// ---------------------------------------------------------------------------
// The contextual menu

bool Dlg_Mail::Interface_BuildListCM()
{
    Menu &m = ContextualMenu3;
    // Empties the menu first; an empty list returns false with no items.
    while (m.count() > 0)
        m.remove(m.count() - 1);
    if (LB_AddrList.rowCount() == 0)
        return false;
    auto item = [&m](const char *text, const char *tag) {
        MenuItem i;
        i.text = QString::fromUtf8(text);
        i.tag = QString::fromLatin1(tag);
        m.append(i);
    };
    // Editing and marking appear only when rows are selected.
    if (LB_AddrList.selCount() > 0) {
        item("Modifica...", "ListEdit");
        item("-", "");
        item("Segnala come inviato", "MarkAsSent");
        item("Segnala come non inviato", "MarkAsUnsent");
        item("-", "");
    }
    item("Seleziona inviati", "SelectSent");
    item("Seleziona non inviati", "SelectUnsent");
    item("Selezione non riusciti", "SelectFailed");
    item("-", "");
    item("Azzera Tutti", "ResetAll");
    item("Cancella Tutti", "RemoveAll");
    return true;
}

void Dlg_Mail::ContextualMenu3_Action(const QVariant &tag)
{
    const QString t = tag.toString();
    if (t == QLatin1String("ListEdit")) {
        // The recipient dialog is the edit command's.
        Menu_Choose(t);
    } else if (t == QLatin1String("MarkAsSent") || t == QLatin1String("MarkAsUnsent")) {
        // Batch wraps all the marks of the selected rows into one update of the list.
        ListBox::Batch batch(LB_AddrList);
        Recipient_MarkAsSent(t == QLatin1String("MarkAsSent"));
    } else if (t == QLatin1String("SelectSent")) {
        Recipient_Select(1);
    } else if (t == QLatin1String("SelectUnsent")) {
        Recipient_Select(0);
    } else if (t == QLatin1String("SelectFailed")) {
        Recipient_Select(-1);
    } else if (t == QLatin1String("ResetAll")) {
        Mail_ResetStatus();
    } else if (t == QLatin1String("RemoveAll")) {
        // Asks for confirmation only when the list has rows.
        if (LB_AddrList.rowCount() > 0 &&
            m_main.ShowAlert(QStringLiteral("Vuoi davvero cancellare tutti i destinatari?"), true, Main::AlertCaution,
                             this))
            Recipient_RemoveAll();
    }
}

} // namespace qlm
