// The document's side of message content: merge tags, the tag menus and
// the conditional statement editor.
#include "app/Main.h"
#include "content/Dlg_Conditional.h"
#include "content/MergeTags.h"
#include "content/TagNames.h"
#include "document/Dlg_Mail.h"

namespace qlm {

namespace {

// The body is styled: its own replaceSelection keeps the style runs.
void replaceSelection(TextField &field, const QString &text)
{
    if (auto *styled = qobject_cast<StyledTextField *>(&field))
        styled->replaceSelection(text);
    else
        field.replaceSelection(text);
}

// Gathers what a merge needs from the document; pointer counts recipients from 1.
MergeTags::Context mergeContext(const Dlg_Mail &doc, const QStringList &recipients, int pointer)
{
    MergeTags::Context c;
    c.optNames = &doc.Tag_Opt;
    c.personalised = doc.SMTP_Custom;
    // hasRecipientLine follows the list alone, so with a pointer outside it the merge still has a
    // line, only an empty one.
    c.hasRecipientLine = !recipients.isEmpty();
    // A pointer outside the collection reads as a line of empty fields.
    if (pointer >= 1 && pointer <= recipients.size())
        c.line = recipients.at(pointer - 1);
    c.deliveryNumber = doc.main().Prefs_DeliveryNumber;
    c.totalRecipients = doc.SMTP_TotalRecipients;
    return c;
}

} // namespace

// Adds one Edit menu item per insert command, using the command string as its tag, before any
// handler is connected.
Dlg_Mail::ContentHandlers::ContentHandlers(Dlg_Mail &doc)
{
    // Runs before the window's own set-up: only the controls above may be
    // touched here.
    for (const TagNames::InsertCommand &c : TagNames::InsertCommands)
        doc.EditMenuTags.append(MenuItem{QString::fromUtf8(c.caption), QString::fromLatin1(c.command), QString(),
                                         true, true, false});
    QObject::connect(&doc.EditMenuTags, &Menu::action, &doc, &Dlg_Mail::EditMenuTags_Action);
    QObject::connect(&doc.PopupTags, &PopupMenu::change, &doc, &Dlg_Mail::PopupTags_Change);
    QObject::connect(&doc.PushConditional, &PushButton::action, &doc, &Dlg_Mail::PushConditional_Action);
    // A focus change in the subject, body or signature recomputes which tag items are enabled; the
    // call below sets the starting state.
    for (TextField *f : {static_cast<TextField *>(&doc.ED_Subject), static_cast<TextField *>(&doc.ED_Body),
                         static_cast<TextField *>(&doc.ED_Signature)})
        QObject::connect(f, &TextField::focusChanged, &doc, &Dlg_Mail::Interface_EnableTagMenuItems);
    doc.Interface_EnableTagMenuItems();
}

QString Dlg_Mail::Mail_ProcessTags(const QString &text, const QStringList &recipients, int pointer) const
{
    return MergeTags::process(text, mergeContext(*this, recipients, pointer));
}

QString Dlg_Mail::Mail_ProcessTags(const QString &text, const QStringList &recipients, int pointer,
                                   const MergeTags::Moment &moment) const
{
    MergeTags::Context c = mergeContext(*this, recipients, pointer);
    c.moment = &moment;
    return MergeTags::process(text, c);
}

// ---------------------------------------------------------------------------
// Tag menus

TextField *Dlg_Mail::Tags_FocusedField() const
{
    for (const TextField *f : {static_cast<const TextField *>(&ED_Subject), static_cast<const TextField *>(&ED_Body),
                               static_cast<const TextField *>(&ED_Signature)})
        if (f->hasFocus())
            return const_cast<TextField *>(f);
    return nullptr;
}

QString Dlg_Mail::Tags_CommandText(const QString &command) const
{
    // Commands from FirstOptCommand on stand for the optional fields: k = i - FirstOptCommand + 1,
    // so the third of them gives Tag_Opt[3]. Any other command uses its caption. An unknown
    // command gives an empty string, which EditMenuTags_Action takes as nothing to insert.
    for (int i = 0; i < int(TagNames::InsertCommands.size()); ++i) {
        const TagNames::InsertCommand &c = TagNames::InsertCommands[i];
        if (command != QLatin1String(c.command))
            continue;
        const int k = i - TagNames::FirstOptCommand + 1;
        const QString name = k >= 1 && k <= 20 ? Tag_Opt[k] : QString::fromUtf8(c.caption);
        return QLatin1Char('[') + name + QLatin1Char(']');
    }
    return {};
}

void Dlg_Mail::EditMenuTags_Action(const QVariant &command)
{
    TextField *field = Tags_FocusedField();
    const QString tag = Tags_CommandText(command.toString());
    // With no focused field or an unknown command, nothing is inserted and the document stays
    // unchanged.
    if (!field || tag.isEmpty())
        return;
    replaceSelection(*field, tag);
    DocHasChanged = true;
}

void Dlg_Mail::PopupTags_Change()
{
    const int index = PopupTags.listIndex();
    if (index < 0)
        return;
    const QString name = PopupTags.text(index);
    // A menu button: nothing stays chosen, so the same entry works again.
    PopupTags.setListIndex(-1);
    // This menu always inserts into the body, whatever field has the focus.
    ED_Body.replaceSelection(QLatin1Char('[') + name + QLatin1Char(']'));
    DocHasChanged = true;
}

void Dlg_Mail::Interface_UpdateTagMenus()
{
    // The optional-field items are renamed in place, and touch makes the menu show the new
    // captions.
    for (int k = 1; k <= 20; ++k)
        EditMenuTags.item(TagNames::FirstOptCommand + k - 1).text = Tag_Opt[k];
    EditMenuTags.touch();

    const auto reserved = [](int i) { return QString::fromUtf8(TagNames::Reserved[i]); };
    PopupTags.deleteAllRows();
    // i runs on through Reserved across the groups, so Reserved must hold the recipient tags, then
    // the date and time tags, then the counter tags, one after another; the optional names sit
    // between the last two groups.
    int i = 0;
    for (; i < TagNames::RecipientTagCount; ++i)
        PopupTags.addRow(reserved(i));
    PopupTags.addSeparator();
    for (int n = 0; n < TagNames::DateTimeTagCount; ++n, ++i)
        PopupTags.addRow(reserved(i));
    PopupTags.addSeparator();
    for (int k = 1; k <= 20; ++k)
        PopupTags.addRow(Tag_Opt[k]);
    PopupTags.addSeparator();
    for (int n = 0; n < TagNames::CounterTagCount; ++n, ++i)
        PopupTags.addRow(reserved(i));
}

void Dlg_Mail::Interface_EnableTagMenuItems()
{
    // Tag items are enabled only while the subject, body or signature has the focus, and touch
    // runs only when some item actually changed.
    const bool on = Tags_FocusedField() != nullptr;
    bool changed = false;
    for (int i = 0; i < EditMenuTags.count(); ++i) {
        if (EditMenuTags.item(i).enabled != on) {
            EditMenuTags.item(i).enabled = on;
            changed = true;
        }
    }
    if (changed)
        EditMenuTags.touch();
}

void Dlg_Mail::PushConditional_Action()
{
    // The dialog is a local that holds a reference to Tag_Opt and a callback capturing this; both
    // are valid only while this method runs.
    Dlg_Conditional dlg(Tag_Opt, [this](const QString &statement) {
        ED_Body.replaceSelection(statement);
        DocHasChanged = true;
    });
    dlg.messageFont = m_main.Prefs_CharType;
    dlg.messageFontSize = m_main.Prefs_CharSize;
    m_main.ShowDialog(dlg, this, true);
}

} // namespace qlm
