// Recipients from database servers: the dialog's controls and presets, and
// imports from a real PostgreSQL and a real MariaDB server.
#include "document/Dlg_Import.h"
#include "document/Dlg_Import_Remote.h"
#include "platform/NumberFormat.h"
#include "support/MainFixture.h"
#include "support/PeopleTable.h"
#include "support/RealDatabaseServer.h"

#include <QFile>

#include <memory>

namespace qlm::test {
namespace {

// ---------------------------------------------------------------------------
// The dialog alone

class RemoteDialog : public DocumentFixture {
protected:
    // The base SetUp runs first so main and doc exist before the dialog is built over them; every
    // test then starts from an open dialog with its defaults.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<Dlg_Import_Remote>(*main, *doc);
        dialog->open();
    }
    // Gathers the ColValue cell of every row of LB_Import in row order; these hold the "Campo #n"
    // labels that the column count gives to the first rows.
    QStringList labels() const
    {
        QStringList out;
        for (int r = 0; r < dialog->LB_Import.rowCount(); ++r)
            out << dialog->LB_Import.cell(r, Dlg_Import_Remote::ColValue);
        return out;
    }
    // Reads the whole preferences file as UTF-8; a file that cannot be opened yields an empty
    // string.
    QString prefsText() const
    {
        QFile f(main->prefsFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Owned by the fixture, so it is destroyed after each test.
    std::unique_ptr<Dlg_Import_Remote> dialog;
};

TEST_F(RemoteDialog, OpensWithTheFieldListOfTheTextImportAndTheDefaults)
{
    Dlg_Import_Remote &d = *dialog;
    EXPECT_EQ(d.title(), "Importazione Database remoti");
    EXPECT_EQ(d.Popup_ServerType.currentText(), "mySQL");
    EXPECT_EQ(d.ED_Port.text(), "3306");
    // The default query separates its lines with \r.
    EXPECT_EQ(d.ED_Query.text(), "SELECT myField1, myField2\rFROM myTable\rWHERE myCondition");
    // Asserted so that the reads at rows 3 and 4 run on a full list; row 4 takes the document's
    // first optional field name rather than a fixed one.
    ASSERT_EQ(d.LB_Import.rowCount(), 24);
    EXPECT_EQ(d.LB_Import.cell(3, Dlg_Import_Remote::ColName), "Email");
    EXPECT_EQ(d.LB_Import.cell(4, Dlg_Import_Remote::ColName), doc->Tag_Opt[1]);
    // The first four rows go to destinations 1 to 4 and the other twenty to 0. Every value, the
    // last one included, is followed by a TAB.
    EXPECT_EQ(d.GetImportationOrder(), "1\t2\t3\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t");
    EXPECT_EQ(d.Popup_Encoding.listCount(), Dlg_Import::encodingItems().size());
    EXPECT_EQ(d.Popup_Encoding.currentText(), "Nessuna");
    EXPECT_TRUE(d.CK_CheckForDuplicates.value());
    EXPECT_FALSE(d.PB_Update.enabled());
    // With no column count every ColValue cell is empty, so the joined labels are empty.
    EXPECT_TRUE(labels().join(QString()).isEmpty()) << "no column count, no labels";
}

// A count of 3 labels rows 0 to 2 and leaves row 3 blank. A count of 26 exceeds the 24 field rows,
// so two unticked rows are appended, the last with destination "26". Going back to 2 removes them
// and clears the label of row 2.
TEST_F(RemoteDialog, ColumnCountLabelsRowsAndAddsUnnamedOnesPastTheFields)
{
    Dlg_Import_Remote &d = *dialog;
    d.ED_Columns.setText(QStringLiteral("3"));
    EXPECT_EQ(labels().mid(0, 4), (QStringList{"Campo #1", "Campo #2", "Campo #3", ""}));
    d.ED_Columns.setText(QStringLiteral("26"));
    ASSERT_EQ(d.LB_Import.rowCount(), 26);
    EXPECT_EQ(d.LB_Import.cell(25, Dlg_Import_Remote::ColDestination), "26");
    EXPECT_FALSE(d.LB_Import.cellCheck(25));
    d.ED_Columns.setText(QStringLiteral("2"));
    EXPECT_EQ(d.LB_Import.rowCount(), 24) << "rows past the fields go with the next count";
    EXPECT_EQ(labels().at(2), "");

    // The text in the column field, the arrow pressed and the text expected after the press.
    struct Step {
        const char *from;
        bool up;
        const char *to;
    };
    // Up from empty gives 1, and down from 2, from 1 or from empty gives 1, so the count never
    // drops below 1; other values move by one, 5 to 6 or 5 to 4.
    for (const Step &s : {Step{"", true, "1"}, Step{"5", true, "6"}, Step{"5", false, "4"}, Step{"2", false, "1"},
                          Step{"1", false, "1"}, Step{"", false, "1"}}) {
        d.ED_Columns.setText(QString::fromLatin1(s.from));
        s.up ? d.LittleArrows1.pressUp() : d.LittleArrows1.pressDown();
        EXPECT_EQ(d.ED_Columns.text(), s.to) << s.from << (s.up ? " up" : " down");
        // After each press the whole text is selected, so typing replaces it.
        EXPECT_EQ(d.ED_Columns.selLength(), d.ED_Columns.text().size());
    }
}

// ASCII digits and the listed control codes, such as backspace (8), tab (9), return (13), escape
// (27) and delete (127), are accepted. Letters, the minus sign, space, the point, a non-ASCII
// digit and code 30 are refused.
TEST_F(RemoteDialog, NumberFieldsTakeDigitsAndEditingKeysOnly)
{
    for (const char16_t key : {u'0', u'7', u'9', char16_t(8), char16_t(28), char16_t(29), char16_t(9),
                               char16_t(13), char16_t(3), char16_t(27), char16_t(127)})
        EXPECT_TRUE(Dlg_Import_Remote::isNumberKey(QChar(key))) << int(key);
    for (const char16_t key : {u'a', u'-', u' ', u'.', u'٣', char16_t(30)})
        EXPECT_FALSE(Dlg_Import_Remote::isNumberKey(QChar(key))) << int(key);
}

// Choosing a server type replaces a typed port with that type's port, 5432 for index 1.
// PushButton1 resets the port to the chosen type's port and the field list to its defaults, but
// leaves the host alone.
TEST_F(RemoteDialog, ServerTypeSetsItsPortAndRestoreKeepsWhatWasTyped)
{
    Dlg_Import_Remote &d = *dialog;
    d.ED_Port.setText(QStringLiteral("6000"));
    d.Popup_ServerType.setListIndex(1);
    EXPECT_EQ(d.ED_Port.text(), "5432");
    d.ED_Host.setText(QStringLiteral("db.example.com"));
    // Row 0 starts ticked, so unticking it makes the later reset visible.
    d.LB_Import_Toggle(0);
    d.ED_Port.setText(QStringLiteral("7000"));
    d.PushButton1.push();
    EXPECT_EQ(d.ED_Port.text(), "5432") << "the chosen type's port";
    EXPECT_EQ(d.ED_Host.text(), "db.example.com");
    EXPECT_TRUE(d.LB_Import.cellCheck(0)) << "the field list is reset";
}

TEST_F(RemoteDialog, PresetsKeepEverythingButThePasswordInThePreferences)
{
    Dlg_Import_Remote &d = *dialog;
    d.Popup_ServerType.setListIndex(1);
    d.ED_Host.setText(QStringLiteral("db.example.com"));
    d.ED_Port.setText(QStringLiteral("6543"));
    d.ED_AccountID.setText(QStringLiteral("reader"));
    d.ED_Password.setText(QStringLiteral("s3cret-pw"));
    d.ED_Table.setText(QStringLiteral("crm"));
    d.ED_Columns.setText(QStringLiteral("5"));
    d.ED_Query.setText(QStringLiteral("SELECT a\rFROM t"));
    d.Popup_Encoding.setListIndex(2);
    d.CK_CheckForDuplicates.setValue(false);
    d.LB_Import_DragRow(0, 3); // "Email" first
    // Read after the drag, so the preset must bring back the moved order and not the default one.
    const QString order = d.GetImportationOrder();

    // Registered before the save is started: when the save prompt appears, the handler names the
    // preset "Clienti" and confirms.
    presenter.onDialog(QStringLiteral("Dlg_SavePreset"), [](DialogModel &m) {
        auto &ask = static_cast<Dlg_SavePreset &>(m);
        ask.ED_PresetName.setText(QStringLiteral("Clienti"));
        ask.PB_Save.push();
    });
    // The entry before last in the presets popup starts a save; the last entry, used further down,
    // starts a delete.
    d.Popup_ImportPresets.setListIndex(d.Popup_ImportPresets.listCount() - 2);
    ASSERT_EQ(main->ImportPreset_mySQL.size(), 1);
    EXPECT_EQ(d.Popup_ImportPresets.currentText(), "Clienti");
    const QString tag = d.Popup_ImportPresets.currentTag().toString();
    // The tag is the import order, a NUL character, then TAB-separated host, port, account, an
    // empty password slot, database, column count, query, encoding index 2, duplicate check 0 and
    // server type index 1. The preset is kept in ImportPreset_mySQL even for postgreSQL.
    EXPECT_EQ(tag, order + QChar(0) + "db.example.com\t6543\treader\t\tcrm\t5\tSELECT a\rFROM t\t2\t0\t1");
    // The password goes to the secrets store under the preset's name instead of into the tag.
    EXPECT_EQ(secrets->read(QStringLiteral("database"), QStringLiteral("Clienti")), "s3cret-pw");
    const QString prefs = prefsText();
    EXPECT_TRUE(prefs.contains(QLatin1String("Import_Preset_mySQL"))) << prefs.toStdString();
    EXPECT_FALSE(prefs.contains(QLatin1String("s3cret")));
    // Neither the plain password nor its Base64 form may show up in the preferences file.
    EXPECT_FALSE(prefs.contains(QString::fromLatin1(QByteArray("s3cret-pw").toBase64())));

    // A fresh dialog gets it all back; the stored port beats the type's.
    Dlg_Import_Remote again(*main, *doc);
    again.open();
    again.Popup_ImportPresets.setListIndex(0);
    EXPECT_EQ(again.Popup_ServerType.currentText(), "postgreSQL");
    EXPECT_EQ(again.ED_Port.text(), "6543");
    EXPECT_EQ(again.ED_Host.text(), "db.example.com");
    EXPECT_EQ(again.ED_AccountID.text(), "reader");
    EXPECT_EQ(again.ED_Password.text(), "s3cret-pw");
    EXPECT_EQ(again.ED_Table.text(), "crm");
    EXPECT_EQ(again.ED_Query.text(), "SELECT a\rFROM t");
    EXPECT_EQ(again.Popup_Encoding.listIndex(), 2);
    // Encoding index 2 picks the converter "ISO-8859-1".
    EXPECT_EQ(again.mConverter, "ISO-8859-1");
    EXPECT_FALSE(again.CK_CheckForDuplicates.value());
    EXPECT_EQ(again.GetImportationOrder(), order);
    // The stored column count of 5 brings back the row labels as well.
    EXPECT_EQ(again.LB_Import.cell(0, Dlg_Import_Remote::ColValue), "Campo #1");
    // Loading a preset does not count as a change, so Update stays off.
    EXPECT_FALSE(again.PB_Update.enabled());

    // A change offers "Aggiorna"; cancelling asks, and "Sì" stores it.
    again.ED_Table.setText(QStringLiteral("crm2"));
    EXPECT_TRUE(again.PB_Update.enabled());
    presenter.onDialog(QStringLiteral("Dlg_AlertUpdateImportPreset"), [](DialogModel &m) {
        static_cast<Dlg_AlertUpdateImportPreset &>(m).PB_Ok.push();
    });
    // Cancelling with an unsaved change opens the update alert; the handler's Ok stores the edited
    // database name in the preset. Closing also clears ImportationOrder.
    again.PB_Cancel.push();
    EXPECT_TRUE(main->ImportPreset_mySQL.at(0).query.contains(QLatin1String("\tcrm2\t")));
    EXPECT_TRUE(main->ImportationOrder.isEmpty());

    // Deleting it takes its password too.
    Dlg_Import_Remote third(*main, *doc);
    third.open();
    third.Popup_ImportPresets.setListIndex(0);
    presenter.onDialog(QStringLiteral("Dlg_AlertDeletePresets"), [](DialogModel &m) {
        static_cast<ConfirmDialog &>(m).PB_Ok.push();
    });
    // The delete needs the confirmation handler above. Afterwards the popup has 3 entries left,
    // the ones that are there with no presets at all.
    third.Popup_ImportPresets.setListIndex(third.Popup_ImportPresets.listCount() - 1);
    EXPECT_TRUE(main->ImportPreset_mySQL.isEmpty());
    EXPECT_FALSE(secrets->read(QStringLiteral("database"), QStringLiteral("Clienti")).has_value());
    EXPECT_EQ(third.Popup_ImportPresets.listCount(), 3);
}

// Editing with no preset chosen never offers Update. Each change in the list must offer it once a
// preset is chosen.
TEST_F(RemoteDialog, UpdateIsOfferedOnlyWhileAPresetIsChosen)
{
    Dlg_Import_Remote &d = *dialog;
    d.ED_Host.setText(QStringLiteral("x"));
    EXPECT_FALSE(d.PB_Update.enabled());
    // Appended straight into the list, so Interface_Init has to rebuild the popup before index 0
    // exists. The fourth value holds the settings in the same TAB layout as a saved tag.
    main->ImportPreset_mySQL.append({QStringLiteral("P"), QStringLiteral("1\t"), QStringLiteral("0"),
                                     QStringLiteral("h\t3306\tu\t\td\t\tSELECT 1\t0\t1\t0")});
    d.Interface_Init();
    d.Popup_ImportPresets.setListIndex(0);
    EXPECT_FALSE(d.PB_Update.enabled());
    const std::vector<std::function<void()>> changes{
        [&] { d.ED_Host.setText(QStringLiteral("y")); },       [&] { d.ED_Port.setText(QStringLiteral("1")); },
        [&] { d.ED_Query.setText(QStringLiteral("SELECT 2")); }, [&] { d.ED_Columns.setText(QStringLiteral("3")); },
        [&] { d.CK_CheckForDuplicates.click(); },               [&] { d.Popup_Encoding.setListIndex(3); },
        [&] { d.Popup_ServerType.setListIndex(1); },            [&] { d.LB_Import_Toggle(5); },
        [&] { d.LB_Import_DragRow(0, 1); },                     [&] { d.BevelButton3.push(); },
        [&] { d.LB_Import_Select(2); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Deselecting and choosing the preset again reloads it and clears the change flag, so each
        // change is tested on its own.
        d.Popup_ImportPresets.setListIndex(-1);
        d.Popup_ImportPresets.setListIndex(0);
        ASSERT_FALSE(d.PB_Update.enabled());
        changes[i]();
        EXPECT_TRUE(d.PB_Update.enabled()) << "change " << i;
    }
}

TEST(RemoteImportText, QueryLinesBecomeBlanksAndValuesReadThroughTheConverter)
{
    // \r, \n and the pair \r\n each become one blank: "a,\rb\nFROM t\r\nWHERE" joins into
    // single-spaced text.
    EXPECT_EQ(RemoteImport::queryText("SELECT a,\rb\nFROM t\r\nWHERE x"), "SELECT a, b FROM t WHERE x");
    struct Case {
        QString value;
        QByteArray encoding;
        QString expected;
    };
    // A value is read again as bytes in the chosen encoding only when that yields valid text. A
    // value whose characters don't fit in one byte is taken as already correct, and a null value
    // stays null.
    const Case cases[] = {
        {QStringLiteral("JosÃ©"), "UTF-8", QStringLiteral("José")},          // stored twice encoded
        {QStringLiteral("José"), "UTF-8", QStringLiteral("José")},           // not UTF-8 bytes: kept
        {QStringLiteral("José"), "ISO-8859-1", QStringLiteral("José")},
        {QStringLiteral("Ð\u009CÐ¾Ñ\u0081ÐºÐ²Ð°"), "UTF-8", QStringLiteral("Москва")},
        {QStringLiteral("\u00C8\u00E5"), "ISO-8859-5", QStringLiteral("Шх")},
        {QStringLiteral("Łódź"), "ISO-8859-2", QStringLiteral("Łódź")},      // beyond one byte: read right already
        {QString(), "UTF-8", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteImport::convertValue(c.value, c.encoding), c.expected) << c.value.toStdString();
}

// postgresql and postgres name the PostgreSQL server and mysql and mariadb the MySQL one. A
// missing port takes 5432 or 3306, and the account before "@" is optional. The path must be a
// single database name: an unknown scheme, an empty host or a second path segment makes
// parseAddress return false.
TEST(RemoteImportText, AddressesNameServerAccountAndDatabase)
{
    struct Case {
        const char *url;
        bool ok;
        RemoteImport::Server server;
        const char *host;
        int port;
        const char *user;
        const char *db;
    };
    const Case cases[] = {
        {"postgresql://ann@db.example.com:6000/crm", true, RemoteImport::Server::PostgreSql, "db.example.com", 6000,
         "ann", "crm"},
        {"postgres://127.0.0.1/crm", true, RemoteImport::Server::PostgreSql, "127.0.0.1", 5432, "", "crm"},
        {"mysql://bob@localhost/shop", true, RemoteImport::Server::MySql, "localhost", 3306, "bob", "shop"},
        {"mariadb://bob@h:3307/shop", true, RemoteImport::Server::MySql, "h", 3307, "bob", "shop"},
        {"oracle://h/x", false, {}, "", 0, "", ""},
        {"postgresql:///x", false, {}, "", 0, "", ""},
        {"postgresql://h/a/b", false, {}, "", 0, "", ""},
    };
    for (const Case &c : cases) {
        RemoteImport::Settings s;
        ASSERT_EQ(RemoteImport::parseAddress(QString::fromLatin1(c.url), s), c.ok) << c.url;
        // Fields are only compared when the address was accepted.
        if (!c.ok)
            continue;
        EXPECT_EQ(s.server, c.server) << c.url;
        EXPECT_EQ(s.host, c.host) << c.url;
        EXPECT_EQ(s.port, c.port) << c.url;
        EXPECT_EQ(s.user, c.user) << c.url;
        EXPECT_EQ(s.database, c.db) << c.url;
    }
}

// ---------------------------------------------------------------------------
// Real servers, started once for all the tests of a kind

enum class Kind { Postgres, MariaDb, PostgresTls, MariaDbTls };

// One slot per Kind, indexed by the enum's value. why keeps the reason a start failed, and tried
// makes sure each kind is started at most once, even when it fails.
struct Servers {
    std::unique_ptr<RealDatabaseServer> server[4];
    QString why[4];
    bool tried[4] = {};
};
// A function-local static, so all tests of the suite share the same servers.
Servers &servers()
{
    static Servers s;
    return s;
}

// The first call for a kind starts a PostgreSQL or MariaDB server, with TLS for the Tls kinds, and
// loads the people table into it. Later calls return the stored result, a server or null with its
// reason.
RealDatabaseServer *serverOf(Kind kind, QString &why, bool &unavailable)
{
    Servers &s = servers();
    const int i = int(kind);
    if (!s.tried[i]) {
        s.tried[i] = true;
        const bool pg = kind == Kind::Postgres || kind == Kind::PostgresTls;
        std::unique_ptr<RealDatabaseServer> server;
        if (pg)
            server = std::make_unique<RealPostgres>();
        else
            server = std::make_unique<RealMariaDb>();
        DatabaseServerOptions o;
        o.tls = kind == Kind::PostgresTls || kind == Kind::MariaDbTls;
        if (!server->start(o)) {
            // The "unavailable: " prefix marks a server that cannot run here, and the fixture
            // skips for it; any other reason makes the test fail.
            s.why[i] = (server->unavailable() ? QStringLiteral("unavailable: ") : QString()) + server->error();
        } else if (!server->exec(PeopleTable().sql())) {
            s.why[i] = QStringLiteral("cannot load the table: ") + server->error();
        } else {
            // Only a server that started and took the table is kept. On failure the local server
            // is destroyed here and the slot stays null.
            s.server[i] = std::move(server);
        }
    }
    why = s.why[i];
    unavailable = why.startsWith(QLatin1String("unavailable: "));
    return s.server[i].get();
}

// Every test of this fixture runs once per Kind given to INSTANTIATE_TEST_SUITE_P.
class ServerImport : public DocumentFixture, public ::testing::WithParamInterface<Kind> {
public:
    // Stops the shared servers after the suite's last test. The tried flags stay set, so serverOf
    // does not start them again.
    static void TearDownTestSuite()
    {
        for (auto &s : servers().server)
            s.reset();
    }

protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Names as stored, unless a test asks for capitals.
        main->Prefs_Recipients_Titlecase = 0;
        QString why;
        bool unavailable = false;
        server = serverOf(GetParam(), why, unavailable);
        // Skips only when the server is unavailable; a null server for any other reason fails on
        // the assert below.
        if (!server && unavailable)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(server) << why.toStdString();
    }

    // Builds import settings pointing at the started server: the driver name QPSQL selects
    // PostgreSql and anything else MySql, and the port, account, password and database come from
    // the server's own options.
    RemoteImport::Settings settings(const QString &query, const QString &order) const
    {
        RemoteImport::Settings s;
        // The order string maps the query's columns, in order, to destinations in the document.
        s.server = server->driver() == QLatin1String("QPSQL") ? RemoteImport::Server::PostgreSql
                                                                 : RemoteImport::Server::MySql;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server->port();
        s.user = server->options().user;
        s.password = server->options().password;
        s.database = server->options().database;
        s.query = query;
        s.order = order;
        return s;
    }
    RemoteImport::Settings people() const
    {
        // id skipped; names, company, address; city, date and score to the
        // optional fields 1 to 3. On several lines, as typed in the dialog.
        return settings(QStringLiteral("SELECT id, first_name, last_name, company, contact, city, joined, score\r"
                                       "FROM people\n ORDER BY id"),
                        QStringLiteral("0\t1\t2\t3\t4\t5\t6\t7\t"));
    }
    // Joins first name, surname, address, company and the first three optional columns with '|',
    // so a whole row can be compared as one string.
    QString row(int r) const
    {
        const ListBox &l = doc->LB_AddrList;
        return QStringList{l.cell(r, Dlg_Mail::ColFirstName), l.cell(r, Dlg_Mail::ColSurname),
                           l.cell(r, Dlg_Mail::ColEmail),     l.cell(r, Dlg_Mail::ColCompany),
                           l.cell(r, Dlg_Mail::ColOpt1),      l.cell(r, Dlg_Mail::ColOpt1 + 1),
                           l.cell(r, Dlg_Mail::ColOpt1 + 2)}
            .join(QLatin1Char('|'));
    }
    // The expected row for table row i, names as stored.
    static QString expected(int i, bool titleCase = false)
    {
        // With title case the first letter is raised and the rest lowered, the letter after "-h"
        // is raised again, and the surname "d'angelo" becomes "D'Angelo". The company is "Ditta n"
        // with n = i % 5, in the same order as row().
        QString first = PeopleTable::firstName(i), last = PeopleTable::surname(i);
        if (titleCase) {
            first = first.at(0).toUpper() + first.mid(1).toLower();
            first.replace(QLatin1String("-h"), QLatin1String("-H"));
            last = last == QLatin1String("d'angelo") ? QStringLiteral("D'Angelo") : last;
        }
        return QStringList{first,
                           last,
                           PeopleTable::address(i),
                           QStringLiteral("Ditta %1").arg(i % 5),
                           PeopleTable::city(i),
                           PeopleTable::joined(i),
                           QString::number(PeopleTable::score(i))}
            .join(QLatin1Char('|'));
    }

    // Borrowed from the shared Servers and never deleted here.
    RealDatabaseServer *server = nullptr;
};

TEST_P(ServerImport, ImportsEveryRecordWithAValidNewAddressInResultOrder)
{
    PeopleTable table;
    std::vector<int> seen;
    const RemoteImport::Outcome out =
        doc->List_ImportFromServer(people(), true, [&](int rows, bool) { seen.push_back(rows); });
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
    // records counts every row read, including those not added.
    EXPECT_EQ(out.records, table.rows);
    ASSERT_EQ(doc->LB_AddrList.rowCount(), table.acceptedCount());
    // r steps through the list and i through the table, skipping the rows the table does not
    // accept, so the list must keep the result order.
    int r = 0;
    for (int i = 0; i < table.rows; ++i) {
        if (!PeopleTable::accepted(i))
            continue;
        ASSERT_EQ(row(r), expected(i)) << "table row " << i;
        ++r;
    }
    EXPECT_TRUE(doc->LB_AddrList.cellCheck(0));
    EXPECT_EQ(doc->LB_AddrList.rowPicture(0), Dlg_Mail::IconRecipient);
    EXPECT_EQ(doc->gCheckedRecipients, table.acceptedCount());
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_TRUE(doc->ST_UserCount.text().contains(NumberFormat::grouped(table.acceptedCount())))
        << doc->ST_UserCount.text().toStdString();
    EXPECT_EQ(doc->StatusMessage.text(), "Inattivo...");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), table.acceptedCount());
    // Only the TLS kinds may report an encrypted connection.
    EXPECT_EQ(out.encrypted, GetParam() == Kind::PostgresTls || GetParam() == Kind::MariaDbTls);
}

TEST_P(ServerImport, DuplicatesFollowTheBoxAndThePreferences)
{
    // The document holds user0 already, in other letters.
    struct Case {
        int prefsDupCheck;
        bool box;
        int expectedRows; // besides the row already there
        bool user0Again;
    };
    // With no duplicate check, repeats inside the table are added too, which is why the second
    // case adds accepted + repeats rows.
    const int accepted = PeopleTable().acceptedCount();
    const int repeats = PeopleTable().rows / 50; // rows whose address is a repeat
    // With the preference 1 and the box ticked, the stored address in other letters counts as a
    // duplicate and one row fewer is added. With the box unticked, the repeats and user0 are added
    // as well. With the preference 0 and the box ticked, the accepted rows are added, user0 among
    // them.
    for (const Case c : {Case{1, true, accepted - 1, false}, Case{1, false, accepted + repeats, true},
                         Case{0, true, accepted, true}}) {
        // The list and gAddressBase are reset together so that they hold the same single address
        // in every case.
        doc->LB_AddrList.deleteAllRows();
        doc->gAddressBase.clear();
        doc->LB_AddrList.addRow({QString(), QString(), QString(), QStringLiteral("USER0@Example.COM")});
        doc->gAddressBase.insert(QStringLiteral("USER0@Example.COM"));
        main->Prefs_Recipients_DupCheck = c.prefsDupCheck;
        const RemoteImport::Outcome out = doc->List_ImportFromServer(people(), c.box);
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_EQ(doc->LB_AddrList.rowCount() - 1, c.expectedRows)
            << "prefs " << c.prefsDupCheck << " box " << c.box;
        // Row 1 is the first imported row, because row 0 is the one added before the import.
        EXPECT_EQ(doc->LB_AddrList.cell(1, Dlg_Mail::ColEmail) == QLatin1String("user0@example.com"), c.user0Again)
            << "prefs " << c.prefsDupCheck << " box " << c.box;
    }
}

TEST_P(ServerImport, NamesTitleCasedWhenThePreferencesSaySo)
{
    main->Prefs_Recipients_Titlecase = 1;
    const RemoteImport::Outcome out = doc->List_ImportFromServer(people(), true);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(row(0), expected(0, true));
    EXPECT_EQ(row(1), expected(1, true));
    // Row 4 has a hyphenated first name, which checks the "-H" rule of expected().
    EXPECT_EQ(row(4), expected(4, true)) << "marie-hélène";
}

TEST_P(ServerImport, ValuesReadThroughTheChosenEncodingAndColumnsSwapped)
{
    // A name written twice encoded, as old applications left them; "Email"
    // dragged to the first column.
    RemoteImport::Settings s = settings(
        QStringLiteral("SELECT contact, 'JosÃ© ', last_name, company FROM people WHERE id = 0"),
        QStringLiteral("4\t1\t2\t3\t"));
    s.encoding = "UTF-8";
    const RemoteImport::Outcome out = doc->List_ImportFromServer(s, true);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 1);
    EXPECT_EQ(doc->LB_AddrList.cell(0, Dlg_Mail::ColFirstName), "José ");
    EXPECT_EQ(doc->LB_AddrList.cell(0, Dlg_Mail::ColEmail), "user0@example.com");

    // A column past the result's is empty; a row not ticked is not read.
    const RemoteImport::Outcome more =
        doc->List_ImportFromServer(settings(QStringLiteral("SELECT contact, city FROM people WHERE id = 1"),
                                            QStringLiteral("4\t0\t1\t")),
                                   true);
    ASSERT_TRUE(more.ok) << more.error.toStdString();
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 2);
    EXPECT_EQ(row(1), "||user1@example.com||||");
}

TEST_P(ServerImport, AFailingQueryOrLoginAddsNothing)
{
    struct Case {
        const char *what;
        QString query;
        QString password;
        QString database;
        QStringList reasons; // one of these in the error
    };
    const RealDatabaseServer::Options &o = server->options();
    // Error texts differ between the two servers, so each case lists several reasons and any one
    // of them is enough.
    const Case cases[] = {
        {"unknown table", QStringLiteral("SELECT * FROM nowhere"), o.password, o.database, {"SQL Query error."}},
        {"syntax", QStringLiteral("SELEC 1"), o.password, o.database, {"SQL Query error."}},
        {"no result set", QStringLiteral("UPDATE people SET score = score WHERE id < 0"), o.password, o.database,
         {"SQL Query error."}},
        {"wrong password", QStringLiteral("SELECT 1"), QStringLiteral("wrong"), o.database,
         {"password authentication failed", "Access denied"}},
        {"unknown database", QStringLiteral("SELECT 1"), o.password, QStringLiteral("nodb"),
         {"does not exist", "Access denied", "Unknown database"}},
    };
    for (const Case &c : cases) {
        // One result column to the address is enough, since every case fails before anything is
        // added.
        RemoteImport::Settings s = settings(c.query, QStringLiteral("4\t"));
        s.password = c.password;
        s.database = c.database;
        const RemoteImport::Outcome out = doc->List_ImportFromServer(s, true);
        EXPECT_FALSE(out.ok) << c.what;
        bool named = false;
        for (const QString &reason : c.reasons)
            named = named || out.error.contains(reason);
        EXPECT_TRUE(named) << c.what << ": " << out.error.toStdString();
        EXPECT_EQ(doc->LB_AddrList.rowCount(), 0) << c.what;
        // A failed import must leave the document unchanged.
        EXPECT_FALSE(doc->DocHasChanged) << c.what;
    }
}

TEST_P(ServerImport, CancellingKeepsTheRowsReadUntilThen)
{
    int batches = 0;
    // Cancellation is asked for as soon as one progress call has reported rows, so the import
    // stops after its first batch.
    const RemoteImport::Outcome out =
        doc->List_ImportFromServer(people(), true, [&](int rows, bool) { batches += rows > 0 ? 1 : 0; },
                                   [&] { return batches > 0; });
    EXPECT_TRUE(out.cancelled);
    const int rows = doc->LB_AddrList.rowCount();
    EXPECT_GT(rows, 0);
    // The rows read before the stop are kept and ticked, fewer than a full import.
    EXPECT_LT(rows, PeopleTable().acceptedCount());
    EXPECT_EQ(doc->gCheckedRecipients, rows);
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_EQ(doc->StatusMessage.text(), "Operazione annullata dall'utente!");
}

TEST_P(ServerImport, TheDialogImportsAndClosesOrStaysOpenWithTheReason)
{
    // Fills every field for the started server. The two drags move the address onto row 0 and the
    // first name onto row 1, which match the query's two columns.
    const auto fill = [this](Dlg_Import_Remote &d, const QString &password) {
        d.Popup_ServerType.setListIndex(server->driver() == QLatin1String("QPSQL") ? 1 : 0);
        d.ED_Host.setText(QStringLiteral("127.0.0.1"));
        d.ED_Port.setText(QString::number(server->port()));
        d.ED_AccountID.setText(server->options().user);
        d.ED_Password.setText(password);
        d.ED_Table.setText(server->options().database);
        d.ED_Columns.setText(QStringLiteral("2"));
        d.ED_Query.setText(QStringLiteral("SELECT contact, first_name\rFROM people\rWHERE id < 5 ORDER BY id"));
        d.LB_Import_DragRow(0, 3); // column 1 is the address, column 4 the first name
        d.LB_Import_DragRow(1, 3); // column 2 the first name
    };
    bool stayed = false;
    // Runs when the menu opens the dialog. The first import with a wrong password must leave the
    // dialog open, beep and raise an alert; the second, with the right password, imports and
    // closes it.
    presenter.onDialog(QStringLiteral("Dlg_Import_Remote"), [&](DialogModel &m) {
        auto &d = static_cast<Dlg_Import_Remote &>(m);
        fill(d, QStringLiteral("wrong"));
        d.PB_Import.push();
        stayed = d.isOpen();
        d.ED_Password.setText(server->options().password);
        d.PB_Import.push();
    });
    doc->Menu_Choose(QStringLiteral("FileMenuImportmySQL"));
    EXPECT_TRUE(stayed);
    EXPECT_GE(presenter.beeps, 1);
    ASSERT_FALSE(presenter.alertMessages.isEmpty());
    // Five rows, ids 0 to 4. The alert texts are printed if the count is wrong.
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 5) << presenter.alertMessages.join(QLatin1Char('\n')).toStdString();
    // Names are kept as stored, because the fixture switched title case off.
    EXPECT_EQ(row(0).section(QLatin1Char('|'), 0, 2), "josé||user0@example.com");
    EXPECT_TRUE(main->ImportationOrder.isEmpty());
}

// Gives each instance a readable name after its Kind; the default branch covers MariaDbTls.
INSTANTIATE_TEST_SUITE_P(Servers, ServerImport,
                         ::testing::Values(Kind::Postgres, Kind::MariaDb, Kind::PostgresTls, Kind::MariaDbTls),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                             switch (info.param) {
                             case Kind::Postgres:
                                 return std::string("Postgres");
                             case Kind::MariaDb:
                                 return std::string("MariaDb");
                             case Kind::PostgresTls:
                                 return std::string("PostgresTls");
                             default:
                                 return std::string("MariaDbTls");
                             }
                         });

} // namespace
} // namespace qlm::test
