/*
 * Checks that a list file saved in the lists folder appears in a document window's list menu, that
 * choosing it loads its records into the recipient table, and that running a menu command
 * afterwards leaves the menu on that list.
 */
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFile>
#include <QTableView>

namespace qlm::test {
namespace {

using ListFilesWindowTest = MainFixture;

// A saved list chosen in the window's menu fills the recipient table.
TEST_F(ListFilesWindowTest, ChoosingASavedListShowsItsRows)
{
    // The file is written before the window is built, so the menu lists it.
    QFile f(main->Folder_Lists + QStringLiteral("/Clienti"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header row and two records; the second has no company and many extra trailing fields.
    f.write("Nome\tCognome\tAzienda\tIndirizzo E-Mail\rAnna\tRossi\tACME\tanna@x.it\rBea\tNeri\t\tbea@x.it\t"
            "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tX\r");
    f.close();
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    window.show();

    auto *lists = window.findChild<QComboBox *>(QStringLiteral("Popup_Mailists"));
    ASSERT_NE(lists, nullptr);
    // The saved list plus three other entries, one of which runs the command used below.
    ASSERT_EQ(lists->count(), 4);
    EXPECT_EQ(lists->itemText(0), QStringLiteral("Clienti"));
    EXPECT_EQ(lists->currentIndex(), -1);

    lists->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the test emits it to complete the user's choice.
    emit lists->activated(0);

    auto *table = window.findChild<QTableView *>(QStringLiteral("LB_AddrList"));
    ASSERT_NE(table, nullptr);
    QAbstractItemModel *rows = table->model();
    ASSERT_EQ(rows->rowCount(), 2);
    QStringList shown;
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= Dlg_Mail::ColEmail; ++c)
            shown << rows->index(r, c).data().toString();
    EXPECT_EQ(shown, (QStringList{"Anna", "Rossi", "anna@x.it", "Bea", "Neri", "bea@x.it"}));
    EXPECT_EQ(rows->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(rows->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(lists->currentText(), QStringLiteral("Clienti"));

    // The commands put the menu back on the current list.
    presenter.onDialog(QStringLiteral("Dlg_SaveList"), [](DialogModel &d) { d.close(); });
    emit lists->activated(lists->count() - 2);
    EXPECT_EQ(lists->currentIndex(), 0);
    EXPECT_EQ(rows->rowCount(), 2);
}

} // namespace
} // namespace qlm::test
