/*
 * Runs a spell check over one text field and corrects words in place. findNext asks the checker
 * for the next misspelt span, selects it in the field and fills the guesses. Ignore resumes after
 * the word, Ignore All re-searches from its start, and Change writes ED_Word over the span and
 * resumes after the replacement. The field is held by QPointer, so losing it ends the walk.
 */
#include "document/Dlg_Spelling.h"

#include "controls/StyledTextField.h"

namespace qlm {

Dlg_Spelling::Dlg_Spelling(SpellChecker &checker, TextField &field, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Spelling"), parent), m_checker(checker), m_field(&field)
{
    setTitle(QStringLiteral("Ortografia"));
    ST_Word.setText(QStringLiteral("Parola non trovata:"));
    ST_Guesses.setText(QStringLiteral("Suggerimenti:"));
    LB_Guesses.setColumnCount(1);
    // Picking a guess copies it into ED_Word, the text that Change writes.
    connect(&LB_Guesses, &ListBox::change, this, [this] {
        const int row = LB_Guesses.listIndex();
        if (row >= 0)
            ED_Word.setText(LB_Guesses.cell(row, 0));
    });
    connect(&PB_Ignore, &PushButton::action, this, [this] { findNext(m_current.start + m_current.length); });
    connect(&PB_IgnoreAll, &PushButton::action, this, [this] {
        m_checker.ignore(m_field->text().mid(m_current.start, m_current.length));
        // This searches from the word's start, not its end, after the word has been passed to
        // ignore.
        findNext(m_current.start);
    });
    connect(&PB_Change, &PushButton::action, this, &Dlg_Spelling::change);
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
}

void Dlg_Spelling::onOpen()
{
    // The walk starts at the field's current selection start.
    if (m_field)
        findNext(m_field->selStart());
}

void Dlg_Spelling::findNext(int from)
{
    // A vanished field gives an empty span, so the dialog shows that no errors remain.
    m_current = m_field ? m_checker.nextMisspelt(m_field->text(), from) : WordSpan{};
    const bool found = m_current.length > 0;
    LB_Guesses.deleteAllRows();
    if (found) {
        const QString word = m_field->text().mid(m_current.start, m_current.length);
        m_field->setSelection(m_current.start, m_current.length);
        ED_Word.setText(word);
        for (const QString &guess : m_checker.suggestions(word))
            LB_Guesses.addRow({guess});
        ST_Status.setText(LB_Guesses.rowCount() ? QString() : QStringLiteral("Nessun suggerimento."));
    } else {
        ED_Word.setText(QString());
        ST_Status.setText(QStringLiteral("Nessun altro errore di ortografia."));
    }
    // These controls stay enabled only while a word is found.
    for (Control *c : std::initializer_list<Control *>{&ED_Word, &LB_Guesses, &PB_Ignore, &PB_IgnoreAll, &PB_Change})
        c->setEnabled(found);
}

void Dlg_Spelling::change()
{
    if (!m_field || m_current.length == 0)
        return;
    const QString word = ED_Word.text();
    if (beforeChange)
        beforeChange(*m_field);
    // The span is selected again so the replacement lands on the found word, wherever the field's
    // selection is now.
    m_field->setSelection(m_current.start, m_current.length);
    if (auto *styled = qobject_cast<StyledTextField *>(m_field.data()))
        styled->replaceSelection(word);
    else
        m_field->replaceSelection(word);
    // The search resumes after the new text: a 5-letter word at 10 replaced by 7 letters resumes
    // at 17.
    findNext(m_current.start + int(word.size()));
}

} // namespace qlm
