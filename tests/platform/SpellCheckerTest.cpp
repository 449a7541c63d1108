// The words a text is cut into, and the Italian dictionary behind them.
#include "platform/SpellChecker.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qlm;

namespace {

// Turns each span from words into the text it covers, so the cases can be compared as plain
// strings.
QStringList wordsOf(const QString &text)
{
    QStringList out;
    for (const WordSpan &w : SpellChecker::words(text))
        out << text.mid(w.start, w.length);
    return out;
}

TEST(SpellCheckerWords, TextIsCutIntoTheWordsWorthChecking)
{
    struct Case {
        const char *text;
        QStringList words;
    };
    // Taken together, the cases require that an apostrophe, straight or curly, inside a word keeps
    // the word whole, a quote at either end is dropped, and tokens with digits, markup tags,
    // e-mail addresses and web addresses are left out. An empty text must have no words.
    const Case cases[] = {
        {"Gentile [Nome], ecco l'offerta dell’anno!", {"Gentile", "Nome", "ecco", "l'offerta", "dell’anno"}},
        {"'citazione' e apostrofo finale po'", {"citazione", "e", "apostrofo", "finale", "po"}},
        {"Codice A123 valido fino al 31/12", {"Codice", "valido", "fino", "al"}},
        {"<p class=\"x\">Caro <b>cliente</b></p>", {"Caro", "cliente"}},
        {"se a < b allora", {"se", "a", "b", "allora"}},
        {"Scrivi a info@example.com o visita https://example.com/pagina e www.esempio.it.",
         {"Scrivi", "a", "o", "visita", "e"}},
        {"perché più città", {"perché", "più", "città"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wordsOf(QString::fromUtf8(c.text)), c.words) << c.text;

    const QString text = QStringLiteral("Buongiorno a tutti");
    EXPECT_EQ(SpellChecker::wordAt(text, 0), (WordSpan{0, 10}));
    EXPECT_EQ(SpellChecker::wordAt(text, 10), (WordSpan{0, 10})) << "the caret just after a word";
    // Position 13 is the first letter of "tutti", so the span starts there and covers its five
    // letters.
    EXPECT_EQ(SpellChecker::wordAt(text, 13), (WordSpan{13, 5}));
}

class ItalianDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture fails rather than skips when no Italian dictionary is installed, so these
        // tests always run against a real dictionary.
        file = findItalianDictionary(systemDictionaryFolders());
        ASSERT_FALSE(file.isEmpty()) << "hunspell-it missing: run scripts/setup";
        QString error;
        checker = HunspellChecker::open(file, &error);
        ASSERT_NE(checker, nullptr) << error.toStdString();
    }
    QString file;
    std::unique_ptr<HunspellChecker> checker;
};

TEST_F(ItalianDictionary, MarksMisspeltWordsAndOffersCorrections)
{
    const QString text = QStringLiteral("Buongiorno, la spedizzione dell'ordine è partita ieri con il coriere.");
    QStringList wrong;
    for (const WordSpan &w : checker->misspelt(text))
        wrong << text.mid(w.start, w.length);
    EXPECT_EQ(wrong, (QStringList{"spedizzione", "coriere"}));
    EXPECT_TRUE(checker->suggestions("spedizzione").contains("spedizione"));
    EXPECT_TRUE(checker->suggestions("perche").contains(QStringLiteral("perché"))) << "accented guesses";

    const int second = int(text.indexOf("coriere"));
    // nextMisspelt searches from the given position onward: starting one past the first error
    // finds the second one, and starting one past the second finds nothing, which is returned as
    // an empty WordSpan.
    EXPECT_EQ(checker->nextMisspelt(text, int(text.indexOf("spedizzione")) + 1), (WordSpan{second, 7}));
    EXPECT_EQ(checker->nextMisspelt(text, second + 1), WordSpan{});

    // After this call only "spedizzione" is still reported by this checker.
    checker->ignore("coriere");
    EXPECT_EQ(checker->misspelt(text).size(), 1);
    // Another checker of the same dictionary keeps its own ignored words.
    EXPECT_EQ(HunspellChecker::open(file)->misspelt(text).size(), 2);
}

TEST_F(ItalianDictionary, IsFoundInTheFirstFolderThatHasIt)
{
    QTemporaryDir dir;
    const QString own = dir.filePath("own"), empty = dir.filePath("empty");
    QDir().mkpath(empty);
    QDir().mkpath(own);
    // Copies the system dictionary pair under another Italian name, to give a folder of the test's
    // own.
    for (const char *ext : {".dic", ".aff"})
        ASSERT_TRUE(QFile::copy(QFileInfo(file).path() + "/it_IT" + ext, own + "/it_CH" + ext));
    // Folders are searched in the order given, so the empty one is passed over and the copy wins
    // over the system dictionary listed after it; with no dictionary anywhere the result is an
    // empty path.
    EXPECT_EQ(findItalianDictionary({empty, own, QFileInfo(file).path()}), own + "/it_CH.dic");
    EXPECT_EQ(findItalianDictionary({empty}), "");

    // Half a pair is no dictionary.
    QFile::remove(own + "/it_CH.aff");
    EXPECT_EQ(findItalianDictionary({own}), "");
    QString error;
    // Opening the .dic without its .aff must fail, and the error text must name the file.
    EXPECT_EQ(HunspellChecker::open(own + "/it_CH.dic", &error), nullptr);
    EXPECT_TRUE(error.contains("it_CH.dic")) << error.toStdString();
}

} // namespace
