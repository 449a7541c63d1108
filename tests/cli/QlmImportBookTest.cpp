// qlm import DOC DIR: an address book's contacts, all or one group's,
// added to a document without the window.
#include "support/MainFixture.h"
#include "support/QlmProcess.h"

namespace qlm::test {
namespace {

class QlmImportBook : public MainFixture {
protected:
    // Every file these tests write lies inside the fixture's temporary home, so each document
    // starts apart from the others and from any real one.
    QString path(const QString &name) const { return home.path() + QLatin1Char('/') + name; }
    // The books and card files come from the addressbook folder under the fixture directory that
    // the build passes in as QLM_TEST_FIXTURES.
    static QString fixture(const char *name)
    {
        return QStringLiteral(QLM_TEST_FIXTURES "/addressbook/") + QLatin1String(name);
    }
    // Each row's address, as the program reads the document back.
    QStringList addressesIn(const QString &file)
    {
        // The document is loaded the way the window opens it, so the list compared is the one a
        // user would see; a failed load is reported, but the rows the window holds are still read.
        Dlg_Mail *d = main->Document_NewWindow();
        d->Mailfile = file;
        EXPECT_TRUE(d->Document_Load()) << file.toStdString();
        QStringList out;
        for (int r = 0; r < d->LB_AddrList.rowCount(); ++r)
            out << d->LB_AddrList.cell(r, Dlg_Mail::ColEmail);
        return out;
    }
};

TEST_F(QlmImportBook, AFolderOrOneGroupOfItComesIn)
{
    // Each case gives the arguments after the document, the exact standard output and standard
    // error, and the addresses in their row order.
    const struct {
        QStringList args; // after DOC
        const char *out;
        const char *err;
        QStringList addresses;
    } cases[] = {
        {{fixture("contacts")},
         "imported 10, refused 2, recipients 10\n",
         "mario.rossi@example.it\tDuplicato\nluca.neri@example\tDifettoso\n",
         {"pietro.sarti@example.net", "francesca.loiacono@example.it", "f.loiacono@libreria-ancora.example.it",
          "elodie.faure@example.fr", "zoe.mueller@example.de", "zoe@mueller-privat.example.de", "zm@example.ch",
          "mario.rossi@example.it", "mario@rossi-casa.example.org", "nicolo.bianchi@example.it"}},
        // Group names ignore letter case; the vCard 4.0 group card is a group.
        {{fixture("contacts"), "--group", "gruppo DI lettura"},
         "imported 3, refused 0, recipients 3\n",
         "",
         {"pietro.sarti@example.net", "francesca.loiacono@example.it", "f.loiacono@libreria-ancora.example.it"}},
        // One file of cards with --group is a book too.
        {{"--group", "Estero", fixture("esportazione-3.0.vcf")},
         "imported 1, refused 0, recipients 1\n",
         "",
         {"juergen.weiss@baeckerei-weiss.example.de"}},
    };
    // n names the documents rubrica1.qlm to rubrica3.qlm, so each case imports into its own empty
    // document.
    int n = 0;
    for (const auto &c : cases) {
        const QString doc = path(QStringLiteral("rubrica%1.qlm").arg(++n));
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Import adds to an existing document and does not make one: importing into nessuno.qlm in
        // the next test fails with status 1.
        ASSERT_EQ(runQlm(home, {"new", doc}).status, 0);
        const QlmRun run = runQlm(home, QStringList{"import", doc} + c.args);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.text(), c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(addressesIn(doc), c.addresses);
    }
}

TEST_F(QlmImportBook, WrongUseAndMissingBooksSayWhy)
{
    const QString doc = path("rubrica.qlm");
    ASSERT_EQ(runQlm(home, {"new", doc}).status, 0);
    // A usage error exits with 2 and a missing group or unreadable book with 1; --group alone, or
    // with --delimiter, is a usage error.
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"import", doc, fixture("contacts"), "--group"}, 2, "--group NAME"},
        {{"import", doc, fixture("contacts"), "--group", "Amici", "--delimiter", ","}, 2, "--group NAME"},
        {{"import", doc, fixture("contacts"), "--group", "Parenti"}, 1,
         "has no group 'Parenti'; its groups: Gruppo di lettura, Amici, Clienti, Fornitori"},
        {{"import", doc, path("altrove"), "--group", "Amici"}, 1, "cannot read"},
        {{"import", path("nessuno.qlm"), fixture("contacts")}, 1, "nessuno.qlm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QlmRun run = runQlm(home, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.text().isEmpty());
    }
    // All cases share one document, and it has no rows at the end, so no refused run added
    // anything.
    EXPECT_TRUE(addressesIn(doc).isEmpty());
}

} // namespace
} // namespace qlm::test
