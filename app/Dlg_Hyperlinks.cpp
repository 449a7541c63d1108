/*
 * Edits Main's hyperlinks as rows of name and address in a list. LoadHyperlinks copies them in on
 * open, the fields and buttons add, edit or remove rows, and SaveHyperLinks rebuilds Main's menu
 * from the rows only on OK. selectionChanged copies the chosen row into the fields and
 * fieldsChanged enables the buttons, so both run again after each change to the list. The static
 * helpers tell the list view how to colour, bold and underline each cell.
 */
#include "app/Dlg_Hyperlinks.h"

#include "app/Main.h"
#include "controls/Presenter.h"

namespace qlm {

namespace {

bool isLinkAddress(const QString &address)
{
    for (const char *scheme : {"http://", "ftp://", "mailto:"})
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

Dlg_Hyperlinks::Dlg_Hyperlinks(Main &main, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Hyperlinks"), parent), m_main(main)
{
    setTitle(QStringLiteral("Collegamenti"));
    width = 480;
    height = 320;
    ST_Name.setText(QStringLiteral("Nome:"));
    ST_URL.setText(QStringLiteral("URL:"));

    LB_HyperLinks.setColumnCount(2);
    LB_HyperLinks.setHasHeading(true);
    LB_HyperLinks.setHeadings({QStringLiteral("Nome:"), QStringLiteral("URL")});
    LB_HyperLinks.setColumnType(0, ListBox::CellType::TextField);
    LB_HyperLinks.setColumnType(1, ListBox::CellType::TextField);

    connect(&LB_HyperLinks, &ListBox::change, this, &Dlg_Hyperlinks::selectionChanged);
    connect(&ED_Name, &TextField::textChanged, this, &Dlg_Hyperlinks::fieldsChanged);
    connect(&ED_URL, &TextField::textChanged, this, &Dlg_Hyperlinks::fieldsChanged);
    connect(&Push_add, &PushButton::action, this, &Dlg_Hyperlinks::add);
    connect(&Push_Edit, &PushButton::action, this, &Dlg_Hyperlinks::edit);
    connect(&Push_Remove, &PushButton::action, this, &Dlg_Hyperlinks::removeSelected);
    connect(&PB_Ok, &PushButton::action, this, [this] {
        SaveHyperLinks();
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
}

void Dlg_Hyperlinks::onOpen()
{
    LoadHyperlinks();
    selectionChanged();
    ED_Name.setFocus(true);
}

void Dlg_Hyperlinks::LoadHyperlinks()
{
    LB_HyperLinks.deleteAllRows();
    // A negative count leaves the list empty, without even the base entry.
    if (m_main.HyperLinks_Number < 0)
        return; // the base entry reads "Nessuno"
    const MenuItem &base = m_main.HyperlinksBase;
    LB_HyperLinks.addRow({base.text, base.tag.toString()});
    // Row 0 is always the base entry; entries 1..HyperLinks_Number follow, stopping early if the
    // menu holds fewer items.
    for (int n = 1; n <= m_main.HyperLinks_Number && n < m_main.HyperlinksMenuItem.size(); ++n) {
        const MenuItem &h = m_main.HyperlinksMenuItem.at(n);
        LB_HyperLinks.addRow({h.text, h.tag.toString()});
    }
}

void Dlg_Hyperlinks::SaveHyperLinks()
{
    // Main's menu is emptied first, then refilled row by row in list order; the menus are told to
    // update before the preferences are written.
    m_main.Interface_ResetHyperlinksMenu();
    for (int r = 0; r < LB_HyperLinks.rowCount(); ++r)
        m_main.Interface_UpdateHyperlinksMenu(LB_HyperLinks.cell(r, 0), LB_HyperLinks.cell(r, 1));
    emit m_main.menusNeedUpdate();
    m_main.Prefs_Save();
}

void Dlg_Hyperlinks::selectionChanged()
{
    const int row = LB_HyperLinks.listIndex();
    ED_Name.setText(row >= 0 ? LB_HyperLinks.cell(row, 0) : QString());
    ED_URL.setText(row >= 0 ? LB_HyperLinks.cell(row, 1) : QString());
    fieldsChanged();
    Push_Remove.setEnabled(row >= 0);
    // Set after fieldsChanged, so on a selection change Edit follows the selection alone, whatever
    // the fields hold.
    Push_Edit.setEnabled(row >= 0);
}

void Dlg_Hyperlinks::fieldsChanged()
{
    // Blanks alone count as empty: Add needs both a name and an address.
    const bool filled = !ED_Name.text().trimmed().isEmpty() && !ED_URL.text().trimmed().isEmpty();
    Push_add.setEnabled(filled);
    Push_Edit.setEnabled(filled && LB_HyperLinks.listIndex() >= 0);
}

int Dlg_Hyperlinks::rowNamed(const QString &name, int except) const
{
    for (int r = 0; r < LB_HyperLinks.rowCount(); ++r)
        if (r != except && LB_HyperLinks.cell(r, 0).compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

void Dlg_Hyperlinks::add()
{
    const QString name = ED_Name.text().trimmed();
    // A name already in the list, in any letter case, is refused with a beep: "Home" blocks
    // "home".
    if (rowNamed(name, -1) >= 0) {
        m_main.presenter().beep();
        return;
    }
    const int row = LB_HyperLinks.addRow({name, ED_URL.text().trimmed()});
    LB_HyperLinks.setListIndex(row);
    // Clearing the fields runs fieldsChanged, which disables Add until new text is typed.
    ED_Name.setText(QString());
    ED_URL.setText(QString());
}

void Dlg_Hyperlinks::edit()
{
    const int row = LB_HyperLinks.listIndex();
    if (row < 0)
        return;
    // The edited row itself is skipped, so a row can be renamed to another letter case of its own
    // name.
    if (rowNamed(ED_Name.text().trimmed(), row) >= 0) {
        m_main.presenter().beep();
        return;
    }
    // As typed: a name may keep a trailing blank, and its tag then needs it.
    LB_HyperLinks.setCell(row, 0, ED_Name.text());
    LB_HyperLinks.setCell(row, 1, ED_URL.text());
    // Dropping the selection empties the fields and disables Remove and Edit.
    LB_HyperLinks.clearSelection();
    selectionChanged();
}

void Dlg_Hyperlinks::removeSelected()
{
    const int row = LB_HyperLinks.listIndex();
    if (row >= 0)
        LB_HyperLinks.removeRow(row);
    LB_HyperLinks.clearSelection();
    selectionChanged();
}

QColor Dlg_Hyperlinks::rowBackground(int row, bool selected)
{
    if (selected)
        return {};
    return row % 2 == 0 ? QColor(237, 243, 254) : QColor(Qt::white);
}

QColor Dlg_Hyperlinks::cellTextColor(int column, const QString &text, bool selected)
{
    if (selected)
        return Qt::white;
    if (column == 1)
        return isLinkAddress(text) ? QColor(0, 0, 255) : QColor(255, 0, 0);
    return Qt::black;
}

bool Dlg_Hyperlinks::cellUnderlined(int column, const QString &text) { return column == 1 && isLinkAddress(text); }

} // namespace qlm
