#include "document/Dlg_ImportAddressBook.h"
#include "support/MainFixture.h"
#include "ui/DialogView.h"
#include "ui/dialogs/DialogViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace qlm::test {
namespace {

using ImportAddressBookView = MainFixture;

// The window shows the book's groups as the model lists them, and its
// widgets answer for the model: a group, the box, "Importa".
TEST_F(ImportAddressBookView, AGroupChosenInTheWindowIsTheAnswer)
{
    Dlg_ImportAddressBook dialog(*main);
    dialog.setPath(QStringLiteral(QLM_TEST_FIXTURES "/addressbook/contacts"));
    dialog.open();
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog));
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->windowTitle(), "Rubrica Indirizzi");

    auto *groups = view->findChild<QComboBox *>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(groups, nullptr);
    QStringList shown;
    for (int i = 0; i < groups->count(); ++i)
        shown << groups->itemText(i);
    EXPECT_EQ(shown, QStringList({"Tutti", "", "Amici", "Clienti", "Fornitori", "Gruppo di lettura"}));
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("ST_Contacts"))->text(), "9 contatti, 4 gruppi");
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("ST_Book"))->text().endsWith("/addressbook/contacts"));

    // What choosing an item in the open pop-up does.
    groups->setCurrentIndex(3);
    emit groups->activated(3);
    view->findChild<QCheckBox *>(QStringLiteral("CK_AllAddresses"))->click();
    auto *ok = view->findChild<QPushButton *>(QStringLiteral("PB_Ok"));
    EXPECT_EQ(ok->text(), "Importa");
    ok->click();
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(dialog.Transfer_Int_Data, 2);
    EXPECT_TRUE(dialog.Transfer_Bool_Data);
}

} // namespace
} // namespace qlm::test
