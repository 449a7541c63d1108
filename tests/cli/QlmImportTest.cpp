// qlm new and qlm import: from a spreadsheet's CSV to a delivered mailing
// without the window.
#include "support/MainFixture.h"
#include "support/QlmProcess.h"
#include "support/RealSmtpServer.h"

#include <QFile>

namespace qlm::test {
namespace {

class QlmImport : public MainFixture {
protected:
    QString path(const QString &name) const { return home.path() + QLatin1Char('/') + name; }

    // The document as the program reads it.
    Dlg_Mail *read(const QString &file)
    {
        // The window is left open and returned, so the caller can check any field, and each read
        // shows the file as it was when that read ran.
        Dlg_Mail *d = main->Document_NewWindow();
        d->Mailfile = file;
        EXPECT_TRUE(d->Document_Load()) << file.toStdString();
        return d;
    }
    static QStringList rowsOf(const Dlg_Mail &d)
    {
        QStringList out;
        for (int r = 0; r < d.LB_AddrList.rowCount(); ++r)
            out << d.LB_AddrList.cell(r, Dlg_Mail::ColFirstName) + QLatin1Char('|') +
                       d.LB_AddrList.cell(r, Dlg_Mail::ColSurname) + QLatin1Char('|') +
                       d.LB_AddrList.cell(r, Dlg_Mail::ColEmail);
        return out;
    }
};

TEST_F(QlmImport, ANewDocumentTakesACsvAndSendsIt)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp, {});
    const QString doc = path("saldi.qlm");
    // [Nome] and [Cognome] are filled in for each recipient, in the body and in the subject, as
    // the checks on Mario's message show.
    writeFile(path("corpo.txt"), "Gentile [Nome] [Cognome],\necco i saldi.\n");

    // new writes the sender, display name, subject, body file and SMTP host and port into a fresh
    // document; --port is only accepted together with --smtp.
    QlmRun run = runQlm(home, {"new", doc, "--from", "info@negozio.example", "--name", "Negozio", "--subject",
                               "Saldi per [Nome]", "--body", path("corpo.txt"), "--smtp", "127.0.0.1", "--port",
                               QString::number(smtp.port())});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    // Of the CSV's five addresses, nessuno@localhost is refused as Difettoso, which leaves the
    // four recipients that are later sent to.
    run = runQlm(home, {"import", doc, QStringLiteral(QLM_TEST_FIXTURES "/import/clienti-python.csv"), "--delimiter",
                        ","});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.text(), "imported 4, refused 1, recipients 4\n");
    EXPECT_EQ(run.err, "nessuno@localhost\tDifettoso\n");

    run = runQlm(home, {"send", doc});
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.text().toStdString();
    // Waits up to 10000 ms for all four messages to reach the local server.
    ASSERT_TRUE(smtp.waitForMessages(4, 10000)) << smtp.log().toStdString();
    QList<QByteArray> to;
    QByteArray mario;
    for (const ReceivedMail &m : smtp.messages()) {
        // Only messages with the document's subject are collected, and Mario's is kept whole for
        // the checks on the filled-in subject and greeting.
        if (m.data.contains("Subject: Saldi per ")) {
            to += m.to;
            if (m.to.contains("mario.rossi@example.it"))
                mario = m.data;
        }
    }
    // Sorted because delivery order is not compared, only the set of addresses.
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (QList<QByteArray>{"giulia.conti@example.it", "mario.rossi@example.it", "pietro@example.it",
                                     "sara.gallo@example.it"}));
    EXPECT_TRUE(mario.contains("Subject: Saldi per Mario")) << mario.toStdString();
    EXPECT_TRUE(mario.contains("Gentile Mario Rossi,")) << mario.toStdString();

    // Send writes its results back into the saved document: every row's status reads "Sent" when
    // the file is loaded again.
    Dlg_Mail *d = read(doc);
    EXPECT_EQ(d->ED_From.text(), "info@negozio.example");
    for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
        EXPECT_EQ(d->LB_AddrList.cell(r, Dlg_Mail::ColStatus), "Sent");
}

TEST_F(QlmImport, ImportReadsTheColumnsEncodingAndDelimiterAsked)
{
    const QString doc = path("lista.qlm");
    ASSERT_EQ(runQlm(home, {"new", doc}).status, 0);
    // Windows-1252, ";", the address first and the first name third.
    writeFile(path("win.csv"), "a@x.it;ignorato;Nicol\xF2;Rossi\r\nb@x.it;;Luc\xEC" "a;\r\n");
    // The rows end in \r\n and hold letters that read right only under windows-1252; --order
    // 4,0,1,2 sends column one to the address, drops column two, and puts columns three and four
    // into first name and surname, so "ignorato" appears nowhere and the second row's empty
    // surname stays empty.
    QlmRun run = runQlm(home, {"import", doc, path("win.csv"), "--delimiter", ";", "--encoding", "windows-1252",
                               "--order", "4,0,1,2"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(rowsOf(*read(doc)),
              (QStringList{QString::fromUtf8("Nicolò|Rossi|a@x.it"), QString::fromUtf8("Lucìa||b@x.it")}));

    // The same addresses again are refused, a delete file removes one.
    run = runQlm(home, {"import", doc, path("win.csv"), "--delimiter", ";", "--order", "4"});
    // The rerun reads only the address column; both addresses are already in the document, so both
    // are refused as Duplicato and the exit code is still 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.text(), "imported 0, refused 2, recipients 2\n");
    EXPECT_EQ(run.err, "a@x.it\tDuplicato\nb@x.it\tDuplicato\n");
    writeFile(path("Cancella.txt"), "b@x.it\n");
    // Imported under the name Cancella.txt, a file of one address removes that address instead of
    // adding it, which leaves one recipient.
    run = runQlm(home, {"import", doc, path("Cancella.txt")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.text(), "removed 1, recipients 1\n");
    EXPECT_EQ(rowsOf(*read(doc)), (QStringList{QString::fromUtf8("Nicolò|Rossi|a@x.it")}));

    // Usage errors exit with 2: a "|" delimiter, an --order with a letter or with column 25, and
    // an unknown encoding. An unreadable file, or a first argument that is not a document, exits
    // with 1.
    const struct {
        QStringList args;
        int status;
        const char *says;
    } table[] = {
        {{"import"}, 2, "a document and a text file expected"},
        {{"import", doc}, 2, "a document and a text file expected"},
        {{"import", doc, path("win.csv"), "--delimiter", "|"}, 2, "--delimiter takes"},
        {{"import", doc, path("win.csv"), "--order", "4,x"}, 2, "--order takes"},
        {{"import", doc, path("win.csv"), "--order", "25"}, 2, "--order takes"},
        {{"import", doc, path("win.csv"), "--encoding", "klingon"}, 2, "no text encoding is named 'klingon'"},
        {{"import", doc, path("nessuno.csv")}, 1, "cannot read"},
        {{"import", path("win.csv"), path("win.csv")}, 1, "is not a Quilmar Mailer document"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        run = runQlm(home, row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_TRUE(run.err.contains(QLatin1String(row.says))) << run.err.toStdString();
    }
}

TEST_F(QlmImport, ImportTakesContactCards)
{
    const QString doc = path("contatti.qlm");
    ASSERT_EQ(runQlm(home, {"new", doc}).status, 0);
    // The card has two EMAIL lines, and each becomes its own row with the same first name and
    // surname.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nFN:Anna Rossi\r\n"
                            "EMAIL;TYPE=INTERNET:anna@x.it\r\nEMAIL;TYPE=WORK:anna.rossi@lavoro.it\r\nEND:VCARD\r\n";
    // Known by the name, or by the first line even after a byte-order mark.
    writeFile(path("anna.vcf"), card);
    // This copy has a .txt name and starts with the UTF-8 byte-order mark, so only its first line
    // marks it as cards.
    writeFile(path("esportati.txt"), "\xEF\xBB\xBF" + card);
    QlmRun run = runQlm(home, {"import", doc, path("anna.vcf")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(rowsOf(*read(doc)), (QStringList{"Anna|Rossi|anna@x.it", "Anna|Rossi|anna.rossi@lavoro.it"}));
    run = runQlm(home, {"import", doc, path("esportati.txt")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("anna@x.it\tDuplicato"))) << run.err.toStdString();
    EXPECT_EQ(read(doc)->LB_AddrList.rowCount(), 2);
}

TEST_F(QlmImport, NewTakesThePresetAndTheOptions)
{
    // An account preset, as the window stores it.
    writeFile(prefsFile("Accounts"), "Negozio\tNegozio\tsmtp.negozio.example\tshop@negozio.example\t\tNegozio Srl\r");
    // The body file mixes \r\n and \n endings, and both come back as \r in the body field.
    writeFile(path("corpo.txt"), "Riga uno\r\nRiga due\n");
    // The preset's tab-separated fields fill the host, sender and name of a.qlm when no other
    // option is given.
    ASSERT_EQ(runQlm(home, {"new", path("a.qlm"), "--account", "Negozio"}).status, 0);
    // An option overrides only the preset field it names: b.qlm takes the --from address but keeps
    // the preset's name "Negozio Srl".
    const QlmRun run = runQlm(home, {"new", path("b.qlm"), "--account", "Negozio", "--from", "altro@x.it",
                                     "--subject", "Saldi", "--body", path("corpo.txt"), "--format", "html", "--smtp",
                                     "mail.x.it", "--port", "2525", "--security", "tls", "--user", "bob"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    Dlg_Mail *a = read(path("a.qlm"));
    EXPECT_EQ(a->ED_SMTPHostAdress.text(), "smtp.negozio.example");
    EXPECT_EQ(a->ED_From.text(), "shop@negozio.example");
    EXPECT_EQ(a->Ed_Name.text(), "Negozio Srl");
    Dlg_Mail *b = read(path("b.qlm"));
    EXPECT_EQ(b->ED_From.text(), "altro@x.it");
    EXPECT_EQ(b->Ed_Name.text(), "Negozio Srl");
    EXPECT_EQ(b->ED_Subject.text(), "Saldi");
    EXPECT_EQ(b->ED_Body.text(), "Riga uno\rRiga due\r");
    EXPECT_EQ(b->PopupFormat.listIndex(), int(Dlg_Mail::FormatHTML));
    // --port is stored as a suffix on the host, giving "mail.x.it:2525".
    EXPECT_EQ(b->ED_SMTPHostAdress.text(), "mail.x.it:2525");
    EXPECT_EQ(b->Popup_SMTPSSL.currentText(), "TLS v1");
    EXPECT_EQ(b->ED_POPAccountID.text(), "bob");
    EXPECT_GT(b->PopAuth.listIndex(), 0) << "a user logs in";

    // --subject with no value leaves no document to write, so it is reported as a usage error like
    // a bare "new"; an existing document, an unknown preset or an unreadable body exits with 1.
    const struct {
        QStringList args;
        int status;
        const char *says;
    } table[] = {
        {{"new"}, 2, "a document to write expected"},
        {{"new", path("c.qlm"), "--format", "rtf"}, 2, "--format takes"},
        {{"new", path("c.qlm"), "--security", "ssl9"}, 2, "--security takes"},
        {{"new", path("c.qlm"), "--port", "25"}, 2, "--port goes with --smtp"},
        {{"new", path("c.qlm"), "--smtp", "h", "--port", "70000"}, 2, "--port takes"},
        {{"new", path("c.qlm"), "--subject"}, 2, "a document to write expected"},
        {{"new", path("a.qlm")}, 1, "exists already"},
        {{"new", path("c.qlm"), "--account", "Altro"}, 1, "no account preset named 'Altro'"},
        {{"new", path("c.qlm"), "--body", path("manca.txt")}, 1, "cannot read the body file"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const QlmRun r = runQlm(home, row.args);
        EXPECT_EQ(r.status, row.status);
        EXPECT_TRUE(r.err.contains(QLatin1String(row.says))) << r.err.toStdString();
    }
    // No refused run leaves c.qlm behind, not even the ones that fail after their arguments were
    // accepted.
    EXPECT_FALSE(QFile::exists(path("c.qlm")));
}

} // namespace
} // namespace qlm::test
