/*
 * Adds spelling support to a document window's text fields: underlines misspelt words while typing
 * and puts guesses and an "ignore always" item on top of each field's contextual menu. The message
 * body and the signature get a SpellingHighlighter on their text documents; the subject line edit
 * gets its marks through an input-method event. attachSpelling wires all of this once, finding the
 * widgets by the fields' object names, and shares one redraw callback that refreshes every mark
 * after a word is ignored. Underlining follows the document's Spelling_AsYouType and is checked
 * again whenever Main asks for the menus to be updated.
 */
#include "ui/SpellingSupport.h"

#include "app/Main.h"
#include "document/Dlg_Mail.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>

namespace qlm::ui {

namespace {

// Null when the document is gone, checking as you type is off, or Main has no checker; callers
// then draw no marks.
SpellChecker *checkerOf(Dlg_Mail *doc)
{
    return doc && doc->Spelling_AsYouType() ? doc->main().spellChecker() : nullptr;
}

// The field's contextual menu: the standard one with the spelling items on top.
void showMenu(QMenu *menu, Dlg_Mail &doc, TextField &field, int position, const QPoint &global,
              const std::function<void()> &ignored)
{
    // The spelling items go before the first standard item; with an empty menu before is null and
    // they are appended.
    const QList<QAction *> actions = menu->actions();
    addSpellingItems(*menu, actions.isEmpty() ? nullptr : actions.first(), doc, field, position, ignored);
    menu->exec(global);
    // exec blocks until the menu closes; the menu came from createStandardContextMenu and belongs
    // to the caller.
    delete menu;
}

} // namespace

SpellingHighlighter::SpellingHighlighter(Dlg_Mail &doc, QTextDocument *document)
    : QSyntaxHighlighter(document), m_doc(&doc), m_on(doc.Spelling_AsYouType())
{
    // The menu item switches checking for every window.
    connect(&doc.main(), &Main::menusNeedUpdate, this, [this] {
        // Only a real change of the setting costs a rehighlight of the whole document.
        const bool on = m_doc && m_doc->Spelling_AsYouType();
        if (on != m_on) {
            m_on = on;
            rehighlight();
        }
    });
}

QTextCharFormat SpellingHighlighter::misspeltFormat()
{
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    f.setUnderlineColor(Qt::red);
    return f;
}

void SpellingHighlighter::highlightBlock(const QString &text)
{
    // The spans misspelt returns count from the start of this block, as setFormat expects.
    if (!m_on || text.isEmpty())
        return;
    if (SpellChecker *checker = checkerOf(m_doc)) {
        const QTextCharFormat f = misspeltFormat();
        for (const WordSpan &w : checker->misspelt(text))
            setFormat(w.start, w.length, f);
    }
}

// The event is sent even with no marks; its empty commit string leaves the text untouched and only
// the formats change.
void markMisspelt(Dlg_Mail &doc, QLineEdit &edit)
{
    // A line edit takes extra formats only through an input-method event;
    // its positions count from the caret.
    QList<QInputMethodEvent::Attribute> marks;
    if (SpellChecker *checker = checkerOf(&doc)) {
        const QTextCharFormat f = SpellingHighlighter::misspeltFormat();
        for (const WordSpan &w : checker->misspelt(edit.text()))
            marks.append({QInputMethodEvent::TextFormat, w.start - edit.cursorPosition(), w.length, f});
    }
    QInputMethodEvent event(QString(), marks);
    QCoreApplication::sendEvent(&edit, &event);
}

void addSpellingItems(QMenu &menu, QAction *before, Dlg_Mail &doc, TextField &field, int position,
                      const std::function<void()> &ignored)
{
    // The checker is asked directly, not through checkerOf, so the menu offers guesses even with
    // checking as you type off.
    SpellChecker *checker = doc.main().spellChecker();
    if (!checker || !field.enabled() || field.readOnly())
        return;
    const WordSpan w = SpellChecker::wordAt(field.text(), position);
    const QString word = field.text().mid(w.start, w.length);
    // Nothing is added for a click outside a word or on a word the checker accepts.
    if (w.length == 0 || !checker->isMisspelt(word))
        return;
    QList<QAction *> items;
    QPointer<Dlg_Mail> docPtr(&doc);
    QPointer<TextField> fieldPtr(&field);
    // At most eight guesses are shown.
    const QStringList guesses = checker->suggestions(word).mid(0, 8);
    for (const QString &guess : guesses) {
        auto *a = new QAction(guess, &menu);
        a->setObjectName(QStringLiteral("SpellingGuess"));
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
        // The span and the word are captured by value, to compare with the field's text when the
        // item is chosen.
        QObject::connect(a, &QAction::triggered, &menu, [docPtr, fieldPtr, w, word, guess] {
            // The text may have changed under an open menu.
            if (docPtr && fieldPtr && fieldPtr->text().mid(w.start, w.length) == word)
                docPtr->Spelling_Replace(*fieldPtr, w.start, w.length, guess);
        });
        items.append(a);
    }
    if (guesses.isEmpty()) {
        auto *none = new QAction(QStringLiteral("Nessun suggerimento"), &menu);
        none->setObjectName(QStringLiteral("SpellingNoGuess"));
        none->setEnabled(false);
        items.append(none);
    }
    auto *ignore = new QAction(QStringLiteral("Ignora sempre"), &menu);
    ignore->setObjectName(QStringLiteral("SpellingIgnore"));
    QObject::connect(ignore, &QAction::triggered, &menu, [docPtr, word, ignored] {
        if (!docPtr)
            return;
        // Both the document and the checker are fetched again, as either may have gone while the
        // menu was open.
        if (SpellChecker *c = docPtr->main().spellChecker())
            c->ignore(word);
        // The caller's callback redraws the marks, so the ignored word loses its underline at
        // once.
        if (ignored)
            ignored();
    });
    items.append(ignore);
    // The separator keeps the spelling items apart from the standard ones below them.
    auto *separator = new QAction(&menu);
    separator->setSeparator(true);
    items.append(separator);
    menu.insertActions(before, items);
}

void attachSpelling(Dlg_Mail &doc, QWidget &window)
{
    QList<SpellingHighlighter *> highlighters;
    // Every highlighter is made before any menu is wired, so the redraw callback below holds them
    // all.
    for (TextField *field : {static_cast<TextField *>(&doc.ED_Body), static_cast<TextField *>(&doc.ED_Signature)}) {
        auto *edit = window.findChild<QTextEdit *>(field->name());
        if (!edit)
            continue;
        highlighters.append(new SpellingHighlighter(doc, edit->document()));
    }
    auto *subject = window.findChild<QLineEdit *>(doc.ED_Subject.name());
    // The list and the subject pointer are copied into the callback; the document is held weakly,
    // as the callback outlives this call.
    const auto redraw = [highlighters, subject, docPtr = QPointer<Dlg_Mail>(&doc)] {
        for (SpellingHighlighter *h : highlighters)
            h->rehighlight();
        if (subject && docPtr)
            markMisspelt(*docPtr, *subject);
    };

    for (TextField *field : {static_cast<TextField *>(&doc.ED_Body), static_cast<TextField *>(&doc.ED_Signature)}) {
        auto *edit = window.findChild<QTextEdit *>(field->name());
        if (!edit)
            continue;
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(edit, &QWidget::customContextMenuRequested, edit,
                         [&doc, field, edit, redraw](const QPoint &pos) {
                             // For a QTextEdit the requested position is in viewport coordinates,
                             // hence cursorForPosition and the viewport's mapToGlobal.
                             showMenu(edit->createStandardContextMenu(pos), doc, *field,
                                      edit->cursorForPosition(pos).position(), edit->viewport()->mapToGlobal(pos),
                                      redraw);
                         });
    }
    if (subject) {
        subject->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(subject, &QWidget::customContextMenuRequested, subject, [&doc, subject, redraw](const QPoint &pos) {
            showMenu(subject->createStandardContextMenu(), doc, doc.ED_Subject, subject->cursorPositionAt(pos),
                     subject->mapToGlobal(pos), redraw);
        });
        // The subject is marked again on each text change and each menu update, and once now for
        // its first text.
        const auto mark = [&doc, subject] { markMisspelt(doc, *subject); };
        QObject::connect(subject, &QLineEdit::textChanged, subject, mark);
        QObject::connect(&doc.main(), &Main::menusNeedUpdate, subject, mark);
        mark();
    }
}

} // namespace qlm::ui
