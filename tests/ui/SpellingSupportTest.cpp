// Misspelt words marked in the window's texts, and corrected from their
// contextual menu.
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/SpellingSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace qlm::test {
namespace {

// Adds a reader of the spelling marks to the document fixture, so the tests check what the view
// draws rather than the model's style runs.
class SpellingSupportTest : public DocumentFixture {
protected:
    // The words the view underlines in a rich-text field.
    static QStringList marked(QTextEdit &edit)
    {
        QStringList words;
        // QTextLayout::FormatRange starts count from the start of the block, so each word is cut
        // from its block's text. A range counts only if it is both a spell-check underline and
        // red.
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange &r : b.layout()->formats())
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
                    r.format.underlineColor() == Qt::red)
                    words << b.text().mid(r.start, r.length);
        return words;
    }
};

TEST_F(SpellingSupportTest, MisspeltWordsAreUnderlinedWhileCheckingIsOn)
{
    DocumentWindow window(*doc);
    auto *body = window.findChild<QTextEdit *>(QStringLiteral("ED_Body"));
    auto *signature = window.findChild<QTextEdit *>(QStringLiteral("ED_Signature"));
    ASSERT_TRUE(body && signature);
    QCoreApplication::processEvents(); // the marks start once the window is up

    // "\r" is the model's line break, so the body becomes two blocks with one marked word in each,
    // read in document order.
    doc->ED_Body.setText(QStringLiteral("Buongiorno, la spedizzione è partita.\rA presto dal coriere"));
    doc->ED_Signature.setText(QStringLiteral("Ufficio vendte"));
    EXPECT_EQ(marked(*body), (QStringList{"spedizzione", "coriere"}));
    EXPECT_EQ(marked(*signature), QStringList{"vendte"});
    EXPECT_EQ(doc->ED_Body.styleRuns().size(), 1) << "the marks are the view's, not the text's styles";

    // Typing a correction takes the mark away.
    doc->ED_Body.setText(QStringLiteral("Buongiorno, la spedizione è partita."));
    EXPECT_TRUE(marked(*body).isEmpty());

    // Switched off in any window, the marks go from every one.
    doc->ED_Body.setText(QStringLiteral("la spedizzione"));
    // The command is a toggle: this choice turns checking off for every window, and the second
    // choice below turns it on again.
    doc->Menu_Choose(QStringLiteral("SpellingMenuCheckSpellingasYouType"));
    EXPECT_TRUE(marked(*body).isEmpty());
    EXPECT_TRUE(marked(*signature).isEmpty());
    doc->Menu_Choose(QStringLiteral("SpellingMenuCheckSpellingasYouType"));
    EXPECT_EQ(marked(*body), QStringList{"spedizzione"});
}

TEST_F(SpellingSupportTest, TheContextualMenuOffersTheCorrections)
{
    DocumentWindow window(*doc);
    doc->ED_Body.setText(QStringLiteral("Caro clente, grazie"));
    doc->Interface_Focus(doc->ED_Body);

    QMenu correct;
    auto *copy = correct.addAction(QStringLiteral("Copia"));
    // Position 2 falls inside "Caro", which is spelt right, so only the Copia item may remain.
    ui::addSpellingItems(correct, copy, *doc, doc->ED_Body, 2, {});
    EXPECT_EQ(correct.actions(), QList<QAction *>{copy}) << "a word spelt right offers nothing";

    QMenu menu;
    copy = menu.addAction(QStringLiteral("Copia"));
    bool redrawn = false;
    // Position 7 falls inside "clente", which spans positions 5 to 10.
    ui::addSpellingItems(menu, copy, *doc, doc->ED_Body, 7, [&] { redrawn = true; });
    QStringList guesses;
    QAction *cliente = nullptr;
    // The guesses are gathered so that a failing assertion can list what was offered.
    for (QAction *a : menu.actions())
        if (a->objectName() == QLatin1String("SpellingGuess")) {
            guesses << a->text();
            if (a->text() == QLatin1String("cliente"))
                cliente = a;
        }
    ASSERT_NE(cliente, nullptr) << guesses.join(',').toStdString();
    EXPECT_EQ(menu.actions().last(), copy) << "the spelling items come first";
    cliente->trigger();
    EXPECT_EQ(doc->ED_Body.text(), "Caro cliente, grazie");
    EXPECT_TRUE(doc->DocHasChanged);

    // "Ignora sempre" accepts the word from then on.
    doc->ED_Body.setText(QStringLiteral("Caro Xqzwy"));
    QMenu ignoreMenu;
    // Position 6 falls inside "Xqzwy", which spans positions 5 to 9. With a null anchor the items
    // have nothing to precede.
    ui::addSpellingItems(ignoreMenu, nullptr, *doc, doc->ED_Body, 6, [&] { redrawn = true; });
    QAction *ignore = ignoreMenu.findChild<QAction *>(QStringLiteral("SpellingIgnore"));
    ASSERT_NE(ignore, nullptr);
    ignore->trigger();
    EXPECT_TRUE(redrawn);
    QMenu after;
    ui::addSpellingItems(after, nullptr, *doc, doc->ED_Body, 6, {});
    // Once the word is ignored nothing is offered, and with no anchor the menu stays wholly empty.
    EXPECT_TRUE(after.actions().isEmpty());
}

} // namespace
} // namespace qlm::test
