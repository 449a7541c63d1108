// Named hyperlinks: the merge of their tags and the submenu that inserts them.
#include "app/Hyperlinks.h"

#include "app/Main.h"
#include "app/Dlg_Hyperlinks.h"
#include "document/Dlg_Mail.h"

namespace qlm {

namespace {

// Label of the last item. Its tag is EditTag, not a name.
const QString kEditItem = QStringLiteral("Modifica...");

// For the name "Sito" this gives "<<Sito>>". The same form is inserted into the body and searched
// for when merging.
QString hyperlinkTag(const QString &name) { return QStringLiteral("<<") + name + QStringLiteral(">>"); }

} // namespace

QString Main::HyperlinkTagsMerge(const QString &text, bool html) const
{
    // Nothing to do when no hyperlinks are defined, or when the text has no "<<" that could start
    // a tag.
    if (HyperLinks_Number < 0 || !text.contains(QLatin1String("<<")))
        return text;
    QString result = text;
    const auto merge = [&](const MenuItem &item) {
        const QString address = item.tag.toString();
        // Nothing is escaped: names and addresses go into the HTML as typed.
        const QString replacement =
            html ? QStringLiteral("<A HREF=\"") + address + QStringLiteral("\">") + item.text + QStringLiteral("</A>")
                 : address;
        // Replaces every occurrence, ignoring letter case, so "<<sito>>" also matches a hyperlink
        // named "Sito".
        result.replace(hyperlinkTag(item.text), replacement, Qt::CaseInsensitive);
    };
    merge(HyperlinksBase);
    // Bounded both by the count and by the list's real size, so a count larger than the list
    // cannot index past its end.
    for (int n = 1; n <= HyperLinks_Number && n < HyperlinksMenuItem.size(); ++n)
        merge(HyperlinksMenuItem.at(n));
    return result;
}

void Main::Hyperlinks_ShowDialog()
{
    Dlg_Hyperlinks dlg(*this);
    ShowDialog(dlg, MailDlg.data(), true);
}

cHyperlinksMenu::cHyperlinksMenu(Main &main) : Menu(QStringLiteral("EditInsertHyperLink")), m_main(main)
{
    // Main is still being built: its hyperlinks are read on the first refresh.
    connect(&main, &Main::menusNeedUpdate, this, &cHyperlinksMenu::Interface_Refresh);
    connect(this, &Menu::action, this, &cHyperlinksMenu::Item_Action);
}

void cHyperlinksMenu::Interface_Refresh()
{
    // Hyperlink items are enabled only while a document exists and its body has the focus, because
    // the action inserts at the body's selection.
    const bool bodyFocused = m_main.MailDlg && m_main.MailDlg->ED_Body.hasFocus();
    const bool none = m_main.HyperLinks_Number < 0;
    QList<MenuItem> items;
    const MenuItem &base = m_main.HyperlinksBase;
    items.append(
        MenuItem{base.text, none ? QVariant() : QVariant(base.text), QString(), true, bodyFocused && !none, false});
    for (int n = 1; n <= m_main.HyperLinks_Number && n < m_main.HyperlinksMenuItem.size(); ++n) {
        const MenuItem &h = m_main.HyperlinksMenuItem.at(n);
        items.append(MenuItem{h.text, h.text, QString(), true, bodyFocused, false});
    }
    items.append(MenuItem{kEditItem, cHyperlinksMenu::EditTag, QString(), true, true, false});
    setItems(items);
}

void cHyperlinksMenu::Item_Action(const QVariant &tag)
{
    // The int EditTag is told apart from hyperlink names by the variant's type, so a hyperlink
    // named "-1" still inserts a tag.
    if (tag.typeId() == QMetaType::Int && tag.toInt() == EditTag) {
        m_main.Hyperlinks_ShowDialog();
        return;
    }
    Dlg_Mail *doc = m_main.MailDlg;
    if (!doc || tag.typeId() != QMetaType::QString)
        return;
    doc->ED_Body.replaceSelection(hyperlinkTag(tag.toString()));
    // Inserting a tag marks the document as changed so it counts as unsaved.
    doc->DocHasChanged = true;
}

} // namespace qlm
