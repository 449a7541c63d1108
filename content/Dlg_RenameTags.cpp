/*
 * Lets the user edit the names of the document's twenty optional fields in a two-column list and
 * writes them back on OK. Opening fills the list from the document's Tag_Opt and starts editing
 * the first name. TAB moves the editing round the rows, and the defaults button resets every name
 * to "Opt1" to "Opt20". OK gathers the names and refuses a clash with an alert. Otherwise it
 * stores the names in the document, closes, and has the document rename its tags and menus.
 */
#include "content/Dlg_RenameTags.h"

#include "app/Main.h"
#include "content/TagRenaming.h"
#include "document/Dlg_Mail.h"

namespace qlm {

namespace {
constexpr int Fields = 20;
}

Dlg_RenameTags::Dlg_RenameTags(Dlg_Mail &doc, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_RenameTags"), parent), m_doc(doc)
{
    setTitle(QStringLiteral("Rinomina Tag"));
    width = 360;
    height = 440;
    LB_Tags.setColumnCount(2);
    LB_Tags.setHasHeading(true);
    LB_Tags.setHeadings({QStringLiteral("Tag"), QStringLiteral("Valore")});
    LB_Tags.setColumnWidths(QStringLiteral("80,*"));
    LB_Tags.setColumnType(1, ListBox::CellType::TextField);
    connect(&PB_Ok, &PushButton::action, this, &Dlg_RenameTags::confirm);
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
    connect(&PB_FactorySettings, &PushButton::action, this, &Dlg_RenameTags::factorySettings);
}

void Dlg_RenameTags::onOpen()
{
    LB_Tags.deleteAllRows();
    QList<QStringList> rows;
    for (int k = 1; k <= Fields; ++k)
        rows.append({QStringLiteral("Opt") + QString::number(k), m_doc.Tag_Opt[k]});
    LB_Tags.appendRows(rows);
    LB_Tags.setListIndex(0);
    LB_Tags.editCell(0, 1);
}

bool Dlg_RenameTags::LB_Tags_CellKeyDown(int row, QChar key, bool shift)
{
    if (key != QLatin1Char('\t'))
        return false;
    // The move wraps round both ways: TAB on row 19 goes to row 0, and shift-TAB on row 0 goes to
    // row 19.
    const int next = shift ? (row <= 0 ? Fields - 1 : row - 1) : (row >= Fields - 1 ? 0 : row + 1);
    LB_Tags.setListIndex(next);
    LB_Tags.editCell(next, 1);
    return true;
}

void Dlg_RenameTags::factorySettings()
{
    ListBox::Batch batch(LB_Tags);
    // Only the name column changes here; the document keeps its names until OK.
    for (int n = 0; n < Fields; ++n)
        LB_Tags.setCell(n, 1, QStringLiteral("Opt") + QString::number(n + 1));
}

void Dlg_RenameTags::confirm()
{
    TagRenaming::Names names;
    for (int k = 1; k <= Fields; ++k)
        names[k] = LB_Tags.cell(k - 1, 1);
    // A clash yields the repeated name. The dialog stays open with the user's edits, so they can
    // correct it.
    if (const std::optional<QString> taken = TagRenaming::clash(names)) {
        // The alert beeps as it opens.
        m_doc.main().ShowAlert(QStringLiteral("Il Tag '%' già esiste. Scegli un'altro nome.").replace(QLatin1Char('%'), *taken),
                    false, Main::AlertCaution, this);
        return;
    }
    // Tag_Opt must hold the new names before the update: the renaming reads its old names from the
    // address list's headings and its new ones from Tag_Opt.
    for (int k = 1; k <= Fields; ++k)
        m_doc.Tag_Opt[k] = names[k];
    close();
    m_doc.Interface_UpdateTags(true);
}

} // namespace qlm
