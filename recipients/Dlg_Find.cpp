/*
 * Sets up the find dialog. When it opens, the field holds the last search text, all selected, so
 * typing replaces it. "Cerca" stores the typed text in the shared string and "Annulla" empties it,
 * and both then close the dialog.
 */
#include "recipients/Dlg_Find.h"

namespace qlm {

Dlg_Find::Dlg_Find(QString &findString, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Find"), parent), m_findString(findString)
{
    setTitle(QStringLiteral("Cerca"));
    width = 360;
    height = 110;
    ST_Find.setText(QStringLiteral("Cerca:"));
    connect(&PB_Ok, &PushButton::action, this, [this] {
        m_findString = ED_Find.text();
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_findString.clear();
        close();
    });
}

void Dlg_Find::onOpen()
{
    ED_Find.setText(m_findString);
    ED_Find.setSelection(0, int(ED_Find.text().size()));
    ED_Find.setFocus(true);
}

} // namespace qlm
