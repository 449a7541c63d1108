// Recipients from text files: dropped on the list, through the import
// dialog, as delete and keep files; encodings, cancelling, bad input.
#include "document/Dlg_Import.h"
#include "mime/Charsets.h"
#include "recipients/MailParsingLib_v1_Lite.h"
#include "support/MainFixture.h"

#include <QFile>
#include <QRandomGenerator>

#include <functional>

namespace qlm::test {
namespace {

// The errors that the drop importers would show are collected in shownErrors instead.
class TextImport : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        doc->List_DropImporters.showErrors = [this](const QString &e) {
            shownErrors << e;
        };
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        // Every file is written under the test home's "in" folder.
        const QString path = home.path() + QStringLiteral("/in/") + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // What a drop on the list reported.
    QString drop(const QString &name, const QByteArray &bytes)
    {
        shownErrors.clear();
        // Returns the first error text shown, or an empty string when nothing was refused.
        doc->LB_AddrList_DropFiles({file(name, bytes)});
        return shownErrors.value(0);
    }

    // Each row as "first|surname|address|company|opt1|opt2".
    QStringList rows() const
    {
        QStringList out;
        const ListBox &l = doc->LB_AddrList;
        for (int r = 0; r < l.rowCount(); ++r)
            out << QStringList{l.cell(r, Dlg_Mail::ColFirstName), l.cell(r, Dlg_Mail::ColSurname),
                               l.cell(r, Dlg_Mail::ColEmail),     l.cell(r, Dlg_Mail::ColCompany),
                               l.cell(r, Dlg_Mail::ColOpt1),      l.cell(r, Dlg_Mail::ColOpt1 + 1)}
                       .join(QLatin1Char('|'));
        return out;
    }
    QStringList addresses() const
    {
        QStringList out;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            out << doc->LB_AddrList.cell(r, Dlg_Mail::ColEmail);
        return out;
    }

    // Runs the File menu's text import on a file, the dialog played by script.
    QString importThroughDialog(const QString &name, const QByteArray &bytes,
                                const std::function<void(Dlg_Import &)> &script)
    {
        // The path is queued as the answer to the file chooser, and the script plays the import
        // dialog when it is shown.
        shownErrors.clear();
        presenter.openFileAnswers.enqueue(file(name, bytes));
        presenter.onDialog(QStringLiteral("Dlg_Import"), [script](DialogModel &d) {
            script(static_cast<Dlg_Import &>(d));
        });
        doc->EnableMenuItems();
        EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("FileMenuImportTextFile")));
        return shownErrors.value(0);
    }

    QStringList shownErrors;
};

// A dropped file is read line by line: a name and an address, else four
// fields with the address fourth, else any address the line holds.
TEST_F(TextImport, DroppedLinesTakeTwoFieldsFourFieldsOrAnAddressAnywhere)
{
    const QByteArray text = "Anna\tanna@x.it\tMilano\tVIP\r\n"
                            "bruno\tBIANCHI\tacme spa\tbruno@x.it\tRoma\n"
                            "Carla Verdi <carla@x.it>\r"
                            "nessun indirizzo in questa riga\r"
                            "Dario\tdario@@x\r"
                            "Received: from relay@x.it by mx\r"
                            "Anna\tANNA@x.it\r";
    const struct {
        int extractName;
        QString carla;
    } table[] = {{1, "Carla Verdi||carla@x.it|||"}, {0, "||carla@x.it|||"}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.extractName);
        doc->Recipient_RemoveAll();
        main->Prefs_ExtractRecipientName = row.extractName;
        const QString errors = drop(QStringLiteral("clienti.txt"), text);
        EXPECT_EQ(rows(), (QStringList{"Anna||anna@x.it||Milano|VIP", "Bruno|Bianchi|bruno@x.it|acme spa|Roma|",
                                       row.carla}));
        // Each refused address is reported as address, tab and reason, ending with a carriage
        // return.
        EXPECT_EQ(errors, "dario@@x\tDifettoso\rANNA@x.it\tDuplicato\r");
        EXPECT_EQ(doc->gCheckedRecipients, 3);
        EXPECT_EQ(doc->ST_UserCount.text(), "3 utenti nella Lista");
        EXPECT_EQ(doc->LB_AddrList.rowPicture(0), int(Dlg_Mail::IconRecipient));
        EXPECT_TRUE(doc->LB_AddrList.cellCheck(2));
        EXPECT_EQ(doc->LB_AddrList.listIndex(), 2) << "the last row becomes the current one";
    }
}

// Delete and keep files remove rows by the addresses they list; the same
// file under another name is imported.
TEST_F(TextImport, DeleteAndKeepFilesRemoveRowsByAddress)
{
    const struct {
        const char *name;
        QByteArray text;
        QStringList left;
        int ticked;
    } table[] = {
        // One row per listed address: the last one holding it.
        {"Cancella vecchi.txt", "a@x.it\rC@X.IT\r", {"a@x.it", "b@x.it"}, 2},
        {"Cancella due.txt", "Anna <a@x.it>\r\na@x.it\r\n", {"b@x.it", "c@x.it"}, 1},
        {"KEEP.txt", "z@x.it\r", {}, 0},
        {"Mantenere clienti.txt", "Bea <b@x.it>\r", {"b@x.it"}, 1},
        {"a-delete-list.txt", "nessuno\r", {"a@x.it", "b@x.it", "a@x.it", "c@x.it"}, 3},
        {"clienti.txt", "d@x.it\r", {"a@x.it", "b@x.it", "a@x.it", "c@x.it", "d@x.it"}, 4},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        doc->Recipient_RemoveAll();
        // The duplicate check is off while the start list is dropped, so both a rows get in, and
        // on again for the file under test.
        main->Prefs_Recipients_DupCheck = 0;
        drop(QStringLiteral("start.txt"), "\ta@x.it\r\tb@x.it\r\ta@x.it\r\tc@x.it\r");
        // Row 3 (c) is unticked, and the counter is set to match the three ticked rows.
        doc->LB_AddrList.setCellCheck(3, false);
        doc->gCheckedRecipients = 3;
        main->Prefs_Recipients_DupCheck = 1;
        EXPECT_EQ(drop(QString::fromUtf8(row.name), row.text), QString());
        EXPECT_EQ(addresses(), row.left);
        EXPECT_EQ(doc->gCheckedRecipients, row.ticked);
        EXPECT_EQ(doc->ST_UserCount.text(),
                  row.left.isEmpty() ? "Lista vuota" : QStringLiteral("%1 utenti nella Lista").arg(row.left.size()));
    }

    // An address no row holds any more comes back without "Duplicato".
    doc->Recipient_RemoveAll();
    drop(QStringLiteral("start.txt"), "\ta@x.it\r\tb@x.it\r");
    drop(QStringLiteral("Cancella b.txt"), "b@x.it\r");
    EXPECT_EQ(drop(QStringLiteral("nuovi.txt"), "\tb@x.it\r\ta@x.it\r"), "a@x.it\tDuplicato\r");
    EXPECT_EQ(addresses(), (QStringList{"a@x.it", "b@x.it"}));
}

// The counters move every tenth of the lines, and not at all before the
// end of a file of fewer than ten.
TEST_F(TextImport, CountersMoveEveryTenthOfTheLines)
{
    // The counters move every tenth of the lines: 20 lines update every 2, while 9 lines update
    // only once, at the end.
    const struct {
        int lines;
        QStringList seen;
    } table[] = {
        {9, {"9 utenti nella Lista"}},
        {20, {"2 utenti nella Lista", "4 utenti nella Lista", "6 utenti nella Lista", "8 utenti nella Lista",
              "10 utenti nella Lista", "12 utenti nella Lista", "14 utenti nella Lista", "16 utenti nella Lista",
              "18 utenti nella Lista", "20 utenti nella Lista"}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.lines);
        doc->Recipient_RemoveAll();
        QByteArray text;
        for (int i = 1; i <= row.lines; ++i)
            text += "N\tn" + QByteArray::number(i) + "@x.it\r";
        QStringList seen;
        // Records every text that ST_UserCount shows during the drop.
        const auto watch = QObject::connect(&doc->ST_UserCount, &StaticText::changed, doc,
                                            [&] { seen << doc->ST_UserCount.text(); });
        drop(QStringLiteral("lista.txt"), text);
        QObject::disconnect(watch);
        EXPECT_EQ(seen, row.seen);
        EXPECT_EQ(doc->ST_UserSelected.text(), QStringLiteral("%1 destinatari selezionati").arg(row.lines));
    }
}

// The dialog's mapping decides what each column gives.
TEST_F(TextImport, TheDialogsMappingDecidesWhatEachColumnGives)
{
    // A line of 26 columns: four named fields followed by c5 to c26.
    QByteArray wide = "Ugo\tNeri\tNeri Srl\tugo@x.it";
    for (int k = 5; k <= 26; ++k)
        wide += "\tc" + QByteArray::number(k);
    wide += "\r";
    const auto importNow = [](Dlg_Import &d) { d.PB_Import.push(); };
    const struct {
        const char *what;
        QByteArray before; // dropped first, with the duplicate check
        QByteArray text;
        int dupCheck;
        std::function<void(Dlg_Import &)> script;
        QStringList rows;
        QString errors;
        int indexed; // addresses in the duplicate index afterwards; -1 not looked at
    } table[] = {
        {"Email unticked: every line is skipped", {}, "Ugo\tNeri\t\tugo@x.it\r", 1,
         [](Dlg_Import &d) {
             d.LB_Import_Toggle(3);
             d.PB_Import.push();
         },
         {}, {}, -1},
        {"Email dragged to the first row, Nome to the second", {}, "ugo@x.it\tugo\rbea@x.it\tBEA\r", 1,
         [](Dlg_Import &d) {
             // The two drags leave Email in row 0, Nome in row 1 and Cognome in row 3; the checks
             // below confirm this before importing.
             d.LB_Import_DragRow(3, 0);
             d.LB_Import_DragRow(3, 1);
             EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColName), "Email");
             EXPECT_EQ(d.LB_Import.cell(1, Dlg_Import::ColName), "Nome");
             EXPECT_EQ(d.LB_Import.cell(3, Dlg_Import::ColName), "Cognome");
             d.PB_Import.push();
         },
         {"Ugo||ugo@x.it|||", "Bea||bea@x.it|||"}, {}, -1},
        {"columns past the 24th show as unnamed rows and give nothing", {}, wide, 1,
         [](Dlg_Import &d) {
             // Every column gets a row, even past the named ones. Rows 24 and 25 have no name and
             // show the column's number and value. After the toggles, only c5 lands in a field:
             // the first optional field.
             ASSERT_EQ(d.LB_Import.rowCount(), 26);
             EXPECT_EQ(d.LB_Import.cell(25, Dlg_Import::ColName), "");
             EXPECT_EQ(d.LB_Import.cell(25, Dlg_Import::ColDestination), "26");
             EXPECT_EQ(d.LB_Import.cell(25, Dlg_Import::ColValue), "c26");
             d.LB_Import_Toggle(24);
             d.LB_Import_Toggle(25);
             d.LB_Import_Toggle(4);
             d.PB_Import.push();
         },
         {"Ugo|Neri|ugo@x.it|Neri Srl|c5|"}, {}, -1},
        {"without the duplicate check names stay as written", "Anna\ta@x.it\r", "mario ROSSI\t<Rossi>\t\ta@x.it\r", 0,
         importNow, {"Anna||a@x.it|||", "mario ROSSI|<Rossi>|a@x.it|||"}, {}, 1},
        {"with it they are cleaned and title-cased", "Anna\ta@x.it\r",
         "mario ROSSI\t<Rossi>\t\tm@x.it\rx\t\t\tA@x.it\r", 1, importNow,
         {"Anna||a@x.it|||", "Mario Rossi|Rossi|m@x.it|||"}, "A@x.it\tDuplicato\r", 2},
        {"cancelled: nothing", {}, "Ugo\tNeri\t\tugo@x.it\r", 1, [](Dlg_Import &d) { d.PB_Cancel.push(); }, {}, {},
         -1},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        doc->Recipient_RemoveAll();
        main->Prefs_Recipients_DupCheck = 1;
        if (!row.before.isEmpty())
            drop(QStringLiteral("prima.txt"), row.before);
        main->Prefs_Recipients_DupCheck = row.dupCheck;
        const QString errors = importThroughDialog(QStringLiteral("clienti.txt"), row.text, row.script);
        EXPECT_EQ(rows(), row.rows);
        EXPECT_EQ(errors, row.errors);
        // Whatever happened, the dialog's import leaves the delimiter set to a tab.
        EXPECT_EQ(main->Delimiter, "\t");
        if (row.indexed >= 0) {
            EXPECT_EQ(doc->gAddressBase.count(), row.indexed);
        }
    }
}

TEST_F(TextImport, TheDialogWalksTheFilesLinesInItsEncodingAndDelimiter)
{
    // The file is in Windows-1252 with ";" between fields: a header line, then two recipients.
    const QByteArray text = "Nome;Email\r\nNicol\xF2;n@x.it\r\nCitt\xE0;c@x.it";
    presenter.openFileAnswers.enqueue(file(QStringLiteral("win.csv"), text));
    presenter.onDialog(QStringLiteral("Dlg_Import"), [this](DialogModel &dm) {
        auto &d = static_cast<Dlg_Import &>(dm);
        EXPECT_EQ(d.title(), "win.csv");
        EXPECT_FALSE(d.backButton.enabled());
        // Before a delimiter is chosen, the whole line shows as a single value.
        EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColValue), "Nome;Email");
        // Item 3 splits on ";".
        d.Popup_FieldDelimiter.setListIndex(3);
        EXPECT_EQ(d.LB_Import.cell(1, Dlg_Import::ColValue), "Email");
        // Forward shows the next line of the file, and is disabled at the last line.
        d.forwardButton.push();
        EXPECT_EQ(d.CurrentStep.text(), "2");
        EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColValue), QString::fromUtf8("Nicolò"));
        d.forwardButton.push();
        EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColValue), QString::fromUtf8("Città"));
        EXPECT_FALSE(d.forwardButton.enabled());
        d.backButton.push();
        EXPECT_EQ(d.Pointer, 2);
        EXPECT_TRUE(d.backButton.enabled());
        EXPECT_EQ(d.LB_Import.cell(1, Dlg_Import::ColValue), "n@x.it");

        // An encoding without a converter: a beep and the system's again.
        const int beeps = presenter.beeps;
        {
            // The encoding has no converter only inside this block. Choosing it beeps and falls
            // back to item 0.
            Charsets::UnavailableForTest gone({"ISO-8859-2"});
            d.Popup_Encoding.setListIndex(d.Popup_Encoding.indexOfText("ISO-8859-2 Eastern Europe"));
        }
        EXPECT_EQ(presenter.beeps, beeps + 1);
        EXPECT_EQ(d.Popup_Encoding.listIndex(), 0);
        d.Popup_Encoding.setListIndex(d.Popup_Encoding.indexOfText("ISO-8859-1 Europe/America/Africa"));
        EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColValue), QString::fromUtf8("Nicolò"));
        d.LB_Import_DragRow(3, 1);
        d.PB_Import.push();
    });
    doc->EnableMenuItems();
    doc->Menu_Choose(QStringLiteral("FileMenuImportTextFile"));
    // The header line has no address, so only the two recipients are imported, decoded from
    // Latin-1.
    EXPECT_EQ(rows(), (QStringList{QString::fromUtf8("Nicolò||n@x.it|||"), QString::fromUtf8("Città||c@x.it|||")}));
}

// A preset keeps the order, the encoding item and the delimiter item, and
// gives them back; updates and deletes hit the preset chosen.
TEST_F(TextImport, PresetsRoundTrip)
{
    const QString path = file(QStringLiteral("p.txt"), "a;b@x.it;c\r");
    main->ImportFile = path;
    const auto saveAs = [this](const QString &name) {
        presenter.onDialog(QStringLiteral("Dlg_SavePreset"), [name](DialogModel &d) {
            auto &s = static_cast<Dlg_SavePreset &>(d);
            s.ED_PresetName.setText(name);
            s.PB_Save.push();
        });
    };
    // The item index is looked up by its text, so it is not hard-coded.
    const int windows1252 = int(Dlg_Import::encodingItems().indexOf("Windows-1252 Windows Latin1"));
    {
        Dlg_Import d(*main, doc->Tag_Opt);
        d.open();
        d.Popup_FieldDelimiter.setListIndex(3);
        d.Popup_Encoding.setListIndex(windows1252);
        d.LB_Import_DragRow(3, 0);
        d.LB_Import_Toggle(2);
        saveAs(QStringLiteral("Clienti"));
        // The second-to-last item of the preset menu saves the current settings through
        // Dlg_SavePreset; the last item deletes the chosen preset.
        d.Popup_ImportPresets.setListIndex(d.Popup_ImportPresets.listCount() - 2);
        saveAs(QStringLiteral("Fornitori"));
        d.Popup_ImportPresets.setListIndex(d.Popup_ImportPresets.listCount() - 2);
        EXPECT_EQ(d.Popup_ImportPresets.currentText(), "Fornitori");
        // Update is disabled while the settings match the chosen preset.
        EXPECT_FALSE(d.PB_Update.enabled());
        d.PB_Cancel.push();
    }
    // The field order has 24 tab-separated entries: the four set by the drag and the toggle, then
    // 20 zeros. The stored value adds the encoding index and the delimiter index, each after a
    // "|".
    const QString order = "4\t2\t0\t1\t" + QString("0\t").repeated(20);
    const QString value = order + "|" + QString::number(windows1252) + "|3";
    ASSERT_EQ(main->ImportPreset.size(), 2);
    EXPECT_EQ(main->ImportPreset[0].name, "Clienti");
    EXPECT_EQ(main->ImportPreset[0].fieldOrder, value);
    // The preferences file writes the order with "/" in place of the tabs.
    EXPECT_TRUE(QString::fromUtf8(readFile(prefsFile("Preferences"))).contains("\\Import_Preset=\tClienti\t4/2/0/1/"));

    // Chosen again, in a new dialog, it gives the same rows back.
    Dlg_Import d(*main, doc->Tag_Opt);
    d.open();
    // A new dialog starts with encoding item 0 until a preset is chosen.
    EXPECT_EQ(d.Popup_Encoding.listIndex(), 0);
    d.Popup_ImportPresets.setListIndex(d.Popup_ImportPresets.indexOfText("Clienti"));
    EXPECT_EQ(d.GetImportationOrder(), order);
    EXPECT_EQ(d.Popup_Encoding.listIndex(), windows1252);
    EXPECT_EQ(d.Popup_FieldDelimiter.listIndex(), 3);
    EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColName), "Email");
    EXPECT_EQ(d.LB_Import.cell(0, Dlg_Import::ColValue), "a");
    EXPECT_FALSE(d.PB_Update.enabled());

    // Deleting the first leaves the second where the menu shows it: an
    // update then changes that one.
    presenter.onDialog(QStringLiteral("Dlg_AlertDeletePresets"),
                       [](DialogModel &a) { static_cast<Dlg_AlertDeletePresets &>(a).PB_Ok.push(); });
    d.Popup_ImportPresets.setListIndex(d.Popup_ImportPresets.listCount() - 1);
    ASSERT_EQ(main->ImportPreset.size(), 1);
    EXPECT_EQ(d.Popup_ImportPresets.text(0), "Fornitori");
    d.Popup_ImportPresets.setListIndex(0);
    // Unticking row 0 makes the settings differ from Fornitori, which enables Update.
    d.LB_Import_Toggle(0);
    EXPECT_TRUE(d.PB_Update.enabled());
    // Cancel with changed settings goes through Dlg_AlertUpdateImportPreset; its OK stores the
    // change into Fornitori, whose first entry becomes 0, yet nothing is imported.
    presenter.onDialog(QStringLiteral("Dlg_AlertUpdateImportPreset"),
                       [](DialogModel &a) { static_cast<Dlg_AlertUpdateImportPreset &>(a).PB_Ok.push(); });
    d.PB_Cancel.push();
    EXPECT_TRUE(main->ImportationOrder.isEmpty()) << "a cancel imports nothing, whatever the preset";
    EXPECT_EQ(main->ImportPreset[0].name, "Fornitori");
    EXPECT_TRUE(main->ImportPreset[0].fieldOrder.startsWith("0\t2\t0\t1\t"))
        << main->ImportPreset[0].fieldOrder.toStdString();
    // The preferences are loaded again from the file, so the deletion and the update must have
    // been saved.
    main->Prefs_Load();
    ASSERT_EQ(main->ImportPreset.size(), 1);
    EXPECT_EQ(main->ImportPreset[0].name, "Fornitori");

    // With no preset chosen, deleting only beeps.
    Dlg_Import again(*main, doc->Tag_Opt);
    again.open();
    const int beeps = presenter.beeps;
    // Choosing the delete item with no preset chosen only beeps.
    again.Popup_ImportPresets.setListIndex(again.Popup_ImportPresets.listCount() - 1);
    EXPECT_EQ(presenter.beeps, beeps + 1);
    EXPECT_EQ(main->ImportPreset.size(), 1);
}

// "Nessuna" reads UTF-8, and a file that is not as Windows-1252; a named
// encoding reads as it says.
TEST_F(TextImport, TextIsReadInTheEncodingChosen)
{
    // With no encoding named: a UTF-8 byte order mark is dropped; bytes that are not UTF-8 are
    // read as Windows-1252; valid UTF-8 is read as UTF-8; UTF-16 with its byte order mark is
    // decoded; bare NUL bytes are dropped. A named encoding is used as given: invalid UTF-8
    // becomes the replacement character.
    const struct {
        QByteArray bytes;
        QByteArray encoding;
        const char *text;
    } table[] = {
        {"\xEF\xBB\xBF" "Anna\ta@x.it", {}, "Anna\ta@x.it"},
        {"Nicol\xF2;Citt\xE0;5\x80;caff\xE8", {}, "Nicolò;Città;5€;caffè"},
        {"Nicol\xC3\xB2", {}, "Nicolò"},
        {QByteArray("\xFF\xFE" "A\0n\0n\0a\0\t\0", 12), {}, "Anna\t"},
        {QByteArray("a\0b\0c", 5), {}, "abc"},
        {"Citt\xE0", "ISO-8859-1", "Città"},
        {"Citt\xC3\xA0", "UTF-8", "Città"},
        {"Citt\xE0", "UTF-8", "Citt\xEF\xBF\xBD"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.text);
        // Import_DecodeText returns UTF-8 bytes, which are compared as text.
        EXPECT_EQ(QString::fromUtf8(Dlg_Mail::Import_DecodeText(row.bytes, row.encoding)), QString::fromUtf8(row.text));
    }

    // A spreadsheet's file for Italian users: Windows-1252 and ";".
    const QByteArray text = "Nome;Cognome;Azienda;Email\r\n"
                            "Nicol\xF2;D'Amb\xE8;Caff\xE8 & C.;nicolo@x.it\r\n"
                            "Luc\xEC" "a;;Prezzi 5\x80;lucia@x.it\r\n";
    importThroughDialog(QStringLiteral("clienti.csv"), text, [](Dlg_Import &d) {
        d.Popup_FieldDelimiter.setListIndex(3);
        d.PB_Import.push();
    });
    EXPECT_EQ(rows(), (QStringList{QString::fromUtf8("Nicolò|D'Ambè|nicolo@x.it|Caffè & C.||"),
                                   QString::fromUtf8("Lucìa||lucia@x.it|Prezzi 5€||")}));
}

// Files as a spreadsheet and a CSV library write them, comma-separated
// with quoted values: the spreadsheet's in Latin-1, the library's in UTF-8.
TEST_F(TextImport, SpreadsheetAndLibraryCsvFilesImportAsWritten)
{
    const struct {
        const char *file;
        QStringList rows;
        QString errors;
    } table[] = {
        {"clienti-libreoffice.csv",
         {"Nicolò|D'Ambrosio|nicolo.dambrosio@example.it|Rossi, Bianchi & C. S.r.l.|Forlì|12",
          "Anna|Bianchi|anna.bianchi@example.it|Il \"Gallo\" snc|Città di Castello|1.5",
          "Élodie|Müller|elodie@example.ch|Café Zürich|Zürich|3"},
         "luca.verdi@example\tDifettoso\rANNA.BIANCHI@example.it\tDuplicato\r"},
        {"clienti-python.csv",
         {"Mario|Rossi|mario.rossi@example.it|Rossi, Bianchi & C.|Via Roma, 1|",
          "Giulia|Conti|giulia.conti@example.it||Piazza Duomo 3, Milano|",
          "Pietro|Neri|pietro@example.it|Ditta \"La Torre\", Pisa|Lungarno, 7|",
          "Sara|Gallo|sara.gallo@example.it|Gallo Sas||"},
         "nessuno@localhost\tDifettoso\r"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.file);
        doc->Recipient_RemoveAll();
        // Both files separate their fields with commas.
        main->Delimiter = ",";
        // The fourth argument, false, reads the fields as the dialog's import does, using the
        // delimiter set above, the way BadInputNeverBecomesARecipient calls it for its "through
        // the dialog" runs.
        const QString errors = doc->List_ImportAddressList(
            QStringLiteral(QLM_TEST_FIXTURES "/import/") + QLatin1String(row.file), true, doc->DefaultImportOrder,
            false);
        EXPECT_EQ(rows(), row.rows);
        EXPECT_EQ(errors, row.errors);
    }
}

// Whatever a file holds, nothing but addresses becomes a recipient, and
// the error text names what was refused in its own format.
TEST_F(TextImport, BadInputNeverBecomesARecipient)
{
    // Random bytes from a fixed seed give the same file on every run. An "@" is planted every 5000
    // bytes, followed by one real address at the end.
    QByteArray binary(200000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : binary)
        c = char(random.bounded(256));
    for (int at = 1000; at < binary.size(); at += 5000)
        binary[at] = '@';
    binary += "\nok@x.it\n";
    // A single line of more than 10 MB, full of "@" signs and header-like text, followed by one
    // valid address.
    QByteArray huge = "inizio@";
    while (huge.size() < 10 * 1024 * 1024)
        huge += "@@From: (x@y <z> \"q\" ";
    huge += "\rdopo@x.it\r";
    const struct {
        const char *what;
        QByteArray text;
        QByteArray encoding;
        QStringList imported;
        QStringList refused; // what the error text starts its lines with
    } table[] = {
        {"binary data", binary, {}, {"ok@x.it"}, {}},
        {"NUL bytes", QByteArray("Ann\0a\tan\0na@x.it\0\r\0", 19), {}, {"anna@x.it"}, {}},
        {"bytes that are no UTF-8", "Bea\tb\xFF\xFE@x.it\rCarlo\tc@x.it\r", "UTF-8", {"c@x.it"},
         {QString::fromUtf8("b\xEF\xBF\xBD\xEF\xBF\xBD@x.it\tDifettoso")}},
        {"one line of 10 MB", huge, {}, {"dopo@x.it"}, {"inizio@@@From: (x@y <z>"}},
        {"only separators", QByteArray(100000, ';') + "\r\t\t\t\t\r,,,,\r", {}, {}, {}},
    };
    for (const auto &row : table) {
        // Each file is read both as a drop and as the dialog reads it, with the delimiter to
        // match.
        for (const bool fallback : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.what << (fallback ? " dropped" : " through the dialog"));
            doc->Recipient_RemoveAll();
            const QString path = file(QStringLiteral("dati.txt"), row.text);
            main->Delimiter = fallback ? "\t" : ";";
            const QString errors =
                doc->List_ImportAddressList(path, true, doc->DefaultImportOrder, fallback, row.encoding);
            for (const QString &a : addresses())
                EXPECT_TRUE(MailParsingLib_v1_Lite::ValidMailAddress(a)) << a.toStdString();
            // Through the dialog, the imported addresses are compared only where none are
            // expected; every address imported in any run must be valid.
            if (fallback || row.imported.isEmpty()) {
                EXPECT_EQ(addresses(), row.imported);
            }
            const QStringList lines = errors.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                const QStringList f = line.split(QLatin1Char('\t'));
                ASSERT_EQ(f.size(), 2) << line.left(80).toStdString();
                EXPECT_TRUE(f[1] == "Difettoso" || f[1] == "Duplicato");
                // Every refused address is reported in at most 255 characters and is never blank.
                EXPECT_LE(f[0].size(), 255);
                EXPECT_FALSE(f[0].trimmed().isEmpty());
            }
            if (!fallback) {
                // The dialog shows such a file's first line, within bounds.
                main->ImportFile = path;
                Dlg_Import d(*main, doc->Tag_Opt);
                d.open();
                for (const int delimiter : {1, 3}) {
                    d.Popup_FieldDelimiter.setListIndex(delimiter);
                    // The dialog shows at most 256 columns of the first line, with each value at
                    // most 1024 characters.
                    EXPECT_LE(d.LB_Import.rowCount(), 256);
                    EXPECT_LE(d.LB_Import.cell(0, Dlg_Import::ColValue).size(), 1024);
                }
                d.PB_Cancel.push();
            }
            // Only the drop runs check that the report starts a line with each refused text.
            for (const QString &start : fallback ? row.refused : QStringList()) {
                bool found = false;
                for (const QString &line : lines)
                    found = found || line.startsWith(start);
                EXPECT_TRUE(found) << start.toStdString() << " in " << errors.left(400).toStdString();
            }
        }
    }
}

// The user's cancel stops an import between lines; what was added stays.
TEST_F(TextImport, CancellingKeepsWhatWasAdded)
{
    QByteArray text;
    for (int i = 1; i <= 100; ++i)
        text += "N\tn" + QByteArray::number(i) + "@x.it\r";

    // The presenter answers cancel on its third poll, so three rows stay in the list, all counted
    // as ticked.
    presenter.cancelOnPoll = 3;
    drop(QStringLiteral("lista.txt"), text);
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 3);
    EXPECT_EQ(doc->StatusMessage.text(), "Operazione annullata dall'utente!");
    EXPECT_EQ(doc->gCheckedRecipients, 3);
    presenter.cancelOnPoll = -1;

    // A long import shows its progress window, whose Annulla stops it.
    doc->Recipient_RemoveAll();
    // A delay of 0 shows the progress window at once; its Annulla is pushed as soon as it is
    // shown, and 10 rows remain.
    doc->Import_ProgressAfterMs = 0;
    Dlg_ImportProgress *shown = nullptr;
    presenter.onDialog(QStringLiteral("Dlg_ImportProgress"), [&shown](DialogModel &d) {
        shown = static_cast<Dlg_ImportProgress *>(&d);
        EXPECT_FALSE(shown->PB_Cancel.caption().isEmpty());
        shown->PB_Cancel.push();
    });
    drop(QStringLiteral("lista.txt"), text);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 10);
    EXPECT_EQ(doc->StatusMessage.text(), "Operazione annullata dall'utente!");
    // Once cancelled, the progress bar is hidden.
    EXPECT_FALSE(doc->SMTP_ProgressBar.visible());
}

// The import menu and the toolbar's Importa button lead to the importers.
TEST_F(TextImport, ImportMenusReachTheirImporters)
{
    doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
    doc->EnableMenuItems();
    doc->Interface_BuildImportMenu();
    QStringList items;
    QStringList enabled;
    for (int i = 0; i < doc->ToolbarItem_ImportMenu.count(); ++i) {
        const MenuItem &item = doc->ToolbarItem_ImportMenu.item(i);
        items << item.text;
        if (item.enabled)
            enabled << item.text;
    }
    // "-" is a separator. The Apple Mail, Entourage and Now Contact items are disabled.
    EXPECT_EQ(items, (QStringList{"Da un archivio di testo...", "Da Appunti", "Da testo...", "-",
                                  "Da Rubrica Indirizzi...", "Da Apple Mail...", "Da Microsoft Entourage...",
                                  "Da Now Contact...", "Da Database remoti..."}));
    EXPECT_EQ(enabled,
              (QStringList{"Da un archivio di testo...", "Da Appunti", "Da testo...", "Da Rubrica Indirizzi...",
                           "Da Database remoti..."}));

    // The clipboard goes to the free-text importer, its errors to the report.
    QString given;
    // The free-text importer is replaced to capture the clipboard text, and its error text is
    // passed on to the report.
    doc->List_DropImporters.freeText = [&given](const QString &t) {
        given = t;
        return QStringLiteral("x\tDifettoso\r");
    };
    presenter.clipboard = "Anna <anna@x.it>";
    // Item 1 imports from the clipboard and switches to the recipients page.
    doc->ToolbarItem_ImportMenu.choose(1);
    EXPECT_EQ(given, "Anna <anna@x.it>");
    EXPECT_EQ(shownErrors, QStringList{"x\tDifettoso\r"});
    EXPECT_EQ(doc->TabPanel1.value(), int(Dlg_Mail::PageRecipients));

    // A cancelled file chooser changes nothing.
    shownErrors.clear();
    // No file-chooser answer is queued, so item 0's chooser comes back cancelled: no dialog is
    // shown and no error reported.
    doc->ToolbarItem_ImportMenu.choose(0);
    EXPECT_TRUE(presenter.shownDialogs.filter("Dlg_Import").isEmpty());
    EXPECT_TRUE(shownErrors.isEmpty());

    // Any text goes through the plain-text dialog.
    doc->ToolbarItem_ImportMenu.choose(2);
    EXPECT_EQ(presenter.shownDialogs.filter("Dlg_ImportPlainText").size(), 1);

    // The address book asks for its group; closed unanswered, it imports nothing.
    doc->ToolbarItem_ImportMenu.choose(4);
    EXPECT_EQ(presenter.shownDialogs.filter("Dlg_ImportAddressBook").size(), 1);
    EXPECT_TRUE(shownErrors.isEmpty());
}

} // namespace
} // namespace qlm::test
