/*
 * Drives the mail document window's account and subject-prefix menus through a test fixture, then
 * checks what ends up in the Accounts and Prefixes preference files. Each test opens a document
 * from Main and picks menu entries by their text, as a user would. Any dialog an action raises is
 * scripted by a handler registered on the presenter before the choice that opens it. Presets are
 * tab-separated lines of twenty fields. The tests check how short, odd and older lines are read,
 * that a typed password stays out of the file, and how update, replace and remove rewrite it. The
 * last test uses the save-preset dialog on its own Main.
 */
#include "app/PresetDialogs.h"
#include "support/MainFixture.h"
#include "support/StandInKeyring.h"

using namespace qlm;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

class AccountPresets : public qlm::test::MainFixture {
protected:
    // Each call opens a new document window. Several tests keep two windows open to check what one
    // reads back of the other's saves.
    Dlg_Mail *openDocument() { return main->Document_NewWindow(); }

    // Splits on newline only and drops empty pieces, so a trailing newline or a blank line adds no
    // entry.
    QStringList accountLines() const
    {
        return QString::fromUtf8(readFile(prefsFile("Accounts"))).split('\n', Qt::SkipEmptyParts);
    }

    // Chooses an entry of Pop_accounts by its text, as the user would.
    static void choose(Dlg_Mail *doc, const QString &text)
    {
        // A text missing from the menu makes indexOfText give -1, and that -1 is passed on to
        // setListIndex unchanged.
        doc->Pop_accounts.setListIndex(doc->Pop_accounts.indexOfText(text));
    }

    // Scripts the next Dlg_NewAccount: it types the name and presses OK. It must be called before
    // the menu choice that opens that dialog.
    void nameNextAccount(const QString &name)
    {
        // The name is captured by value because the handler runs later, after this call has
        // returned.
        presenter.onDialog("Dlg_NewAccount", [name](DialogModel &d) {
            auto &dlg = static_cast<Dlg_NewAccount &>(d);
            dlg.Ed_AccountName.setText(name);
            dlg.PB_Ok.push();
        });
    }
};

// One Accounts line: the fields joined by tabs, with no line end.
QString presetLine(const QStringList &fields) { return fields.join('\t'); }

// With no preference files, a first document writes an empty Accounts file and a Prefixes file of
// four defaults, and builds both menus from them.
TEST_F(AccountPresets, FilesAreCreatedOnFirstOpen)
{
    Dlg_Mail *doc = openDocument();
    EXPECT_EQ(readFile(prefsFile("Accounts")), QByteArray());
    EXPECT_EQ(readFile(prefsFile("Prefixes")),
              QByteArray("News\t[News]\nAnnuncio\t[Ann]\nInformazioni\t[Info]\nPress Release\t[PR]\n"));
    // Separators are recorded as "-", so the whole layout, the two command entries after the
    // separator included, is compared in one list.
    QStringList items;
    for (int i = 0; i < doc->Menu_Subject.listCount(); ++i)
        items << (doc->Menu_Subject.isSeparator(i) ? "-" : doc->Menu_Subject.text(i));
    EXPECT_EQ(items, (QStringList{"News", "Annuncio", "Informazioni", "Press Release", "-",
                                  "Crea un nuovo prefisso...", "Rimuovi il Prefisso attuale"}));
    // With no presets the account menu holds only its three fixed entries, and none of them is
    // chosen.
    EXPECT_EQ(doc->Pop_accounts.listCount(), 3);
    EXPECT_EQ(doc->Pop_accounts.listIndex(), -1);
}

TEST_F(AccountPresets, ChoosingAPresetFillsTheControls)
{
    // In the file, QChar(1) separates the lines of a signature; reading turns each one into a
    // carriage return, as checked below.
    const QString sig = QString("Mario Rossi") + QChar(1) + "Ufficio vendite" + QChar(1) + "ACME";
    // Three presets separated by a blank "\r\n" line and a lone "\r". The blank line adds nothing
    // and the lone "\r" still ends a line, so the menu shows three presets plus the three fixed
    // entries.
    writeFile(prefsFile("Accounts"),
              (presetLine({"Ufficio", "acct", "smtp.example.org:587", "news@example.org", "reply@example.org",
                           "ACME News", sig, "3", "pop.example.org", "pw-in-file", "4", "utente", "2", "2",
                           "Clienti", "0", "51", "5", "2", "2"}) +
               "\r\n\r\n" + presetLine({"Breve", "solo"}) + "\r" +
               presetLine({"Strano", "x", "", "", "", "", "", "7", "", "", "abc", "", "99", "9", "", "", "", "1", "",
                           "x"}) +
               "\n")
                  .toUtf8());
    Dlg_Mail *doc = openDocument();
    ASSERT_EQ(doc->Pop_accounts.listCount(), 6);

    choose(doc, "Ufficio");
    EXPECT_EQ(doc->CurrentAccount, "Ufficio");
    // Rows count presets from zero in file order.
    EXPECT_EQ(doc->CurrentAccountRow, 0);
    EXPECT_EQ(doc->ED_AccountID.text(), "acct");
    EXPECT_EQ(doc->ED_SMTPHostAdress.text(), "smtp.example.org:587");
    EXPECT_EQ(doc->ED_Signature.text(), "Mario Rossi\rUfficio vendite\rACME");
    EXPECT_EQ(doc->PopAuth.currentText(), "APOP");
    EXPECT_EQ(doc->ED_POPPassword.text(), "pw-in-file") << "an older file's password is still read";
    EXPECT_EQ(doc->Popup_Connections.currentText(), "10");
    EXPECT_EQ(doc->Pop_BulkNum.currentText(), "10") << "group code 2";
    EXPECT_EQ(doc->Pop_Precedence.currentText(), "Junk");
    EXPECT_FALSE(doc->CheckCustom.value());
    EXPECT_EQ(doc->Pop_Interval.currentText(), "00:04") << "pause code 51";
    EXPECT_EQ(doc->Popup_SMTPSSL.currentText(), "TLS v1");
    EXPECT_EQ(doc->Popup_ESMTPAuth.currentText(), "MD5 Challenge-Response");
    // Loading a preset changes nothing yet, so Update stays disabled.
    EXPECT_FALSE(doc->Push_Update.enabled());

    // A two-field line: the fields it lacks are cleared or reset to index 0, except the
    // connections menu, which keeps the value the previous preset gave it.
    choose(doc, "Breve"); // fewer than 20 fields
    EXPECT_EQ(doc->ED_AccountID.text(), "solo");
    EXPECT_EQ(doc->ED_From.text(), "");
    EXPECT_EQ(doc->PopAuth.listIndex(), 0);
    EXPECT_EQ(doc->Popup_Connections.currentText(), "10") << "connections keep their value";
    EXPECT_TRUE(doc->CheckCustom.value());
    EXPECT_EQ(doc->Pop_BulkNum.listIndex(), 0);

    // Codes out of range or not numeric fall back to index 0, while group code 99 still selects a
    // named entry.
    choose(doc, "Strano"); // values that select nothing sensible
    EXPECT_EQ(doc->PopAuth.listIndex(), 0);
    EXPECT_EQ(doc->Popup_Connections.listIndex(), 0);
    EXPECT_EQ(doc->Pop_BulkNum.currentText(), "Tutti insieme") << "group code 99";
    EXPECT_EQ(doc->Pop_Precedence.listIndex(), 0);
    EXPECT_EQ(doc->Popup_SMTPSSL.listIndex(), 0) << "the separator is never chosen";
    EXPECT_EQ(doc->Popup_ESMTPAuth.listIndex(), 0);
}

// The preset is saved with all twenty fields, but the password field is left empty; the password
// goes to the secret store under ("account", name).
TEST_F(AccountPresets, NewPresetIsStoredWithoutItsPassword)
{
    Dlg_Mail *doc = openDocument();
    doc->ED_AccountID.setText("acct");
    doc->ED_POPPassword.setText("s3gr3to");
    doc->ED_Signature.setText("riga uno\r\nriga due\rriga tre");
    doc->PopAuth.setListIndex(3);
    // Choosing "300" here is stored as group code 50, checked at f[12].
    doc->Pop_BulkNum.setListIndex(doc->Pop_BulkNum.indexOfText("300"));
    nameNextAccount("Principale");
    // This choice opens Dlg_NewAccount, which the handler registered just above answers.
    choose(doc, "Registra il nuovo Account col nome...");

    EXPECT_EQ(doc->Pop_accounts.currentText(), "Principale");
    EXPECT_EQ(doc->CurrentAccount, "Principale");
    EXPECT_EQ(doc->ED_POPPassword.text(), "s3gr3to") << "the controls stay as they were";
    const QStringList lines = accountLines();
    ASSERT_EQ(lines.size(), 1);
    const QStringList f = lines[0].split('\t');
    ASSERT_EQ(f.size(), 20);
    EXPECT_EQ(f[0], "Principale");
    // A "\r\n" and a lone "\r" each become one QChar(1), so three typed lines give three pieces.
    EXPECT_EQ(f[6], QString("riga uno") + QChar(1) + "riga due" + QChar(1) + "riga tre");
    EXPECT_EQ(f[7], "3");
    EXPECT_EQ(f[9], "") << "no password in the file";
    EXPECT_EQ(f[12], "50");
    EXPECT_FALSE(readFile(prefsFile("Accounts")).contains("s3gr3to"));
    // A missing secret reads as an empty string here, which fails the comparison.
    EXPECT_EQ(secrets->read("account", "Principale").value_or(""), "s3gr3to");
    // Kept in memory only: the user is told once.
    EXPECT_TRUE(doc->StatusMessage.text().contains("password"));

    // Another window reads the preset back with its password.
    Dlg_Mail *other = openDocument();
    // The new window fills in the password from the secret store, since the file holds none.
    choose(other, "Principale");
    EXPECT_EQ(other->ED_POPPassword.text(), "s3gr3to");
    EXPECT_EQ(other->PopAuth.currentText(), "APOP");
    EXPECT_EQ(other->ED_Signature.text(), "riga uno\rriga due\rriga tre");
}

// An older file's password moves to a lasting keyring; with none, it stays
// in the file rather than living in memory until the program exits.
TEST_F(AccountPresets, OlderFilePasswordLeavesTheFileOnlyForALastingKeyring)
{
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "a keyring" : "no keyring");
        start();
        // Points at whichever store this pass uses, so the checks below read the store Main writes
        // to.
        SecretStore *store = secrets;
        if (keyring) {
            auto own = std::make_unique<qlm::test::StandInKeyring>(false);
            store = own.get();
            // Main takes ownership of the keyring; store keeps a raw pointer into it.
            main->setSecretStore(std::move(own));
        }
        // An older line that still carries a plain password in field 9.
        writeFile(prefsFile("Accounts"),
                  presetLine({"Vecchio", "a", "h", "f", "", "", "", "2", "", "chiaro", "3", "u", "0", "0", "", "1", "0",
                              "0", "0", "0"})
                      .toUtf8());
        Dlg_Mail *doc = openDocument();
        choose(doc, "Vecchio");
        // Any edit enables Update; pushing it rewrites the preset and disables Update again.
        doc->ED_From.setText("nuovo@example.org");
        EXPECT_TRUE(doc->Push_Update.enabled());
        doc->Push_Update.push();
        EXPECT_FALSE(doc->Push_Update.enabled());
        const QByteArray file = readFile(prefsFile("Accounts"));
        EXPECT_TRUE(file.contains("nuovo@example.org"));
        // The password leaves the file only when a lasting keyring is present, yet the store holds
        // it in both passes.
        EXPECT_EQ(file.contains("\tchiaro\t"), !keyring);
        EXPECT_EQ(store->read("account", "Vecchio").value_or(""), "chiaro");
        // Only without a keyring does the status line say the password stays in the file.
        EXPECT_EQ(doc->StatusMessage.text().contains("resta scritta nel file degli account"), !keyring);

        // A password typed for a new preset still never goes into the file.
        doc->ED_POPPassword.setText("digitata");
        nameNextAccount("Nuovo");
        choose(doc, "Registra il nuovo Account col nome...");
        EXPECT_FALSE(readFile(prefsFile("Accounts")).contains("digitata"));
        // Saving another preset rewrites the whole file, and the older password survives in it
        // only in the no-keyring pass.
        EXPECT_EQ(readFile(prefsFile("Accounts")).contains("\tchiaro\t"), !keyring);

        // The next run of the program reads the kept password back.
        if (!keyring) {
            // A new start() stands for the next run of the program. The password is read back from
            // the file, where it was kept.
            start();
            Dlg_Mail *again = openDocument();
            choose(again, "Vecchio");
            EXPECT_EQ(again->ED_POPPassword.text(), "chiaro");
        }
    }
}

// Cancelling the name dialog leaves the file byte for byte as it was, and leaves the menu
// unchanged and unselected.
TEST_F(AccountPresets, CancelledNewPresetChangesNothing)
{
    Dlg_Mail *doc = openDocument();
    const QByteArray before = readFile(prefsFile("Accounts"));
    presenter.onDialog("Dlg_NewAccount", [](DialogModel &d) {
        auto &dlg = static_cast<Dlg_NewAccount &>(d);
        dlg.Ed_AccountName.setText("quasi");
        dlg.PB_Cancel.push();
    });
    choose(doc, "Registra il nuovo Account col nome...");
    EXPECT_EQ(readFile(prefsFile("Accounts")), before);
    EXPECT_EQ(doc->Pop_accounts.listIndex(), -1);
    EXPECT_EQ(doc->Pop_accounts.listCount(), 3);
}

TEST_F(AccountPresets, UpdateMovesThePresetToTheEndAndRemoveClearsTheControls)
{
    writeFile(prefsFile("Accounts"), "Primo\ta\nSecondo\tb\nTerzo\tc\n");
    Dlg_Mail *doc = openDocument();
    choose(doc, "Primo");
    EXPECT_FALSE(doc->Push_Update.enabled());
    // Text pasted into this one-line field is cut at the first tab or line break.
    doc->ED_SMTPHostAdress.setText("mail.example.org\tcoda\r\naltro"); // a pasted value
    EXPECT_EQ(doc->ED_SMTPHostAdress.text(), "mail.example.org");
    // The edit marks the document changed and enables Update.
    EXPECT_TRUE(doc->DocHasChanged);
    ASSERT_TRUE(doc->Push_Update.enabled());
    doc->Push_Update.push();
    const QStringList lines = accountLines();
    ASSERT_EQ(lines.size(), 3);
    // The updated preset now sits on the last line of the file.
    EXPECT_TRUE(lines[2].startsWith("Primo\ta\tmail.example.org\t"));
    EXPECT_EQ(doc->Pop_accounts.text(0), "Primo") << "the menu keeps its order until the next load";

    // Removing asks first; a cancelled question keeps everything.
    presenter.onDialog("Dlg_AlertDeleteAccount", [](DialogModel &d) {
        static_cast<Dlg_AlertDeleteAccount &>(d).PB_Cancel.push();
    });
    choose(doc, "Rimuovi l'Account corrente");
    EXPECT_EQ(doc->Pop_accounts.listIndex(), 0);
    EXPECT_EQ(doc->ED_SMTPHostAdress.text(), "mail.example.org") << "the controls keep unsaved edits";
    EXPECT_EQ(accountLines().size(), 3);

    // Connections and group size are set before removing, to see which controls removal resets:
    // connections go back to "2", while group size is kept.
    doc->Popup_Connections.setListIndex(6);
    doc->Pop_BulkNum.setListIndex(4);
    presenter.onDialog("Dlg_AlertDeleteAccount", [](DialogModel &d) {
        static_cast<Dlg_AlertDeleteAccount &>(d).PB_Ok.push();
    });
    choose(doc, "Rimuovi l'Account corrente");
    EXPECT_EQ(doc->CurrentAccountRow, -1);
    EXPECT_EQ(doc->Pop_accounts.listIndex(), -1);
    // Two presets are left, plus the three fixed entries.
    EXPECT_EQ(doc->Pop_accounts.listCount(), 5);
    EXPECT_EQ(doc->ED_SMTPHostAdress.text(), "");
    EXPECT_EQ(doc->Popup_Connections.currentText(), "2");
    EXPECT_EQ(doc->Pop_BulkNum.listIndex(), 4) << "group size is kept";
    EXPECT_TRUE(doc->CheckCustom.value());
    EXPECT_EQ(accountLines(), (QStringList{"Secondo\tb", "Terzo\tc"}));

    // With no current preset, removing only beeps.
    const int beeps = presenter.beeps;
    choose(doc, "Rimuovi l'Account corrente");
    EXPECT_EQ(presenter.beeps, beeps + 1);
    EXPECT_EQ(doc->Pop_accounts.listIndex(), -1);
}

// A name already in the menu, in any letter case, is asked about first and
// never listed twice.
TEST_F(AccountPresets, NewPresetUnderATakenNameAsksBeforeReplacing)
{
    // Each case types a name that clashes with "Ufficio": one in other letter case, and one whose
    // tab cuts it down to "Ufficio".
    struct Case {
        const char *typed;
        bool replace;
    };
    const Case cases[] = {{"UFFICIO", true}, {"ufficio", false}, {"Ufficio\tcoda", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        writeFile(prefsFile("Accounts"), "Ufficio\tvecchio\nAltro\tb\n");
        Dlg_Mail *doc = openDocument();
        choose(doc, "Altro");
        doc->ED_AccountID.setText("nuovo");
        nameNextAccount(c.typed);
        QString asked;
        // Records the question and its button captions, then answers per case. It is captured by
        // reference, since it runs during the choose() call below.
        presenter.onDialog("Dlg_AlertReplaceAccount", [&](DialogModel &d) {
            auto &dlg = static_cast<Dlg_AlertReplaceAccount &>(d);
            asked = dlg.ST_Message.text() + " | " + dlg.PB_Ok.caption() + " | " + dlg.PB_Cancel.caption();
            (c.replace ? dlg.PB_Ok : dlg.PB_Cancel).push();
        });
        choose(doc, "Registra il nuovo Account col nome...");

        EXPECT_EQ(asked, "Esiste già un account con questo nome. Vuoi sostituirlo? | Sostituisci | Annulla");
        QStringList names;
        // The last three entries are the fixed ones, so only preset names are collected.
        for (int i = 0; i < doc->Pop_accounts.listCount() - 3; ++i)
            names << doc->Pop_accounts.text(i);
        EXPECT_EQ(names, (QStringList{"Ufficio", "Altro"}));
        if (c.replace) {
            EXPECT_EQ(accountLines().size(), 2);
            // A replaced preset keeps the spelling already in the menu, whatever case was typed.
            EXPECT_TRUE(accountLines().value(0).startsWith("Ufficio\tnuovo\t")) << accountLines().join(" / ").toStdString();
            EXPECT_EQ(doc->Pop_accounts.currentText(), "Ufficio");
            EXPECT_EQ(doc->CurrentAccount, "Ufficio");
            EXPECT_EQ(doc->ED_AccountID.text(), "nuovo");
        } else {
            EXPECT_EQ(accountLines(), (QStringList{"Ufficio\tvecchio", "Altro\tb"}));
            EXPECT_EQ(doc->Pop_accounts.currentText(), "Altro") << "the preset chosen before stays chosen";
        }
        // Whichever answer is given, Update ends disabled.
        EXPECT_FALSE(doc->Push_Update.enabled());
        // What the file holds comes back as one entry per name.
        Dlg_Mail *other = openDocument();
        // A new window reads the file back as two presets plus three fixed entries.
        EXPECT_EQ(other->Pop_accounts.listCount(), 5);
    }
}

// Prefixes come off the front of the subject only, and one without text
// takes nothing off.
TEST_F(AccountPresets, PrefixesNeverChangeTheRestOfTheSubject)
{
    // "Vuoto" has an empty prefix text, so it only strips and never adds.
    writeFile(prefsFile("Prefixes"), "News\t[News]\nVuoto\t\nPress Release\t[PR]\n");
    Dlg_Mail *doc = openDocument();
    struct Case {
        const char *subject;
        const char *chosen;
        const char *expected;
    };
    // Known prefixes are stripped only from the front, in any letter case ("[pr]") and several in
    // a row ("[News] [PR]"). Brackets inside the subject and double spaces are kept.
    const Case cases[] = {
        {"Offerta speciale", "News", "[News] Offerta speciale"},
        {"Offerta  doppia", "Press Release", "[PR] Offerta  doppia"},
        {"Offerta [PR] speciale", "News", "[News] Offerta [PR] speciale"},
        {"[pr] Offerta speciale", "News", "[News] Offerta speciale"},
        {"[News] [PR] Offerta speciale", "Press Release", "[PR] Offerta speciale"},
        {"[News] Offerta speciale", "Vuoto", "Offerta speciale"},
        {"Offerta speciale", "Vuoto", "Offerta speciale"},
    };
    for (const Case &c : cases) {
        doc->ED_Subject.setText(c.subject);
        // Choosing a prefix rewrites the subject at once.
        doc->Menu_Subject.setListIndex(doc->Menu_Subject.indexOfText(c.chosen));
        EXPECT_EQ(doc->ED_Subject.text(), c.expected) << c.subject << " + " << c.chosen;
    }
}

// Choosing a prefix also moves the caret to the end of the subject, focuses it, and records the
// prefix's name and its row among the defaults.
TEST_F(AccountPresets, SubjectPrefixes)
{
    Dlg_Mail *doc = openDocument();
    doc->ED_Subject.setText("[News] Offerte di dicembre");
    doc->Menu_Subject.setListIndex(doc->Menu_Subject.indexOfText("Press Release"));
    EXPECT_EQ(doc->ED_Subject.text(), "[PR] Offerte di dicembre");
    // Choosing the same prefix again strips the old copy before adding it, so it doesn't stack.
    doc->Menu_Subject.setListIndex(doc->Menu_Subject.indexOfText("Press Release"));
    EXPECT_EQ(doc->ED_Subject.text(), "[PR] Offerte di dicembre") << "chosen twice, one prefix";
    EXPECT_EQ(doc->ED_Subject.selStart(), doc->ED_Subject.text().size());
    EXPECT_TRUE(doc->ED_Subject.hasFocus());
    EXPECT_EQ(doc->CurrentPrefix, "Press Release");
    EXPECT_EQ(doc->CurrentPrefixRow, 3);

    // The dialog opens with "[]" prefilled. The new prefix goes to the top of the menu but to the
    // end of the file.
    presenter.onDialog("Dlg_NewPrefix", [](DialogModel &d) {
        auto &dlg = static_cast<Dlg_NewPrefix &>(d);
        EXPECT_EQ(dlg.Ed_Prefix.text(), "[]");
        dlg.Ed_PrefixName.setText("Saldi");
        dlg.Ed_Prefix.setText("[SALDI]");
        dlg.PB_Ok.push();
    });
    doc->Menu_Subject.setListIndex(doc->Menu_Subject.indexOfText("Crea un nuovo prefisso..."));
    EXPECT_EQ(doc->Menu_Subject.text(0), "Saldi");
    EXPECT_TRUE(readFile(prefsFile("Prefixes")).endsWith("Press Release\t[PR]\nSaldi\t[SALDI]\n"));

    // The current prefix moved down with the new entry; removing it takes the right one.
    doc->Menu_Subject.setListIndex(doc->Menu_Subject.indexOfText("Rimuovi il Prefisso attuale"));
    EXPECT_EQ(doc->Menu_Subject.indexOfText("Press Release"), -1);
    EXPECT_NE(doc->Menu_Subject.indexOfText("News"), -1);
    EXPECT_FALSE(readFile(prefsFile("Prefixes")).contains("[PR]"));
    // Removing clears the current prefix.
    EXPECT_EQ(doc->CurrentPrefixRow, -1);
}

// Runs without the fixture, using its own temporary home, presenter and Main.
TEST(PresetDialogs, SavePresetRefusesFourCharacters)
{
    qlm::test::TempHome home;
    qlm::test::ScriptedPresenter presenter;
    Main main(presenter);
    Dlg_SavePreset dlg(main);
    dlg.open();
    for (QChar c : QString("Mio|&/\\ Preset")) {
        const bool taken = dlg.ED_PresetName_KeyDown(c);
        EXPECT_EQ(taken, !QString("|&/\\").contains(c)) << int(c.unicode());
    }
    EXPECT_EQ(dlg.ED_PresetName.text(), "Mio Preset");
    // Pasted text loses the same four characters but keeps its spaces; saving trims them before
    // setting PresetName.
    dlg.ED_PresetName.setText("  a/b|c  "); // pasted
    EXPECT_EQ(dlg.ED_PresetName.text(), "  abc  ");
    dlg.PB_Save.push();
    EXPECT_EQ(main.PresetName, "abc");

    // Cancelling the delete question clears Delete_Presets.
    main.Delete_Presets = true;
    Dlg_AlertDeletePresets del(main);
    del.open();
    del.PB_Cancel.push();
    EXPECT_FALSE(main.Delete_Presets);
    EXPECT_EQ(del.ST_Message.text(), "Vuoi davvero cancellare le opzioni selezionate?");
}

} // namespace
