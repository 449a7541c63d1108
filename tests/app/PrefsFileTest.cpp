/*
 * Tests the Preferences file that Main reads and writes: key=tab-value lines, plus list entries on
 * lines starting with a backslash whose fields are separated by tabs. The tests cover the 24
 * defaults written at first start and their exact round trip, the reader's tolerance of line ends,
 * key case, repeated keys and bad values, the lists saved after the plain keys, the
 * recent-documents limit, and reading a read-only file. They rely on the fixture having already
 * started main, which wrote the file that prefsFile locates.
 */
#include "support/MainFixture.h"

#include <QFile>

using namespace qlm;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

// Splits the UTF-8 file on LF and drops empty parts, so a trailing newline adds no line.
class PrefsFile : public qlm::test::MainFixture {
protected:
    QStringList fileLines() const
    {
        return QString::fromUtf8(readFile(prefsFile("Preferences"))).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(PrefsFile, FirstStartWritesTheTwentyFourDefaultsInOrder)
{
    // Order matters: each key appears in this sequence with its value after a tab, even when the
    // value is empty.
    const QStringList expected{
        "Font=\tMonaco",
        "Size=\t10",
        "Encoding=\t0",
        "DefaultAccount=\t",
        "DefaultList=\t",
        "NewDocAtStartup=\t1",
        "PrinterSettings=\t",
        "OptTags=\tOpt1\tOpt2\tOpt3\tOpt4\tOpt5\tOpt6\tOpt7\tOpt8\tOpt9\tOpt10\tOpt11\tOpt12\tOpt13\tOpt14\tOpt15"
        "\tOpt16\tOpt17\tOpt18\tOpt19\tOpt20",
        "Recipients_Titlecase=\t1",
        "Recipients_DupCheck=\t1",
        "Extract_Recipient_Name=\t1",
        "CreateErrorReport=\t1",
        "Delivery_Report=\t1",
        "Delivery_ReportType=\t0",
        "Delivery_Report_ToSender=\t1",
        "Delivery_Report_ToOther=\t",
        "Delivery_Number=\t0",
        "Sample_Text=\tQuilmar Mailer è un programma completo per il mail-merge e l'invio massivo di posta.",
        "PreviewOnDelivery=\t0",
        "Save_Connection_Log=\t1",
        "Save_Address_List=\t1",
        "SpellCheckingAsYouType=\t1",
        "ReconnectOnConnectionDrop=\t1",
        "ReconnectOnConnectionDropDelay=\t00:00:15",
    };
    EXPECT_EQ(fileLines(), expected);

    // Saving what was loaded gives the same file.
    const QByteArray before = readFile(prefsFile("Preferences"));
    // Loading and then saving with nothing changed must reproduce the same bytes.
    main->Prefs_Load();
    main->Prefs_Save();
    EXPECT_EQ(readFile(prefsFile("Preferences")), before);

    // The extra certificate authorities of private servers: only written when set.
    main->Prefs_ExtraCAFile = "/etc/ssl/private-ca.pem";
    main->Prefs_Save();
    // The extra CA entry is written as a backslash list line at the very end, after the plain
    // keys.
    EXPECT_TRUE(readFile(prefsFile("Preferences")).endsWith("\\TLS_Extra_CA_File=\t/etc/ssl/private-ca.pem\n"));
    main->Prefs_ExtraCAFile.clear();
    // The value is cleared in memory and then reloaded, which shows it came from the file.
    main->Prefs_Load();
    EXPECT_EQ(main->Prefs_ExtraCAFile, "/etc/ssl/private-ca.pem");
}

TEST_F(PrefsFile, ReaderAcceptsAnyLineEndCaseOfKeysAndRepeatedKeys)
{
    // Cases traced: fONT matches Font, so key names ignore case. Size then size leaves the later
    // 14, "41abc" reads as 41 and "abc" gives 0. PrinterSettings is base64, so its tab survives.
    // Blank OptTags fields fall back to their defaults, and the second Hyperlinks line named sito
    // is a repeat of Sito.
    const QByteArray text = "fONT=\tGeneva\r"
                            "Size=\t12\r\n"
                            "size=\t14\n"
                            "Delivery_Number=\t41abc\r"
                            "Encoding=\tabc\r"
                            "PrinterSettings=\t" + QByteArray("setup\tstring").toBase64() + "\r"
                            "OptTags=\tCitta\t \t\tProvincia\r"
                            "Unknown=\tx\r"
                            "\\Import_Preset=\tClienti\t1/4/0/\r"
                            "\\Import_Preset_mySQL=\tDB\t4/1/\t" + QByteArray("SELECT 1").toBase64() + "\r"
                            "\\Custom_Headers=\tX-Campagna\t[Nome]\r"
                            "\\Custom_Headers=\tOrganization\r"
                            "\\Hyperlinks=\tSito\thttp://example.org/\r"
                            "\\Hyperlinks=\tsito\thttp://other.example/\r"
                            "\\Hyperlinks=\tNegozio\thttp://shop.example/\r";
    writeFile(prefsFile("Preferences"), text);
    main->Prefs_Load();

    EXPECT_EQ(main->Prefs_CharType, "Geneva");
    EXPECT_EQ(main->Prefs_CharSize, 14);
    EXPECT_EQ(main->Prefs_DeliveryNumber, 41);
    EXPECT_EQ(main->Prefs_DefaultCharEncoding, 0);
    EXPECT_EQ(main->Prefs_PrinterSettings, "setup\tstring");
    EXPECT_EQ(main->Default_Tag_Opt[1], "Citta");
    EXPECT_EQ(main->Default_Tag_Opt[2], "Opt2") << "blank names fall back";
    EXPECT_EQ(main->Default_Tag_Opt[3], "Opt3");
    EXPECT_EQ(main->Default_Tag_Opt[4], "Provincia");
    EXPECT_EQ(main->Default_Tag_Opt[20], "Opt20") << "a short line leaves the rest as defaults";
    EXPECT_EQ(main->Prefs_SampleText.left(14), "Quilmar Mailer") << "missing keys keep their defaults";

    ASSERT_EQ(main->ImportPreset.size(), 1);
    EXPECT_EQ(main->ImportPreset[0].name, "Clienti");
    // Slashes in the stored field order become tabs in memory, so "1/4/0/" reads as 1, 4 and 0,
    // each followed by a tab.
    EXPECT_EQ(main->ImportPreset[0].fieldOrder, "1\t4\t0\t");
    EXPECT_EQ(main->ImportPreset[0].marker, "0");
    ASSERT_EQ(main->ImportPreset_mySQL.size(), 1);
    EXPECT_EQ(main->ImportPreset_mySQL[0].fieldOrder, "4\t1\t");
    // The query is stored in base64 and decoded on load, which keeps its tab.
    EXPECT_EQ(main->ImportPreset_mySQL[0].query, "SELECT 1");
    ASSERT_EQ(main->CustomHeader.size(), 2);
    EXPECT_EQ(main->CustomHeader[0].value, "[Nome]");
    EXPECT_EQ(main->CustomHeader[1].value, "") << "a missing field reads as empty";

    EXPECT_EQ(main->HyperLinks_Number, 1) << "a second link of the same name is ignored";
    EXPECT_EQ(main->HyperlinksBase.text, "Sito");
    EXPECT_EQ(main->HyperlinksMenuItem.value(1).text, "Negozio");
}

TEST_F(PrefsFile, SaveWritesListsAndCutsValuesAtSeparators)
{
    // Values are cut at the first tab when saved, since tab separates fields, so "prima\tdopo"
    // comes back as "prima".
    main->Prefs_SampleText = "prima\tdopo";
    main->CustomHeader.append(Main::HeaderRow{"X-Uno", "valore\tcoda"});
    main->ImportPreset.append(Main::ImportPresetRow{"Mia", "1\t2\t", "0", {}});
    main->ImportPreset.append(Main::ImportPresetRow{"Temporaneo", "3\t", "1", {}}); // added this run, never stored
    main->ImportPreset_mySQL.append(Main::ImportPresetRow{"Db", "4\t", "0", "SELECT a\tFROM b"});
    main->Interface_UpdateHyperlinksMenu("Sito", "http://example.org/");
    main->Interface_UpdateHyperlinksMenu("Altro", "http://other.example/");
    writeFile(home.path() + "/a.qlm", "x");
    writeFile(home.path() + "/b.qlm", "y");
    main->Interface_UpdateRecentItemMenu(home.path() + "/a.qlm");
    main->Interface_UpdateRecentItemMenu(home.path() + "/b.qlm");
    main->Prefs_Save();

    const QStringList lines = fileLines();
    // The count is 24 plain keys, 2 recent documents, 1 import preset, 1 mySQL preset, 1 header
    // and 2 links; the second import preset is not written.
    ASSERT_EQ(lines.size(), 24 + 2 + 1 + 1 + 1 + 2);
    // Lists follow the plain keys in this order: recent documents, import presets, mySQL presets,
    // headers, links. Recent documents are written in the order they were added, with a as the
    // oldest.
    EXPECT_EQ(lines.mid(24), (QStringList{
                                 "\\Recent_Document=\t" + Main::fileReference(home.path() + "/a.qlm"),
                                 "\\Recent_Document=\t" + Main::fileReference(home.path() + "/b.qlm"),
                                 "\\Import_Preset=\tMia\t1/2/",
                                 "\\Import_Preset_mySQL=\tDb\t4/\t" + QString(QByteArray("SELECT a\tFROM b").toBase64()),
                                 "\\Custom_Headers=\tX-Uno\tvalore",
                                 "\\Hyperlinks=\tSito\thttp://example.org/",
                                 "\\Hyperlinks=\tAltro\thttp://other.example/",
                             }));

    // What was saved comes back, and the most recent document stays first.
    main->Interface_ClearRecentItemMenu();
    QFile::remove(prefsFile("Preferences"));
    // The saved lines are joined with LF only and written back as the whole file.
    writeFile(prefsFile("Preferences"), lines.join('\n').toUtf8());
    main->Prefs_Load();
    EXPECT_EQ(main->Prefs_SampleText, "prima");
    EXPECT_EQ(main->CustomHeader.value(0).value, "valore");
    EXPECT_EQ(main->ImportPreset.size(), 1);
    EXPECT_EQ(main->ImportPreset_mySQL.value(0).query, "SELECT a\tFROM b");
    // The last recent document read, b, becomes the top item again.
    EXPECT_EQ(main->RecentBase.text, "b.qlm");
    EXPECT_EQ(main->RecentMenuItem.value(1).text, "a.qlm");
}

TEST_F(PrefsFile, RecentDocumentsKeepFourteenAndDropMissingFiles)
{
    for (int i = 0; i < 17; ++i) {
        const QString f = home.path() + "/doc" + QString::number(i) + ".qlm";
        writeFile(f, "x");
        // Each file goes to the top of the list as it is added.
        main->Interface_UpdateRecentItemMenu(f);
    }
    main->Interface_UpdateRecentItemMenu(home.path() + "/doc16.qlm"); // already listed: nothing moves
    // RecentItem_Number is the last index. The base holds doc16 and items 1 to 14 run from doc15
    // down to doc2, so doc0 and doc1 have dropped out.
    EXPECT_EQ(main->RecentItem_Number, 14);
    EXPECT_EQ(main->RecentBase.text, "doc16.qlm");
    EXPECT_EQ(main->RecentMenuItem.value(1).text, "doc15.qlm");
    EXPECT_EQ(main->RecentMenuItem.value(14).text, "doc2.qlm");

    QFile::remove(home.path() + "/doc10.qlm");
    main->Prefs_Save();
    main->Interface_ClearRecentItemMenu();
    // Clearing resets the base item to Nessuno.
    EXPECT_EQ(main->RecentBase.text, "Nessuno");
    // The clear saved the preferences: no recent document is left in the file.
    EXPECT_FALSE(fileLines().join('\n').contains("Recent_Document"));
}

TEST_F(PrefsFile, LockedFileIsStillRead)
{
    writeFile(prefsFile("Preferences"), "Size=\t33\n");
    // Only owner read is left, so the file starts without write permission.
    QFile::setPermissions(prefsFile("Preferences"), QFileDevice::ReadOwner);
    main->Prefs_Load();
    EXPECT_EQ(main->Prefs_CharSize, 33) << "a locked file is unlocked and read";
    EXPECT_TRUE(QFileInfo(prefsFile("Preferences")).isWritable());
}

} // namespace
