/*
 * Exercises the recipient list of the mail document through DocumentFixture. SetUp fills
 * LB_AddrList with five recipients and one open detail line. Each test then drives list, menu,
 * key, drag and drop actions. It checks cells, row pictures, selection, the counters and their
 * labels, button states and the address index gAddressBase, plus the dialogs, alerts and beeps
 * that presenter records.
 */
#include "recipients/RecipientAlerts.h"
#include "recipients/VCard.h"
#include "support/MainFixture.h"

#include <QFile>

namespace qlm::test {
namespace {

// Row numbers hold only while Carla is expanded. Once her detail line folds away, Dario and Elena
// each move up one row.
enum Row { Anna, Bruno, Carla, CarlaDetail, Dario, Elena };

// Five recipients of every status, Carla's detail line open under her.
class RecipientList : public DocumentFixture {
protected:
    void SetUp() override
    {
        // The typed-address test calls SetUp again for every case, so the whole starting state
        // must come from here.
        DocumentFixture::SetUp();
        add("Anna", "Rossi", "anna@example.it", true, "Sent");
        add("Bruno", "Verdi", "bruno@example.it", false, "");
        add("Carla", "Bianchi", "carla@example.it", true, "Failed");
        // Company and detail are hidden cells of Carla's row. Her detail line shows them once the
        // row is expanded.
        list().setCell(Carla, Dlg_Mail::ColCompany, "Alfa, Srl");
        list().setCell(Carla, Dlg_Mail::ColDetail, "interno 4");
        // "*" is a status that the selection test treats as not sent, like an empty one.
        add("Dario", "Neri", "dario@example.it", true, "*");
        add("Elena", "Gallo", "elena@example.it", false, "Sent");
        list().setExpanded(Carla, true);
        // Set by hand to match the three ticked rows (Anna, Carla, Dario), since add only ticks
        // the cell. DocHasChanged is cleared so each test can see whether its action marks the
        // document.
        doc->gCheckedRecipients = 3;
        doc->DocHasChanged = false;
        doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    }

    void add(const QString &first, const QString &surname, const QString &address, bool ticked,
             const QString &status)
    {
        // One empty string per list column, so every column index below is in range.
        QStringList cells(Dlg_Mail::AddrListColumns);
        cells[Dlg_Mail::ColFirstName] = first;
        cells[Dlg_Mail::ColSurname] = surname;
        cells[Dlg_Mail::ColEmail] = address;
        cells[Dlg_Mail::ColStatus] = status;
        // addFolder returns the new row's index. A folder row is one that can open a detail line
        // under it.
        const int row = list().addFolder(cells);
        list().setCellCheck(row, ticked);
        // Only the status "Sent" gets the sent picture; every other status, including "Failed" and
        // "*", shows the plain recipient picture.
        list().setRowPicture(row, status == "Sent" ? Dlg_Mail::IconSent : Dlg_Mail::IconRecipient);
        // Called for its effect on gAddressBase. Later tests expect every added address to be in
        // the index, and expect a first call for an address to return false.
        doc->Recipient_isDuplicate(address);
    }

    ListBox &list() const { return doc->LB_AddrList; }

    // Detail lines are read too, and their first-name cell shows the company, for example "Alfa,
    // Srl".
    QStringList firstNames() const
    {
        QStringList names;
        for (int r = 0; r < list().rowCount(); ++r)
            names << list().cell(r, Dlg_Mail::ColFirstName);
        return names;
    }

    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int r = 0; r < list().rowCount(); ++r) {
            if (list().selected(r))
                rows << r;
        }
        return rows;
    }

    void select(const QList<int> &rows)
    {
        // Clearing first makes the selection exactly the given rows.
        list().clearSelection();
        for (int r : rows)
            list().setSelected(r, true);
    }

    // Types an address into a row's column 3 as the view does.
    void typeAddress(int row, const QString &text)
    {
        // Gain focus, edit, lose focus, in the view's order. The typed-address test reads the
        // cell, dialogs and beeps only after the last step.
        list().userCellGotFocus(row, Dlg_Mail::ColEmail);
        list().userEditCell(row, Dlg_Mail::ColEmail, text);
        list().userCellLostFocus(row, Dlg_Mail::ColEmail);
    }
};

TEST_F(RecipientList, DetailLineShowsTheRowsHiddenValuesAndIsNoRecipient)
{
    ASSERT_EQ(list().rowCount(), 6);
    EXPECT_EQ(list().cell(CarlaDetail, Dlg_Mail::ColFirstName), "Alfa, Srl");
    EXPECT_EQ(list().cell(CarlaDetail, Dlg_Mail::ColSurname), "interno 4");
    // The detail line carries the status "LOCKEDFORDELETION", its send column is a plain cell, and
    // it is not counted: five users, not six.
    EXPECT_EQ(list().cell(CarlaDetail, Dlg_Mail::ColStatus), "LOCKEDFORDELETION");
    EXPECT_EQ(list().cellType(CarlaDetail, Dlg_Mail::ColSend), ListBox::CellType::Normal);
    EXPECT_FALSE(doc->Recipient_IsRow(CarlaDetail));
    doc->List_UpdateCounters();
    EXPECT_EQ(doc->ST_UserCount.text(), "5 utenti nella Lista");

    // Folding takes the detail row out of the rows themselves, not just out of sight.
    list().setExpanded(Carla, false);
    EXPECT_EQ(firstNames(), QStringList({"Anna", "Bruno", "Carla", "Dario", "Elena"}));
}

TEST_F(RecipientList, TypedAddressIsCleanedCheckedAndAskedAboutWhenPresent)
{
    struct Case {
        const char *what;
        int dupCheck;
        bool answer;
        const char *typed;
        const char *cell;
        bool asked;
        int beeps;
    };
    const Case cases[] = {
        {"refused: put back", 1, true, "bruno@esempio", "bruno@example.it", false, 1},
        {"new: cleaned and taken", 1, true, " <Bruno.V@example.it>; ", "Bruno.V@example.it", false, 0},
        {"present, OK", 1, true, "ANNA@example.it", "ANNA@example.it", true, 0},
        {"present, Annulla", 1, false, "anna@example.it", "", true, 0},
        {"present, check off", 0, false, "anna@example.it", "anna@example.it", false, 0},
        {"same but for case: untouched", 1, false, "BRUNO@example.it", "BRUNO@example.it", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        main->Prefs_Recipients_DupCheck = c.dupCheck;
        // A "Failed" status makes it visible whether taking the address cleared it.
        list().setCell(Bruno, Dlg_Mail::ColStatus, "Failed");
        presenter.shownDialogs.clear();
        presenter.beeps = 0;
        QString message;
        // A handler is registered only when the question is expected. It records the message and
        // pushes OK or Annulla as the case says.
        if (c.asked) {
            presenter.onDialog("Dlg_AlertRecipientAlreadyExists", [&](DialogModel &d) {
                auto &q = static_cast<RecipientQuestion &>(d);
                message = q.ST_Message.text();
                (c.answer ? q.PB_Ok : q.PB_Cancel).push();
            });
        }
        typeAddress(Bruno, QString::fromUtf8(c.typed));
        EXPECT_EQ(list().cell(Bruno, Dlg_Mail::ColEmail), QString::fromUtf8(c.cell));
        EXPECT_EQ(presenter.shownDialogs.contains("Dlg_AlertRecipientAlreadyExists"), c.asked);
        if (c.asked) {
            // The message quotes the text exactly as typed, before any cleaning.
            EXPECT_EQ(message, "L'indirizzo <" + QString::fromUtf8(c.typed) +
                                   "> è già presente tra i destinatari. Sei sicuro di volerlo aggiungere di nuovo?");
        }
        EXPECT_EQ(presenter.beeps, c.beeps);
        EXPECT_TRUE(doc->DocHasChanged);
        // A taken address drops the old one from the index and clears the status.
        const bool taken = !QString::fromUtf8(c.cell).isEmpty() && QString::fromUtf8(c.cell) != "bruno@example.it" &&
                           QString::fromUtf8(c.cell) != "BRUNO@example.it";
        EXPECT_EQ(doc->gAddressBase.hasKey("bruno@example.it"), !taken);
        EXPECT_EQ(list().cell(Bruno, Dlg_Mail::ColStatus), taken ? "" : "Failed");
    }
}

TEST_F(RecipientList, SelectingByStatusLeavesDetailLinesOut)
{
    struct Case {
        int kind;
        QList<int> rows;
    };
    // Kind 1 selects sent rows, 0 unsent rows (empty or "*"), and -1 failed rows. Each call
    // replaces the earlier selection, and the CarlaDetail row picked beforehand never stays
    // selected.
    const Case cases[] = {
        {1, {Anna, Elena}},
        {0, {Bruno, Dario}}, // empty and locked ("*")
        {-1, {Carla}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        select({CarlaDetail, Bruno});
        doc->Recipient_Select(c.kind);
        EXPECT_EQ(selectedRows(), c.rows);
        EXPECT_TRUE(doc->Push_Remove.enabled());
    }
    // The walk over the list shows a progress dialog.
    EXPECT_TRUE(presenter.shownDialogs.contains("Dlg_ListProgress"));

    // After the reset no row is "Sent", so selecting sent rows selects nothing and Remove turns
    // off.
    doc->Mail_ResetStatus();
    doc->Recipient_Select(1);
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_FALSE(doc->Push_Remove.enabled());
}

TEST_F(RecipientList, LongWalksStopWhereTheUserCancels)
{
    // The cancel key is looked for every hundred rows: here at row 100.
    for (int i = 0; i < 250; ++i)
        add("R" + QString::number(i), "", QString("r%1@example.it").arg(i), false, "Sent");
    // Index of R0, the first of the 250 rows added after the six from SetUp.
    const int first = 6;
    presenter.polls = 0;
    // The first poll cancels. With polls every hundred rows, rows 0 to 99 are walked and rows from
    // 100 on are left alone.
    presenter.cancelOnPoll = 1;
    doc->Recipient_Select(1);
    EXPECT_TRUE(list().selected(99));
    EXPECT_FALSE(list().selected(100));

    // Resetting the poll count makes the status reset stop at row 100 as well. Row 99 is cleared,
    // while row 100 and the last row, 255, keep "Sent".
    presenter.polls = 0;
    doc->Mail_ResetStatus();
    EXPECT_EQ(list().cell(99, Dlg_Mail::ColStatus), "");
    EXPECT_EQ(list().cell(100, Dlg_Mail::ColStatus), "Sent");
    EXPECT_EQ(list().cell(first + 249, Dlg_Mail::ColStatus), "Sent");
}

TEST_F(RecipientList, RunDisablesTheButtons)
{
    select({Bruno});
    EXPECT_TRUE(doc->Push_Remove.enabled());
    doc->Interface_EnableControls(false);
    EXPECT_FALSE(doc->Push_add.enabled());
    EXPECT_FALSE(doc->Push_Remove.enabled());
    doc->Interface_EnableControls(true);
    EXPECT_TRUE(doc->Push_add.enabled());
    // Turning controls back on leaves Remove off even with Bruno still selected. Remove follows
    // selection changes, and a lone detail line never turns it on.
    EXPECT_FALSE(doc->Push_Remove.enabled());
    select({CarlaDetail});
    EXPECT_FALSE(doc->Push_Remove.enabled());
    select({Carla});
    EXPECT_TRUE(doc->Push_Remove.enabled());
}

TEST_F(RecipientList, ResetAndMarkingChangeStatusesAndPictures)
{
    // Resetting all statuses strips the " – 5 inviati" suffix from the title, leaving "Offerta".
    doc->setTitle(QStringLiteral("Offerta \u2013 5 inviati"));
    ASSERT_TRUE(doc->Menu_Choose("MailMenuResetAllStatus"));
    for (int r : {Anna, Bruno, Carla, Dario, Elena}) {
        EXPECT_EQ(list().cell(r, Dlg_Mail::ColStatus), "") << r;
        EXPECT_EQ(list().rowPicture(r), int(Dlg_Mail::IconRecipient)) << r;
    }
    // Detail lines keep their lock status through the reset.
    EXPECT_EQ(list().cell(CarlaDetail, Dlg_Mail::ColStatus), "LOCKEDFORDELETION");
    EXPECT_EQ(doc->title(), "Offerta");
    EXPECT_TRUE(doc->DocHasChanged);

    // Marking touches only the selected rows, so Anna, unselected, stays unsent.
    select({Bruno, Dario});
    ASSERT_TRUE(doc->Menu_Choose("MarkAsSentMenu"));
    EXPECT_EQ(list().cell(Bruno, Dlg_Mail::ColStatus), "Sent");
    EXPECT_EQ(list().rowPicture(Dario), int(Dlg_Mail::IconSent));
    EXPECT_EQ(list().cell(Anna, Dlg_Mail::ColStatus), "");
    ASSERT_TRUE(doc->Menu_Choose("MarkAsUnsentMenu"));
    EXPECT_EQ(list().cell(Bruno, Dlg_Mail::ColStatus), "");
    EXPECT_EQ(list().rowPicture(Dario), int(Dlg_Mail::IconRecipient));
}

TEST_F(RecipientList, TickingSelectedSentRowsClearsTheirStatus)
{
    // Elena changes with the clicked Bruno; Anna, ticked already, keeps her status.
    select({Anna, Bruno, Elena});
    // Clicking one tick of a selection ticks every selected row that was unticked, and clears
    // their status and picture. Anna was ticked already and keeps "Sent". The count goes from 3 to
    // 5.
    list().userToggleCheck(Bruno);
    for (int r : {Bruno, Elena}) {
        EXPECT_TRUE(list().cellCheck(r)) << r;
        EXPECT_EQ(list().cell(r, Dlg_Mail::ColStatus), "") << r;
        EXPECT_EQ(list().rowPicture(r), int(Dlg_Mail::IconRecipient)) << r;
    }
    EXPECT_EQ(list().cell(Anna, Dlg_Mail::ColStatus), "Sent");
    EXPECT_EQ(doc->gCheckedRecipients, 5);
    EXPECT_EQ(doc->ST_UserSelected.text(), "5 destinatari selezionati");
}

TEST_F(RecipientList, RemovingAsksAndTakesSelectedRecipientsWithTheirDetailLines)
{
    // Carla goes with her detail line; Elena's selection stays unasked.
    select({Anna, Carla, Elena});
    // Selecting a recipient marks the document, so the flag is cleared again to prove that a
    // declined removal leaves it untouched.
    doc->DocHasChanged = false; // selecting a recipient marks the document
    presenter.answerAlert(false);
    doc->Recipient_Remove();
    EXPECT_EQ(list().rowCount(), 6);
    EXPECT_FALSE(doc->DocHasChanged);
    EXPECT_EQ(presenter.alertMessages.last(), "Vuoi davvero cancellare i destinatari selezionati?");

    presenter.answerAlert(true);
    // Accepting removes Anna, Carla with her detail line, and Elena. Bruno (unticked) and Dario
    // (ticked) remain, giving a checked count of 1, and the removed addresses leave the index.
    doc->Recipient_Remove();
    EXPECT_EQ(firstNames(), QStringList({"Bruno", "Dario"}));
    EXPECT_EQ(doc->gCheckedRecipients, 1);
    EXPECT_EQ(doc->ST_UserCount.text(), "2 utenti nella Lista");
    EXPECT_EQ(doc->ST_UserSelected.text(), "1 destinatari selezionati");
    EXPECT_FALSE(doc->gAddressBase.hasKey("anna@example.it"));
    EXPECT_TRUE(doc->gAddressBase.hasKey("elena@example.it") == false);
    EXPECT_TRUE(doc->gAddressBase.hasKey("bruno@example.it"));
    EXPECT_TRUE(doc->DocHasChanged);

    // A detail line alone is never removed.
    list().setExpanded(0, true);
    list().setCell(1, Dlg_Mail::ColStatus, "LOCKEDFORDELETION");
    list().setExpanded(0, false);
    list().addFolder({});
    list().setExpanded(0, true);
    select({1});
    presenter.answerAlert(true);
    // The key is reported handled, yet the row count stays at four.
    EXPECT_TRUE(doc->LB_AddrList_KeyDown(QChar(8)));
    EXPECT_EQ(list().rowCount(), 4);

    // The last rows gone, the index starts again: an address seen before is
    // no duplicate.
    list().selectAll();
    presenter.answerAlert(true);
    doc->Menu_Choose("EditClear");
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(doc->gAddressBase.count(), 0);
    EXPECT_EQ(doc->ST_UserCount.text(), "Lista vuota");
    EXPECT_FALSE(doc->Recipient_isDuplicate("dario@example.it"));
}

TEST_F(RecipientList, AddingAsksOnceWithoutASavedList)
{
    // With no saved list chosen, adding asks first. Annulla aborts the add with one beep and
    // clears DisplayNoListSelectedAlert, so the question is not shown again.
    presenter.onDialog("Dlg_AlertNoListSelected", [](DialogModel &d) {
        auto &q = static_cast<RecipientQuestion &>(d);
        EXPECT_EQ(q.ST_Message.text(), "Stai per aggiungere o modificare un destinatario nel documento attuale senza "
                                       "aver prima selezionato una lista. I cambiamenti verranno applicati solo a "
                                       "questo documento. Vuoi continuare?");
        q.PB_Cancel.push();
    });
    QList<std::pair<int, int>> edits;
    // Records which cell the list asks the view to start editing.
    QObject::connect(&list(), &ListBox::editCellRequested, [&](int r, int c) { edits.append({r, c}); });
    ASSERT_TRUE(doc->Menu_Choose("ListNewRecipientMenu"));
    EXPECT_EQ(list().rowCount(), 6);
    EXPECT_EQ(presenter.beeps, 1);
    EXPECT_FALSE(doc->DisplayNoListSelectedAlert);

    // Asked once per window: the second add goes ahead.
    doc->Push_add.push();
    EXPECT_EQ(presenter.shownDialogs.count("Dlg_AlertNoListSelected"), 1);
    // The new row lands at the end, ticked, with a detail line under it and the recipient picture.
    // Editing starts on its first-name cell, and the checked count rises from 3 to 4.
    ASSERT_EQ(list().rowCount(), 7);
    EXPECT_TRUE(list().cellCheck(6));
    EXPECT_TRUE(list().hasChildren(6));
    EXPECT_EQ(list().rowPicture(6), int(Dlg_Mail::IconRecipient));
    EXPECT_EQ(edits, (QList<std::pair<int, int>>{{6, Dlg_Mail::ColFirstName}}));
    EXPECT_EQ(doc->gCheckedRecipients, 4);
    EXPECT_EQ(doc->ST_UserCount.text(), "6 utenti nella Lista");
    EXPECT_TRUE(doc->DocHasChanged);
}

TEST_F(RecipientList, SortingByTheSendBoxFoldsDetailLinesAndPutsUntickedFirst)
{
    list().userSortColumn(Dlg_Mail::ColSend);
    // Sorting by the send box folds detail lines, so five names remain. Unticked rows come first,
    // and each group keeps its earlier order. The second click puts the ticked group first.
    EXPECT_EQ(firstNames(), QStringList({"Bruno", "Elena", "Anna", "Carla", "Dario"}));
    list().userSortColumn(Dlg_Mail::ColSend);
    EXPECT_EQ(firstNames(), QStringList({"Anna", "Carla", "Dario", "Bruno", "Elena"}));

    // Other columns keep a detail line under its recipient.
    list().setExpanded(1, true);
    list().userSortColumn(Dlg_Mail::ColSurname);
    EXPECT_EQ(firstNames(), QStringList({"Carla", "Alfa, Srl", "Elena", "Dario", "Anna", "Bruno"}));
}

TEST_F(RecipientList, SelectedRowsDragOutAsVCards)
{
    list().setCell(Dario, Dlg_Mail::ColFirstName, "Dario, jr");
    list().setCell(Dario, Dlg_Mail::ColCompany, "Neri; Figli\\C");
    select({Carla, CarlaDetail, Dario});
    // One vCard 3.0 per selected recipient, with CR line ends; the selected detail line adds no
    // card. Commas, semicolons and backslashes in N, FN and ORG are escaped with a backslash.
    const QString text = doc->LB_AddrList_DragText();
    EXPECT_EQ(text, "BEGIN:VCARD\rVERSION:3.0\rN:Bianchi;Carla;;;\rFN:Carla Bianchi\r"
                    "ORG:Alfa\\, Srl;\rEMAIL;type=HOME;type=pref:carla@example.it\rEND:VCARD\r"
                    "BEGIN:VCARD\rVERSION:3.0\rN:Neri;Dario\\, jr;;;\rFN:Dario\\, jr Neri\r"
                    "ORG:Neri\\; Figli\\\\C;\rEMAIL;type=HOME;type=pref:dario@example.it\rEND:VCARD\r");
    // A card reader takes every value back whole.
    const QList<VCard::Card> cards = VCard::parse(text);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].company, "Alfa, Srl");
    EXPECT_EQ(cards[1].firstName, "Dario, jr");
    EXPECT_EQ(cards[1].company, "Neri; Figli\\C");
}

TEST_F(RecipientList, DropsGoToTheImporterOfTheirKind)
{
    QStringList calls;
    Dlg_Mail::DropImporters &in = doc->List_DropImporters;
    // The importers are replaced by lambdas that record each call. The list importer also adds a
    // row and returns one error line.
    in.addressList = [&](const QString &f, bool dup) {
        calls << "list " + QFileInfo(f).fileName() + (dup ? " dup" : "");
        doc->LB_AddrList.addFolder({});
        return QStringLiteral("x@y\tDuplicato\r");
    };
    in.vCardFile = [&](const QString &f) { return calls << "vcard " + QFileInfo(f).fileName(), QString(); };
    in.vCardText = [&](const QString &) { return calls << "vcard text", QString(); };
    in.freeText = [&](const QString &) { return calls << "free text", QString(); };
    in.showErrors = [&](const QString &e) { calls << ("errors " + e).trimmed(); };

    const QString dir = home.path();
    auto write = [&](const char *name, const char *text) {
        QFile f(dir + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    main->Prefs_Recipients_DupCheck = 1;
    // A .vcf name in any letter case, or a file starting with "begin:vcard", goes to the vCard
    // importer. The rest go to the address-list importer, whose duplicate flag is set here with
    // the duplicate check on. Errors are shown once, after all files.
    doc->LB_AddrList_DropFiles({write("a.VCF", "x"), write("b.txt", "begin:vcard\r\nFN:x\r\n"),
                                write("c.csv", "anna@example.it\r")});
    EXPECT_EQ(calls, QStringList({"vcard a.VCF", "vcard b.txt", "list c.csv dup", "errors x@y\tDuplicato"}));
    // After the drop, only the last row, the one the list importer added, is selected.
    EXPECT_EQ(selectedRows(), QList<int>({list().rowCount() - 1}));

    calls.clear();
    doc->LB_AddrList_DropText("BEGIN:VCARD\rEND:VCARD\r");
    doc->LB_AddrList_DropText("Anna <anna@example.it>");
    // A dropped text starting with a vCard goes to the vCard text importer, other text to the
    // free-text importer. Each drop calls showErrors, even with nothing to report.
    EXPECT_EQ(calls, QStringList({"vcard text", "errors", "free text", "errors"}));
}

TEST_F(RecipientList, ContextualMenuOffersWhatTheSelectionAllows)
{
    auto texts = [&] {
        QStringList t;
        for (int i = 0; i < doc->ContextualMenu3.count(); ++i)
            t << doc->ContextualMenu3.item(i).text;
        return t;
    };
    const QStringList always{"Seleziona inviati", "Seleziona non inviati", "Selezione non riusciti", "-",
                             "Azzera Tutti", "Cancella Tutti"};
    ASSERT_TRUE(doc->Interface_BuildListCM());
    EXPECT_EQ(texts(), always);
    select({Bruno});
    ASSERT_TRUE(doc->Interface_BuildListCM());
    // A selected recipient adds five items in front of the six fixed ones. Item 2 is "Segnala come
    // inviato", and item 6 is "Seleziona non inviati". With Bruno now sent, that item leaves only
    // Dario.
    EXPECT_EQ(texts(), QStringList({"Modifica...", "-", "Segnala come inviato", "Segnala come non inviato", "-"}) +
                           always);

    doc->ContextualMenu3.choose(2);
    EXPECT_EQ(list().cell(Bruno, Dlg_Mail::ColStatus), "Sent");
    doc->ContextualMenu3.choose(6); // select not sent
    EXPECT_EQ(selectedRows(), QList<int>({Dario}));

    doc->CurrentAddressList = "Clienti";
    presenter.answerAlert(false);
    ASSERT_TRUE(doc->Interface_BuildListCM());
    // The last item, "Cancella Tutti", asks first, and declining keeps all six rows. Accepting
    // empties the list, the counters, the index and CurrentAddressList, and turns off the update
    // button. The menu then cannot be built for the empty list.
    doc->ContextualMenu3.choose(doc->ContextualMenu3.count() - 1);
    EXPECT_EQ(list().rowCount(), 6);
    presenter.answerAlert(true);
    doc->ContextualMenu3.choose(doc->ContextualMenu3.count() - 1);
    EXPECT_EQ(presenter.alertMessages.last(), "Vuoi davvero cancellare tutti i destinatari?");
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(doc->gCheckedRecipients, 0);
    EXPECT_EQ(doc->ST_UserCount.text(), "Lista vuota");
    EXPECT_EQ(doc->ST_UserSelected.text(), "0 destinatari selezionati");
    EXPECT_TRUE(doc->CurrentAddressList.isEmpty());
    EXPECT_FALSE(doc->Push_UpdateAddrList.enabled());
    EXPECT_EQ(doc->gAddressBase.count(), 0);
    EXPECT_FALSE(doc->Interface_BuildListCM());
}

} // namespace
} // namespace qlm::test
