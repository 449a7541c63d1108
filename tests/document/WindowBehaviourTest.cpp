// What the window offers when: the menu update, activation, page changes,
// the editing controls around a run, undo, styles and test mode.
#include "support/MainFixture.h"

#include <QSignalSpy>

namespace qlm::test {
namespace {

// The fixture adds helpers that put the window into the look of a running send, and take it out
// again, without sending anything.
class WindowBehaviourTest : public DocumentFixture {
protected:
    // A run's visible state without a run: what Mail_Send shows first.
    void enterSending()
    {
        // The MailSend menu item takes its caption and shortcut from this button, as the first
        // test checks.
        doc->PushSendCancel.setCaption(QStringLiteral("Annulla"));
        doc->Interface_EnableControls(false);
    }
    void leaveSending()
    {
        doc->PushSendCancel.setCaption(QStringLiteral("Invia"));
        doc->Interface_EnableControls(true);
    }
    // True when the named menu command is enabled.
    bool on(const char *command) const { return doc->Menus.command(QLatin1String(command)).enabled; }
};

TEST_F(WindowBehaviourTest, SendingLocksTheCommandsThatChangeTheDocument)
{
    // Commands that change the document or the run's settings: on when idle, off during a run.
    const char *const locked[] = {"FileMenuExportRecipients", "FileMenuImportRecipients", "EditSelectAll", "EditClear",
                                  "MailMenuSchedule", "MailMenuResetAllStatus", "MailMenuPartialSending",
                                  "MailMenuTestMode", "JunkscopeApplyRules", "EditRenameTags", "EditPreferences"};
    // Commands that stay on during a run; MailSend stays on because it now cancels.
    const char *const always[] = {"FileSaveas", "FileClose", "FilePrint", "MailSend", "EditInsertHyperLink",
                                  "FileNew", "FileOpen", "AppleAboutMenu"};
    // The menus are brought up to date once. After that, the send-state helpers update them
    // without another call.
    doc->EnableMenuItems();
    EXPECT_EQ(doc->Menus.command(QStringLiteral("MailSend")).caption, QStringLiteral("Invia"));
    EXPECT_EQ(doc->Menus.command(QStringLiteral("MailSend")).shortcut, QStringLiteral("Ctrl+K"));
    for (const char *c : locked)
        EXPECT_TRUE(on(c)) << c;

    enterSending();
    EXPECT_EQ(doc->Menus.command(QStringLiteral("MailSend")).caption, QStringLiteral("Annulla"));
    // The send item becomes the cancel item: 'Annulla' with Ctrl+. in place of Ctrl+K.
    EXPECT_EQ(doc->Menus.command(QStringLiteral("MailSend")).shortcut, QStringLiteral("Ctrl+."));
    for (const char *c : locked)
        EXPECT_FALSE(on(c)) << c;
    for (const char *c : always)
        EXPECT_TRUE(on(c)) << c;
    // Toolbar and edit controls are locked together with the menus.
    EXPECT_FALSE(doc->ToolbarItem_Prefs.enabled());
    EXPECT_FALSE(doc->ED_Subject.enabled());
    EXPECT_FALSE(doc->PopupTags.enabled());

    leaveSending();
    for (const char *c : locked)
        EXPECT_TRUE(on(c)) << c;
    EXPECT_TRUE(doc->ToolbarItem_Prefs.enabled());
    EXPECT_TRUE(doc->ED_Subject.enabled());
}

// Controls with a rule of their own keep it when a run gives them back.
TEST_F(WindowBehaviourTest, EnablingAfterARunKeepsTheControlsOwnRules)
{
    doc->CheckCustom.setValue(true);      // personalised sending
    doc->PopAuth.setListIndex(0);         // "Nessuna"
    doc->Pop_BulkNum.setListIndex(0);     // "Tutti insieme"
    // A run ends with Interface_EnableControls(true), which must leave off the controls that their
    // own settings keep off.
    enterSending();
    leaveSending();
    // Personalised sending keeps the default To header field off.
    EXPECT_FALSE(doc->ED_DefaultToHeader.enabled());
    // With no POP authentication, the POP host, account and password fields stay off.
    EXPECT_FALSE(doc->ED_POPHostAddress.enabled());
    EXPECT_FALSE(doc->ED_POPAccountID.enabled());
    EXPECT_FALSE(doc->ED_POPPassword.enabled());
    // Sending all at once keeps the interval off; the sender field has no such rule and comes back
    // on.
    EXPECT_FALSE(doc->Pop_Interval.enabled());
    EXPECT_TRUE(doc->ED_From.enabled());

    doc->CheckCustom.setValue(false);
    doc->PopAuth.setListIndex(1);
    doc->Pop_BulkNum.setListIndex(1);
    enterSending();
    leaveSending();
    // With each setting flipped, the same end of a run turns these fields back on.
    EXPECT_TRUE(doc->ED_DefaultToHeader.enabled());
    EXPECT_TRUE(doc->ED_POPPassword.enabled());
    EXPECT_TRUE(doc->Pop_Interval.enabled());
}

TEST_F(WindowBehaviourTest, FindIsOffOnTheOptionsPageAndAPendingFindNextDoesNotComeBack)
{
    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    // A pending find-next is set so the page change can be seen to drop it.
    doc->FindNext = true;
    doc->EnableMenuItems();
    EXPECT_TRUE(on("EditFind"));
    EXPECT_TRUE(on("EditFindNext"));

    // Changing the page is expected to update the menus by itself, without EnableMenuItems.
    doc->TabPanel1.setValue(Dlg_Mail::PageOptions);
    EXPECT_FALSE(on("EditFind"));
    EXPECT_FALSE(on("EditFindNext"));
    // Entering the options page moves the focus to the SMTP host field.
    EXPECT_TRUE(doc->ED_SMTPHostAdress.hasFocus());

    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    EXPECT_TRUE(on("EditFind"));
    // Back on the message page, Find returns, but the pending find-next was cleared, so Find Next
    // stays off.
    EXPECT_FALSE(on("EditFindNext"));
    EXPECT_FALSE(doc->FindNext);
}

TEST_F(WindowBehaviourTest, ListCommandsBelongToTheRecipientsPage)
{
    doc->LB_AddrList.addRow(QStringList{QString(), QStringLiteral("Anna"), QStringLiteral("Neri"),
                                        QStringLiteral("anna@example.org")});
    // The clipboard holds an address, which enables Paste Special on the recipients page.
    presenter.clipboard = QStringLiteral("bruno@example.org");
    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    EXPECT_TRUE(on("ListNewRecipientMenu"));
    EXPECT_TRUE(on("SelectSentRecipientsMenu"));
    // Mark as sent needs a selected row, and the added row is not selected yet.
    EXPECT_FALSE(on("MarkAsSentMenu"));
    EXPECT_TRUE(on("EditPasteSpecial"));
    doc->LB_AddrList.setListIndex(0);
    EXPECT_TRUE(on("MarkAsSentMenu"));
    EXPECT_TRUE(on("ListEdit"));

    // On another page every list command is off, even with a row selected.
    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    for (const char *c : {"ListNewRecipientMenu", "SelectSentRecipientsMenu", "MarkAsSentMenu", "EditPasteSpecial"})
        EXPECT_FALSE(on(c)) << c;
}

// Styles need the styled body with the focus; tags any of the three texts.
TEST_F(WindowBehaviourTest, StyleAndTagItemsFollowTheFocusAndTheFormat)
{
    // One row for each focus, format and selection, with the expected state of four menu items.
    struct Case {
        TextField *focus;
        int format;
        bool selection;
        bool styleMenu, bold, tags, align;
    };
    // Trace of the second row: styled body with no selection, so the style menu is on but Bold is
    // off. Plain format turns the style menu off while tags and alignment stay on.
    const Case cases[] = {
        {&doc->ED_Body, Dlg_Mail::FormatStyled, true, true, true, true, true},
        {&doc->ED_Body, Dlg_Mail::FormatStyled, false, true, false, true, true},
        {&doc->ED_Body, Dlg_Mail::FormatPlain, true, false, false, true, true},
        {&doc->ED_Subject, Dlg_Mail::FormatStyled, true, false, false, true, false},
        {&doc->ED_From, Dlg_Mail::FormatStyled, true, false, false, false, false},
    };
    doc->ED_Body.setText(QStringLiteral("Buongiorno"));
    doc->ED_Subject.setText(QStringLiteral("Offerta"));
    for (const Case &c : cases) {
        doc->PopupFormat.setListIndex(c.format);
        doc->Interface_Focus(*c.focus);
        // Selects the first 4 characters, or nothing.
        c.focus->setSelection(0, c.selection ? 4 : 0);
        doc->EnableMenuItems();
        // The trace names the field, the format number and the selection flag, so a failing row
        // can be told apart.
        SCOPED_TRACE((c.focus->name() + QString::number(c.format) + QString::number(c.selection)).toStdString());
        EXPECT_EQ(on("FormatMenuStyle"), c.styleMenu);
        EXPECT_EQ(on("StyleBoldMenu"), c.bold);
        EXPECT_EQ(on("EditMenuTags"), c.tags);
        EXPECT_EQ(on("FormatCentertext"), c.align);
        // Speaking follows the tags column: on for body and subject, off for From.
        EXPECT_EQ(on("SpeechMenuStartSpeaking"), c.tags);
    }
}

TEST_F(WindowBehaviourTest, StyleCommandsSaveAnUndoStepAndUndoTogglesBetweenTwoStates)
{
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    doc->ED_Body.setText(QStringLiteral("Buongiorno a tutti"));
    doc->Interface_Focus(doc->ED_Body);
    // Selects the first 10 characters, 'Buongiorno'; index 12 lies outside the selection and must
    // stay plain.
    doc->ED_Body.setSelection(0, 10);
    doc->EnableMenuItems();
    // No undo step exists before the first style command.
    EXPECT_FALSE(on("EditUndo"));

    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("StyleBoldMenu")));
    EXPECT_TRUE(doc->ED_Body.styleAt(0).bold);
    EXPECT_FALSE(doc->ED_Body.styleAt(12).bold);
    // The Bold item shows a check mark for the bold selection.
    EXPECT_TRUE(doc->Menus.isChecked(QStringLiteral("StyleBoldMenu")));
    EXPECT_TRUE(on("EditUndo"));

    // Undo also restores the selection, from 0 for 10 characters.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("EditUndo")));
    EXPECT_FALSE(doc->ED_Body.styleAt(0).bold);
    EXPECT_EQ(doc->ED_Body.selStart(), 0);
    EXPECT_EQ(doc->ED_Body.selLength(), 10);
    // A second undo puts the bold back: undo swaps between the two saved states rather than going
    // further back.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("EditUndo")));
    EXPECT_TRUE(doc->ED_Body.styleAt(0).bold);

    // Plain Text removes the bold.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("StylePlainTextMenu")));
    EXPECT_FALSE(doc->ED_Body.styleAt(0).bold);
}

TEST_F(WindowBehaviourTest, TestModeIsACheckedItemAndATitleMark)
{
    // The title is saved to check that the mark is appended and later removed exactly.
    const QString bare = doc->title();
    // The one command toggles the check box, the item's check mark and the title mark together.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuTestMode")));
    EXPECT_TRUE(doc->CK_TestMode.value());
    EXPECT_TRUE(doc->Menus.isChecked(QStringLiteral("MailMenuTestMode")));
    EXPECT_EQ(doc->title(), bare + QStringLiteral(" | Modo prova"));
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("MailMenuTestMode")));
    EXPECT_FALSE(doc->Menus.isChecked(QStringLiteral("MailMenuTestMode")));
    EXPECT_EQ(doc->title(), bare);
}

// Only the next window to come to the front re-reads the display settings,
// and a window in a run keeps its fonts.
TEST_F(WindowBehaviourTest, ActivationAppliesChangedFontsOnceAndOnlyWhenIdle)
{
    // A second window whose activation is told apart by its own fontsChanged spy.
    Dlg_Mail *other = main->Document_NewWindow();
    QSignalSpy fonts(doc, &Dlg_Mail::fontsChanged);
    QSignalSpy otherFonts(other, &Dlg_Mail::fontsChanged);

    // The flag asks for the display settings to be reapplied on the next activation.
    main->RefreshWindow = true;
    enterSending();
    // A window in a run clears the flag but emits no fontsChanged, and it still becomes the
    // current document.
    doc->Activate();
    EXPECT_EQ(fonts.count(), 0);
    EXPECT_FALSE(main->RefreshWindow);
    EXPECT_EQ(main->MailDlg, doc);

    main->RefreshWindow = true;
    // The idle window takes the refresh once; activating doc afterwards finds the flag already
    // cleared.
    other->Activate();
    doc->Activate();
    EXPECT_EQ(otherFonts.count(), 1);
    EXPECT_EQ(fonts.count(), 0);
    EXPECT_EQ(main->MailDlg, doc);
    // doc is still in its run, so Send stays off and Cancel stays on.
    EXPECT_FALSE(doc->ToolbarItem_Send.enabled());
    EXPECT_TRUE(doc->ToolbarItem_Cancel.enabled());
}

TEST_F(WindowBehaviourTest, CommandsOfLaterWorkShowButStayDisabled)
{
    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    doc->EnableMenuItems();
    // Every plain item not marked available must be disabled and must refuse Menu_Choose; other
    // kinds are skipped.
    for (const MenuCommand &c : doc->Menus.commands()) {
        if (c.available || c.kind != MenuCommand::Item)
            continue;
        EXPECT_FALSE(doc->Menus.isEnabled(c.name)) << c.name.toStdString();
        EXPECT_FALSE(doc->Menu_Choose(c.name)) << c.name.toStdString();
    }
    // A toolbar button stands for its command, and is off while nothing handles it.
    EXPECT_EQ(doc->ToolbarItem_Import.enabled(),
              doc->Menus.command(QStringLiteral("FileMenuImportTextFile")).available);
    EXPECT_TRUE(doc->Menus.isEnabled(QStringLiteral("FilePrint")));
    EXPECT_TRUE(doc->ToolbarItem_Print.enabled());
    EXPECT_TRUE(doc->Menus.isEnabled(QStringLiteral("FileSave")));
}

TEST_F(WindowBehaviourTest, RecentDocumentItemsAndTheirClearCommand)
{
    // Clearing leaves one disabled placeholder item, 'Nessuno', and hides the separator.
    main->Interface_ClearRecentItemMenu();
    doc->EnableMenuItems();
    EXPECT_FALSE(on("RecentDocumentsClearMenu"));
    EXPECT_FALSE(doc->Menus.command(QStringLiteral("RecentDocumentsSeparator")).visible);
    ASSERT_EQ(main->RecentDocumentsMenu.count(), 1);
    EXPECT_EQ(main->RecentDocumentsMenu.item(0).text, QStringLiteral("Nessuno"));
    EXPECT_FALSE(main->RecentDocumentsMenu.item(0).enabled);

    doc->ED_Subject.setText(QStringLiteral("Offerta"));
    doc->Mailfile = home.path() + QStringLiteral("/Offerta.qlm");
    // The document is saved first, so the recent entry names a file that exists.
    ASSERT_TRUE(doc->Document_SaveToMailfile(false));
    main->Interface_UpdateRecentItemMenu(doc->Mailfile);
    EXPECT_TRUE(on("RecentDocumentsClearMenu"));
    ASSERT_EQ(main->RecentDocumentsMenu.count(), 1);
    // The placeholder is replaced, so the count stays 1 and the item shows only the file name.
    EXPECT_EQ(main->RecentDocumentsMenu.item(0).text, QStringLiteral("Offerta.qlm"));

    // Clearing through the menu brings the placeholder back.
    ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("RecentDocumentsClearMenu")));
    EXPECT_EQ(main->RecentDocumentsMenu.item(0).text, QStringLiteral("Nessuno"));
}

} // namespace
} // namespace qlm::test
