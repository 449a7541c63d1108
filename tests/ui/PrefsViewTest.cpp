/*
 * Drives PrefsView, the widget view of the Dlg_Prefs preferences model. The tests check that each
 * kind of control is bound in both directions, that TAB cycles through the tag names, and that OK
 * stores the preferences while every cancel gesture leaves both the stored values and the prefs
 * file unchanged. The fixture opens the model before building the view, and reopen() opens both
 * again because closing the model hides the view. Each control is found by object name in the view
 * and by the same name in the model through dlg->control<T>(), so the two sides are paired by
 * name.
 */
#include "app/Dlg_Prefs.h"
#include "support/MainFixture.h"
#include "ui/dialogs/PrefsView.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace qlm::test {
namespace {

class PrefsViewTest : public MainFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first so that main exists for the model.
        MainFixture::SetUp();
        dlg = std::make_unique<Dlg_Prefs>(*main);
        dlg->open();
        // The view is built on a model that is already open.
        view = std::make_unique<PrefsView>(*dlg);
        view->show();
    }

    // The view hides when its model closes; both come back together.
    void reopen()
    {
        dlg->open();
        view->show();
    }

    // Finds a control by object name; a miss records a failure and returns null, so each caller
    // asserts.
    template <class W> W *widget(const char *name)
    {
        auto *w = view->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QByteArray prefsFileText() const
    {
        QFile f(prefsFile(QStringLiteral("Preferences")));
        // A missing or unreadable file gives an empty array, which the cancel test rejects before
        // comparing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // dlg is declared before view, so the view is destroyed first.
    std::unique_ptr<Dlg_Prefs> dlg;
    std::unique_ptr<PrefsView> view;
};

// Every control of the dialog is on screen and bound both ways: what the user
// does reaches the model, what the model changes shows.
TEST_F(PrefsViewTest, ControlsAreBoundBothWays)
{
    const char *checks[] = {"CK_NewDocAtStartup",     "CK_TitleCase",          "CK_CheckForDuplicates",
                            "CK_ExtractRecipientName", "CK_ImportErrorReporting", "CK_DeliveryRapport",
                            "CK_SaveConnectionLog",    "CK_SaveRecipientList",  "CK_PreviewOnDelivery"};
    for (const char *name : checks) {
        SCOPED_TRACE(name);
        auto *box = widget<QCheckBox>(name);
        CheckBox *model = dlg->control<CheckBox>(QLatin1String(name));
        ASSERT_TRUE(box && model);
        const bool before = model->value();
        // The box's grandparent is its tab page, made current so the click lands on a visible
        // widget.
        view->pages()->setCurrentWidget(box->parentWidget()->parentWidget());
        // The click goes eight pixels in from the left at half height, on the box's indicator
        // side.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_EQ(model->value(), !before);
        // Setting the model back must update the widget, and it also restores the value for the
        // controls tested later.
        model->setValue(before);
        EXPECT_EQ(box->isChecked(), before);
    }

    const char *menus[] = {"Popup_Fonts",   "PopupSize",      "Popup_Encoding",
                           "Pop_accounts",  "Popup_Mailists", "Popup_DeliveryReportType"};
    for (const char *name : menus) {
        SCOPED_TRACE(name);
        auto *combo = widget<QComboBox>(name);
        PopupMenu *model = dlg->control<PopupMenu>(QLatin1String(name));
        ASSERT_TRUE(combo && model);
        model->setListIndex(0);
        EXPECT_EQ(combo->currentIndex(), 0);
        // End selects the combo's last entry, and the model's index skips separators at the end:
        // in a list of six whose last entry is a separator, the expected index is 4.
        QTest::keyClick(combo, Qt::Key_End);
        int last = model->listCount() - 1;
        while (model->isSeparator(last))
            --last;
        EXPECT_EQ(model->listIndex(), last);
        EXPECT_EQ(combo->currentText(), model->currentText());
    }

    const char *fields[] = {"ED_Sample", "ED_HeaderName", "ED_HeaderValue"};
    for (const char *name : fields) {
        SCOPED_TRACE(name);
        auto *edit = widget<QLineEdit>(name);
        TextField *model = dlg->control<TextField>(QLatin1String(name));
        ASSERT_TRUE(edit && model);
        // Clearing first makes the typed word the field's whole text.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Saldi"));
        EXPECT_EQ(model->text(), QStringLiteral("Saldi"));
        model->setText(QStringLiteral("Offerte"));
        EXPECT_EQ(edit->text(), QStringLiteral("Offerte"));
    }

    // The report's receiver: the radio buttons follow the model, which keeps
    // them exclusive, and the address is open only for another receiver.
    dlg->CK_DeliveryRapport.setValue(true);
    auto *other = widget<QRadioButton>("RB_DeliveryToOther");
    auto *sender = widget<QRadioButton>("RB_DeliveryToSender");
    auto *address = widget<QLineEdit>("ED_DeliveryToOtherAddress");
    dlg->RB_DeliveryToSender.setValue(true);
    EXPECT_FALSE(address->isEnabled());
    // The click goes through the model, which clears the other radio value and so unchecks the
    // sender button.
    other->click();
    EXPECT_TRUE(dlg->RB_DeliveryToOther.value());
    EXPECT_FALSE(dlg->RB_DeliveryToSender.value());
    EXPECT_FALSE(sender->isChecked());
    EXPECT_TRUE(address->isEnabled());
    QTest::keyClicks(address, QStringLiteral("capo@example.com"));
    EXPECT_EQ(dlg->ED_DeliveryToOtherAddress.text(), QStringLiteral("capo@example.com"));
    sender->click();
    EXPECT_TRUE(dlg->RB_DeliveryToSender.value());
    EXPECT_FALSE(other->isChecked());

    // The lists: a name edited in the table, a row chosen in the table.
    auto *tags = widget<QTableView>("LB_Tags");
    // Editing column 1 through the view's model changes the model list's cell; column 0 stays
    // read-only.
    EXPECT_TRUE(tags->model()->setData(tags->model()->index(2, 1), QStringLiteral("Reparto")));
    EXPECT_EQ(dlg->LB_Tags.cell(2, 1), QStringLiteral("Reparto"));
    EXPECT_FALSE(tags->model()->flags(tags->model()->index(2, 0)) & Qt::ItemIsEditable);
    // A change made in the model shows in the view's cell.
    dlg->LB_Tags.setCell(3, 1, QStringLiteral("Zona"));
    EXPECT_EQ(tags->model()->index(3, 1).data().toString(), QStringLiteral("Zona"));

    auto *headers = widget<QTableView>("LB_Headers");
    dlg->ED_HeaderName.setText(QStringLiteral("Organization"));
    dlg->ED_HeaderValue.setText(QStringLiteral("Rossi"));
    // Add appends a row from the name and value fields; the view's row count then matches the
    // model's.
    widget<QPushButton>("Push_add")->click();
    ASSERT_EQ(headers->model()->rowCount(), dlg->LB_Headers.rowCount());
    const int last = dlg->LB_Headers.rowCount() - 1;
    EXPECT_EQ(headers->model()->index(last, 0).data().toString(), QStringLiteral("Organization"));
    headers->selectRow(last);
    // Selecting a row in the view sets the model's list index.
    EXPECT_EQ(dlg->LB_Headers.listIndex(), last);
    EXPECT_EQ(widget<QLineEdit>("ED_HeaderValue")->text(), QStringLiteral("Rossi"));
    // Clearing the selection in the model clears it in the view as well.
    dlg->LB_Headers.clearSelection();
    EXPECT_FALSE(headers->selectionModel()->hasSelection());
}

// TAB in a name being edited moves to the next name, wrapping at the end.
TEST_F(PrefsViewTest, TabMovesThroughTheNames)
{
    // Page 1 is made current so the table is on screen.
    view->pages()->setCurrentIndex(1);
    auto *tags = widget<QTableView>("LB_Tags");
    // Any move to a name opens it for editing.
    tags->setCurrentIndex(tags->model()->index(19, 1));
    // The editor is placed as the cell's index widget, so indexWidget returns it.
    QWidget *editor = tags->indexWidget(tags->currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    // Row 19 is the last name, so TAB wraps to column 1 of row 0.
    EXPECT_EQ(tags->currentIndex(), tags->model()->index(0, 1));
}

// OK stores what the window shows; Cancel, its Esc and the defaults button
// followed by Cancel leave the preferences as they were.
TEST_F(PrefsViewTest, OkStoresAndCancelLeavesThePreferences)
{
    // Each row names a way to close without storing and gives the function that performs it on the
    // view.
    const struct {
        const char *gesture;
        void (*close)(PrefsView &);
    } cancels[] = {
        {"Annulla", [](PrefsView &v) { v.findChild<QPushButton *>(QStringLiteral("PB_Cancel"))->click(); }},
        {"Esc", [](PrefsView &v) { QTest::keyClick(&v, Qt::Key_Escape); }},
        {"defaults, then Annulla",
         [](PrefsView &v) {
             // PushButton1 resets the controls to their defaults, which Cancel then discards.
             v.findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
             v.findChild<QPushButton *>(QStringLiteral("PB_Cancel"))->click();
         }},
    };
    // The file's text before any change, compared after each cancel.
    const QByteArray stored = prefsFileText();
    ASSERT_FALSE(stored.isEmpty());
    for (const auto &row : cancels) {
        SCOPED_TRACE(row.gesture);
        reopen();
        // Cleared so that the check below shows each cancel sets it again.
        main->RefreshWindow = false;
        widget<QCheckBox>("CK_TitleCase")->click();
        QTest::keyClick(widget<QComboBox>("PopupSize"), Qt::Key_End);
        widget<QTableView>("LB_Tags")->model()->setData(widget<QTableView>("LB_Tags")->model()->index(0, 1),
                                                        QStringLiteral("Reparto"));
        row.close(*view);
        EXPECT_FALSE(dlg->isOpen());
        // main keeps the fixture's values: title case 1, size 10, tag name Opt1.
        EXPECT_EQ(main->Prefs_Recipients_Titlecase, 1);
        EXPECT_EQ(main->Prefs_CharSize, 10);
        EXPECT_EQ(main->Default_Tag_Opt[1], QStringLiteral("Opt1"));
        EXPECT_EQ(prefsFileText(), stored);
        EXPECT_TRUE(main->RefreshWindow);
    }

    // A name taken by a built-in tag keeps the window open and stores nothing.
    reopen();
    auto *tags = widget<QTableView>("LB_Tags");
    // The name clashes with a built-in tag, so OK raises an alert built by clashMessage and the
    // dialog stays open.
    tags->model()->setData(tags->model()->index(0, 1), QStringLiteral("nome"));
    widget<QPushButton>("PB_Ok")->click();
    EXPECT_TRUE(dlg->isOpen());
    EXPECT_EQ(presenter.alertMessages.value(0), Dlg_Prefs::clashMessage(QStringLiteral("nome")));
    EXPECT_EQ(prefsFileText(), stored);

    tags->model()->setData(tags->model()->index(0, 1), QStringLiteral("Reparto"));
    widget<QCheckBox>("CK_TitleCase")->click();
    QTest::keyClick(widget<QComboBox>("PopupSize"), Qt::Key_End);
    // Return acts as OK.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isOpen());
    EXPECT_EQ(main->Prefs_Recipients_Titlecase, 0);
    // Title case flips from 1 to 0 and the size becomes 72, the last entry End chose, which the
    // file stores as Size= followed by a tab.
    EXPECT_EQ(main->Prefs_CharSize, 72);
    EXPECT_EQ(main->Default_Tag_Opt[1], QStringLiteral("Reparto"));
    EXPECT_TRUE(prefsFileText().contains("Size=\t72"));
}

} // namespace
} // namespace qlm::test
