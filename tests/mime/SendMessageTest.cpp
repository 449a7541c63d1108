// The message writer byte by byte: header block, layouts, chunking and the
// connection handshake, driven through a recording connection.
#include "mime/SendMessageSupport.h"

using namespace qlm;
using namespace qlm::test;

namespace {

// Each test gets a fresh document window with fixed sender fields, plain format, priority index 2,
// encoding index 0, no custom header rows and no preview on delivery. A test changes only the
// settings it is about.
class SendMessage : public MainFixture {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, because the document below is made from main.
        MainFixture::SetUp();
        doc = main->Document_NewWindow();
        doc->Ed_Name.setText(QStringLiteral("Ditta Bianchi"));
        doc->ED_From.setText(QStringLiteral("info@bianchi.example"));
        doc->ED_ReplyTo.setText(QString());
        doc->ED_DefaultToHeader.setText(QString());
        doc->Check_ReturnRecept.setValue(false);
        // Index 2 is the priority that writes no X-Priority line (see PriorityLines), so the
        // expected header blocks in other tests carry none.
        doc->Popup_Priority.setListIndex(2);
        doc->PopUp_Encoding.setListIndex(0);
        doc->SMTP_Custom = true; // one message per recipient: merge tags personalise
        doc->SMTP_HTML = Dlg_Mail::FormatPlain;
        main->CustomHeader.clear();
        main->Prefs_PreviewOnDelivery = 0;
    }

    // Replaces the shared sink with a new one, so the writes, logs and counters read after a call
    // belong to that message alone. Returns every byte written, in order.
    QByteArray send(const MessageTexts &m, QString *layout = nullptr)
    {
        sink = RecordingSink();
        return writeMessage(*doc, m, sink, layout);
    }

    // The file lives in the fixture's temporary folder. A refused add is reported by the EXPECT
    // but does not stop the test. The path is returned so that a test can delete the file later.
    QString attach(const QString &name, const QByteArray &bytes)
    {
        const QString path = makeFile(dir, name, bytes);
        EXPECT_TRUE(doc->Attachment_AddToList(path));
        return path;
    }

    // The document's charset as bytes, so expected Content-type lines follow whatever charset the
    // document uses.
    QByteArray cs() const { return doc->Prefs_CharSet.toLatin1(); }
    // Reads the content id stored in the attachment list's CID column for that row. HTML bodies
    // refer to inline pictures by this id.
    QString cid(int row) const { return doc->ListAttachments.cell(row, Dlg_Mail::AttColCID); }

    Dlg_Mail *doc = nullptr;
    RecordingSink sink;
    // Lives as long as the fixture, so attached files still exist when the message is written.
    QTemporaryDir dir;
};

// Compares the whole message byte for byte, with only the Date value normalised. The [Nome] tag in
// the subject takes the first field of the sink's recipient line, "Mario". The "." in the body is
// written as =2E in quoted-printable, and the end-of-data line follows the body.
TEST_F(SendMessage, PlainMessageWithoutAttachmentsIsExact)
{
    const QByteArray raw = send({QStringLiteral("Prezzi per [Nome]"), QStringLiteral("Costs 5.00"), QString()});
    const QByteArray expected = "Date: DATE\r\n"
                                "Mime-version: 1.0\r\n"
                                "Subject: Prezzi per Mario\r\n"
                                "From: Ditta Bianchi <info@bianchi.example>\r\n"
                                "To: Mario Rossi <mario@example.com>\r\n"
                                "Message-Id: <1.2@test.example>\r\n"
                                "Content-type: text/plain; charset=\"" +
                                cs() +
                                "\"; format=flowed\r\n"
                                "Content-transfer-encoding: quoted-printable\r\n"
                                "\r\n"
                                "Costs 5=2E00\r\n"
                                "\r\n.\r\n";
    EXPECT_EQ(normalised(raw), expected);
    // 1 means messageEnded was called with complete set to true.
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(sink.writes.last().endsWith("Costs 5=2E00\r\n\r\n.\r\n"))
        << "the end-of-data line goes with the last data, in one write";
}

// With one message per recipient, the To line is built from the first name (field 0), surname
// (field 3) and address (field 1). Commas are dropped from the name and blanks trimmed only at its
// ends, so " Mario, jr " gives "Mario  jr". In the shared form the default To text is used: a bare
// name becomes an empty group "Name:;", an address goes in as typed, and an empty text gives
// Undisclosed-Recipients.
TEST_F(SendMessage, ToLineForms)
{
    struct Case {
        bool single;
        QString first, surname, defaultTo;
        QString expected;
    } cases[] = {
        {true, "Mario", "Rossi", "", "To: Mario Rossi <mario@example.com>"},
        {true, " Mario, jr ", "", "", "To: Mario  jr <mario@example.com>"},
        {true, "", "", "", "To: <mario@example.com>"},
        {false, "Mario", "Rossi", "Clienti", "To: Clienti:;"},
        {false, "Mario", "Rossi", "@Clienti", "To: @Clienti:;"},
        {false, "Mario", "Rossi", "lista@example.com", "To: lista@example.com"},
        {false, "Mario", "Rossi", "", "To: Undisclosed-Recipients:;"},
    };
    for (const Case &c : cases) {
        doc->SMTP_Custom = c.single;
        doc->ED_DefaultToHeader.setText(c.defaultTo);
        // A fresh sink per case, so each case starts again from the sink's default recipient line.
        RecordingSink s;
        QStringList f = s.line.split(QLatin1Char('\t'));
        f[0] = c.first;
        f[3] = c.surname;
        s.line = f.join(QLatin1Char('\t'));
        const QStringList lines = headerLines(writeMessage(*doc, {"S", "B", ""}, s));
        EXPECT_TRUE(lines.contains(c.expected)) << c.expected.toStdString() << "\n"
                                                << lines.join('\n').toStdString();
    }
}

// A custom From row replaces the document's own From line. Organization is merged, trimmed and
// placed right after From. A row whose merged value is only blanks (X-Empty, with no surname) is
// left out. X-Mailer goes after Reply-To, and the return-receipt request adds
// Disposition-Notification-To with the document's address. Priority index 1 gives X-Priority: 2.
TEST_F(SendMessage, HeaderBlockOrderWithCustomRows)
{
    main->CustomHeader = {
        {QStringLiteral("X-Mailer"), QStringLiteral("Quilmar Mailer")},
        {QStringLiteral("From"), QStringLiteral("Capo <capo@example.com>")},
        {QStringLiteral("X-Empty"), QStringLiteral("  [Cognome]  ")},
        {QStringLiteral("Organization"), QStringLiteral(" Acme per [Nome] ")},
    };
    doc->ED_ReplyTo.setText(QStringLiteral("risposte@example.com"));
    doc->Check_ReturnRecept.setValue(true);
    doc->Popup_Priority.setListIndex(1);
    RecordingSink s;
    QStringList f = s.line.split(QLatin1Char('\t'));
    f[3].clear(); // no surname: X-Empty merges to blanks
    s.line = f.join(QLatin1Char('\t'));
    const QStringList lines = headerLines(writeMessage(*doc, {"S", "B", ""}, s));
    // The Date value changes on every run, so it is copied from the written first line and only
    // the "Date: " prefix is checked.
    const QStringList expected = {
        "Date: " + lines.value(0).mid(6),
        "Mime-version: 1.0",
        "Subject: S",
        "From: Capo <capo@example.com>",
        "Organization: Acme per Mario",
        "To: Mario <mario@example.com>",
        "Message-Id: <1.2@test.example>",
        "Disposition-Notification-To: <info@bianchi.example>",
        "Reply-To: risposte@example.com",
        "X-Mailer: Quilmar Mailer",
        "X-Priority: 2",
    };
    EXPECT_EQ(lines, expected);
}

// List index i writes X-Priority i+1. For example, index 3 gives "X-Priority: 4". Index 2 writes
// nothing.
TEST_F(SendMessage, PriorityLines)
{
    const char *expected[] = {"X-Priority: 1", "X-Priority: 2", nullptr, "X-Priority: 4", "X-Priority: 5"};
    for (int i = 0; i < 5; ++i) {
        doc->Popup_Priority.setListIndex(i);
        // send() resets the sink, so each round sees only its own message.
        const QStringList lines = headerLines(send({"S", "B", ""}));
        const QStringList priority = lines.filter(QStringLiteral("X-Priority"));
        if (expected[i]) {
            EXPECT_EQ(priority, QStringList{expected[i]}) << i;
        } else {
            EXPECT_TRUE(priority.isEmpty()) << "Normale writes no priority";
        }
    }
}

// CR and LF from merged recipient fields and from the document's name are removed rather than kept
// as line breaks. "Eve\r\nBcc: …" merged into the subject becomes "EveBcc: …" on the one Subject
// line.
TEST_F(SendMessage, MergedValuesCannotAddHeaderLines)
{
    doc->SMTP_Custom = true;
    main->CustomHeader = {{QStringLiteral("X-Who"), QStringLiteral("[Nome]")}};
    doc->Ed_Name.setText(QStringLiteral("Ditta\rBcc: a@b.example"));
    RecordingSink s;
    QStringList f = s.line.split(QLatin1Char('\t'));
    f[0] = QStringLiteral("Eve\r\nBcc: spy@evil.example");
    f[1] = QStringLiteral("eve@example.com\nCc: x@evil.example");
    s.line = f.join(QLatin1Char('\t'));
    const QByteArray raw = writeMessage(*doc, {"Hi [Nome]", "B", ""}, s);
    // Keeps the header block up to and including the CRLF of its last line, leaving out the blank
    // line that starts the body.
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n") + 2);
    EXPECT_FALSE(head.contains("\r\nBcc")) << head.constData();
    EXPECT_FALSE(head.contains("\r\nCc")) << head.constData();
    EXPECT_FALSE(head.contains('\n' + QByteArray("Bcc")));
    // After splitting on LF, every piece but the final empty one must end in CR, so no line ends
    // with a bare LF.
    for (const QByteArray &l : head.split('\n'))
        EXPECT_TRUE(l.isEmpty() || l.endsWith('\r')) << "a bare line end in " << l.constData();
    EXPECT_TRUE(head.contains("Subject: Hi EveBcc: spy@evil.example\r\n"));
}

// A word too long for any header line: the document's own text is refused
// before the run (the check names the field), and a recipient whose merged
// value makes one is left unsent rather than refused by the server.
TEST_F(SendMessage, WordTooLongForAHeaderLine)
{
    // A 2000-character word without blanks, which no folding can split across header lines.
    const QString word(2000, QLatin1Char('x'));
    struct Case {
        const char *what;
        QString subject, name, custom;
        QString field;
    } cases[] = {
        {"fits", "Offerta " + QString("parola ").repeated(20000), "Ditta Bianchi", "", ""},
        {"subject", "Offerta " + word, "Ditta Bianchi", "", "Subject"},
        {"sender's name", "Offerta", "Ditta " + word, "", "From"},
        {"custom row", "Offerta", "Ditta Bianchi", word, "X-Lungo"},
        {"merge tags count as empty", "Offerta [Nome]" + QString("[Cognome]").repeated(300), "Ditta Bianchi", "", ""},
    };
    // unfoldableHeader returns the name of the first field that cannot be folded, or an empty
    // string when all fit. A very long subject made of short words fits because it can fold
    // between words. Merge tags are measured as empty, so 300 [Cognome] tags in one run still fit.
    for (const Case &c : cases) {
        doc->Ed_Name.setText(c.name);
        main->CustomHeader.clear();
        if (!c.custom.isEmpty())
            main->CustomHeader = {{QStringLiteral("X-Lungo"), c.custom}};
        // The check runs on the message as built from the document, before any recipient is
        // merged: subject only, with empty body and signature.
        EXPECT_EQ(Send_Message::unfoldableHeader(doc->Mail_BuildMessage(c.subject, {}, {}), doc->Mail_MergeFunction()), c.field) << c.what;
    }
    // Restores the defaults changed by the last case before the per-recipient run below.
    main->CustomHeader.clear();
    doc->Ed_Name.setText(QStringLiteral("Ditta Bianchi"));

    // Here the long word is the recipient's first name, so the subject is only too long after
    // merging. That message is aborted before any byte goes out, and the error names Subject in
    // the log.
    RecordingSink s;
    QStringList f = s.line.split(QLatin1Char('\t'));
    f[0] = word;
    s.line = f.join(QLatin1Char('\t'));
    writeMessage(*doc, {"Offerta per [Nome]", "B", ""}, s);
    EXPECT_EQ(s.ended, 0);
    EXPECT_EQ(s.aborts, 1);
    EXPECT_TRUE(s.all().isEmpty()) << "nothing of the message went out";
    EXPECT_TRUE(s.logs.contains(" ~ Error: The header field Subject holds a word too long for one line"))
        << s.logs.join('\n').toStdString();
}

// With a chunk size of 10, every write before the end holds exactly 10 bytes. When the text is an
// exact multiple of 10, an empty write follows, and the end-of-data line is then written alone.
// Compare the first test, where it shares the last write.
TEST_F(SendMessage, ChunksAreCutAtTheChunkSizeWithAnEmptyWriteAfterAnExactMultiple)
{
    main->Prefs_SMTPChunkSize = 10;
    // The header and body form one text; pad the body so it is a multiple of 10.
    const qsizetype base = send({"S", "x", ""}).size() - 5 - 1;
    // Pads so that the fixed part plus the body is a multiple of 10, with at least 11 y's. For
    // example, a fixed part of 247 gives 10 - 7 + 10 = 13 y's and 260 bytes.
    const QString body = QString(int(10 - base % 10) + 10, QLatin1Char('y'));
    const QByteArray raw = send({"S", body, ""});
    ASSERT_EQ((raw.size() - 5) % 10, 0);
    ASSERT_GE(sink.writes.size(), 3);
    const int n = int(sink.writes.size());
    for (int i = 0; i < n - 2; ++i)
        EXPECT_EQ(sink.writes[i].size(), 10) << i;
    EXPECT_EQ(sink.writes[n - 2], QByteArray()) << "the empty write that ends an exact multiple";
    EXPECT_EQ(sink.writes[n - 1], "\r\n.\r\n");
}

// With autoConfirm off, the test plays the server. A write is followed only after sent is set and
// resume is called. Round 0 ends by time-out and round 1 by a closed connection. In both rounds
// the writer fails, reports an incomplete end, writes nothing more and never sends the end-of-data
// line.
TEST_F(SendMessage, WaitsForEachChunkAndEndsOnTimeOutOrDrop)
{
    main->Prefs_SMTPChunkSize = 16;
    for (int how = 0; how < 2; ++how) {
        RecordingSink s;
        s.autoConfirm = false;
        // The sink's writer pointer is not set, so only the explicit resume calls below move the
        // writer forward.
        Send_Message w(s, doc->Mail_BuildMessage("S", QString(200, QLatin1Char('z')), ""), doc->Mail_MergeFunction());
        w.start();
        ASSERT_EQ(s.writes.size(), 1) << "one chunk until it is confirmed";
        w.resume();
        EXPECT_EQ(s.writes.size(), 1) << "a resume without confirmation writes nothing";
        s.sent = true;
        w.resume();
        EXPECT_EQ(s.writes.size(), 2);
        EXPECT_FALSE(s.sent) << "the flag is cleared before each write";
        if (how == 0)
            s.timedOut = true;
        else
            s.open = false;
        w.resume();
        EXPECT_EQ(w.state(), Send_Message::State::Failed);
        EXPECT_EQ(s.ended, 0);
        EXPECT_EQ(s.writes.size(), 2);
        EXPECT_FALSE(s.all().contains("\r\n.\r\n"));
    }
}

// Checks that each confirmation produces exactly one non-empty write across body, signature and a
// 5000-byte attachment. The round limit stops the loop if the message never ends.
TEST_F(SendMessage, NeverMoreThanOneChunkOutstanding)
{
    main->Prefs_SMTPChunkSize = 100;
    attach("dati.pdf", binaryBytes(5000));
    RecordingSink s;
    s.autoConfirm = false;
    Send_Message w(s, doc->Mail_BuildMessage("S", QString(450, QLatin1Char('z')), "Firma"), doc->Mail_MergeFunction());
    s.writer = &w;
    w.start();
    for (int rounds = 0; s.ended < 0 && rounds < 1000; ++rounds) {
        qsizetype pending = 0;
        for (const QByteArray &b : s.writes)
            pending += b.isEmpty() ? 0 : 1;
        // Empty writes are not counted: they end an exact multiple and carry no data to confirm.
        ASSERT_EQ(pending, rounds + 1) << "one write per confirmation";
        // Allows one 76-character line and its CRLF past the 100-byte chunk size.
        EXPECT_LE(s.writes.last().size(), 100 + 78);
        s.sent = true;
        w.resume();
    }
    EXPECT_EQ(s.ended, 1);
    // The message ends with the closing boundary, blank lines and then the end-of-data line.
    EXPECT_TRUE(s.all().endsWith("--\r\n\r\n\r\n.\r\n"));
}

// previewMessage is called only while Prefs_PreviewOnDelivery is set. Each send() starts a new
// sink, so the count is per message.
TEST_F(SendMessage, PreviewOnlyWhenAsked)
{
    send({"S", "B", ""});
    EXPECT_EQ(sink.previews, 0);
    main->Prefs_PreviewOnDelivery = 1;
    send({"S", "B", ""});
    EXPECT_EQ(sink.previews, 1);
    doc->SMTP_HTML = Dlg_Mail::FormatHTML; // Send_HTML has no preview
    send({"S", "<HTML>x</HTML>", ""});
    EXPECT_EQ(sink.previews, 0);
}

// Text before the HTML start tag is dropped. The Send_HTML layout writes a multipart/alternative
// message: first a plain part made from the HTML, then the HTML part, with merge tags filled in
// both.
TEST_F(SendMessage, HtmlOnlyStartsAtItsStartTag)
{
    doc->SMTP_HTML = Dlg_Mail::FormatHTML;
    QString layout;
    const QByteArray raw = send({"S", "Parole prima <HTML><body>Ciao [Nome]</body></HTML>", ""}, &layout);
    EXPECT_EQ(layout, "Send_HTML");
    // With a plain version made from the HTML that goes.
    const QByteArray n = normalised(raw);
    EXPECT_TRUE(n.contains("Message-Id: <1.2@test.example>\r\n"
                           "Content-Type: multipart/alternative; Boundary=\"B1\"\r\n\r\n"))
        << n.constData();
    const QByteArray tail = "--B1\r\n"
                            "Content-Type: text/plain; charset=\"" +
                            cs() +
                            "\"; format=flowed\r\n"
                            "Content-transfer-encoding: quoted-printable\r\n"
                            "\r\n"
                            "Ciao Mario\r\n"
                            "--B1\r\n"
                            "Content-Type: text/html; charset=\"" +
                            cs() +
                            "\"\r\n"
                            "Content-transfer-encoding: quoted-printable\r\n"
                            "\r\n"
                            "<HTML><body>Ciao Mario</body></HTML>\r\n"
                            "\r\n--B1--\r\n\r\n"
                            "\r\n.\r\n";
    EXPECT_TRUE(n.endsWith(tail)) << n.constData();
    EXPECT_FALSE(raw.contains("Parole"));
}

// Only attachments whose content id appears after "cid:" in the HTML are sent, and the prefix is
// matched without regard to case ("CID:" for row 2). An unreferenced file leaves no trace, not
// even its id. Inline pictures carry a Content-ID and no Content-Disposition.
TEST_F(SendMessage, InlinePicturesSendOnlyReferencedFilesWithContentIds)
{
    doc->SMTP_HTML = Dlg_Mail::FormatHTML;
    attach("a.png", binaryBytes(300, 1));
    attach("b.png", binaryBytes(300, 2));
    attach("c.png", binaryBytes(300, 3));
    QString layout;
    const QByteArray raw =
        send({"S", "<HTML><body><img src=\"cid:" + cid(0) + "\"><img src=\"CID:" + cid(2) + "\"></body></HTML>", ""},
             &layout);
    EXPECT_EQ(layout, "Send_HTMLWithInlinePictures");
    EXPECT_TRUE(raw.contains("\"cid:" + cid(0).toLatin1() + "\""));
    EXPECT_TRUE(raw.contains("Content-Type: image/png; name=\"a.png\";\r\n"
                             "Content-Transfer-Encoding: base64\r\n"
                             "Content-ID: <" +
                             cid(0).toLatin1() + ">\r\n\r\n"));
    EXPECT_TRUE(raw.contains("Content-ID: <" + cid(2).toLatin1() + ">\r\n"));
    EXPECT_FALSE(raw.contains("b.png"));
    EXPECT_FALSE(raw.contains(cid(1).toLatin1()));
    EXPECT_FALSE(raw.contains("Content-Disposition"));
}

// An {Archivio:"name"} placeholder splits the body. A text part ends with "Vedi " (its trailing
// blank written as =20), the named file follows as an inline part, then a text part starts with "
// qui". Attachments not named in the body come after it with the attachment disposition. The
// placeholder text itself never appears.
TEST_F(SendMessage, InlineTextAttachmentsFollowTheBody)
{
    attach("a.pdf", "%PDF-1.4 fake");
    attach("altro.txt", "altro");
    QString layout;
    const QByteArray raw = normalised(send({"S", "Vedi {Archivio:\"a.pdf\"} qui", ""}, &layout));
    EXPECT_EQ(layout, "Send_TextWithAttachmentInline");
    const QByteArray plain = "Content-Type: text/plain; charset=\"" + cs() +
                             "\"; format=flowed\r\nContent-transfer-encoding: quoted-printable\r\n\r\n";
    const qsizetype vedi = raw.indexOf("--B1\r\n" + plain + "Vedi=20\r\n");
    const qsizetype pdf = raw.indexOf("--B1\r\nContent-Type: application/pdf; name=\"a.pdf\";\r\n");
    const qsizetype qui = raw.indexOf("--B1\r\n" + plain + " qui\r\n");
    const qsizetype other = raw.indexOf("\r\n--B1\r\nContent-Type: text/plain; name=\"altro.txt\";\r\n");
    const qsizetype end = raw.indexOf("\r\n--B1--\r\n\r\n\r\n.\r\n");
    // -1 would mean the first text part was not found at all.
    EXPECT_LT(-1, vedi);
    EXPECT_LT(vedi, pdf);
    EXPECT_LT(pdf, qui);
    EXPECT_LT(qui, other);
    EXPECT_LT(other, end);
    EXPECT_TRUE(raw.contains("Content-Disposition: inline; filename=\"a.pdf\"\r\n"));
    EXPECT_TRUE(raw.contains("Content-Disposition: attachment; filename=\"altro.txt\"\r\n"));
    EXPECT_FALSE(raw.contains("Archivio"));
    // The expected preamble below holds Latin-1 bytes (\xE8), so this test only holds with that
    // charset.
    ASSERT_EQ(doc->Prefs_CharSet, "ISO-8859-1");
    EXPECT_TRUE(
        raw.contains("Content-Type: multipart/mixed; Boundary=\"B1\"\r\n\r\n"
                     "Questo messaggio \xE8 in formato MIME. Poich\xE8 il tuo programma di posta non comprende\r\n"
                     "questo formato, una porta o tutto il messaggio potrebbe non essere leggibile.\r\n\r\n"
                     "\r\n--B1\r\n"));
}

// Each encoding index changes the attachment's Content-Type, its mac-type and mac-creator values
// and its transfer encoding. Attachment_Encode must be run again after the index changes. Index 1
// starts the data with a uuencode "begin" line. Index 5 nests a multipart/appledouble section
// whose own boundary normalises to B2.
TEST_F(SendMessage, AttachmentHeadsPerEncoding)
{
    const QString path = attach("foto.jpg", binaryBytes(100));
    struct Case {
        int encoding;
        QByteArray head;
    } cases[] = {
        {0, "Content-Type: image/jpeg; name=\"foto.jpg\";\r\n x-mac-type=\"3F3F3F3F\";\r\n"
            " x-mac-creator=\"3F3F3F3F\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"foto.jpg\"\r\n\r\n"},
        {1, "Content-Type: image/jpeg; name=\"foto.jpg\";\r\n x-mac-type=\"3F3F3F3F\";\r\n"
            " x-mac-creator=\"3F3F3F3F\"\r\nContent-Transfer-Encoding: x-uuencode\r\n"
            "Content-Disposition: attachment; filename=\"foto.jpg\"\r\n\r\nbegin "},
        {2, "Content-Type: application/x-macbinary; name=\"foto.jpg\";\r\n x-mac-type=\"42494E41\";\r\n"
            " x-mac-creator=\"53495421\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"foto.jpg\"\r\n\r\n"},
        {3, "Content-Type: application/mac-binhex40; name=\"foto.jpg\";\r\n x-mac-type=\"54455854\";\r\n"
            " x-mac-creator=\"53495478\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"foto.jpg\"\r\n\r\n"},
        {4, "Content-Type: application/applefile; name=\"foto.jpg\";\r\n x-mac-type=\"3F3F3F3F\";\r\n"
            " x-mac-creator=\"3F3F3F3F\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"foto.jpg\"\r\n\r\n"},
        {5, "Content-Type: multipart/appledouble; boundary=\"B2\"\r\n\r\n--B2\r\n"
            "Content-Type: application/applefile; name=\"foto.jpg\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment\r\n\r\n"},
    };
    for (const Case &c : cases) {
        doc->PopUp_Encoding.setListIndex(c.encoding);
        ASSERT_TRUE(doc->Attachment_Encode());
        // Normalising makes B1 the message boundary and B2 the nested one.
        const QByteArray raw = normalised(send({"S", "B", ""}));
        EXPECT_TRUE(raw.contains("\r\n--B1\r\n" + c.head)) << c.encoding << "\n" << raw.constData();
        // Each case also checks the side effects of sending an attachment: a log line, the waiting
        // status and a 180000 ms response timer.
        EXPECT_TRUE(sink.logs.contains(" ~ Status: Sending attachment \"foto.jpg\""));
        EXPECT_EQ(sink.statuses.last(), "In attesa di risposta...");
        EXPECT_TRUE(sink.timerRestarts.contains(180000));
        if (c.encoding == 5) {
            EXPECT_TRUE(raw.contains("\r\n--B2\r\nContent-Type: application/octet-stream; name=\"foto.jpg\";\r\n"
                                     " x-mac-type=\"3F3F3F3F\";\r\n x-mac-creator=\"3F3F3F3F\"\r\n"
                                     "Content-Disposition: attachment;\r\nContent-Transfer-Encoding: base64\r\n\r\n"));
            EXPECT_TRUE(raw.contains("\r\n--B2--\r\n"));
        }
    }
    (void)path;
}

// A 40 KiB attachment must decode back to the same bytes from 76-character base64 lines. Only the
// last line may be shorter, and the split also leaves a final piece after it. With a chunk size of
// 1000, the data goes out in many writes of 1001 to 1078 bytes. The encoded data is above 54000
// characters, hence more than 40 such writes. Progress statuses count kilobytes sent of the total.
TEST_F(SendMessage, AttachmentDataIsStreamedInBase64LinesWithProgress)
{
    main->Prefs_SMTPChunkSize = 1000;
    const QByteArray bytes = binaryBytes(40 * 1024);
    attach("foto.jpg", bytes);
    const QByteArray raw = send({"S", "B", ""});
    const QByteArray head = "Content-Disposition: attachment; filename=\"foto.jpg\"\r\n\r\n";
    const qsizetype from = raw.indexOf(head) + head.size();
    const qsizetype to = raw.indexOf("\r\n\r\n--", from);
    const QList<QByteArray> lines = raw.mid(from, to - from).split('\n');
    QByteArray decoded;
    for (int i = 0; i < lines.size(); ++i) {
        // Drops the CR of each CRLF so that only base64 text is decoded.
        const QByteArray l = lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0);
        if (i + 2 < lines.size()) {
            EXPECT_EQ(l.size(), 76) << "line " << i;
        }
        decoded += QByteArray::fromBase64(l);
    }
    EXPECT_EQ(decoded, bytes);
    // Buffers are written as they pass the chunk size, never much more.
    int dataWrites = 0;
    for (const QByteArray &w : sink.writes)
        if (w.size() > 1000) {
            ++dataWrites;
            EXPECT_LE(w.size(), 1000 + 78);
        }
    EXPECT_GT(dataWrites, 40);
    EXPECT_TRUE(sink.statuses.contains("Sto inviando 1KB/40KB di foto.jpg"));
    EXPECT_TRUE(sink.statuses.contains("Sto inviando 40KB/40KB di foto.jpg"));
}

TEST_F(SendMessage, LinesStartingWithADotAreDoubled)
{
    // 59 bytes: a full uuencoded line of 45, then one of 14, whose length
    // character is ".".
    doc->PopUp_Encoding.setListIndex(1);
    attach("dati.bin", binaryBytes(59));
    ASSERT_TRUE(doc->Attachment_Encode());
    const QByteArray raw = send({"S", "B", ""});
    // The AttColCopy column holds the path of the encoded copy that Attachment_Encode made. Piece
    // 0 of that copy is the begin line, 1 the full line and 2 the short dotted one.
    QFile copy(doc->ListAttachments.cell(0, Dlg_Mail::AttColCopy));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QList<QByteArray> uu = copy.readAll().split('\n');
    ASSERT_TRUE(uu.value(2).startsWith('.')) << "the fixture needs a dotted line";
    // A line starting with "." goes out with a second dot, so the server does not read it as the
    // end of data.
    EXPECT_TRUE(raw.contains("\r\n." + uu[2].trimmed() + "\r\n"));
    EXPECT_FALSE(raw.contains("\r\n" + uu[2].trimmed() + "\r\n"));
}

// Cancel is raised during the third data write. The writer then stops with state Cancelled, calls
// abortMessage once, reports an incomplete end and never writes the end-of-data line. The cancel
// status and log lines are also produced.
TEST_F(SendMessage, CancelDuringAttachmentDataDropsTheMessage)
{
    main->Prefs_SMTPChunkSize = 200;
    attach("grande.bin", binaryBytes(20000));
    RecordingSink s;
    int dataWrites = 0;
    // Runs before the sink's auto confirmation resumes the writer, so the writer sees the cancel
    // at its next resume. With auto confirmation the whole run happens inside start().
    s.onWrite = [&](RecordingSink &me) {
        if (me.writes.last().size() > 200 && ++dataWrites == 3)
            me.cancel = true;
    };
    Send_Message w(s, doc->Mail_BuildMessage("S", "B", ""), doc->Mail_MergeFunction());
    s.writer = &w;
    w.start();
    EXPECT_EQ(w.state(), Send_Message::State::Cancelled);
    EXPECT_EQ(s.aborts, 1);
    EXPECT_EQ(s.ended, 0);
    EXPECT_EQ(dataWrites, 3);
    EXPECT_FALSE(s.all().contains("QUIT"));
    EXPECT_FALSE(s.all().endsWith("\r\n.\r\n"));
    EXPECT_TRUE(s.statuses.contains("Operazione annullata dall'utente!"));
    EXPECT_TRUE(s.logs.contains(" ~ Status: Canceling process..."));
}

// The file is deleted after being added to the list. The missing file at write time aborts the
// message, which then ends incomplete without the end-of-data line.
TEST_F(SendMessage, AttachmentGoneAtWriteTimeDropsTheMessage)
{
    const QString path = attach("via.bin", "x");
    QFile::remove(path);
    send({"S", "B", ""});
    EXPECT_EQ(sink.aborts, 1);
    EXPECT_EQ(sink.ended, 0);
    EXPECT_FALSE(sink.all().contains("\r\n.\r\n"));
}

// A boundary is "--=BOUNDARY_", then a number without a leading zero, then four groups of "_" and
// four letters from A to Y. normalised() matches the same form. Two calls must give different
// values.
TEST_F(SendMessage, BoundaryForm)
{
    const QString b = Send_Message::NewBoundary();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^--=BOUNDARY_[1-9]\\d*(_[A-Y]{4}){4}$")).match(b).hasMatch())
        << b.toStdString();
    EXPECT_NE(b, Send_Message::NewBoundary());
}

} // namespace
