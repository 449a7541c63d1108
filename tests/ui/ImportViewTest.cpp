/*
 * Tests the Qt views for the import dialogs and the document window's import menu, driving them
 * through widgets and item models and checking the dialog objects behind them. Each dialog is
 * opened first, then makeDialogView builds a view over it; the tests act on the view and read the
 * results from the dialog's fields or from main. DocumentFixture supplies main, a document doc and
 * a presenter whose clipboard the tests set.
 */
#include "document/Dlg_Import.h"
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/dialogs/DialogViews.h"
#include "ui/dialogs/ImportView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace qlm::test {
namespace {

using ImportViewTest = DocumentFixture;

// The field list shows the line's values, the ticks and the destinations;
// a row dropped on another and the two buttons trade destinations.
TEST_F(ImportViewTest, TheFieldListShowsTheLineAndTradesDestinations)
{
    main->ImportFile = home.path() + "/clienti.txt";
    // The file holds two lines, the first with two tab-separated fields, and the list shows the
    // current line's values.
    ASSERT_TRUE(writeFile(main->ImportFile, "ugo@x.it\tUgo\r2\r"));
    Dlg_Import d(*main, doc->Tag_Opt);
    d.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(d));
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->windowTitle(), "clienti.txt");

    auto *table = view->findChild<QTableView *>(QStringLiteral("LB_Import"));
    ASSERT_NE(table, nullptr);
    QAbstractItemModel *m = table->model();
    // The list has 24 rows although the line has only two fields.
    ASSERT_EQ(m->rowCount(), 24);
    EXPECT_TRUE(table->isColumnHidden(Dlg_Import::ColDestination));
    EXPECT_EQ(m->index(0, Dlg_Import::ColValue).data().toString(), "ugo@x.it");
    EXPECT_EQ(m->index(3, Dlg_Import::ColName).data().toString(), "Email");
    EXPECT_EQ(m->index(3, Dlg_Import::ColImport).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m->index(4, Dlg_Import::ColImport).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(m->index(3, Dlg_Import::ColName).data(Qt::FontRole).value<QFont>().bold());

    // Email dropped on the first row, the second row moved down by its button.
    QMimeData *drag = m->mimeData({m->index(3, Dlg_Import::ColName)});
    // Row and column -1 with an index is the drop-onto-item case: Email moves to row 0 and Nome to
    // row 3, while the values stay in their rows.
    ASSERT_TRUE(m->dropMimeData(drag, Qt::CopyAction, -1, -1, m->index(0, Dlg_Import::ColValue)));
    delete drag;
    EXPECT_EQ(m->index(0, Dlg_Import::ColName).data().toString(), "Email");
    EXPECT_EQ(m->index(3, Dlg_Import::ColName).data().toString(), "Nome");
    EXPECT_EQ(m->index(0, Dlg_Import::ColValue).data().toString(), "ugo@x.it") << "values stay in their rows";
    // With Nome at row 3 selected, each BevelButton1 click moves it up one row, so two clicks
    // bring it to row 1 and the selection follows.
    d.LB_Import.setListIndex(3);
    view->findChild<QPushButton *>(QStringLiteral("BevelButton1"))->click();
    view->findChild<QPushButton *>(QStringLiteral("BevelButton1"))->click();
    EXPECT_EQ(m->index(1, Dlg_Import::ColName).data().toString(), "Nome");
    EXPECT_EQ(d.LB_Import.listIndex(), 1);
    // Unticking through the model's check role must reach the dialog's own list.
    ASSERT_TRUE(m->setData(m->index(2, Dlg_Import::ColImport), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(d.LB_Import.cellCheck(2));
    // Only the prefix for the first five rows after the trades and the untick is checked.
    EXPECT_TRUE(d.GetImportationOrder().startsWith("4\t1\t0\t3\t0\t"));

    // The line's navigation.
    auto *step = view->findChild<QLabel *>(QStringLiteral("CurrentStep"));
    auto *forward = view->findChild<QPushButton *>(QStringLiteral("forwardButton"));
    ASSERT_TRUE(step && forward);
    EXPECT_EQ(step->text(), "1");
    // The file has two lines, so one step reaches the last line and disables forward, and the
    // values show the second line's single field.
    forward->click();
    EXPECT_EQ(step->text(), "2");
    EXPECT_EQ(m->index(0, Dlg_Import::ColValue).data().toString(), "2");
    EXPECT_FALSE(forward->isEnabled());
    auto *delimiter = view->findChild<QComboBox *>(QStringLiteral("Popup_FieldDelimiter"));
    ASSERT_NE(delimiter, nullptr);
    EXPECT_EQ(delimiter->count(), 4);
    EXPECT_EQ(view->findChild<QComboBox *>(QStringLiteral("Popup_Encoding"))->currentText(), "Nessuna");

    // Import closes the dialog and passes its order to main's ImportationOrder.
    view->findChild<QPushButton *>(QStringLiteral("PB_Import"))->click();
    EXPECT_FALSE(d.isOpen());
    EXPECT_TRUE(main->ImportationOrder.startsWith("4\t1\t0\t3\t0\t"));
}

// The toolbar's Importa button opens the import items in their order.
TEST_F(ImportViewTest, TheToolbarButtonOpensTheImportMenu)
{
    DocumentWindow window(*doc);
    window.show();
    auto *button = window.findChild<QToolButton *>(QStringLiteral("ToolbarItem_Import"));
    ASSERT_NE(button, nullptr);
    QMenu *menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // InstantPopup opens the menu on any press of the button.
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    // aboutToShow is emitted by hand so whatever runs on opening takes effect before the items are
    // read, without popping the menu up.
    emit menu->aboutToShow();
    QStringList items, enabled;
    for (QAction *a : menu->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->isEnabled() && !a->isSeparator())
            enabled << a->objectName();
    }
    EXPECT_EQ(items, (QStringList{"Da un archivio di testo...", "Da Appunti", "Da testo...", "-",
                                  "Da Rubrica Indirizzi...", "Da Apple Mail...", "Da Microsoft Entourage...",
                                  "Da Now Contact...", "Da Database remoti..."}));
    // Eight items and five enabled, so three importers are off here.
    EXPECT_EQ(enabled, (QStringList{"FileMenuImportTextFile", "FileMenuImportClipboard", "FileMenuImportPlainText",
                                    "FileMenuImportAddressBook", "FileMenuImportmySQL"}));
    // The other contact programs say why they are off.
    for (QAction *a : menu->actions()) {
        // A disabled importer gives its reason in a tooltip, which the menu is set to show.
        if (a->objectName() == QLatin1String("FileMenuImportAppleMail")) {
            EXPECT_TRUE(a->toolTip().startsWith("Apple Mail non è disponibile")) << a->toolTip().toStdString();
        }
    }
    EXPECT_TRUE(menu->toolTipsVisible());

    QString given;
    // The document's freeText hook is replaced to capture the text the clipboard item passes in.
    doc->List_DropImporters.freeText = [&given](const QString &t) {
        given = t;
        return QString();
    };
    presenter.clipboard = "bea@x.it";
    // Action 1 is the clipboard item; it reads the presenter's clipboard and hands the text to
    // freeText.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(given, "bea@x.it");
}

// The progress window keeps the other windows from input and its Annulla
// reaches the import.
TEST_F(ImportViewTest, TheProgressWindowCancels)
{
    Dlg_ImportProgress progress;
    progress.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(progress));
    // Application modality is already set when the view is built, before it is shown.
    EXPECT_EQ(view->windowModality(), Qt::ApplicationModal);
    view->show();
    progress.ProgressBar1.setValue(50);
    // The view's Cancel button sets the dialog's cancelled flag.
    view->findChild<QPushButton *>(QStringLiteral("PB_Cancel"))->click();
    EXPECT_TRUE(progress.cancelled);
}

} // namespace
} // namespace qlm::test
