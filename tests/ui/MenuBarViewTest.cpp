/*
 * Checks the menu bar that a DocumentWindow builds from the document's menu commands: menu titles,
 * item captions and shortcuts, enabled and checked states, tooltips, and the window and tag menus
 * that follow other models. The fixture helper looks actions up by command name through w.menus().
 * State changes are made on the document's models, and the tests then read the actions, menus and
 * toolbar buttons.
 */
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/MenuBarView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace qlm::test {
namespace {

class MenuBarViewTest : public DocumentFixture {
protected:
    // Looks an action up by command name; a miss records a failure but still returns null, so
    // callers assert before using it.
    QAction *action(DocumentWindow &w, const char *name)
    {
        QAction *a = w.menus()->action(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};

TEST_F(MenuBarViewTest, TheMenuBarShowsEveryMenuWithItsCaptionsAndKeys)
{
    DocumentWindow w(*doc);
    QStringList menus;
    for (QAction *a : w.menuBar()->actions())
        menus << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(menus, (QStringList{"Archivio", "Composizione", "Formato", "Lista", "Messaggio", "Finestra", "Aiuto"}));

    struct Key {
        const char *command, *caption;
        QKeySequence keys;
    };
    // Each row pairs a command name with its caption and shortcut; an empty QKeySequence means the
    // item has no shortcut.
    const Key keys[] = {
        {"FileSaveas", "Registra col nome...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"EditPasteSpecial", "Incolla Speciale...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)},
        {"MarkAsSentMenu", "Come inviato", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"SelectFailedRecipientsMenu", "Invii non riusciti", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F)},
        {"FormatCentertext", "Centra", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"MailSend", "Invia", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"HelpAppMenu", "Aiuto Quilmar Mailer", QKeySequence(Qt::CTRL | Qt::Key_Question)},
        {"AppleAboutMenu", "Informazioni su Quilmar Mailer...", QKeySequence()},
    };
    for (const Key &k : keys) {
        QAction *a = action(w, k.command);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(k.caption)) << k.command;
        EXPECT_EQ(a->shortcut(), k.keys) << k.command;
    }
    // Every item and submenu is reachable by its command's name.
    for (const MenuCommand &c : doc->Menus.commands())
        EXPECT_NE(w.menus()->action(c.name), nullptr) << c.name.toStdString();
}

TEST_F(MenuBarViewTest, StatesShowAndChoicesReachTheDocument)
{
    DocumentWindow w(*doc);
    // A command nothing handles yet shows disabled.
    for (const MenuCommand &c : doc->Menus.commands()) {
        // Only plain items are checked; submenus are skipped.
        if (!c.available && c.kind == MenuCommand::Item) {
            EXPECT_FALSE(w.menus()->action(c.name)->isEnabled()) << c.name.toStdString();
        }
    }
    EXPECT_TRUE(action(w, "FilePrint")->isEnabled());
    EXPECT_TRUE(action(w, "EditPreferences")->isEnabled());
    // A command that is off says why, and its menu shows it.
    EXPECT_EQ(action(w, "FileMenuImportNowContact")->toolTip(),
              doc->Menus.command(QStringLiteral("FileMenuImportNowContact")).toolTip);
    EXPECT_FALSE(action(w, "FileMenuImportNowContact")->toolTip().isEmpty());
    // QMenu hides action tooltips unless told otherwise, so the submenu must turn them on for the
    // reason to show.
    EXPECT_TRUE(w.menus()->menu(QStringLiteral("FileMenuImportRecipients"))->toolTipsVisible());

    QAction *testMode = action(w, "MailMenuTestMode");
    // Triggering the checkable action sets the model's value, which the action's check mark and
    // the window title then reflect.
    testMode->trigger();
    EXPECT_TRUE(doc->CK_TestMode.value());
    EXPECT_TRUE(testMode->isChecked());
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral(" | Modo prova")));

    doc->PushSendCancel.setCaption(QStringLiteral("Annulla"));
    // Disabling the controls reaches menu items and toolbar buttons alike, while Send takes the
    // caption set on PushSendCancel.
    doc->Interface_EnableControls(false);
    EXPECT_FALSE(action(w, "EditPreferences")->isEnabled());
    EXPECT_FALSE(testMode->isEnabled());
    EXPECT_EQ(action(w, "MailSend")->text(), QStringLiteral("Annulla"));
    auto *prefs = w.findChild<QToolButton *>(QStringLiteral("ToolbarItem_Prefs"));
    ASSERT_NE(prefs, nullptr);
    EXPECT_FALSE(prefs->isEnabled());
}

// Runs of items kept elsewhere show in place and follow their model.
TEST_F(MenuBarViewTest, WindowAndTagItemsFollowTheirModels)
{
    DocumentWindow w(*doc);
    QMenu *windows = w.menus()->menu(QStringLiteral("WindowMenu"));
    ASSERT_NE(windows, nullptr);
    // The menu also holds separators and hidden actions, so only visible, non-separator titles are
    // collected.
    const auto titles = [windows] {
        QStringList t;
        for (QAction *a : windows->actions())
            if (a->isVisible() && !a->isSeparator())
                t << a->text();
        return t;
    };
    EXPECT_EQ(titles(), QStringList{doc->title()});
    // A new document joins the menu of a window that was already built.
    Dlg_Mail *second = main->Document_NewWindow();
    EXPECT_EQ(titles(), (QStringList{doc->title(), second->title()}));

    QMenu *tags = w.menus()->menu(QStringLiteral("EditMenuTags"));
    ASSERT_NE(tags, nullptr);
    doc->Tag_Opt[1] = QStringLiteral("Città");
    // Setting Tag_Opt alone does not change the menu; Interface_UpdateTagMenus pushes the names
    // into it.
    doc->Interface_UpdateTagMenus();
    QStringList captions;
    for (QAction *a : tags->actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Città")));

    // Choosing a tag item puts its tag into the focused field.
    doc->Interface_Focus(doc->ED_Subject);
    // The chosen tag is inserted into the focused subject field in square brackets.
    for (QAction *a : tags->actions())
        if (a->text() == QLatin1String("Cognome"))
            a->trigger();
    EXPECT_EQ(doc->ED_Subject.text(), QStringLiteral("[Cognome]"));
}

} // namespace
} // namespace qlm::test
