// The spelling commands of the document window: enabled with a dictionary,
// the next misspelt word selected, the dialog's corrections, and checking
// as the user types switched for every window and kept in the preferences.
#include "document/Dlg_Spelling.h"
#include "support/MainFixture.h"


namespace qlm::test {
namespace {

// on tells whether a menu command is enabled after the last EnableMenuItems.
class SpellingCommand : public DocumentFixture {
protected:
    bool on(const char *command) const { return doc->Menus.command(QLatin1String(command)).enabled; }
};

TEST_F(SpellingCommand, ItemsNeedAnInstalledDictionary)
{
    const char *const items[] = {"SpellingMenuSpelling", "SpellingMenuCheckSpelling",
                                 "SpellingMenuCheckSpellingasYouType"};
    // The checks need an installed dictionary; without one the test fails here instead of on every
    // item.
    ASSERT_FALSE(main->SpellingCheckerFile.isEmpty()) << "hunspell-it missing: run scripts/setup";
    doc->EnableMenuItems();
    for (const char *c : items)
        EXPECT_TRUE(on(c)) << c;
    // Checking as the user types starts switched on.
    EXPECT_TRUE(doc->Menus.command(QStringLiteral("SpellingMenuCheckSpellingasYouType")).checked);

    // A program that found no dictionary offers none of them.
    main->SpellingCheckerFile.clear();
    EXPECT_FALSE(doc->Spelling_AsYouType());
    doc->EnableMenuItems();
    for (const char *c : items)
        EXPECT_FALSE(on(c)) << c;
    // Only the spelling items are disabled; the Edit menu's spelling entry stays enabled.
    EXPECT_TRUE(on("EditMenuSpelling"));
}

TEST_F(SpellingCommand, CheckSelectsTheNextMisspeltWordAndStartsOverAtTheEnd)
{
    doc->ED_Subject.setText(QStringLiteral("Sconto imediato per i clienti fedelissmi"));
    doc->Interface_Focus(doc->ED_Subject);
    // The caret is put at the start so the search begins at the first word.
    doc->ED_Subject.setSelection(0, 0);
    // The third check finds no word after "fedelissmi", starts over from the beginning and selects
    // "imediato" again.
    const QStringList expected{"imediato", "fedelissmi", "imediato"};
    for (const QString &word : expected) {
        EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("SpellingMenuCheckSpelling")));
        EXPECT_EQ(doc->ED_Subject.selText(), word);
        EXPECT_EQ(doc->StatusMessage.text(), "Parola non trovata nel dizionario: " + word);
    }
    doc->ED_Subject.setText(QStringLiteral("Sconto immediato per i clienti fedelissimi"));
    doc->Menu_Choose(QStringLiteral("SpellingMenuCheckSpelling"));
    EXPECT_EQ(doc->StatusMessage.text(), "Nessun errore di ortografia.");

    // With no text field in front it checks the body.
    doc->ED_Body.setText(QStringLiteral("Caro clente"));
    // With the From field in front, the check moves the focus to the body and selects the body's
    // misspelt word.
    doc->Interface_Focus(doc->ED_From);
    doc->Menu_Choose(QStringLiteral("SpellingMenuCheckSpelling"));
    EXPECT_TRUE(doc->ED_Body.hasFocus());
    EXPECT_EQ(doc->ED_Body.selText(), "clente");
}

TEST_F(SpellingCommand, TheDialogWalksTheWordsAndCorrectsThem)
{
    doc->ED_Body.setText(QStringLiteral("La spedizzione parte domani con il coriere xyzzyq."));
    doc->Interface_Focus(doc->ED_Body);
    doc->ED_Body.setSelection(0, 0);
    QStringList seen;
    // The dialog is played by script: each Change or Ignore All moves on to the next word, and the
    // words are recorded in seen.
    presenter.onDialog(QStringLiteral("Dlg_Spelling"), [&](DialogModel &m) {
        auto &d = static_cast<Dlg_Spelling &>(m);
        EXPECT_TRUE(main->isSpellingDialogOpen);
        // The first word: the first guess is the correction.
        seen << d.ED_Word.text();
        EXPECT_EQ(doc->ED_Body.selText(), "spedizzione") << "the word shows selected in the field";
        ASSERT_GT(d.LB_Guesses.rowCount(), 0);
        // Finds the row whose guess is "spedizione", or -1 when no row has it, which stops the
        // script at the assertion below.
        const int right = [&] {
            for (int r = 0; r < d.LB_Guesses.rowCount(); ++r)
                if (d.LB_Guesses.cell(r, 0) == "spedizione")
                    return r;
            return -1;
        }();
        ASSERT_GE(right, 0);
        // Choosing a guess copies it into ED_Word, which Change then writes into the body.
        d.LB_Guesses.setListIndex(right);
        EXPECT_EQ(d.ED_Word.text(), "spedizione");
        d.PB_Change.push();
        // The second: corrected by hand.
        seen << d.ED_Word.text();
        d.ED_Word.setText("corriere");
        d.PB_Change.push();
        // The third: ignored for good.
        seen << d.ED_Word.text();
        d.PB_IgnoreAll.push();
        // After Ignore All there is no current word left, and Change is disabled.
        EXPECT_EQ(d.current().length, 0);
        EXPECT_EQ(d.ST_Status.text(), "Nessun altro errore di ortografia.");
        EXPECT_FALSE(d.PB_Change.enabled());
        d.PB_Cancel.push();
    });
    EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("SpellingMenuSpelling")));
    EXPECT_EQ(presenter.shownDialogs, QStringList{"Dlg_Spelling"});
    EXPECT_EQ(seen, (QStringList{"spedizzione", "coriere", "xyzzyq"}));
    EXPECT_EQ(doc->ED_Body.text(), "La spedizione parte domani con il corriere xyzzyq.");
    EXPECT_FALSE(main->isSpellingDialogOpen);
    EXPECT_TRUE(doc->DocHasChanged);
    // An ignored word is no longer reported as misspelt for the rest of the session.
    EXPECT_TRUE(main->spellChecker()->misspelt(QStringLiteral("xyzzyq")).isEmpty()) << "ignored for the session";

    // The last correction is one undo step away.
    doc->Menu_Choose(QStringLiteral("EditUndo"));
    // Undo takes back only the second change; "spedizione" stays corrected.
    EXPECT_EQ(doc->ED_Body.text(), "La spedizione parte domani con il coriere xyzzyq.");
}

TEST_F(SpellingCommand, CheckingAsYouTypeIsOneSwitchForEveryWindowAndKept)
{
    // A second window shows that the switch is shared: turning it off in one window turns it off
    // in both and writes 0 to the preferences file.
    Dlg_Mail *other = main->Document_NewWindow();
    ASSERT_TRUE(doc->Spelling_AsYouType());
    doc->Menu_Choose(QStringLiteral("SpellingMenuCheckSpellingasYouType"));
    EXPECT_EQ(main->Prefs_SpellCheckingAsYouType, 0);
    EXPECT_FALSE(other->Spelling_AsYouType());
    EXPECT_FALSE(other->Menus.command(QStringLiteral("SpellingMenuCheckSpellingasYouType")).checked);
    EXPECT_TRUE(readFile(prefsFile(QStringLiteral("Preferences"))).contains("SpellCheckingAsYouType=\t0"));

    other->Menu_Choose(QStringLiteral("SpellingMenuCheckSpellingasYouType"));
    EXPECT_TRUE(doc->Spelling_AsYouType());
    EXPECT_TRUE(doc->Menus.command(QStringLiteral("SpellingMenuCheckSpellingasYouType")).checked);
    EXPECT_TRUE(readFile(prefsFile(QStringLiteral("Preferences"))).contains("SpellCheckingAsYouType=\t1"));
}

} // namespace
} // namespace qlm::test
