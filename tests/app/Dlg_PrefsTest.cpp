/*
 * Tests the preferences dialog, opened through Main's menu command with a script that runs while
 * the dialog is shown. Each script reads the controls the dialog filled from Main's fields,
 * changes them and presses OK, Cancel or the defaults button. The tests then check Main's fields
 * and the Preferences file. A clash among tag names keeps the dialog open with an alert and stores
 * nothing.
 */
#include "app/Dlg_AlertSmall.h"
#include "app/Dlg_Prefs.h"
#include "support/MainFixture.h"

using namespace qlm;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

class PrefsDialog : public qlm::test::MainFixture {
protected:
    // Opens the dialog through the menu command and runs the script in it.
    void withDialog(std::function<void(Dlg_Prefs &)> script)
    {
        // The handler must be registered before Menu_Preferences, which opens the dialog it
        // answers.
        presenter.onDialog("Dlg_Prefs", [script](DialogModel &d) { script(static_cast<Dlg_Prefs &>(d)); });
        main->Menu_Preferences();
    }
};

TEST_F(PrefsDialog, ShowsThePreferencesAndStoresThemOnOk)
{
    writeFile(prefsFile("Accounts"), "Ufficio\ta\nCasa\tb\n");
    writeFile(main->Folder_Lists + "/Clienti", "x");
    // The hidden file is left out of the list menu.
    writeFile(main->Folder_Lists + "/.nascosta", "x");
    main->Prefs_DefaultAccount = "Casa";
    // Stored code 50 shows as ISO-8859-15; choosing UTF-8 below stores 24.
    main->Prefs_DefaultCharEncoding = 50;
    main->CustomHeader.append(Main::HeaderRow{"X-Uno", "1"});

    withDialog([&](Dlg_Prefs &d) {
        EXPECT_EQ(d.Popup_Fonts.currentText(), "Monaco");
        EXPECT_EQ(d.PopupSize.currentText(), "10");
        EXPECT_EQ(d.Popup_Encoding.currentText(), "ISO-8859-15 Europe (€)");
        EXPECT_EQ(d.Pop_accounts.currentText(), "Casa");
        EXPECT_EQ(d.Popup_Mailists.listCount(), 3) << "Nessuna, separator, Clienti";
        EXPECT_EQ(d.LB_Tags.rowCount(), 20);
        EXPECT_EQ(d.LB_Tags.cell(0, 0), "Opt1");
        EXPECT_EQ(d.LB_Headers.rowCount(), 1);

        d.Popup_Fonts.setListIndex(d.Popup_Fonts.indexOfText("Times"));
        d.PopupSize.setListIndex(d.PopupSize.indexOfText("14"));
        d.Popup_Encoding.setListIndex(d.Popup_Encoding.indexOfText("UTF-8 Universal Alphabet (Unicode UTF8)"));
        // Index 0 is "Nessuna", which stores an empty default account.
        d.Pop_accounts.setListIndex(0); // "Nessuna"
        d.Popup_Mailists.setListIndex(2);
        // Row 0 of the tag list edits Default_Tag_Opt[1].
        d.LB_Tags.setCell(0, 1, "Citta");
        d.CK_TitleCase.setValue(false);
        d.RB_DeliveryToOther.setValue(true);
        d.ED_DeliveryToOtherAddress.setText("capo@example.org\tresto\ncoda");
        // Pasted text is cut at the first tab.
        EXPECT_EQ(d.ED_DeliveryToOtherAddress.text(), "capo@example.org");
        d.PB_Ok.push();
        EXPECT_FALSE(d.isOpen());
    });

    EXPECT_EQ(main->Prefs_CharType, "Times");
    EXPECT_EQ(main->Prefs_CharSize, 14);
    EXPECT_EQ(main->Prefs_DefaultCharEncoding, 24);
    EXPECT_EQ(main->Prefs_DefaultAccount, "") << "Nessuna stores no account";
    EXPECT_EQ(main->Prefs_DefaultList, "Clienti");
    EXPECT_EQ(main->Default_Tag_Opt[1], "Citta");
    EXPECT_EQ(main->Prefs_Recipients_Titlecase, 0);
    // Choosing delivery to another address turns the report to the sender off.
    EXPECT_EQ(main->Prefs_DeliveryReportToSender, 0);
    EXPECT_EQ(main->Prefs_DeliveryReportToOther, "capo@example.org");
    EXPECT_TRUE(main->RefreshWindow);
    const QString file = QString::fromUtf8(readFile(prefsFile("Preferences")));
    // Each Preferences line is a key ending in "=", a tab, then tab-separated values.
    EXPECT_TRUE(file.contains("Font=\tTimes\n"));
    EXPECT_TRUE(file.contains("OptTags=\tCitta\tOpt2\t"));
    EXPECT_TRUE(file.contains("\\Custom_Headers=\tX-Uno\t1\n"));
}

TEST_F(PrefsDialog, TagNameClashesAreRefused)
{
    struct Case {
        QString first, second, named;
    };
    // The alert quotes the clashing name as typed; when two rows clash it quotes the later row's
    // spelling.
    const Case cases[] = {
        {"nome", "Opt2", "nome"},           // a built-in tag in other letter case
        {"", "", ""},                       // two blank names
        {"Citta", "CITTA", "CITTA"},        // two fields of one name
        {"Settimana dell'anno", "x", "Settimana dell'anno"},
    };
    for (const Case &c : cases) {
        // Reset on each pass, to show that Cancel sets it as well.
        main->RefreshWindow = false;
        bool stillOpen = false;
        withDialog([&](Dlg_Prefs &d) {
            d.LB_Tags.setCell(0, 1, c.first);
            d.LB_Tags.setCell(1, 1, c.second);
            d.PB_Ok.push();
            stillOpen = d.isOpen();
            d.PB_Cancel.push();
        });
        EXPECT_TRUE(stillOpen) << c.named.toStdString();
        // value() gives an empty string when there are no alerts, so the check then fails.
        EXPECT_EQ(presenter.alertMessages.value(presenter.alertMessages.size() - 1),
                  "Il Tag '" + c.named + "' già esiste. Scegli un'altro nome.");
        EXPECT_EQ(main->Default_Tag_Opt[1], "Opt1") << "nothing stored";
        EXPECT_TRUE(main->RefreshWindow) << "either button refreshes the windows";
    }
}

TEST_F(PrefsDialog, DefaultsThenCancelChangesNothing)
{
    // Non-default values are saved first, so any change made by the defaults button would show in
    // the file.
    main->Default_Tag_Opt[3] = "Provincia";
    main->Prefs_DeliveryReport = 0;
    main->Prefs_Save();
    const QByteArray before = readFile(prefsFile("Preferences"));
    withDialog([&](Dlg_Prefs &d) {
        // With the report off, its controls start disabled. The defaults button turns the report
        // on and enables its type menu, while the other-address field stays disabled.
        EXPECT_FALSE(d.Popup_DeliveryReportType.enabled());
        EXPECT_FALSE(d.RB_DeliveryToSender.enabled());
        d.PushButton1.push();
        EXPECT_EQ(d.LB_Tags.cell(2, 1), "Opt3");
        EXPECT_TRUE(d.CK_DeliveryRapport.value());
        EXPECT_TRUE(d.Popup_DeliveryReportType.enabled());
        EXPECT_FALSE(d.ED_DeliveryToOtherAddress.enabled());
        ASSERT_EQ(d.LB_Headers.rowCount(), 1);
        // After defaults, the header list holds one row, X-Mailer with Main's version.
        EXPECT_EQ(d.LB_Headers.cell(0, 0), "X-Mailer");
        EXPECT_EQ(d.LB_Headers.cell(0, 1), main->Prefs_MailerVersion);
        d.PB_Cancel.push();
    });
    EXPECT_EQ(main->Default_Tag_Opt[3], "Provincia");
    EXPECT_EQ(main->Prefs_DeliveryReport, 0);
    EXPECT_EQ(readFile(prefsFile("Preferences")), before);
}

TEST_F(PrefsDialog, HeaderListEditing)
{
    withDialog([&](Dlg_Prefs &d) {
        // Add, Edit and Remove stay disabled until a name and value are present or a row is
        // selected.
        EXPECT_FALSE(d.Push_add.enabled());
        EXPECT_FALSE(d.Push_Edit.enabled());
        EXPECT_FALSE(d.Push_Remove.enabled());
        d.Popup_Headers.setListIndex(d.Popup_Headers.indexOfText("Organization"));
        EXPECT_EQ(d.ED_HeaderName.text(), "Organization");
        EXPECT_FALSE(d.Push_add.enabled()) << "no value yet";
        d.ED_HeaderValue.setText("  ACME ");
        // Places the caret after the two leading spaces, where the chosen tag is inserted in
        // brackets.
        d.ED_HeaderValue.setSelection(2, 0);
        d.PopupMenu1.setListIndex(d.PopupMenu1.indexOfText("Azienda"));
        EXPECT_EQ(d.ED_HeaderValue.text(), "  [Azienda]ACME ");
        ASSERT_TRUE(d.Push_add.enabled());
        d.Push_add.push();
        ASSERT_EQ(d.LB_Headers.rowCount(), 1);
        EXPECT_EQ(d.LB_Headers.cell(0, 1), "[Azienda]ACME") << "added trimmed";

        d.LB_Headers.setListIndex(0);
        EXPECT_EQ(d.ED_HeaderName.text(), "Organization");
        EXPECT_TRUE(d.Push_Edit.enabled());
        EXPECT_TRUE(d.Push_Remove.enabled());
        d.ED_HeaderName.setText(" Comments");
        d.Push_Edit.push();
        // Edit stores the name untrimmed, while Add trimmed the value.
        EXPECT_EQ(d.LB_Headers.cell(0, 0), " Comments") << "edited as typed";
        d.Push_Remove.push();
        EXPECT_EQ(d.LB_Headers.rowCount(), 0);
        EXPECT_EQ(d.ED_HeaderName.text(), "");
        EXPECT_FALSE(d.Push_Remove.enabled());

        // The tag menu offers the recipient tags, the date tags and the 20 names.
        EXPECT_EQ(d.PopupMenu1.listCount(), 5 + 1 + 14 + 1 + 20);
        // Row stepping wraps both ways between rows 0 and 19.
        EXPECT_EQ(Dlg_Prefs::nextTagRow(19, false), 0);
        EXPECT_EQ(Dlg_Prefs::nextTagRow(0, true), 19);
        d.PB_Cancel.push();
    });
}

} // namespace
