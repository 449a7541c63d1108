/*
 * Checks qlm preview against a document the fixture builds and saves through the window's own
 * objects: four recipients who differ in tick mark and status, and one binary attachment. With
 * --eml, qlm writes the message the run would send to the Nth recipient it sends to; the tests
 * check CRLF lines and dot handling, and Python's email package confirms the message parses with
 * no defects and that the attachment decodes unchanged. Without --eml it prints the preview page
 * as text, which steps through the sent recipient too, and --html writes the filled HTML part to a
 * file. Each refusal is checked for its exit code, its message and empty standard output.
 */
#include "support/MainFixture.h"
#include "support/QlmProcess.h"

#include <QDir>
#include <QFile>

using qlm::Dlg_Mail;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {


class QlmPreview : public qlm::test::MainFixture {
protected:
    // Documents and the attachment go in a docs folder under the temporary home, which
    // saveDocument creates before saving.
    QString path(const QString &name) const { return home.path() + QStringLiteral("/docs/") + name; }

    // Four recipients, of which a run sends to Anna and Carla; a plain-text
    // message with one binary attachment, uuencoded.
    QString saveDocument(const QString &name, int format,
                         const QString &body = QStringLiteral("Ciao [Nome],\r.punto all'inizio\r..e due\rfine"))
    {
        QDir().mkpath(home.path() + QStringLiteral("/docs"));
        main->Prefs_SaveAddressList = 1;
        Dlg_Mail *d = main->Document_Create(QString(), true);
        d->ED_Subject.setText("Offerta per [Nome] [Cognome]");
        d->ED_From.setText("news@example.org");
        d->Ed_Name.setText("Negozio");
        d->CheckCustom.setValue(true);
        d->PopupFormat.setListIndex(format);
        d->PopUp_Encoding.setListIndex(1);
        // A web-page document keeps only an address in its body, so the body argument is ignored
        // for that format.
        d->ED_Body.setText(format == Dlg_Mail::FormatWebPage
                               ? QStringLiteral("https://example.org/offerta\r")
                               : body);
        // Bruno is unticked and Dario already sent, so --eml counts only Anna and Carla, while the
        // page counts Anna, Carla and Dario.
        const struct {
            const char *first, *surname, *email;
            bool ticked;
            const char *status;
        } rows[] = {
            {"Anna", "Bianchi", "anna@example.org", true, ""},
            {"Bruno", "Neri", "bruno@example.org", false, ""},
            {"Carla", "Verdi", "carla@example.org", true, "Failed"},
            {"Dario", "Gialli", "dario@example.org", true, "Sent"},
        };
        for (const auto &r : rows) {
            const int row = d->LB_AddrList.addFolder({"", r.first, r.surname, r.email});
            d->LB_AddrList.setCellCheck(row, r.ticked);
            d->LB_AddrList.setCell(row, Dlg_Mail::ColStatus, r.status);
        }
        // The attachment must exist on disk when it is added; the document keeps its path, and a
        // preview fails once that file is moved, as RefusesWhatItCannotShow shows.
        writeFile(attachment(), attachmentBytes());
        EXPECT_TRUE(d->Attachment_AddToList(attachment()));
        d->Mailfile = path(name);
        EXPECT_TRUE(d->Document_Save());
        return d->Mailfile;
    }

    QString attachment() const { return path(QStringLiteral("dati.bin")); }

    // The last uuencoded line holds 14 bytes, so its length letter is ".".
    static QByteArray attachmentBytes()
    {
        // The data is 4500 + 14 = 4514 bytes; at 45 bytes per uuencoded line, 4500 fill exactly
        // 100 lines, and the last holds 14, whose length letter is chr(32 + 14) = ".".
        QByteArray b;
        // The formula yields bytes across the whole range, so the attachment is binary and not
        // text.
        for (int i = 0; i < 4500; ++i)
            b += char((i * 7 + i / 256) & 0xFF);
        return b + "ABCDEFGHIJKLMN";
    }

    qlm::test::QlmRun qlm(const QStringList &args) const { return qlm::test::runQlm(home, args); }
};

TEST_F(QlmPreview, WritesTheSecondRecipientsMessageAsReceived)
{
    const QString doc = saveDocument("offerta.qlm", Dlg_Mail::FormatPlain);
    // With Bruno and Dario left out, recipient 2 is Carla.
    const qlm::test::QlmRun r = qlm({"preview", doc, "--recipient", "2", "--eml"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray &eml = r.out;

    // Bruno is unticked and Dario already sent: the second is Carla.
    EXPECT_TRUE(eml.contains("\r\nSubject: Offerta per Carla Verdi\r\n")) << eml.left(600).toStdString();
    EXPECT_TRUE(eml.contains("\r\nTo: Carla Verdi <carla@example.org>\r\n"));
    // The Message-Id is checked for its opening "<" and for a closing part in the sender's domain,
    // example.org.
    EXPECT_TRUE(eml.contains("\r\nMessage-Id: <") && eml.contains("@example.org>\r\n"));
    EXPECT_FALSE(eml.contains("Anna"));

    // CRLF everywhere; the line starting with "." has it once; no end-of-data line.
    EXPECT_EQ(eml.count('\n'), eml.count("\r\n"));
    EXPECT_EQ(eml.count('\r'), eml.count("\r\n"));
    // The last uuencoded line starts with its length letter "."; the message holds it once, not
    // doubled the way an SMTP dot-stuffed line would be.
    EXPECT_TRUE(eml.contains("\r\n.04)#1$5&1TA)2DM,34X")) << eml.right(300).toStdString();
    EXPECT_FALSE(eml.contains("\r\n..04)#1$5&1TA)2DM,34X"));
    EXPECT_TRUE(eml.endsWith("\r\n"));
    EXPECT_FALSE(eml.endsWith("\r\n.\r\n"));

    // A mail reader finds the same message and the attachment unchanged.
    const QString emlFile = path("carla.eml");
    ASSERT_TRUE(writeFile(emlFile, eml));
    // The script prints the subject, the To header, the count of parser defects across all parts,
    // each text part with CRLF shown as "|", and for each named file part whether its decoded
    // bytes match the attachment on disk.
    const char *script = R"(
import email, email.policy, sys
raw = open(sys.argv[1], 'rb').read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
print('subject', msg['subject'])
print('to', msg['to'])
print('defects', len(msg.defects) + sum(len(p.defects) for p in msg.walk()))
for p in msg.walk():
    if p.get_content_maintype() == 'text':
        print('text', p.get_content().replace('\r\n', '|'))
    elif p.get_filename():
        same = p.get_payload(decode=True) == open(sys.argv[2], 'rb').read()
        print('file', p.get_filename(), 'same' if same else 'different')
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {"-c", script, emlFile, attachment()});
    // The Python interpreter is given up to 60000 ms to finish.
    ASSERT_TRUE(python.waitForFinished(60000));
    const QString parsed = QString::fromUtf8(python.readAllStandardOutput());
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_TRUE(parsed.contains("subject Offerta per Carla Verdi\n")) << parsed.toStdString();
    EXPECT_TRUE(parsed.contains("to Carla Verdi <carla@example.org>\n"));
    EXPECT_TRUE(parsed.contains("defects 0\n"));
    // The body lines that begin with "." and ".." come back exactly as written.
    EXPECT_TRUE(parsed.contains("text Ciao Carla,|.punto all'inizio|..e due|fine")) << parsed.toStdString();
    EXPECT_TRUE(parsed.contains("file dati.bin same\n"));
}

TEST_F(QlmPreview, CountsTheRecipientsAsTheRunDoes)
{
    // Anna and Carla are sent to: two, whichever of them is shown.
    const QString doc =
        saveDocument("totale.qlm", Dlg_Mail::FormatPlain, QStringLiteral("Ciao [Nome], uno di [Totale destinatari]."));
    // [Totale destinatari] becomes 2, the run's count, for both Anna and Carla; the body is
    // quoted-printable here, so its final "." appears as =2E.
    for (const char *n : {"1", "2"}) {
        const qlm::test::QlmRun r = qlm({"preview", doc, "--recipient", n, "--eml"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(", uno di 2=2E\r\n")) << n << "\n" << r.out.toStdString();
    }
}

TEST_F(QlmPreview, RefusesWhatItCannotShow)
{
    const QString doc = saveDocument("offerta.qlm", Dlg_Mail::FormatPlain);
    const QString web = saveDocument("pagina.qlm", Dlg_Mail::FormatWebPage);
    // All three documents point at the same dati.bin; only this one is previewed after that file
    // is moved.
    const QString gone = saveDocument("perso.qlm", Dlg_Mail::FormatPlain);
    const QString missing = path("nessuno.qlm");

    // With --eml only two recipients exist, so 3 is refused; a web-page document cannot be shown.
    // A zero or non-numeric N, --html without a file, or a missing document argument is a usage
    // error with exit code 2.
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"preview", doc, "--recipient", "3", "--eml"}, 1, "no recipient 3"},
        {{"preview", web, "--recipient", "1", "--eml"}, 1, "web-page"},
        {{"preview", missing, "--recipient", "1", "--eml"}, 1, "no such document"},
        {{"preview", doc, "--recipient", "0", "--eml"}, 2, "--recipient N"},
        {{"preview", doc, "--recipient", "uno", "--eml"}, 2, "--recipient N"},
        {{"preview", doc, "--recipient", "1", "--html"}, 2, "--html FILE"},
        {{"preview", "--recipient", "1", "--eml"}, 2, "a document"},
    };
    for (const auto &c : cases) {
        const qlm::test::QlmRun r = qlm(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
    }

    // An attachment that is gone by the time of the preview.
    const QString moved = path("altrove.bin");
    // Moving the shared attachment leaves the document pointing at a path that no longer exists.
    ASSERT_TRUE(QFile::rename(attachment(), moved));
    const qlm::test::QlmRun r = qlm({"preview", gone, "--recipient", "1", "--eml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("attachment")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("dati.bin")) << "names the file: " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    const qlm::test::QlmRun help = qlm({"help", "preview"});
    EXPECT_EQ(help.status, 0);
    // The usage text must begin with this exact first line.
    EXPECT_TRUE(help.text().startsWith("Usage: qlm preview DOC --recipient N [--eml | --html FILE]\n"))
        << help.text().toStdString();
}

// Without --eml the page's text: the recipients it steps through include
// the one already sent, and the headers and body read as the page shows them.
TEST_F(QlmPreview, PrintsThePreviewPageAndWritesTheBrowserPage)
{
    // The body's first line is the text part and the rest is the HTML part, both filled per
    // recipient.
    const QString doc = saveDocument("pagina.qlm", Dlg_Mail::FormatTextAndHTML,
                                     QStringLiteral("Ciao [Nome]\r<HTML><BODY><P>Gentile [Nome] [Cognome]</P>"
                                                    "</BODY></HTML>"));
    const struct {
        const char *n;
        const char *to;
    } cases[] = {{"1", "Anna Bianchi <anna@example.org>"}, {"2", "Carla Verdi <carla@example.org>"},
                 {"3", "Dario Gialli <dario@example.org>"}};
    for (const auto &c : cases) {
        const qlm::test::QlmRun r = qlm({"preview", doc, "--recipient", c.n});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString text = r.text();
        EXPECT_TRUE(text.contains(QStringLiteral("         A: ") + c.to + "\n")) << text.toStdString();
        // section(' ', 0, 1) keeps the first two words of the To line, for example "Carla Verdi",
        // to match the filled subject.
        EXPECT_TRUE(text.contains(QStringLiteral("   Oggetto: Offerta per ") + QString(c.to).section(' ', 0, 1) + "\n"));
        // A blank line follows the headers, and then the text part's first line comes with the
        // first name filled in.
        EXPECT_TRUE(text.contains(QStringLiteral("\n\nCiao ") + QString(c.to).section(' ', 0, 0) + "\n"));
        // The printed page uses \n alone, with no \r left from the document's line endings.
        EXPECT_FALSE(text.contains('\r'));
    }

    const QString html = path("carla.html");
    const qlm::test::QlmRun written = qlm({"preview", doc, "--recipient", "2", "--html", html});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    EXPECT_TRUE(written.out.isEmpty());
    // --html writes only the filled HTML part, with nothing on standard output.
    EXPECT_EQ(readFile(html), QByteArray("<HTML><BODY><P>Gentile Carla Verdi</P></BODY></HTML>"));

    const QString plain = saveDocument("semplice.qlm", Dlg_Mail::FormatPlain);
    const struct {
        QStringList args;
        int status;
        const char *says;
    } refusals[] = {
        {{"preview", doc, "--recipient", "4"}, 1, "no recipient 4"},
        {{"preview", plain, "--recipient", "1", "--html", html}, 1, "no HTML"},
        {{"preview", doc, "--recipient", "1", "--html", path("nessuna/cartella/x.html")}, 1, "cannot write"},
        {{"preview", doc, "--recipient", "1", "--colori"}, 2, "--recipient N"},
    };
    for (const auto &c : refusals) {
        const qlm::test::QlmRun r = qlm(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
