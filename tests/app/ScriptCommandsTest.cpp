// The scripting commands without a bus: how their parameters are read, and
// what each does to the current document.
#include "app/ScriptCommands.h"
#include "document/Dlg_ImportErrors.h"
#include "support/MainFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

using namespace qlm;
using namespace qlm::test;
using qlm::ScriptCommands::Result;

namespace {

// Joins the addresses of all records in record order, so everything a parser returned can be
// checked against one expected list.
QStringList addressesOf(const QList<ScriptCommands::Record> &records)
{
    QStringList out;
    for (const auto &r : records)
        out << r.addresses;
    return out;
}

} // namespace

// ---- Parameters ----

TEST(ScriptParameters, DataRecords)
{
    // Each case holds one backslash-separated record and the fields parseDataRecord must return:
    // first name, surname, company, then the comma-separated address field, then the optional
    // fields.
    struct Case {
        const char *text;
        QStringList addresses;
        QString first, surname, company;
        QStringList optional;
    };
    const QList<Case> cases{
        {"Mario\\Rossi\\ACME\\a@x.it,b@x.it, c@x.it ,d@x.it\\uno\\due",
         {"a@x.it", "b@x.it", "c@x.it", "d@x.it"}, "Mario", "Rossi", "ACME", {"uno", "due"}},
        // An empty address field holds no address at all; an empty entry is one.
        {"Mario\\Rossi\\ACME\\", {}, "Mario", "Rossi", "ACME", {}},
        {"Mario", {}, "Mario", "", "", {}},
        {"\\\\\\a@x.it,,<b@x.it>", {"a@x.it", "", "b@x.it"}, "", "", "", {}},
        // Twenty optional fields at most.
        {"a\\b\\c\\d@x.it\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\13\\14\\15\\16\\17\\18\\19\\20\\21",
         {"d@x.it"}, "a", "b", "c",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
          "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}},
    };
    for (const Case &c : cases) {
        const auto r = ScriptCommands::parseDataRecord(QString::fromUtf8(c.text));
        // Streaming the input after each check names the failing record in the test output.
        EXPECT_EQ(r.addresses, c.addresses) << c.text;
        EXPECT_EQ(r.firstName, c.first) << c.text;
        EXPECT_EQ(r.surname, c.surname) << c.text;
        EXPECT_EQ(r.company, c.company) << c.text;
        EXPECT_EQ(r.optional, c.optional) << c.text;
    }
}

TEST(ScriptParameters, AddRecipientsStructuredAndFree)
{
    // The structured flag tells the semicolon record form apart from the free "Name <address>"
    // list; the names are the firstName of each parsed record.
    struct Case {
        const char *text;
        bool structured;
        QStringList addresses;
        QStringList firstNames;
    };
    // In the free form an entry's display name becomes its first name, and an entry with no
    // address, such as "senza indirizzo", yields no record. Empty input and a lone "missing value"
    // both give no records.
    const QList<Case> cases{
        {"Mario;Rossi;ACME;a@x.it,b@x.it;o1;o2", true, {"a@x.it", "b@x.it"}, {"Mario"}},
        // "missing value" goes before the form is decided.
        {"missing value;Rossi;missing value;a@x.it", true, {"a@x.it"}, {""}},
        {"Mario Rossi <mario@x.it>, Luisa Bianchi <luisa@x.it>, senza indirizzo", false,
         {"mario@x.it", "luisa@x.it"}, {"Mario Rossi", "Luisa Bianchi"}},
        // A ";" without an address in field 4 is the free form.
        {"Anna <anna@x.it>, a;b;c;d", false, {"anna@x.it"}, {"Anna"}},
        {"missing value", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const Case &c : cases) {
        const auto parsed = ScriptCommands::parseAddRecipients(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.structured, c.structured) << c.text;
        EXPECT_EQ(addressesOf(parsed.records), c.addresses) << c.text;
        QStringList names;
        for (const auto &r : parsed.records)
            names << r.firstName;
        EXPECT_EQ(names, c.firstNames) << c.text;
    }
    // Twelve fields follow the address here, yet the structured form keeps only the first ten,
    // unlike the twenty a DATA record allows.
    const auto s = ScriptCommands::parseAddRecipients(
        "a;b;c;d@x.it;1;2;3;4;5;6;7;8;9;10;11;12");
    ASSERT_EQ(s.records.size(), 1);
    EXPECT_EQ(s.records.first().optional.size(), 10) << "ten optional fields in the structured form";
    EXPECT_EQ(s.records.first().company, "c");
}

TEST(ScriptParameters, DeleteAddressesAndRanges)
{
    // Both forms give bare addresses. The record form takes field 4. The list form strips names
    // and angle brackets and drops empty entries such as ",, ".
    const QList<std::pair<const char *, QStringList>> deletes{
        {"Mario\\Rossi\\ACME\\a@x.it, b@x.it", {"a@x.it", "b@x.it"}},
        {"Mario <a@x.it>, b@x.it,, ", {"a@x.it", "b@x.it"}},
        // A backslash without an address in field 4 is the list form.
        {"a\\b\\c\\d", {}},
    };
    for (const auto &[text, expected] : deletes)
        EXPECT_EQ(ScriptCommands::parseDeleteAddresses(QString::fromUtf8(text)), expected) << text;

    // Each pair is a value and the popup entry it must select. 0, 1 and 2 keep their place and 3
    // moves to entry 4. 4, a negative value and 2^40 all give entry 0.
    const QList<std::pair<qint64, int>> formats{{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 0}, {-1, 0}, {1LL << 40, 0}};
    for (const auto &[value, entry] : formats)
        EXPECT_EQ(ScriptCommands::formatEntry(value), entry) << value;
    // Each tuple is value, entry count, fallback and result. With five entries, 0 and 4 are kept,
    // while 5, 9 and -1 give the fallback 2. A value of 2^33 gives the fallback 0.
    const QList<std::tuple<qint64, int, int, int>> ranges{
        {0, 5, 2, 0}, {4, 5, 2, 4}, {5, 5, 2, 2}, {9, 5, 2, 2}, {-1, 5, 2, 2}, {1LL << 33, 5, 0, 0}};
    for (const auto &[value, count, fallback, entry] : ranges)
        EXPECT_EQ(ScriptCommands::entryOrFallback(value, count, fallback), entry) << value;
}

TEST(ScriptParameters, AttachmentPathsAndListNames)
{
    TempHome home;
    // app is the application folder that relative attachment paths are resolved against.
    const QString app = home.path() + "/app";
    ASSERT_TRUE(writeFile(app + "/Allegati/listino.pdf", "pdf"));
    ASSERT_TRUE(writeFile(home.path() + "/altro.txt", "txt"));
    // A named pipe exists on disk but is not a regular file, so it must be refused just like the
    // folder and /dev/zero below.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.path() + "/tubo").constData(), 0600), 0);
    struct Case {
        QString path;
        QString file; // empty: refused
    };
    // A relative path resolves under app and an absolute one is kept as it is. A missing file, a
    // folder, the pipe, a device and an empty path each give an empty result.
    const QList<Case> cases{
        {"Allegati/listino.pdf", app + "/Allegati/listino.pdf"},
        {home.path() + "/altro.txt", home.path() + "/altro.txt"},
        {"Allegati/manca.pdf", {}},
        {"Allegati", {}},
        {home.path() + "/tubo", {}},
        {"/dev/zero", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        QString why;
        EXPECT_EQ(ScriptCommands::attachmentFile(c.path, app, &why), c.file) << c.path.toStdString();
        // The reason is filled exactly when the path is refused and stays empty on success.
        EXPECT_EQ(why.isEmpty(), !c.file.isEmpty()) << c.path.toStdString();
    }

    // Names are trimmed. An empty or blank name, a slash, a leading dot and ".." each give an
    // empty name.
    const QList<std::pair<QString, QString>> names{
        {"  Clienti 2025 ", "Clienti 2025"}, {"", ""}, {"   ", ""}, {"../Preferenze", ""},
        {"sotto/lista", ""}, {".nascosta", ""}, {"..", ""}};
    for (const auto &[name, expected] : names) {
        QString why;
        EXPECT_EQ(ScriptCommands::listFileName(name, &why), expected) << name.toStdString();
        EXPECT_EQ(why.isEmpty(), !expected.isEmpty()) << name.toStdString();
    }
}

TEST(ScriptParameters, EveryCodeHasOneMethod)
{
    QStringList codes, methods;
    for (const auto &c : ScriptCommands::commands()) {
        codes << c.code;
        methods << c.method;
        // Each entry must be found both by its code in lower case and by its method name in upper
        // case. The lookup returns the address of that very table entry.
        EXPECT_EQ(ScriptCommands::findCommand(QString::fromLatin1(c.code).toLower()), &c);
        EXPECT_EQ(ScriptCommands::findCommand(QString::fromLatin1(c.method).toUpper()), &c);
    }
    // The seventeen codes in table order; reordering the table changes this list.
    EXPECT_EQ(codes, QStringList({"DATA", "SELE", "ACCO", "ADDF", "DELE", "SUBJ", "MSGC", "FORM", "PRIO", "ATTC",
                                  "ATTE", "SEND", "NDOC", "CDOC", "SLIS", "SLIA", "TMOD"}));
    // removeDuplicates returns how many names it dropped, so 0 means no two commands share a
    // method name.
    EXPECT_EQ(methods.removeDuplicates(), 0);
    EXPECT_EQ(ScriptCommands::findCommand("dosc"), nullptr);
}

// ---- The commands on a document ----

class ScriptCommandsOnDocument : public DocumentFixture {
protected:
    void SetUp() override
    {
        // Makes the fixture's document the one commands act on, and turns on the duplicate check
        // and the error report that the DATA test relies on.
        DocumentFixture::SetUp();
        main->MailDlg = doc;
        main->Prefs_Recipients_DupCheck = 1;
        main->Prefs_CreateErrorReport = 1;
    }
    // Calls the script entry point with a four-letter code and an optional parameter, which
    // defaults to an empty QVariant.
    Result run(const char *code, const QVariant &p = {}) { return ScriptCommands::HandleAppleEvent(*main, code, p); }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            out << doc->LB_AddrList.cell(r, col);
        return out;
    }
    // Gathers the rows of each shared import-error report directly under main as "address TAB
    // reason" lines. Reports that are not shared add nothing.
    QString sharedErrors() const
    {
        QString out;
        for (auto *r : main->findChildren<Dlg_ImportErrors *>(QString(), Qt::FindDirectChildrenOnly))
            for (int i = 0; r->isShared() && i < r->LB_ImportErrors.rowCount(); ++i)
                out += r->LB_ImportErrors.cell(i, 0) + '\t' + r->LB_ImportErrors.cell(i, 1) + '\n';
        return out;
    }
};

TEST_F(ScriptCommandsOnDocument, DataImportSharesTheRecordAndReportsWhatItRefuses)
{
    // One record with four addresses becomes four ticked rows, all carrying the same name, company
    // and first optional field.
    Result r = run("DATA", "Mario\\Rossi\\ACME\\a@x.it,b@x.it,c@x.it,d@x.it\\uno");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.reply, "4 utenti nella Lista");
    EXPECT_EQ(column(Dlg_Mail::ColEmail), QStringList({"a@x.it", "b@x.it", "c@x.it", "d@x.it"}));
    EXPECT_EQ(column(Dlg_Mail::ColFirstName), QStringList(4, "Mario"));
    EXPECT_EQ(column(Dlg_Mail::ColSurname), QStringList(4, "Rossi"));
    EXPECT_EQ(column(Dlg_Mail::ColCompany), QStringList(4, "ACME"));
    EXPECT_EQ(column(Dlg_Mail::ColOpt1), QStringList(4, "uno"));
    EXPECT_EQ(doc->gCheckedRecipients, 4);
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_EQ(doc->TabPanel1.value(), int(Dlg_Mail::PageRecipients));
    // The command mark is cleared again once the command returns.
    EXPECT_FALSE(main->isAEVDriven);

    // Duplicates, a bad address and an empty entry; then an empty record.
    ASSERT_TRUE(run("DATA", "Anna\\\\\\A@X.IT,rotto@,,e@x.it").ok);
    // An empty address field holds no entries, so the record is reported as having no address.
    ASSERT_TRUE(run("DATA", "Vuoto\\\\\\").ok);
    EXPECT_EQ(column(Dlg_Mail::ColEmail).size(), 5);
    EXPECT_EQ(sharedErrors(), "A@X.IT\tDuplicato\nrotto@\tDifettoso\n''\tDifettoso\nNessuna\tScript ('DATA' field)\n")
        << "both imports in the one shared report";

    // With the duplicate check off the address comes again.
    main->Prefs_Recipients_DupCheck = 0;
    ASSERT_TRUE(run("DATA", "Anna\\\\\\A@X.IT").ok);
    EXPECT_EQ(column(Dlg_Mail::ColEmail).size(), 6);

    // The user's cancel key stops a long record where it is.
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("m%1@x.it").arg(i);
    // The fake presenter answers the seventh cancel poll with a cancel, so of the thirty addresses
    // only seven are added.
    presenter.polls = 0;
    presenter.cancelOnPoll = 7;
    ASSERT_TRUE(run("DATA", "Molti\\\\\\" + many.join(',')).ok);
    EXPECT_EQ(column(Dlg_Mail::ColFirstName).count("Molti"), 7);
    EXPECT_EQ(doc->StatusMessage.text(), "Operazione annullata dall'utente!");
    // After a cancel the progress bar is hidden again.
    EXPECT_FALSE(doc->SMTP_ProgressBar.visible());
}

TEST_F(ScriptCommandsOnDocument, AddAndRemoveRecipients)
{
    // Two addresses in one structured record give two Mario rows, each with the optional fields o1
    // and o2.
    ASSERT_TRUE(run("ADDF", "Mario;Rossi;ACME;a@x.it,b@x.it;o1;o2").ok);
    ASSERT_TRUE(run("ADDF", "Luisa <c@x.it>, senza, missing value<a@x.it>, B@X.IT").ok);
    EXPECT_EQ(column(Dlg_Mail::ColEmail), QStringList({"a@x.it", "b@x.it", "c@x.it"}))
        << "duplicates and entries without an address are skipped";
    EXPECT_EQ(column(Dlg_Mail::ColFirstName), QStringList({"Mario", "Mario", "Luisa"}));
    // ColOpt1 + 1 is the second optional column, which Luisa's free-form row leaves empty.
    EXPECT_EQ(column(Dlg_Mail::ColOpt1 + 1), QStringList({"o2", "o2", ""}));
    EXPECT_EQ(doc->ST_UserSelected.text(), "3 destinatari selezionati");

    // The same address twice: only the lower row goes, and the index keeps
    // the address for the upper one.
    main->Prefs_Recipients_DupCheck = 0;
    ASSERT_TRUE(run("ADDF", "Secondo <a@x.it>").ok);
    main->Prefs_Recipients_DupCheck = 1;
    // The row is unticked by hand, so the count is lowered too to keep it matching the ticks.
    doc->LB_AddrList.setCellCheck(0, false);
    --doc->gCheckedRecipients;
    // Matching ignores case, and an address that is not in the list is passed over without failing
    // the command.
    Result r = run("DELE", "A@x.it, nessuno@x.it");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(column(Dlg_Mail::ColFirstName), QStringList({"Mario", "Mario", "Luisa"}));
    EXPECT_EQ(r.reply, "3 utenti nella Lista");
    ASSERT_TRUE(run("ADDF", "a@x.it").ok);
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 3) << "a@x.it is still in the list";

    // The record form; an unticked row lowers nothing.
    ASSERT_TRUE(run("DELE", "x\\y\\z\\a@x.it,c@x.it").ok);
    EXPECT_EQ(column(Dlg_Mail::ColEmail), QStringList({"b@x.it"}));
    EXPECT_EQ(doc->gCheckedRecipients, 1);
    ASSERT_TRUE(run("ADDF", "a@x.it").ok);
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 2) << "a removed address may come back";
}

TEST_F(ScriptCommandsOnDocument, MessageSettings)
{
    // The CR LF pair inside the subject becomes a single space.
    ASSERT_TRUE(run("SUBJ", "Offerta\r\nBcc: tutti@x.it").ok);
    EXPECT_EQ(doc->ED_Subject.text(), "Offerta Bcc: tutti@x.it") << "a subject stays one line";
    // Each line ending in the body, whether LF or CR LF, is stored as CR.
    ASSERT_TRUE(run("MSGC", "Riga 1\nRiga 2\r\nRiga 3").ok);
    EXPECT_EQ(doc->ED_Body.text(), "Riga 1\rRiga 2\rRiga 3");

    // menu points at the Dlg_Mail member that holds the popup the code sets.
    struct Case {
        const char *code;
        int value;
        PopupMenu Dlg_Mail::*menu;
        int entry;
    };
    // Out-of-range values land on a fixed entry for each menu: FORM 7 gives 0, PRIO 9 and -3 give
    // 2, and ATTE 99 gives 0. FORM 3 goes to entry 4, as in the formatEntry table.
    const QList<Case> cases{
        {"FORM", 3, &Dlg_Mail::PopupFormat, 4},          {"FORM", 2, &Dlg_Mail::PopupFormat, 2},
        {"FORM", 7, &Dlg_Mail::PopupFormat, 0},          {"PRIO", 0, &Dlg_Mail::Popup_Priority, 0},
        {"PRIO", 9, &Dlg_Mail::Popup_Priority, 2},       {"PRIO", -3, &Dlg_Mail::Popup_Priority, 2},
        {"ATTE", 3, &Dlg_Mail::PopUp_Encoding, 3},       {"ATTE", 99, &Dlg_Mail::PopUp_Encoding, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(run(c.code, c.value).ok) << c.code;
        EXPECT_EQ((doc->*c.menu).listIndex(), c.entry) << c.code << " " << c.value;
    }

    // ATTC resolves relative paths against the application folder.
    ASSERT_TRUE(writeFile(main->applicationFolder + "/Allegati/listino.pdf", "pdf"));
    ASSERT_TRUE(run("ATTC", "Allegati/listino.pdf").ok);
    Result r = run("ATTC", "Allegati/manca.pdf");
    EXPECT_FALSE(r.ok);
    // A refused attachment fails the command, and the error names the file.
    EXPECT_TRUE(r.error.contains("manca.pdf")) << r.error.toStdString();
    EXPECT_FALSE(run("ATTC", main->applicationFolder).ok);
    // Neither refused call added a row, so only the first attachment is listed, with its full
    // path.
    ASSERT_EQ(doc->ListAttachments.rowCount(), 1);
    EXPECT_EQ(doc->ListAttachments.cell(0, Dlg_Mail::AttColFile), main->applicationFolder + "/Allegati/listino.pdf");

    ASSERT_TRUE(run("TMOD", 1).ok);
    EXPECT_TRUE(doc->CK_TestMode.value());
    EXPECT_TRUE(doc->title().endsWith(" | Modo prova"));

    // describe returns the state as JSON. Its "document" object must mirror what the commands set,
    // including the encoding 0 left by ATTE 99.
    const QJsonObject d = QJsonDocument::fromJson(ScriptCommands::describe(*main)).object()["document"].toObject();
    EXPECT_EQ(d["subject"].toString(), "Offerta Bcc: tutti@x.it");
    EXPECT_EQ(d["attachmentEncoding"].toInt(), 0);
    EXPECT_EQ(d["attachments"].toArray().size(), 1);
    EXPECT_TRUE(d["testMode"].toBool());
}

TEST_F(ScriptCommandsOnDocument, SavedListsAndAccounts)
{
    ASSERT_TRUE(run("ADDF", "Mario <a@x.it>, Luisa <b@x.it>").ok);
    // No list yet: nothing to update.
    EXPECT_FALSE(run("SLIS").ok);

    const int beeps = presenter.beeps;
    for (const char *bad : {"", "  ", "../fuori", ".nascosta"})
        EXPECT_FALSE(run("SLIA", bad).ok) << bad;
    // Each refused name beeps once, so the four bad names add four beeps.
    EXPECT_EQ(presenter.beeps, beeps + 4);
    EXPECT_FALSE(QFile::exists(QDir(main->Folder_Lists).absoluteFilePath("../fuori")));

    // The name is trimmed and the list is written under Folder_Lists as "Clienti". It becomes the
    // current list, so the update button is off and the rows stay.
    Result r = run("SLIA", " Clienti ");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString file = main->Folder_Lists + "/Clienti";
    EXPECT_TRUE(readFile(file).contains("b@x.it"));
    EXPECT_EQ(doc->CurrentAddressList, file);
    EXPECT_EQ(doc->Popup_Mailists.currentText(), "Clienti");
    EXPECT_FALSE(doc->Push_UpdateAddrList.enabled());
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 2);

    // An existing name leaves its file alone.
    ASSERT_TRUE(run("ADDF", "c@x.it").ok);
    // A new row makes the saved list out of date, which enables the update button.
    EXPECT_TRUE(doc->Push_UpdateAddrList.enabled());
    const QByteArray before = readFile(file);
    // Both the name in another case and the exact name must fail; with ||, the second call runs
    // only if the first one fails.
    EXPECT_FALSE(run("SLIA", "clienti").ok || run("SLIA", "Clienti").ok);
    EXPECT_EQ(readFile(file), before);
    // SLIS rewrites the current list file with all three rows and turns the update button off
    // again.
    ASSERT_TRUE(run("SLIS").ok);
    EXPECT_TRUE(readFile(file).contains("c@x.it"));
    EXPECT_FALSE(doc->Push_UpdateAddrList.enabled());

    // Choosing the list again, by any case, replaces the rows with it.
    ASSERT_TRUE(run("SELE", "").ok);
    // An empty name succeeds and clears the rows.
    EXPECT_EQ(doc->LB_AddrList.rowCount(), 0);
    EXPECT_FALSE(run("SELE", "Nessuna").ok);
    // List names match whatever their case, and the rows come back in their saved order.
    r = run("SELE", "CLIENTI");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(column(Dlg_Mail::ColEmail), QStringList({"a@x.it", "b@x.it", "c@x.it"}));
    EXPECT_EQ(r.reply, "3 utenti nella Lista");

    // One tab-separated line defines an account named Ufficio, with its host and sender address.
    ASSERT_TRUE(writeFile(doc->accountsFilePath(),
                          "Ufficio\tacct\tsmtp.example.org:587\tnews@example.org\t\tACME\t\t0\t\t\t0\t\t0\t0"
                          "\t\t0\t0\t0\t0\t0\n"));
    doc->Interface_LoadAccounts();
    // Account names match whatever their case, and choosing one fills in the host.
    ASSERT_TRUE(run("ACCO", "ufficio").ok);
    EXPECT_EQ(doc->ED_SMTPHostAdress.text(), "smtp.example.org:587");
    // An unknown account fails and leaves the From field as the last account set it.
    EXPECT_FALSE(run("ACCO", "Altro").ok);
    EXPECT_EQ(doc->ED_From.text(), "news@example.org");
    // An empty name deselects the popup and clears both the sender and the host.
    ASSERT_TRUE(run("ACCO", "").ok);
    EXPECT_EQ(doc->Pop_accounts.listIndex(), -1);
    EXPECT_EQ(doc->ED_From.text(), "");
    EXPECT_EQ(doc->ED_SMTPHostAdress.text(), "");
}

TEST_F(ScriptCommandsOnDocument, DocumentsAndSending)
{
    // A document with unsaved list changes closes without a question.
    ASSERT_TRUE(run("ADDF", "a@x.it").ok);
    ASSERT_TRUE(run("SLIA", "Prova").ok);
    ASSERT_TRUE(run("ADDF", "b@x.it").ok);
    ASSERT_TRUE(doc->Push_UpdateAddrList.enabled());
    // QPointer keeps a handle on the first document that would turn null if the document were
    // deleted.
    QPointer<Dlg_Mail> first = doc;
    ASSERT_TRUE(run("CDOC").ok);
    // No dialog was shown, even though the list had unsaved changes.
    EXPECT_TRUE(presenter.shownDialogs.isEmpty()) << presenter.shownDialogs.join(", ").toStdString();
    EXPECT_FALSE(first->isShown);
    EXPECT_EQ(main->MailDlg, nullptr);

    // With no document a command makes one.
    ASSERT_TRUE(run("SUBJ", "Nuovo").ok);
    Dlg_Mail *second = main->MailDlg;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    // The new document differs from the closed one and holds the subject just set.
    EXPECT_EQ(second->ED_Subject.text(), "Nuovo");
    // Counts the visible Window menu entries, so a document listed twice or a closed document
    // still shown would change the number.
    const auto windowEntries = [this] {
        int shown = 0;
        for (int i = 0; i < main->WindowMenu.count(); ++i)
            shown += main->WindowMenu.item(i).visible ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(windowEntries(), 1) << "the new document once in the Window menu";
    // NDOC opens a fresh document with an empty subject, and both documents now show in the Window
    // menu.
    ASSERT_TRUE(run("NDOC").ok);
    ASSERT_NE(main->MailDlg, second);
    EXPECT_EQ(main->MailDlg->ED_Subject.text(), "");
    EXPECT_EQ(windowEntries(), 2);

    // A document the check refuses is not sent, and the caller learns why.
    Dlg_Mail *third = main->MailDlg;
    ASSERT_TRUE(run("ADDF", "a@x.it").ok);
    // The document has a recipient but no subject, so the check refuses to send it.
    Result r = run("SEND", 1);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("Errore - manca il campo soggetto!")) << r.error.toStdString();
    // The parameter 1 still ticks the return-receipt box, although no send starts.
    EXPECT_TRUE(third->Check_ReturnRecept.value());
    EXPECT_FALSE(third->isRunning());

    // One command at a time; unknown codes are refused.
    main->isAEVDriven = true;
    // The mark is already set, as while another command runs, so this command is refused and must
    // leave the mark in place.
    r = run("SUBJ", "x");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(main->isAEVDriven) << "the running command keeps its mark";
    main->isAEVDriven = false;
    // HandleAppleEvent accepts only codes: an unknown code and a method name are both refused.
    EXPECT_FALSE(run("dosc").ok);
    EXPECT_FALSE(run("Send", 0).ok) << "method names are no codes";
}
