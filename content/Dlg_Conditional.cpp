/*
 * Builds the dialog for composing a conditional statement. The constructor fills the keyword,
 * operator and joiner menus once and routes every menu button through choose, which inserts the
 * chosen item at ED_Message's selection in the form that menu needs. The two field menus are
 * refilled on each activation, so they list the current optional field names. OK hands a statement
 * that is not blank to the insert callback and then closes, while Cancel only closes;
 * keywordHighlights works on its own, from the text alone.
 */
#include "content/Dlg_Conditional.h"

#include "content/ConditionalStatements_v3.h"
#include "content/TagNames.h"

namespace qlm {

namespace {

// BB_CSTags lists these in this order; choose inserts each one followed by a blank.
const char *const kStatementKeywords[] = {"<IF", "<ELSEIF", "<ELSE>", "</IF>"};
const char *const kJoiners[] = {"<AND>", "<OR>"};

} // namespace

// m_fieldNames is kept as a reference, so the array passed in must outlive the dialog, because
// fillFieldMenu reads it again on every activation.
Dlg_Conditional::Dlg_Conditional(const std::array<QString, 21> &fieldNames,
                                 std::function<void(const QString &)> insert, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Conditional"), parent), m_fieldNames(fieldNames), m_insert(std::move(insert))
{
    setTitle(QStringLiteral("Istruzione condizionale"));
    width = 560;
    height = 360;

    for (const char *k : kStatementKeywords)
        BB_CSTags.addRow(QString::fromLatin1(k));
    // Each operator row keeps its operator as the row tag; choose inserts that tag, never the
    // label.
    for (const auto &r : ConditionalStatements_v3::Rules)
        BB_Rule.addRow(QString::fromUtf8(r.label), QString::fromLatin1(r.op));
    for (const char *k : kJoiners)
        BB_Instr.addRow(QString::fromLatin1(k));

    // Each lambda captures its own menu, so choose can tell by address which button fired.
    for (PopupMenu *m : {&BB_CSTags, &BB_CSTag, &BB_Rule, &BB_Instr, &BB_Tag})
        connect(m, &PopupMenu::change, this, [this, m] { choose(*m); });
    connect(&PB_Ok, &PushButton::action, this, &Dlg_Conditional::confirm);
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
}

void Dlg_Conditional::onOpen()
{
    Window_Activate();
    ED_Message.setFocus(true);
}

void Dlg_Conditional::Window_Activate()
{
    fillFieldMenu(BB_CSTag);
    fillFieldMenu(BB_Tag);
}

void Dlg_Conditional::fillFieldMenu(PopupMenu &menu)
{
    menu.deleteAllRows();
    // Reserved recipient tags come first, then a separator, then optional names 1 to 20; entry 0
    // of the array is never listed.
    for (int i = 0; i < TagNames::RecipientTagCount; ++i)
        menu.addRow(QString::fromUtf8(TagNames::Reserved[i]));
    menu.addSeparator();
    for (int k = 1; k <= 20; ++k)
        menu.addRow(m_fieldNames[size_t(k)]);
}

void Dlg_Conditional::choose(PopupMenu &menu)
{
    const int index = menu.listIndex();
    // A negative index means no row is chosen, so nothing is inserted.
    if (index < 0)
        return;
    const QString item = menu.text(index);
    // A menu button has no lasting choice: the same item can be chosen again.
    menu.setListIndex(-1);

    if (&menu == &BB_CSTags) {
        ED_Message.replaceSelection(item + QLatin1Char(' '));
    } else if (&menu == &BB_CSTag) {
        ED_Message.replaceSelection(QStringLiteral("[[") + item + QStringLiteral("]] "));
    } else if (&menu == &BB_Tag) {
        ED_Message.replaceSelection(QLatin1Char('[') + item + QStringLiteral("] "));
    } else if (&menu == &BB_Rule) {
        ED_Message.replaceSelection(menu.rowTag(index).toString() + QStringLiteral(" \"\""));
        // The insert ends with the closing quote, so one step back from selStart puts the caret
        // between the quotes, ready for the constant; choosing ">=" gives `>= ""`.
        ED_Message.setSelection(ED_Message.selStart() - 1, 0); // between the quotes
    } else if (&menu == &BB_Instr) {
        // The joiners only count with a blank on both sides.
        const int at = ED_Message.selStart();
        // At the very start, or right after whitespace, no leading blank is added; with the caret
        // after `"1"` the insert is " <AND> ".
        const bool blankBefore = at == 0 || ED_Message.text().at(at - 1).isSpace();
        ED_Message.replaceSelection((blankBefore ? QString() : QStringLiteral(" ")) + item + QLatin1Char(' '));
    }
}

void Dlg_Conditional::confirm()
{
    const QString statement = ED_Message.text();
    // Blank or whitespace-only statements are dropped, and a missing callback is tolerated; the
    // dialog closes either way.
    if (!statement.trimmed().isEmpty() && m_insert)
        m_insert(statement);
    close();
}

QList<Dlg_Conditional::Highlight> Dlg_Conditional::keywordHighlights(const QString &text)
{
    static const char *const keywords[] = {"<ELSEIF", "<ELSE>", "<IF", "</IF>", "<AND>", "<OR>"};
    QList<Highlight> found;
    // Each '<' is tested against the keywords and the first match is recorded; mid near the end of
    // the text gives a shorter view, so a cut-off keyword never matches.
    for (qsizetype i = text.indexOf(u'<'); i >= 0; i = text.indexOf(u'<', i + 1)) {
        for (const char *k : keywords) {
            const QLatin1StringView kw(k);
            if (QStringView(text).mid(i, kw.size()).compare(kw, Qt::CaseInsensitive) == 0) {
                found.append({int(i), int(kw.size())});
                break;
            }
        }
    }
    return found;
}

} // namespace qlm
