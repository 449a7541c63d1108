/*
 * Tests how dialog models become Qt views: ui::makeDialogView must pick the view class by the
 * model, every dialog the program shows must open with a title and named widgets, and alerts and
 * naming dialogs must answer keys and buttons. Each test builds a model from the fixture's main
 * window model or document, opens it where needed, makes its view, acts on the view, and then
 * checks the model's open state or the fields it wrote into main. The presenter's per-name hook
 * lets the second test inspect each dialog while ui::showEveryDialog shows them.
 */
#include "app/Dlg_AlertSmall.h"
#include "app/Dlg_Hyperlinks.h"
#include "app/Dlg_Prefs.h"
#include "app/PresetDialogs.h"
#include "content/Dlg_Conditional.h"
#include "content/Dlg_RenameTags.h"
#include "document/Dlg_Bounces.h"
#include "document/DocumentDialogs.h"
#include "document/Dlg_Recipients.h"
#include "document/Dlg_ImportErrors.h"
#include "document/Dlg_ImportAddressBook.h"
#include "document/Dlg_ImportPlainText.h"
#include "document/Dlg_Spelling.h"
#include "recipients/Dlg_Find.h"
#include "support/MainFixture.h"
#include "ui/DialogView.h"
#include "ui/dialogs/AlertView.h"
#include "ui/dialogs/DialogSamples.h"
#include "ui/dialogs/DialogViews.h"

#include <QCheckBox>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace qlm::test {
namespace {

using DialogViewsTest = DocumentFixture;

// Each model with a view of its own gets it; an alert is an alert of the
// right kind; any other model gets the plain form.
TEST_F(DialogViewsTest, ThePresenterPicksTheViewByTheModel)
{
    // Dlg_Conditional needs an array of 21 strings and a pointer; only which view it gets matters
    // here.
    const std::array<QString, 21> names{};
    // Declared outside the table so the table's and the later Dlg_Bounces share one variable.
    bool readBounces = false;
    const struct {
        std::function<std::unique_ptr<DialogModel>()> make;
        const char *view;
        int kind; // AlertView::Kind, -1 for no alert
    } table[] = {
        {[&] { return std::make_unique<Dlg_Prefs>(*main); }, "qlm::PrefsView", -1},
        {[&] { return std::make_unique<Dlg_Hyperlinks>(*main); }, "qlm::HyperlinksView", -1},
        {[&] { return std::make_unique<Dlg_Conditional>(names, nullptr); }, "qlm::ConditionalView", -1},
        {[&] { return std::make_unique<Dlg_NewAccount>(*main); }, "qlm::NameView", -1},
        {[&] { return std::make_unique<Dlg_NewPrefix>(*main); }, "qlm::NameView", -1},
        {[&] { return std::make_unique<Dlg_SavePreset>(*main); }, "qlm::NameView", -1},
        {[&] { return std::make_unique<Dlg_Find>(main->Find_String); }, "qlm::NameView", -1},
        {[&] { return std::make_unique<Dlg_Recipients>(*doc, 0); }, "qlm::RecipientView", -1},
        {[&] { return std::make_unique<Dlg_ImportPlainText>(*doc); }, "qlm::ImportPlainTextView", -1},
        {[&] { return std::make_unique<Dlg_ImportErrors>(*main, false); }, "qlm::ImportErrorsView", -1},
        {[&] { return std::make_unique<Dlg_ImportAddressBook>(*main); }, "qlm::ImportAddressBookView", -1},
        {[&] { return std::make_unique<Dlg_RenameTags>(*doc); }, "qlm::RenameTagsView", -1},
        {[&] { return std::make_unique<Dlg_Spelling>(*main->spellChecker(), doc->ED_Body); }, "qlm::SpellingView", -1},
        {[&] { return std::make_unique<Dlg_AlertDeleteAccount>(*main); }, "qlm::AlertView",
         int(AlertView::Kind::Question)},
        {[&] { return std::make_unique<Dlg_AlertDeletePresets>(*main); }, "qlm::AlertView",
         int(AlertView::Kind::Question)},
        {[&] { return std::make_unique<Dlg_AlertCantSaveFile>(); }, "qlm::AlertView", int(AlertView::Kind::Stop)},
        {[&] { return std::make_unique<DialogModel>(QStringLiteral("Dlg_AlertBadBody")); }, "qlm::AlertView",
         int(AlertView::Kind::Caution)},
        {[&] { return std::make_unique<Dlg_Bounces>(QStringLiteral("news@pop.example.com"), readBounces); },
         "qlm::AlertView", int(AlertView::Kind::Question)},
        {[&] { return std::make_unique<DialogModel>(QStringLiteral("Dlg_Question")); }, "qlm::DialogView", -1},
    };
    // Each row makes its model, traced by its object name, and a view owned by a unique_ptr. The
    // class name is compared as a string, namespace included; the alert kind is compared as an
    // int, -1 when the view is no AlertView. The two plain DialogModel rows show the choice also
    // goes by name: "Dlg_AlertBadBody" gets a Caution alert, "Dlg_Question" the plain form.
    for (const auto &row : table) {
        const std::unique_ptr<DialogModel> model = row.make();
        SCOPED_TRACE(qPrintable(model->objectName()));
        const std::unique_ptr<DialogView> view(ui::makeDialogView(*model));
        EXPECT_STREQ(view->metaObject()->className(), row.view);
        auto *alert = qobject_cast<AlertView *>(view.get());
        EXPECT_EQ(alert ? int(alert->kind()) : -1, row.kind);
    }
    // An alert shows its check box, bound to the model.
    Dlg_Bounces ask(QStringLiteral("news@pop.example.com"), readBounces);
    // The alert view must contain a check box with the model's control name, and clicking it must
    // set the model's value.
    const std::unique_ptr<DialogView> askView(ui::makeDialogView(ask));
    auto *removeUsed = askView->findChild<QCheckBox *>(QStringLiteral("CK_RemoveUsed"));
    ASSERT_NE(removeUsed, nullptr);
    removeUsed->click();
    EXPECT_TRUE(ask.CK_RemoveUsed.value());

    // The small alert shows the icon the program asked for.
    main->AlertType = Main::AlertStop;
    Dlg_AlertSmall small(*main);
    small.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(small));
    ASSERT_NE(qobject_cast<AlertView *>(view.get()), nullptr);
    EXPECT_EQ(static_cast<AlertView *>(view.get())->kind(), AlertView::Kind::Stop);
}

// Every dialog the program has opens offscreen in its view, with a title,
// and every widget of it carries an object name and an accessible name.
TEST_F(DialogViewsTest, EveryDialogShowsWithNamedWidgets)
{
    // In the order ui::showEveryDialog shows them; comparing the lists also checks that order.
    const QStringList expected{
        QStringLiteral("Dlg_Prefs"),          QStringLiteral("Dlg_Hyperlinks"),
        QStringLiteral("Dlg_Conditional"),    QStringLiteral("Dlg_NewAccount"),
        QStringLiteral("Dlg_NewPrefix"),      QStringLiteral("Dlg_SavePreset"),
        QStringLiteral("Dlg_AlertDeleteAccount"), QStringLiteral("Dlg_AlertReplaceAccount"),
        QStringLiteral("Dlg_AlertDeletePresets"), QStringLiteral("Dlg_AlertSaveChanges"),
        QStringLiteral("Dlg_AlertUpdateListChanges"), QStringLiteral("Dlg_SaveList"),
        QStringLiteral("Dlg_AlertListExists"), QStringLiteral("Dlg_AlertDeleteList"),
        QStringLiteral("Dlg_AlertCantSaveFile"),
        QStringLiteral("Dlg_AlertAttachmentNotFound"), QStringLiteral("Dlg_AlertEncodingInitFail"),
        QStringLiteral("Dlg_AlertNoListSelected"), QStringLiteral("Dlg_AlertRecipientAlreadyExists"),
        QStringLiteral("Dlg_AlertSmall"),     QStringLiteral("ProgressWindow"),
        QStringLiteral("Dlg_AlertBadBody"),   QStringLiteral("Dlg_Bounces"), QStringLiteral("Dlg_BounceProgress"),
        QStringLiteral("Dlg_Find"),
        QStringLiteral("Dlg_Recipients"),
        QStringLiteral("Dlg_SpamReport"),
        QStringLiteral("Dlg_Schedule"),       QStringLiteral("Dlg_PartialSending"),
        QStringLiteral("Dlg_AlertUnsentMessages"),
        QStringLiteral("Dlg_Import"),         QStringLiteral("Dlg_AlertUpdateImportPreset"),
        QStringLiteral("Dlg_ImportProgress"),
        QStringLiteral("Dlg_Import_Remote"),
        QStringLiteral("Dlg_ImportPlainText"),
        QStringLiteral("Dlg_ImportAddressBook"),
        QStringLiteral("Dlg_ImportErrors"),
        QStringLiteral("Dlg_RenameTags"),
        QStringLiteral("Dlg_Spelling"),
    };
    QStringList inspected;
    for (const QString &name : expected) {
        // Registers a hook per dialog name, called while the presenter shows that dialog;
        // inspected is shared by reference across all hooks.
        presenter.onDialog(name, [&inspected](DialogModel &dialog) {
            SCOPED_TRACE(qPrintable(dialog.objectName()));
            const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog));
            // Showing and processing events lays out the view and creates its children before they
            // are examined.
            view->show();
            QApplication::processEvents();
            inspected << dialog.objectName();
            EXPECT_FALSE(view->windowTitle().isEmpty());
            for (QWidget *w : view->findChildren<QWidget *>()) {
                // Only what the view made: not the parts a Qt widget is built of.
                bool part = w->objectName().startsWith(QLatin1String("qt_"));
                // Walks up to the view, marking as a part any widget inside a scroll area or combo
                // box or under a "qt_" named ancestor, e.g. a text edit's viewport.
                for (QWidget *p = w->parentWidget(); p && p != view.get() && !part; p = p->parentWidget())
                    part = qobject_cast<QAbstractScrollArea *>(p) || qobject_cast<QComboBox *>(p) ||
                           p->objectName().startsWith(QLatin1String("qt_"));
                if (part)
                    continue;
                EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
                EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
            }
            // Closes the model too if closing the view did not, so showEveryDialog can go on to
            // the next dialog.
            view->close();
            if (dialog.isOpen())
                dialog.close();
        });
    }
    // The list showEveryDialog returns must match, and the hooks must have seen each dialog in the
    // same order.
    EXPECT_EQ(ui::showEveryDialog(*main, *doc), expected);
    EXPECT_EQ(inspected, expected);
}

// In an alert Enter presses the button that goes ahead and Esc the Cancel
// button, or, with none, closes it unanswered.
TEST_F(DialogViewsTest, AlertsAnswerEnterAndEsc)
{
    // Factories for three alerts and readers of the main model's fields they answer into; the
    // delete flag is turned into 1 or 0 so all rows share an int column.
    const auto saveChanges = [this] { return std::make_unique<Dlg_AlertSaveChanges>(*main); };
    const auto updateList = [this] { return std::make_unique<Dlg_AlertUpdateListChanges>(*main); };
    const auto deleteAccount = [this] { return std::make_unique<Dlg_AlertDeleteAccount>(*main); };
    const auto saveOnExit = [this] { return main->SaveOnExit; };
    const auto deleted = [this] { return main->Delete_Account ? 1 : 0; };
    const struct {
        std::function<std::unique_ptr<DialogModel>()> make;
        std::function<int()> answer;
        Qt::Key key;
        int expected;
    } table[] = {
        {saveChanges, saveOnExit, Qt::Key_Return, 1}, {saveChanges, saveOnExit, Qt::Key_Escape, -1},
        {updateList, saveOnExit, Qt::Key_Return, 1},  {updateList, saveOnExit, Qt::Key_Escape, -1},
        {deleteAccount, deleted, Qt::Key_Return, 1},  {deleteAccount, deleted, Qt::Key_Escape, 0},
    };
    // Return answers 1 everywhere; Esc gives -1 on the two save alerts and 0 on the delete alert.
    for (const auto &row : table) {
        const std::unique_ptr<DialogModel> model = row.make();
        SCOPED_TRACE(testing::Message() << qPrintable(model->objectName()) << " key " << row.key);
        // The model is opened before its view is made, and every key must leave it closed.
        model->open();
        const std::unique_ptr<DialogView> view(ui::makeDialogView(*model));
        view->show();
        // The key goes to the view itself, not to a button, so the view must route it.
        QTest::keyClick(view.get(), row.key);
        EXPECT_FALSE(model->isOpen());
        EXPECT_EQ(row.answer(), row.expected);
    }
}

// Closing a naming dialog's window is its Cancel; OK hands the name over.
TEST_F(DialogViewsTest, NamingDialogsAnswerThroughTheirButtons)
{
    // The inner block destroys the first view before the checks: Esc after typing closes the
    // dialog and leaves the name unset.
    Dlg_NewPrefix dlg(*main);
    dlg.open();
    {
        const std::unique_ptr<DialogView> view(ui::makeDialogView(dlg));
        view->show();
        auto *name = view->findChild<QLineEdit *>(QStringLiteral("Ed_PrefixName"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("Saldi"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
    }
    EXPECT_FALSE(dlg.isOpen());
    EXPECT_TRUE(main->NewPrefixName.isEmpty());

    Dlg_NewPrefix again(*main);
    again.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(again));
    view->show();
    QTest::keyClicks(view->findChild<QLineEdit *>(QStringLiteral("Ed_PrefixName")), QStringLiteral("Saldi"));
    // Return in the other field triggers OK, which hands the typed name over; NewPrefix is checked
    // against a value the test never typed.
    QTest::keyClick(view->findChild<QLineEdit *>(QStringLiteral("Ed_Prefix")), Qt::Key_Return);
    EXPECT_FALSE(again.isOpen());
    EXPECT_EQ(main->NewPrefixName, QStringLiteral("Saldi"));
    EXPECT_EQ(main->NewPrefix, QStringLiteral("[]"));

    // A preset name never takes the characters it may not hold, typed or pasted.
    Dlg_SavePreset save(*main);
    save.open();
    const std::unique_ptr<DialogView> saveView(ui::makeDialogView(save));
    auto *field = saveView->findChild<QLineEdit *>(QStringLiteral("ED_PresetName"));
    ASSERT_NE(field, nullptr);
    // Typed "a/b|c" and inserted "&d\e" both lose the characters the field refuses, leaving
    // "abcde" in widget and model alike.
    QTest::keyClicks(field, QStringLiteral("a/b|c"));
    field->insert(QStringLiteral("&d\\e"));
    EXPECT_EQ(field->text(), QStringLiteral("abcde"));
    EXPECT_EQ(save.ED_PresetName.text(), QStringLiteral("abcde"));
    // The view is never shown; clicking the save button still hands the name to the main model.
    saveView->findChild<QPushButton *>(QStringLiteral("PB_Save"))->click();
    EXPECT_EQ(main->PresetName, QStringLiteral("abcde"));
}

} // namespace
} // namespace qlm::test
