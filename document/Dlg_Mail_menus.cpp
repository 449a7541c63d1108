// The window's behaviour around its commands: the menu bar's table, what is
// enabled when, activation, page changes, the one-step undo and the style
// commands of the body.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"

#include <QFileInfo>

namespace qlm {

namespace {

// One row of the menu table. name is the command id that Menu_Action and EnableMenuItems match. In
// a caption, %1 is replaced by the program name.
struct Entry {
    // Menu opens a nested menu and End closes the innermost open one. Items is a placeholder
    // filled from a list, and Check is an item that shows a check mark.
    enum Kind { Menu, Item, Check, Separator, Items, End };
    Kind kind;
    const char *name;
    const char *caption;
    const char *shortcut;
    // Nothing handles the command yet: it shows, disabled.
    bool later;
};

// The menu bar in display order. A Menu entry opens a (sub)menu that the
// entries after it fill until its End. "Cmd" is Ctrl here, "Option" Alt.
constexpr Entry kMenuBar[] = {
    {Entry::Menu, "FileMenu", "&Archivio", "", false},
    {Entry::Item, "FileNew", "Nuovo", "Ctrl+N", false},
    {Entry::Item, "FileOpen", "Apri...", "Ctrl+O", false},
    {Entry::Menu, "FileMenuRecentDocuments", "Apri Recenti", "", false},
    {Entry::Items, "RecentDocumentMenu", "", "", false},
    {Entry::Separator, "RecentDocumentsSeparator", "", "", false},
    {Entry::Item, "RecentDocumentsClearMenu", "Cancella Menu", "", false},
    {Entry::End, "", "", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "FileClose", "Chiudi", "Ctrl+W", false},
    {Entry::Item, "FileSave", "Registra", "Ctrl+S", false},
    {Entry::Item, "FileSaveas", "Registra col nome...", "Ctrl+Shift+S", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Menu, "FileMenuImportRecipients", "Importa Destinatari...", "", false},
    {Entry::Item, "FileMenuImportTextFile", "Da un archivio di testo...", "", false},
    {Entry::Item, "FileMenuImportClipboard", "Da Appunti", "", false},
    {Entry::Item, "FileMenuImportPlainText", "Da testo...", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "FileMenuImportAddressBook", "Da Rubrica Indirizzi...", "", false},
    {Entry::Item, "FileMenuImportAppleMail", "Da Apple Mail...", "", true},
    {Entry::Item, "FileMenuImportEntourage", "Da Microsoft Entourage...", "", true},
    {Entry::Item, "FileMenuImportNowContact", "Da Now Contact...", "", true},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "FileMenuImportmySQL", "Da Database remoti...", "", false},
    {Entry::End, "", "", "", false},
    {Entry::Item, "FileMenuExportRecipients", "Esporta Destinatari...", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "FilePageSetup", "Formato di Stampa...", "", false},
    {Entry::Item, "FilePrint", "Stampa...", "Ctrl+P", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "FileQuit", "Esci", "Ctrl+Q", false},
    {Entry::End, "", "", "", false},

    {Entry::Menu, "EditMenu", "&Composizione", "", false},
    {Entry::Item, "EditUndo", "Annulla", "Ctrl+Z", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "EditCut", "Taglia", "Ctrl+X", false},
    {Entry::Item, "EditCopy", "Copia", "Ctrl+C", false},
    {Entry::Item, "EditPaste", "Incolla", "Ctrl+V", false},
    {Entry::Item, "EditPasteSpecial", "Incolla Speciale...", "Ctrl+Alt+V", false},
    {Entry::Item, "EditClear", "Cancella", "", false},
    {Entry::Item, "EditSelectAll", "Seleziona Tutto", "Ctrl+A", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "EditFind", "Cerca...", "Ctrl+F", false},
    {Entry::Item, "EditFindNext", "Cerca Ancora", "Ctrl+G", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Menu, "EditMenuTags", "Inserisci tag", "", false},
    {Entry::Items, "TagItems", "", "", false},
    {Entry::End, "", "", "", false},
    {Entry::Item, "EditRenameTags", "Rinomina Tag...", "", false},
    {Entry::Menu, "EditInsertHyperLink", "Inserisci collegamento", "", false},
    {Entry::Items, "InsertHyperLinkMenu", "", "", false},
    {Entry::End, "", "", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Menu, "EditMenuSpelling", "Ortografia", "", false},
    {Entry::Item, "SpellingMenuSpelling", "Ortografia...", "Ctrl+:", false},
    {Entry::Item, "SpellingMenuCheckSpelling", "Controlla Ortografia", "Ctrl+;", false},
    {Entry::Check, "SpellingMenuCheckSpellingasYouType", "Controlla Ortografia mentre scrivo", "", false},
    {Entry::End, "", "", "", false},
    {Entry::Menu, "EditMenuSpeech", "Voce", "", false},
    {Entry::Item, "SpeechMenuStartSpeaking", "Inizia riproduzione", "", false},
    {Entry::Item, "SpeechMenuStopSpeaking", "Interrompi riproduzione", "", false},
    {Entry::End, "", "", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "EditPreferences", "Preferenze...", "", false},
    {Entry::End, "", "", "", false},

    {Entry::Menu, "FormatMenu", "&Formato", "", false},
    {Entry::Item, "FormatRewrapText", "Avvolgi il Testo", "Ctrl+*", false},
    {Entry::Item, "FormatRightjustifytext", "Allinea a Destra", "", false},
    {Entry::Item, "FormatCentertext", "Centra", "Ctrl+=", false},
    {Entry::Item, "FormatJustifyText", "Giustifica", "Ctrl+J", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Menu, "FormatMenuStyle", "Stile", "", false},
    {Entry::Item, "StylePlainTextMenu", "Solo Testo", "Ctrl+T", false},
    {Entry::Check, "StyleBoldMenu", "Grassetto", "Ctrl+B", false},
    {Entry::Check, "StyleItalicMenu", "Corsivo", "Ctrl+I", false},
    {Entry::Check, "StyleUnderlineMenu", "Sottolinea", "Ctrl+U", false},
    {Entry::End, "", "", "", false},
    {Entry::Item, "FormatMenuMakePlainText", "Converti in formato Testo", "Ctrl+Shift+T", false},
    {Entry::End, "", "", "", false},

    {Entry::Menu, "ListMenu", "&Lista", "", false},
    {Entry::Item, "ListNewListMenu", "Nuova Lista...", "Ctrl+Shift+N", false},
    {Entry::Item, "ListNewListfromSelection", "Nuova lista da Selezione", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "MailMenuResetAllStatus", "Azzera lo Stato", "Ctrl+R", false},
    {Entry::Menu, "ListMarkMenu", "Contrassegna", "", false},
    {Entry::Item, "MarkAsSentMenu", "Come inviato", "Ctrl+Alt+S", false},
    {Entry::Item, "MarkAsUnsentMenu", "Come non inviato", "Ctrl+Alt+U", false},
    {Entry::End, "", "", "", false},
    {Entry::Menu, "ListSelectMenu", "Seleziona", "", false},
    {Entry::Item, "SelectSentRecipientsMenu", "Inviati", "Ctrl+Shift+Alt+S", false},
    {Entry::Item, "SelectUnsentRecipientsMenu", "Non inviati", "Ctrl+Shift+Alt+U", false},
    {Entry::Item, "SelectFailedRecipientsMenu", "Invii non riusciti", "Ctrl+Shift+Alt+F", false},
    {Entry::End, "", "", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "ListNewRecipientMenu", "Nuovo Destinatario", "Ctrl+Alt+N", false},
    {Entry::Item, "ListEdit", "Modifica Destinatario...", "", false},
    {Entry::End, "", "", "", false},

    {Entry::Menu, "MailMenu", "&Messaggio", "", false},
    {Entry::Check, "MailMenuTestMode", "Modo prova", "Ctrl+Alt+T", false},
    {Entry::Menu, "MessageMenuJunkscope", "Junkscope™", "", false},
    {Entry::Item, "JunkscopeApplyRules", "Applica Regole", "Ctrl+Alt+L", false},
    {Entry::End, "", "", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "MailMenuPartialSending", "Invio parziale...", "Ctrl+/", false},
    {Entry::Item, "MailMenuSchedule", "Pianificazione...", "", false},
    {Entry::Item, "MailMenuBounces", "Leggi le notifiche di mancato recapito...", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "MailSend", "Invia", "Ctrl+K", false},
    {Entry::End, "", "", "", false},

    {Entry::Menu, "WindowMenu", "Fi&nestra", "", false},
    {Entry::Items, "WindowMenuUntitled", "", "", false},
    {Entry::End, "", "", "", false},

    {Entry::Menu, "HelpMenu", "A&iuto", "", false},
    {Entry::Item, "HelpAppMenu", "Aiuto %1", "Ctrl+?", false},
    {Entry::Item, "HelpHomePageMenu", "%1 Home Page", "", false},
    {Entry::Item, "HelpSupportMenu", "Supporto Tecnico", "", false},
    {Entry::Separator, "", "", "", false},
    {Entry::Item, "AppleAboutMenu", "Informazioni su %1...", "", false},
    {Entry::End, "", "", "", false},
};

// Replaces %1 in the Help captions when the menus are built.
const QString kProgram = QStringLiteral("Quilmar Mailer");

// The toolbar items and the commands they stand for.
struct ToolbarCommand {
    // A pointer to member keeps the table constant and lets it apply to any window instance.
    PushButton Dlg_Mail::*item;
    const char *command;
};
// Each button here runs its command through Menu_Choose. EnableMenuItems enables it from that
// command's availability.
constexpr ToolbarCommand kToolbar[] = {
    {&Dlg_Mail::ToolbarItem_Import, "FileMenuImportTextFile"},
    {&Dlg_Mail::ToolbarItem_Reset, "MailMenuResetAllStatus"},
    {&Dlg_Mail::ToolbarItem_Print, "FilePrint"},
    {&Dlg_Mail::ToolbarItem_Find, "EditFind"},
    {&Dlg_Mail::ToolbarItem_Prefs, "EditPreferences"},
};

} // namespace

// setUpMenus walks kMenuBar once and keeps a stack of open menu names; each entry goes into the
// innermost one. For example, FileMenuRecentDocuments is pushed over FileMenu, its three entries
// go into it, and its End pops back to FileMenu. The table relies on every End closing an earlier
// Menu.
void Dlg_Mail::setUpMenus()
{
    QStringList open;
    for (const Entry &e : kMenuBar) {
        const QString name = QString::fromUtf8(e.name);
        // Top-level menus get an empty parent.
        const QString parent = open.isEmpty() ? QString() : open.last();
        const QString caption = QString::fromUtf8(e.caption).replace(QLatin1String("%1"), kProgram);
        switch (e.kind) {
        case Entry::Menu:
            Menus.addMenu(name, caption, parent);
            open.append(name);
            break;
        case Entry::Item:
        case Entry::Check:
            // Passes true only for Check entries, so they show a check mark.
            Menus.addItem(parent, name, caption, QString::fromLatin1(e.shortcut), e.kind == Entry::Check);
            // Entries marked later are still added, but are set unavailable. The toolbar loop in
            // EnableMenuItems reads that availability.
            if (e.later)
                Menus.setAvailable(name, false);
            break;
        case Entry::Separator:
            Menus.addSeparator(parent, name);
            break;
        case Entry::Items:
            // Placeholders are filled by name. TagItems uses this window's own EditMenuTags list,
            // the others use lists held by m_main, and any other name gets the shared Window menu.
            if (name == QLatin1String("RecentDocumentMenu"))
                Menus.addItems(parent, name, m_main.RecentDocumentsMenu);
            else if (name == QLatin1String("TagItems"))
                Menus.addItems(parent, name, EditMenuTags);
            else if (name == QLatin1String("InsertHyperLinkMenu"))
                Menus.addItems(parent, name, m_main.EditInsertHyperLink);
            else
                Menus.addItems(parent, name, m_main.WindowMenu);
            break;
        case Entry::End:
            open.removeLast();
            break;
        }
    }
    // A command tries this window's Menu_Action first, then the application's. If neither handles
    // it, it goes out through standardEdit.
    connect(&Menus, &MenuBarModel::triggered, this, [this](const QString &command) {
        if (!Menu_Action(command) && !m_main.Menu_Action(command))
            emit standardEdit(command);
    });

    for (const ToolbarCommand &t : kToolbar) {
        const QString command = QString::fromLatin1(t.command);
        // The command is captured by value for each button.
        connect(&(this->*t.item), &PushButton::action, this, [this, command] { Menu_Choose(command); });
    }
    // The alignment buttons act on the body: it is given the focus first, so the method and the
    // menu refresh that follows see it as the focused field.
    const auto command = [this](void (Dlg_Mail::*method)()) {
        if (!ED_Body.hasFocus())
            Interface_Focus(ED_Body);
        (this->*method)();
    };
    connect(&PushLeftJustify, &PushButton::action, this, [command] { command(&Dlg_Mail::Text_JustifySelectedTextLeft); });
    connect(&PushCenter, &PushButton::action, this, [command] { command(&Dlg_Mail::Text_JustifySelectedTextCenter); });
    connect(&PushRight, &PushButton::action, this, [command] { command(&Dlg_Mail::Text_JustifySelectedTextRight); });
    connect(&PushJustify, &PushButton::action, this, [command] { command(&Dlg_Mail::Text_JustifySelectedText); });

    connect(&TabPanel1, &TabPanel::change, this, &Dlg_Mail::TabPanel1_Change);
    // The format choice decides whether the style menu applies, so the buttons and menus are
    // refreshed.
    connect(&PopupFormat, &PopupMenu::change, this, [this] {
        Interface_EnableAlignmentButtons();
        EnableMenuItems();
    });
    // Test mode changes the window title and the check mark of MailMenuTestMode.
    connect(&CK_TestMode, &CheckBox::action, this, [this] {
        Interface_UpdateTestModeTitle();
        EnableMenuItems();
    });
    // Tags, speech, styles and format items all depend on which field has the focus, so every
    // direct child field refreshes the menus when its focus changes.
    for (TextField *f : findChildren<TextField *>(QString(), Qt::FindDirectChildrenOnly))
        connect(f, &TextField::focusChanged, this, &Dlg_Mail::EnableMenuItems);
    // Selection changes matter only for the style items, and those need the body to have the
    // focus.
    connect(&ED_Body, &TextField::selectionChanged, this, [this] {
        if (ED_Body.hasFocus())
            EnableMenuItems();
    });
    // List changes matter only for the recipients page's commands.
    connect(&LB_AddrList, &ListBox::change, this, [this] {
        if (TabPanel1.value() == PageRecipients)
            EnableMenuItems();
    });
    // The application-wide signal reaches every window, for example after as-you-type checking is
    // toggled.
    connect(&m_main, &Main::menusNeedUpdate, this, &Dlg_Mail::EnableMenuItems);
    // A change to the send/cancel button also refreshes the menus.
    connect(&PushSendCancel, &Control::changed, this, &Dlg_Mail::EnableMenuItems);
    Interface_EnableAlignmentButtons();
    // Sets the starting state before any event arrives.
    EnableMenuItems();
}

// Returns the first direct child text field that has the focus, or null when none has it.
TextField *Dlg_Mail::FocusedControl() const
{
    for (TextField *f : findChildren<TextField *>(QString(), Qt::FindDirectChildrenOnly))
        if (f->hasFocus())
            return f;
    return nullptr;
}

// The fields keep their own focus flag, so all the others are cleared before field is set. This
// leaves field as the only direct child with the focus.
void Dlg_Mail::Interface_Focus(TextField &field)
{
    for (TextField *f : findChildren<TextField *>(QString(), Qt::FindDirectChildrenOnly))
        if (f != &field)
            f->setFocus(false);
    field.setFocus(true);
}

void Dlg_Mail::Activate()
{
    m_main.Log_DebugInfo(0, "Dlg_Mail.Acctivate", "IN");
    // This window becomes the application's mail window and its active window; Notify_RunEnded
    // compares against ActiveWindow.
    m_main.MailDlg = this;
    m_main.ActiveWindow = this;
    // The full refresh runs only when the window is idle and RefreshWindow is set. RefreshWindow
    // is cleared at the end in every case, so later activations skip the refresh until something
    // sets it again.
    if (isIdle() && m_main.RefreshWindow) {
        // The view applies the preferred font and size; a styled body keeps its own.
        emit fontsChanged();
        // An index below 0 means no format is chosen; plain becomes the default, and SMTP_HTML is
        // set to match.
        if (PopupFormat.listIndex() < 0) {
            PopupFormat.setListIndex(FormatPlain);
            SMTP_HTML = FormatPlain;
        }
        Interface_UpdateTagMenus();
        Interface_SetTagNames(Tag_Opt);
        Interface_UpdateSelectorNames();
        // Saved column widths are applied only when some were stored.
        if (!ColumnWidths.isEmpty())
            LB_AddrList.setColumnWidths(ColumnWidths);
        Interface_UpdateFileStatus();
    }
    // Checks this window's Window-menu entry and unchecks all the others. If the tag is not found,
    // own is -1 and nothing stays checked. touch() then announces the change.
    const int own = m_main.WindowMenu.indexOfTag(MailWindowNumber);
    for (int i = 0; i < m_main.WindowMenu.count(); ++i)
        m_main.WindowMenu.item(i).checked = i == own;
    m_main.WindowMenu.touch();
    const bool idle = isIdle();
    // Controls are enabled only when the window is idle; the preview is rebuilt if the preview
    // page is showing.
    if (idle) {
        Interface_EnableControls(true);
        Interface_EnableAlignmentButtons();
        if (TabPanel1.value() == PagePreview)
            PreviewMail();
    }
    // Send and Cancel are always in opposite states.
    ToolbarItem_Send.setEnabled(idle);
    ToolbarItem_Cancel.setEnabled(!idle);
    m_main.RefreshWindow = false;
    EnableMenuItems();
    m_main.Log_DebugInfo(0, "Dlg_Mail.Acctivate", "OUT");
}

void Dlg_Mail::Deactivate()
{
    const int own = m_main.WindowMenu.indexOfTag(MailWindowNumber);
    // The entry is changed, and touch() called, only when it is present and checked.
    if (own >= 0 && m_main.WindowMenu.item(own).checked) {
        m_main.WindowMenu.item(own).checked = false;
        m_main.WindowMenu.touch();
    }
}

void Dlg_Mail::TabPanel1_Change()
{
    const int page = TabPanel1.value();
    // Opening the options page puts the focus on the SMTP host field.
    if (page == PageOptions)
        Interface_Focus(ED_SMTPHostAdress);
    // Same rule as the Find button gets in EnableMenuItems' toolbar loop.
    ToolbarItem_Find.setEnabled(isIdle() && page != PageOptions && Menus.command(QStringLiteral("EditFind")).available);
    // A page change resets find-next, so Find Next stays disabled until a new Find.
    FindNext = false;
    FindNextStart = 0;
    EnableMenuItems();
}

void Dlg_Mail::Interface_EnableAlignmentButtons()
{
    // In the styled format the buttons align the body's lines, in the others
    // they rewrap its text; justify rewraps in every format.
    for (PushButton *b : {&PushLeftJustify, &PushCenter, &PushRight, &PushJustify})
        b->setEnabled(ED_Body.enabled());
}

void Dlg_Mail::EnableMenuItems()
{
    // The application sets its share of the items first. The window's settings below come later
    // and win wherever both touch an item.
    MenuBarModel &m = Menus;
    m_main.Menus_EnableItems(m);
    const bool idle = isIdle();
    const int page = TabPanel1.value();
    TextField *focus = FocusedControl();
    const bool bodyFocus = focus == &ED_Body;

    // While a run is in progress, MailSend acts as Cancel: its caption and shortcut change, and
    // Menu_Action picks the action by isIdle().
    m.setCaption(QStringLiteral("MailSend"), idle ? QStringLiteral("Invia") : QStringLiteral("Annulla"));
    m.setShortcut(QStringLiteral("MailSend"), idle ? QStringLiteral("Ctrl+K") : QStringLiteral("Ctrl+."));
    m.setEnabled({"FileMenuExportRecipients", "FileMenuImportRecipients", "EditSelectAll", "EditClear",
                  "MailMenuSchedule", "MailMenuResetAllStatus", "MailMenuPartialSending", "MailMenuTestMode",
                  "MessageMenuJunkscope", "JunkscopeApplyRules", "EditRenameTags", "EditPreferences",
                  "EditMenuSpelling"},
                 idle);
    // The spelling items need the dictionary to be named and also to exist on disk.
    const bool dictionary = !m_main.SpellingCheckerFile.isEmpty() && QFileInfo::exists(m_main.SpellingCheckerFile);
    m.setEnabled({"SpellingMenuSpelling", "SpellingMenuCheckSpelling", "SpellingMenuCheckSpellingasYouType"},
                 idle && dictionary);
    m.setEnabled(QStringLiteral("FormatMenuMakePlainText"), idle && page == PageMessage);

    // These stay enabled whether the window is idle or not.
    m.setEnabled({"FileSaveas", "FileClose", "FilePrint", "MailSend", "FileMenuImportmySQL", "EditInsertHyperLink",
                  "FileMenuImportAppleMail", "FileMenuImportEntourage", "FileMenuImportAddressBook",
                  "FileMenuImportNowContact", "EditMenuSpeech"},
                 true);
    // Undo is available once Undo_Save has run.
    m.setEnabled(QStringLiteral("EditUndo"), Undo_Available);
    m.setEnabled(QStringLiteral("FileSave"), !Status_DocumentFileLocked);
    m.setChecked(QStringLiteral("MailMenuTestMode"), CK_TestMode.value());
    // Reading bounces needs a POP host that is not blank after trimming.
    m.setEnabled(QStringLiteral("MailMenuBounces"), idle && !ED_POPHostAddress.text().trimmed().isEmpty());
    m.setChecked(QStringLiteral("SpellingMenuCheckSpellingasYouType"), m_main.Prefs_SpellCheckingAsYouType == 1);

    // Styles: the styled body with the focus, on the first page.
    const bool styling = page == PageMessage && bodyFocus && SMTP_HTML == FormatStyled;
    // The style submenu applies only to the styled body with the focus, on the message page.
    m.setEnabled(QStringLiteral("FormatMenuStyle"), styling);
    // Each style item also needs a non-empty selection in the body.
    const bool selection = styling && ED_Body.selLength() > 0;
    m.setEnabled({"StylePlainTextMenu", "StyleBoldMenu", "StyleItalicMenu", "StyleUnderlineMenu"}, selection);
    // The check marks show the style at the start of the selection only. For example, a selection
    // that begins bold and ends plain shows Bold checked.
    const TextStyle style = ED_Body.styleAt(ED_Body.selStart());
    m.setChecked(QStringLiteral("StyleBoldMenu"), selection && style.bold);
    m.setChecked(QStringLiteral("StyleItalicMenu"), selection && style.italic);
    m.setChecked(QStringLiteral("StyleUnderlineMenu"), selection && style.underline);

    // The text-layout items follow their buttons while the body has the focus.
    m.setEnabled(QStringLiteral("FormatRewrapText"), bodyFocus && PushLeftJustify.enabled());
    m.setEnabled(QStringLiteral("FormatCentertext"), bodyFocus && PushCenter.enabled());
    m.setEnabled(QStringLiteral("FormatRightjustifytext"), bodyFocus && PushRight.enabled());
    m.setEnabled(QStringLiteral("FormatJustifyText"), bodyFocus && PushJustify.enabled());

    // Tags go into subject, body or signature.
    const bool tagField = focus == &ED_Body || focus == &ED_Subject || focus == &ED_Signature;
    // The tag submenu is enabled only for subject, body or signature; the single tag items are
    // handled by Interface_EnableTagMenuItems.
    m.setEnabled(QStringLiteral("EditMenuTags"), tagField);
    Interface_EnableTagMenuItems();

    // Find works on every page but the options.
    if (page == PageOptions) {
        // Leaving find-next on would enable Find Next again after leaving the options page without
        // a new search.
        FindNext = false;
        m.setEnabled({"EditFind", "EditFindNext"}, false);
    } else {
        m.setEnabled(QStringLiteral("EditFind"), true);
        // Find Next is enabled only after a Find has set FindNext.
        m.setEnabled(QStringLiteral("EditFindNext"), FindNext);
    }

    // The list commands belong to the recipients page.
    if (page == PageRecipients) {
        // Select needs at least one row. Marking, editing and a new list from the selection need
        // at least one selected row.
        const bool rows = LB_AddrList.rowCount() > 0;
        const bool selected = LB_AddrList.selCount() > 0;
        m.setEnabled({"ListNewListMenu", "ListNewRecipientMenu"}, true);
        m.setEnabled({"ListNewListfromSelection", "MarkAsSentMenu", "MarkAsUnsentMenu", "ListEdit"}, selected);
        m.setEnabled({"SelectSentRecipientsMenu", "SelectUnsentRecipientsMenu", "SelectFailedRecipientsMenu"}, rows);
        // Paste Special needs clipboard text, and the recipients page.
        const bool clipboard = !m_main.presenter().clipboardText().isEmpty();
        m.setEnabled(QStringLiteral("EditPasteSpecial"), clipboard);
    } else {
        m.setEnabled({"EditPasteSpecial", "ListNewListMenu", "ListNewListfromSelection", "MarkAsSentMenu",
                      "MarkAsUnsentMenu", "ListNewRecipientMenu", "ListEdit", "SelectSentRecipientsMenu",
                      "SelectUnsentRecipientsMenu", "SelectFailedRecipientsMenu"},
                     false);
    }

    // tagField is true only with a focused field, so focus is never null when it is read here.
    // Start is enabled only when that field has text, matching the check in Speech_Start.
    m.setEnabled(QStringLiteral("SpeechMenuStartSpeaking"), tagField && !focus->text().isEmpty());
    // Stop follows isSpeaking, which the speech watcher keeps up to date.
    m.setEnabled(QStringLiteral("SpeechMenuStopSpeaking"), isSpeaking);

    // The toolbar: idle, and only what something handles.
    for (const ToolbarCommand &t : kToolbar) {
        const QString command = QString::fromLatin1(t.command);
        // The toolbar follows availability, not the menu's enabled state, and it needs the window
        // to be idle; the Find button is also off on the options page.
        bool on = idle && m.command(command).available;
        if (t.item == &Dlg_Mail::ToolbarItem_Find)
            on = on && page != PageOptions;
        (this->*t.item).setEnabled(on);
    }
}

// Returns what the menu model's choose returns for the command.
bool Dlg_Mail::Menu_Choose(const QString &command) { return Menus.choose(command); }

// Returns true when this window handles the command, after refreshing the menus. Returning false
// lets setUpMenus' chain pass the command to the application and then to standardEdit.
bool Dlg_Mail::Menu_Action(const QString &command)
{
    if (command == QLatin1String("FileClose")) {
        _FileClose_Action();
    } else if (command == QLatin1String("FileSave")) {
        _FileSave_Action();
    } else if (command == QLatin1String("FileSaveas")) {
        _FileSaveas_Action();
    } else if (command == QLatin1String("MailSend")) {
        // One command either starts a send or cancels the running one, depending on isIdle().
        if (isIdle())
            Mail_SendCommand();
        else
            Mail_CancelCommand();
    } else if (command == QLatin1String("MailMenuTestMode")) {
        CK_TestMode.setValue(!CK_TestMode.value());
    } else if (command == QLatin1String("EditUndo")) {
        EditUndo();
    } else if (command.startsWith(QLatin1String("Style"))) {
        Style_Command(command);
    } else if (command == QLatin1String("FormatRewrapText")) {
        // The layout items press their buttons, so they run the same handler that puts the focus
        // on the body first.
        PushLeftJustify.push();
    } else if (command == QLatin1String("FormatCentertext")) {
        PushCenter.push();
    } else if (command == QLatin1String("FormatRightjustifytext")) {
        PushRight.push();
    } else if (command == QLatin1String("FormatJustifyText")) {
        PushJustify.push();
    } else if (command == QLatin1String("FormatMenuMakePlainText")) {
        Text_MakePlainText();
    } else if (command == QLatin1String("EditRenameTags")) {
        _EditRenameTags_Action();
    } else if (command == QLatin1String("ListNewListMenu")) {
        ListNewListMenu();
    } else if (command == QLatin1String("ListNewListfromSelection")) {
        ListNewListfromSelection();
    } else if (command == QLatin1String("ListNewRecipientMenu")) {
        Recipient_Add();
    } else if (command == QLatin1String("MarkAsSentMenu") || command == QLatin1String("MarkAsUnsentMenu")) {
        // The batch object lasts until the end of this branch, so it covers all the marking done
        // by Recipient_MarkAsSent.
        ListBox::Batch batch(LB_AddrList);
        Recipient_MarkAsSent(command == QLatin1String("MarkAsSentMenu"));
    } else if (command == QLatin1String("SelectSentRecipientsMenu")) {
        // The argument is 1 for sent, 0 for unsent and -1 for failed recipients.
        Recipient_Select(1);
    } else if (command == QLatin1String("SelectUnsentRecipientsMenu")) {
        Recipient_Select(0);
    } else if (command == QLatin1String("SelectFailedRecipientsMenu")) {
        Recipient_Select(-1);
    } else if (command == QLatin1String("MailMenuResetAllStatus")) {
        Mail_ResetStatus();
    } else if (command == QLatin1String("EditClear") && TabPanel1.value() == PageRecipients && !AddrListCellFocused) {
        Recipient_Remove();
    } else if (command == QLatin1String("EditFind")) {
        Interface_Find();
    } else if (command == QLatin1String("EditFindNext")) {
        Interface_FindNext();
    } else if (command == QLatin1String("ListEdit")) {
        Recipient_Edit();
    } else if (command == QLatin1String("JunkscopeApplyRules")) {
        Mail_SpamCheck();
    } else if (command == QLatin1String("MailMenuSchedule")) {
        _MailMenuSchedule_Action();
    } else if (command == QLatin1String("MailMenuBounces")) {
        _MailMenuBounces_Action();
    } else if (command == QLatin1String("MailMenuPartialSending")) {
        _MailMenuPartialSending_Action();
    } else if (command.startsWith(QLatin1String("FileMenuImport"))) {
        // Every import command is told apart only by its caption, which is passed on.
        Interface_ImportMenuHandler(Menus.command(command).caption);
    } else if (command == QLatin1String("EditPasteSpecial")) {
        EditPasteSpecial();
    } else if (command == QLatin1String("FileMenuExportRecipients")) {
        List_ExportRecipients();
    } else if (command == QLatin1String("FilePrint")) {
        Mail_Print();
    } else if (command == QLatin1String("SpellingMenuSpelling")) {
        Spelling_ShowDialog();
    } else if (command == QLatin1String("SpellingMenuCheckSpelling")) {
        Spelling_CheckNext();
    } else if (command == QLatin1String("SpellingMenuCheckSpellingasYouType")) {
        Spelling_ToggleAsYouType();
    } else if (command == QLatin1String("SpeechMenuStartSpeaking")) {
        Speech_Start();
    } else if (command == QLatin1String("SpeechMenuStopSpeaking")) {
        Speech_Stop();
    } else if (command == QLatin1String("EditCopy") && TabPanel1.value() == PageRecipients && AddrListCellFocused) {
        // The cell editor is the view's; it copies its own selection.
        return false;
    } else {
        return false;
    }
    // Every handled command ends with a menu refresh.
    EnableMenuItems();
    return true;
}

void Dlg_Mail::Undo_Save(TextField &field)
{
    // Only one step is kept: each call overwrites the field, text and styles saved before. Styles
    // are cleared first, so a plain field never keeps runs from an earlier styled one.
    Undo_Field = &field;
    Undo_Buffer = field.text();
    Undo_Styles.clear();
    if (auto *styled = qobject_cast<StyledTextField *>(&field))
        Undo_Styles = styled->styleRuns();
    Undo_Available = true;
}

void Dlg_Mail::EditUndo()
{
    // The restored text goes into the field that has the focus now. Nothing happens without a
    // saved step or a focused field.
    TextField *field = FocusedControl();
    if (!Undo_Available || !field)
        return;
    const int start = field->selStart();
    const int length = field->selLength();
    // Copies are taken before Undo_Save overwrites the buffer. Without them, the text just saved
    // would be restored instead of the old one.
    const QString text = Undo_Buffer;
    const QList<StyleRun> runs = Undo_Styles;
    // What undo replaces becomes the step: undo toggles between two states.
    Undo_Save(*field);
    // Styled text is restored only when style runs were saved; otherwise the plain text is set.
    if (auto *styled = qobject_cast<StyledTextField *>(field); styled && !runs.isEmpty())
        styled->setStyledText(text, runs);
    else
        field->setText(text);
    // The old selection offsets are applied again to the restored text.
    field->setSelection(start, length);
    DocHasChanged = true;
}

void Dlg_Mail::Style_Command(const QString &command)
{
    // Without a selection nothing changes, and no undo step is saved.
    if (ED_Body.selLength() <= 0)
        return;
    // Saved before the change, so one undo removes the style.
    Undo_Save(ED_Body);
    if (command == QLatin1String("StylePlainTextMenu"))
        ED_Body.changeSelectionStyle([](TextStyle &s) { s.bold = s.italic = s.underline = false; });
    else if (command == QLatin1String("StyleBoldMenu"))
        ED_Body.toggleSelectionStyle(&TextStyle::bold);
    else if (command == QLatin1String("StyleItalicMenu"))
        ED_Body.toggleSelectionStyle(&TextStyle::italic);
    else if (command == QLatin1String("StyleUnderlineMenu"))
        ED_Body.toggleSelectionStyle(&TextStyle::underline);
    DocHasChanged = true;
}

void Dlg_Mail::Interface_UpdateTestModeTitle()
{
    // The test-mode suffix and anything after the first " – " are cut, in that order. The suffix
    // is then added again if test mode is on. For example, "Doc – x | Modo prova" becomes "Doc –
    // x", then "Doc", and with test mode on becomes "Doc | Modo prova" again.
    QString bare = title();
    for (const QString &cut : {QStringLiteral(" | Modo prova"), QStringLiteral(" \u2013 ")}) {
        const qsizetype i = bare.indexOf(cut);
        if (i >= 0)
            bare.truncate(i);
    }
    setTitle(CK_TestMode.value() ? bare + QStringLiteral(" | Modo prova") : bare);
}

} // namespace qlm
