/*
 * Exercises a document's mailing-list files: the popup menu built from the lists folder, choosing
 * a list to replace or append the address rows, the question asked when changed rows would be
 * lost, saving, replacing, removing and encoding conversions. The fixture writes list files
 * straight into main->Folder_Lists and calls reload() so the menu sees them, then drives the menu
 * through choose(). Dialog answers are queued on the presenter with onDialog before the action
 * that opens the dialog, so each test registers its handlers first and then triggers the menu item
 * or button.
 */
#include "document/DocumentDialogs.h"
#include "document/ListDialogs.h"
#include "support/MainFixture.h"

#include <QDir>
#include <QFile>

namespace qlm::test {
namespace {

class ListFiles : public DocumentFixture {
protected:
    // The name is joined to the lists folder with '/'; nothing checks that the file exists.
    QString listPath(const QString &name) const { return main->Folder_Lists + QLatin1Char('/') + name; }

    // A list file of recipients "name<TAB>address" per entry.
    void writeList(const QString &name, const QList<QPair<QString, QString>> &people)
    {
        QByteArray bytes = "Nome\tCognome\tAzienda\tIndirizzo E-Mail\r";
        for (const auto &[first, address] : people)
            bytes += (first + QStringLiteral("\t\t\t") + address + QLatin1Char('\r')).toUtf8();
        QFile f(listPath(name));
        // ASSERT_TRUE in a void helper returns from the helper only; the test itself carries on
        // after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString readList(const QString &name)
    {
        QFile f(listPath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }

    void choose(const QString &name, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The modifiers are set before the menu selection so the menu handler sees Ctrl or Shift,
        // then cleared so later choices are plain.
        presenter.modifiers = mods;
        doc->Popup_Mailists.setListIndex(doc->Popup_Mailists.indexOfText(name));
        presenter.modifiers = Qt::NoModifier;
    }

    // The first-name column of every row in display order, used to compare which rows a list
    // choice produced.
    QStringList firstNames() const
    {
        QStringList names;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            names << doc->LB_AddrList.cell(r, Dlg_Mail::ColFirstName);
        return names;
    }

    void answerSaveList(const QString &name)
    {
        // Only the next Dlg_SaveList is answered: an empty name pushes Cancel, any other name is
        // typed and Save is pushed.
        presenter.onDialog("Dlg_SaveList", [name](DialogModel &d) {
            auto &dlg = static_cast<Dlg_SaveList &>(d);
            dlg.Ed_ListName.setText(name);
            (name.isEmpty() ? dlg.PB_Cancel : dlg.PB_Save).push();
        });
    }

    void answerUpdate(int answer)
    {
        // 1 answers Update, 0 Ignore, and any other value Cancel.
        presenter.onDialog("Dlg_AlertUpdateListChanges", [answer](DialogModel &d) {
            auto &dlg = static_cast<Dlg_AlertUpdateListChanges &>(d);
            (answer == 1 ? dlg.PB_Update : answer == 0 ? dlg.PB_Ignore : dlg.PB_Cancel).push();
        });
    }

    // The tests call this after writing files, so the menu lists what is on disk.
    void reload() { doc->Interface_LoadLists(); }
};

TEST_F(ListFiles, MenuHoldsTheFolderThenTheCommands)
{
    writeList("Clienti", {});
    writeList("amici", {});
    QDir().mkpath(listPath("cartella"));
    reload();
    const PopupMenu &m = doc->Popup_Mailists;
    // Five entries: two lists, a separator and two commands; the subfolder "cartella" adds none.
    ASSERT_EQ(m.listCount(), 5);
    // The order ignores case: lowercase "amici" comes before "Clienti".
    EXPECT_EQ(m.text(0), "amici");
    EXPECT_EQ(m.text(1), "Clienti");
    // Each list row is tagged with its file's absolute path.
    EXPECT_EQ(m.rowTag(1).toString(), QFileInfo(listPath("Clienti")).absoluteFilePath());
    EXPECT_TRUE(m.isSeparator(2));
    EXPECT_EQ(m.text(3), "Registra la Lista attuale col nome...");
    EXPECT_EQ(m.text(4), "Rimuovi la Lista attuale");
    // No list is current until one is chosen.
    EXPECT_EQ(doc->CurrentListRow, -1);
}

TEST_F(ListFiles, ChoosingReplacesTheRowsOrWithCtrlOrShiftAppendsThem)
{
    writeList("A", {{"Anna", "anna@x.it"}, {"Bea", "bea@x.it"}});
    writeList("B", {{"Anna", "anna@x.it"}, {"Carla", "carla@x.it"}});
    reload();

    choose("A");
    EXPECT_EQ(firstNames(), (QStringList{"Anna", "Bea"}));
    // A is the menu's first row, so the current row becomes 0.
    EXPECT_EQ(doc->CurrentListRow, 0);
    EXPECT_EQ(doc->CurrentAddressList, QFileInfo(listPath("A")).absoluteFilePath());
    // Both loaded rows count as checked recipients.
    EXPECT_EQ(doc->gCheckedRecipients, 2);
    EXPECT_EQ(doc->ST_UserCount.text(), "2 utenti nella Lista");
    EXPECT_FALSE(doc->Push_UpdateAddrList.enabled());
    EXPECT_TRUE(doc->DocHasChanged);

    choose("B");
    EXPECT_EQ(firstNames(), (QStringList{"Anna", "Carla"})) << "a plain choice replaces the rows";

    // Each modifier starts again from B alone, then appends A; Anna stays twice, so the count is 2
    // + 2 = 4 and the current row becomes A's row 0.
    for (const Qt::KeyboardModifiers mods : {Qt::ControlModifier, Qt::ShiftModifier}) {
        choose("B");
        choose("A", mods);
        EXPECT_EQ(firstNames(), (QStringList{"Anna", "Carla", "Anna", "Bea"}))
            << "appended, duplicates too, with " << int(mods);
        EXPECT_EQ(doc->gCheckedRecipients, 4);
        EXPECT_EQ(doc->CurrentListRow, 0);
    }
}

TEST_F(ListFiles, UpdateQuestionBeforeAnotherList)
{
    writeList("A", {{"Anna", "anna@x.it"}});
    writeList("B", {{"Bea", "bea@x.it"}});
    reload();
    choose("A");
    // The test enables the update button itself, which marks the rows as differing from the file.
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColFirstName, "Annina");
    doc->Push_UpdateAddrList.setEnabled(true);

    answerUpdate(-1);
    choose("B");
    // With Annulla the menu stays on A (row 0), the edited row stays, and file A is not written.
    EXPECT_EQ(doc->Popup_Mailists.listIndex(), 0) << "Annulla keeps the current list";
    EXPECT_EQ(doc->CurrentListRow, 0);
    EXPECT_EQ(firstNames(), QStringList{"Annina"});
    EXPECT_TRUE(doc->Push_UpdateAddrList.enabled());
    EXPECT_FALSE(readList("A").contains("Annina"));

    answerUpdate(1);
    choose("B");
    EXPECT_EQ(firstNames(), QStringList{"Bea"});
    // With Aggiorna, file A is rewritten with the edited row before B replaces the rows.
    EXPECT_TRUE(readList("A").contains("Annina\t")) << "Aggiorna wrote the rows back first";
    EXPECT_FALSE(doc->Push_UpdateAddrList.enabled());

    // The button writes the rows back as well.
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColSurname, "Neri");
    doc->Push_UpdateAddrList.setEnabled(true);
    doc->Push_UpdateAddrList.push();
    // The surname goes into the second column, after the first name: "Bea\tNeri\t".
    EXPECT_TRUE(readList("B").contains("Bea\tNeri\t"));
    EXPECT_FALSE(doc->Push_UpdateAddrList.enabled());
}

TEST_F(ListFiles, SaveRoundTripsEveryField)
{
    // The twenty optional field names become the extra column names in the saved header.
    for (int i = 1; i <= 20; ++i)
        doc->Tag_Opt[size_t(i)] = QStringLiteral("Campo%1").arg(i);
    QStringList cells(28);
    cells[Dlg_Mail::ColFirstName] = "Anna";
    cells[Dlg_Mail::ColSurname] = "Rossi";
    cells[Dlg_Mail::ColEmail] = "anna@x.it";
    cells[Dlg_Mail::ColCompany] = "Ditta Srl";
    // Non-ASCII text in every optional field checks that the round trip keeps it.
    for (int i = 0; i < 20; ++i)
        cells[Dlg_Mail::ColOpt1 + i] = QStringLiteral("v%1 è").arg(i + 1);
    doc->LB_AddrList.addFolder(cells);
    doc->LB_AddrList.addFolder({QString(), "Bea", QString(), "bea@x.it"});
    // Only the second row is ticked; the first, unticked row is the one that should come back
    // marked.
    doc->LB_AddrList.setCellCheck(1, true);
    doc->gCheckedRecipients = 1;

    answerSaveList("Nuova");
    // listCount() - 2 is the "Registra la Lista attuale col nome..." command, since the menu ends
    // with the separator, that command and the remove command.
    doc->Popup_Mailists.setListIndex(doc->Popup_Mailists.listCount() - 2);

    ASSERT_TRUE(QFile::exists(listPath("Nuova")));
    const QString text = readList("Nuova");
    EXPECT_TRUE(text.startsWith("Nome\tCognome\tAzienda\tIndirizzo E-Mail\tCampo1\t")) << qPrintable(text);
    // The unticked row ends with an "X" after its twentieth optional field.
    EXPECT_TRUE(text.contains("\tv20 è\tX\r")) << "the unticked row is marked";
    EXPECT_EQ(doc->Popup_Mailists.currentText(), "Nuova");
    EXPECT_EQ(doc->CurrentListRow, 0);

    // Selecting the new list loaded it back: the same rows, the same ticks.
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 2);
    EXPECT_EQ(doc->LB_AddrList.rowCells(0, 27), cells.mid(0, 27));
    EXPECT_FALSE(doc->LB_AddrList.cellCheck(0));
    EXPECT_TRUE(doc->LB_AddrList.cellCheck(1));
    // After reloading, the count is rebuilt from the ticks: only Bea, so 1.
    EXPECT_EQ(doc->gCheckedRecipients, 1) << "the unticked row is not counted";
    EXPECT_EQ(doc->ListName, "Nuova");
}

// The export command writes in the system's encoding and importers read in
// the user's: other encodings convert each way.
TEST_F(ListFiles, OtherEncodingsConvertBothWays)
{
    doc->LB_AddrList.addFolder({QString(), QString::fromUtf8("Caffè"), QString(), "bar@x.it"});
    const QString file = listPath("latin1");
    ASSERT_TRUE(doc->List_WriteAddressList(file, QStringConverter::Latin1, 0));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In Latin-1 "è" is the single byte 0xE8, so finding it proves the file was converted.
    EXPECT_TRUE(f.readAll().contains("Caff\xe8\t"));

    doc->LB_AddrList.deleteAllRows();
    ASSERT_TRUE(doc->List_Load(file, true, QStringConverter::Latin1));
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 1);
    EXPECT_EQ(doc->LB_AddrList.cell(0, Dlg_Mail::ColFirstName), QString::fromUtf8("Caffè"));
    // Loading also refreshes the counter and puts the status back to idle.
    EXPECT_EQ(doc->ST_UserCount.text(), "1 utenti nella Lista");
    EXPECT_EQ(doc->StatusMessage.text(), "Inattivo...");
}

TEST_F(ListFiles, ExistingNameAsksBeforeReplacing)
{
    writeList("A", {{"Anna", "anna@x.it"}});
    reload();
    doc->LB_AddrList.addFolder({QString(), "Zeno", QString(), "zeno@x.it"});

    // Both pushes happen inside one handler call: the first Save meets an existing name, and after
    // the first alert's Annulla the save dialog is still open for the second Save.
    presenter.onDialog("Dlg_SaveList", [](DialogModel &d) {
        auto &dlg = static_cast<Dlg_SaveList &>(d);
        dlg.Ed_ListName.setText("A");
        dlg.PB_Save.push(); // exists: Annulla comes back here
        EXPECT_TRUE(dlg.isOpen());
        dlg.Ed_ListName.setText("A");
        dlg.PB_Save.push(); // Sostituisci
    });
    // Alert handlers are used in the order they are registered: the first cancels, the second,
    // below, replaces.
    presenter.onDialog("Dlg_AlertListExists", [](DialogModel &d) {
        auto &dlg = static_cast<Dlg_AlertListExists &>(d);
        EXPECT_EQ(dlg.ST_Message.text(), "La Lista 'A' esiste già.");
        dlg.PB_Cancel.push();
    });
    presenter.onDialog("Dlg_AlertListExists",
                       [](DialogModel &d) { static_cast<Dlg_AlertListExists &>(d).PB_Replace.push(); });
    doc->List_Save(0);

    // Still one list plus separator and two commands: the file was overwritten, not added as a
    // second entry.
    EXPECT_EQ(doc->Popup_Mailists.listCount(), 4) << "replaced, not added";
    EXPECT_TRUE(readList("A").contains("Zeno"));
    EXPECT_EQ(firstNames(), QStringList{"Zeno"});
    EXPECT_EQ(doc->CurrentListRow, 0);
}

TEST_F(ListFiles, NewListCancelledLeavesAnEmptyListWithoutCurrent)
{
    writeList("A", {{"Anna", "anna@x.it"}});
    reload();
    choose("A");

    // An empty name makes the save dialog cancel, so the new list gets no file.
    answerSaveList(QString());
    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    ASSERT_TRUE(doc->Menu_Choose("ListNewListMenu"));
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 0);
    EXPECT_EQ(doc->ST_UserCount.text(), "Lista vuota");
    EXPECT_TRUE(doc->CurrentAddressList.isEmpty());
    EXPECT_EQ(doc->CurrentListRow, -1);
    EXPECT_EQ(doc->Popup_Mailists.listIndex(), -1);
    EXPECT_EQ(doc->Popup_Mailists.listCount(), 4) << "no list was added";
    // Cancelling also empties gAddressBase, not just the visible rows.
    EXPECT_EQ(doc->gAddressBase.count(), 0);

    // Named, the new list holds only the header.
    answerSaveList("Vuota");
    doc->Menu_Choose("ListNewListMenu");
    // A single '\r' means the file holds just the header line.
    EXPECT_EQ(readList("Vuota").count('\r'), 1);
    EXPECT_EQ(doc->Popup_Mailists.currentText(), "Vuota");
}

TEST_F(ListFiles, NameRefusesColonAndSlash)
{
    Dlg_SaveList dlg(*main, main->Folder_Lists, QString());
    for (const QChar key : {QChar(':'), QChar('/')})
        EXPECT_FALSE(dlg.Ed_ListName_KeyDown(key));
    EXPECT_TRUE(dlg.Ed_ListName_KeyDown(QChar('a')));
    dlg.Ed_ListName.setText("Clienti: 2024/25");
    // Setting the text strips the same characters: "Clienti: 2024/25" becomes "Clienti 202425",
    // the space kept.
    EXPECT_EQ(dlg.Ed_ListName.text(), "Clienti 202425");
}

TEST_F(ListFiles, RemovingTheCurrentList)
{
    writeList("A", {{"Anna", "anna@x.it"}});
    reload();
    // The last menu entry is the remove command.
    const int remove = doc->Popup_Mailists.listCount() - 1;

    doc->Popup_Mailists.setListIndex(remove);
    // With no current list the command only beeps and leaves nothing selected.
    EXPECT_EQ(presenter.beeps, 1) << "no current list";
    EXPECT_EQ(doc->Popup_Mailists.listIndex(), -1);

    choose("A");
    // Cancel first keeps the file, its row and the selection; OK then deletes the file, clears the
    // rows and drops the entry, leaving separator and two commands.
    for (const bool confirm : {false, true}) {
        presenter.onDialog("Dlg_AlertDeleteList", [confirm](DialogModel &d) {
            auto &dlg = static_cast<Dlg_AlertDeleteList &>(d);
            (confirm ? dlg.PB_Ok : dlg.PB_Cancel).push();
        });
        doc->Popup_Mailists.setListIndex(doc->Popup_Mailists.listCount() - 1);
        EXPECT_EQ(QFile::exists(listPath("A")), !confirm);
        EXPECT_EQ(doc->LB_AddrList.rowCount(), confirm ? 0 : 1);
        EXPECT_EQ(doc->Popup_Mailists.listIndex(), confirm ? -1 : 0);
        EXPECT_EQ(doc->Popup_Mailists.listCount(), confirm ? 3 : 4);
    }
    EXPECT_TRUE(doc->CurrentAddressList.isEmpty());
}

TEST_F(ListFiles, CloseWritesTheCurrentListThroughTheInstalledExport)
{
    writeList("A", {{"Anna", "anna@x.it"}});
    reload();
    choose("A");
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColFirstName, "Annina");
    // List_ExportAddressList is a callable installed on the document; it must be set before it can
    // be called.
    ASSERT_TRUE(doc->List_ExportAddressList);
    EXPECT_TRUE(doc->List_ExportAddressList(doc->CurrentAddressList));
    EXPECT_TRUE(readList("A").contains("Annina"));
    // An empty path is refused with false.
    EXPECT_FALSE(doc->List_ExportAddressList(QString()));
}

} // namespace
} // namespace qlm::test
