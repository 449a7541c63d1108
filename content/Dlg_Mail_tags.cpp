// Renaming the optional fields: the dialog, the tags already written in the
// document and every place that shows the names.
#include "app/Main.h"
#include "content/Dlg_RenameTags.h"
#include "content/TagRenaming.h"
#include "document/Dlg_Mail.h"

#include <algorithm>

namespace qlm {

namespace {

// The edits are made one by one from the end, so a styled text keeps the
// styles of everything around them.
void renameIn(TextField &field, const TagRenaming::Names &oldNames, const TagRenaming::Names &newNames)
{
    const QList<TagRenaming::Edit> edits = TagRenaming::edits(field.text(), oldNames, newNames);
    if (edits.isEmpty())
        return;
    if (auto *styled = qobject_cast<StyledTextField *>(&field)) {
        for (auto e = edits.crbegin(); e != edits.crend(); ++e)
            styled->replaceText(e->start, e->length, e->text);
    } else {
        field.setText(TagRenaming::rename(field.text(), oldNames, newNames));
    }
}

} // namespace

void Dlg_Mail::_EditRenameTags_Action()
{
    Dlg_RenameTags dialog(*this);
    m_main.ShowDialog(dialog, this, true);
    m_main.RefreshWindow = true;
}

void Dlg_Mail::Interface_RenameTagsInDoc()
{
    // The list's headings still show the names from before the change.
    TagRenaming::Names oldNames;
    for (int k = 1; k <= 20; ++k)
        oldNames[k] = LB_AddrList.heading(ColOpt1 + k - 1);
    const TagRenaming::Names &newNames = Tag_Opt;

    renameIn(ED_Subject, oldNames, newNames);
    // A styled body is left as it is.
    if (PopupFormat.listIndex() != FormatStyled)
        renameIn(ED_Body, oldNames, newNames);
    renameIn(ED_Signature, oldNames, newNames);
    // The application's headers change in memory; they reach the
    // preferences file with its next save.
    for (Main::HeaderRow &row : m_main.CustomHeader)
        row.value = TagRenaming::rename(row.value, oldNames, newNames);
}

void Dlg_Mail::Interface_UpdateTags(bool rename)
{
    if (rename)
        Interface_RenameTagsInDoc();
    Interface_UpdateTagMenus();
    Interface_SetTagNames(Tag_Opt);
    Interface_UpdateSelectorNames();
    EnableMenuItems();
}

} // namespace qlm
