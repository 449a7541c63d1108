#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>

#include <functional>

class QLineEdit;
class QMenu;
class QAction;

namespace qlm {
class Dlg_Mail;
class TextField;
}

namespace qlm::ui {

// Marks the misspelt words of a rich-text field with a red wavy underline
// while the document asks for checking as the user types. The marks are
// the view's own: the field's text and styles do not change.
class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellingHighlighter(Dlg_Mail &doc, QTextDocument *document);
    // The look of a misspelt word.
    static QTextCharFormat misspeltFormat();

protected:
    void highlightBlock(const QString &text) override;

private:
    QPointer<Dlg_Mail> m_doc;
    bool m_on = false;
};

// The same marks on a one-line field (a line edit has no text document).
void markMisspelt(Dlg_Mail &doc, QLineEdit &edit);

// The spelling part of a contextual menu, put before `before` (at the end
// for none): the checker's guesses for the misspelt word at `position` of
// the field (choosing one corrects the word), "Ignora sempre", and a
// separator. Nothing when the word is spelt right or no dictionary is
// installed. `ignored` runs after a word was accepted, to redraw the marks.
void addSpellingItems(QMenu &menu, QAction *before, Dlg_Mail &doc, TextField &field, int position,
                      const std::function<void()> &ignored);

// Subject, body and signature of a document window get the marks and the
// suggestions in their contextual menus.
void attachSpelling(Dlg_Mail &doc, QWidget &window);

} // namespace qlm::ui
