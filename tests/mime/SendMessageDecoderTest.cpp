// Every layout of the writer read back by a real mail decoder (Python's email
// package, one run over all messages): the structure, the merged text of each
// text part and the bytes of each attachment.
#include "mime/SendMessageSupport.h"
#include "support/PythonCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

using namespace qlm;
using namespace qlm::test;

namespace {

// Lowercase hex SHA-256, the form compared against the reader's "sha256" for each attachment leaf.
QString sha(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

QString fileSha(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return sha(f.readAll());
}

// "type{children}" for containers, "type(file name)" for attachments.
QString shape(const QJsonObject &p)
{
    // A node with children recurses; a leaf adds its file name in parentheses unless it has none,
    // e.g. "multipart/mixed{text/plain,application/pdf(dati.pdf)}".
    QString s = p["type"].toString();
    if (p.contains("children")) {
        QStringList c;
        for (const QJsonValue &v : p["children"].toArray())
            c << shape(v.toObject());
        return s + '{' + c.join(',') + '}';
    }
    if (!p["filename"].isNull())
        s += '(' + p["filename"].toString() + ')';
    return s;
}

// Walks the tree depth-first, so texts and hashes come out in the order the parts appear; defects
// are gathered from every node, containers included. Text leaves get CRLF turned into LF and are
// trimmed; every other leaf contributes its hash.
void leaves(const QJsonObject &p, QStringList &texts, QStringList &shas, QStringList &defects)
{
    for (const QJsonValue &d : p["defects"].toArray())
        defects << d.toString();
    if (p.contains("children")) {
        for (const QJsonValue &v : p["children"].toArray())
            leaves(v.toObject(), texts, shas, defects);
        return;
    }
    if (p.contains("text")) {
        QString t = p["text"].toString();
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        texts << t.trimmed();
    } else {
        shas << p["sha256"].toString();
    }
}

// The expected reading of one written message: the layout the writer must report, the shape
// string, the texts and attachment hashes in part order, and the raw bytes written.
struct Case {
    QString layout;
    QString shape;
    QStringList texts; // a text starting with "~" need only be contained
    QStringList shas;
    QByteArray raw;
};

class SendMessageDecoder : public MainFixture {
protected:
    // Every document gets the fixture's character set and the same sender. The encoding index
    // picks how attachments go out; the expected shapes show 1 read back as uuencoded, 2 as
    // application/x-macbinary, 3 as application/mac-binhex40, 4 as application/applefile and 5 as
    // multipart/appledouble.
    Dlg_Mail *newDoc(int format, int encoding = 0)
    {
        Dlg_Mail *d = main->Document_NewWindow();
        d->SetEncoding(charset);
        d->Ed_Name.setText(QStringLiteral("Ditta Bianchi"));
        d->ED_From.setText(QStringLiteral("info@bianchi.example"));
        d->SMTP_Custom = true;
        d->SMTP_HTML = format;
        d->PopUp_Encoding.setListIndex(encoding);
        return d;
    }

    QString attach(Dlg_Mail *d, const QString &name, int seed)
    {
        // Each seed gets its own folder, so the same file name can be attached in several cases
        // without one file overwriting another.
        QDir(dir.path()).mkpath(QString::number(seed));
        // The size grows with the seed: seed 1 gives 3000 + 997 = 3997 bytes.
        const QString path =
            makeFile(dir, QString::number(seed) + QLatin1Char('/') + name, binaryBytes(3000 + seed * 997, seed));
        EXPECT_TRUE(d->Attachment_AddToList(path));
        return path;
    }

    // The copy to transmit, made as the run does.
    QString copyOf(Dlg_Mail *d, int row)
    {
        // Only when the row has no copy yet are the attachments encoded; for the encoded formats
        // the reader gets this copy's bytes, not the original's.
        if (d->ListAttachments.cell(row, Dlg_Mail::AttColCopy).isEmpty()) {
            EXPECT_TRUE(d->Attachment_Encode());
        }
        return d->ListAttachments.cell(row, Dlg_Mail::AttColCopy);
    }

    // The case is taken by value so its raw bytes can be filled in before it is stored.
    void add(Dlg_Mail *d, const MessageTexts &m, Case c, RecordingSink sink = {})
    {
        // Attachments are encoded before writing, as a run would do, so a copy exists when the
        // message is built.
        if (d->ListAttachments.rowCount() > 0)
            copyOf(d, 0);
        QString layout;
        c.raw = writeMessage(*d, m, sink, &layout);
        EXPECT_EQ(layout, c.layout);
        // The sink must be ended exactly once per message, whatever the layout.
        EXPECT_EQ(sink.ended, 1) << c.layout.toStdString();
        cases << c;
    }

    // One message in every layout, in the character set of the fixture.
    void addEveryLayout();
    // Every message read back; the results by case.
    QList<QJsonObject> readBack()
    {
        QJsonArray input;
        for (int i = 0; i < cases.size(); ++i)
            input.append(QJsonObject{{"id", i}, {"message", QString::fromLatin1(cases[i].raw.toBase64())}});
        QString error;
        const QJsonArray results = qlm::test::runPythonCheck(QStringLiteral("mime/mime_check.py"), input, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(results.size(), cases.size());
        QList<QJsonObject> out(cases.size());
        // Results are placed by their id, so the order the script answers in does not matter.
        for (const QJsonValue &v : results)
            out[v.toObject()["id"].toInt()] = v.toObject();
        return out;
    }
    void expectEveryLayoutReadBack();

    int charset = 0;
    QTemporaryDir dir;
    QList<Case> cases;
};

std::string json(const QJsonValue &v)
{
    // Wrapping in an array lets any value, strings and arrays included, be written compactly, and
    // a mismatch prints as readable JSON.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

// The address list a reader gives for one name and address. Built step by
// step: a braced list holding one array is read as a copy of that array by
// some compilers and as a list of one array by others.
QJsonArray oneAddress(const QString &name, const QString &address)
{
    // The result is [[name, address]].
    QJsonArray list;
    list.append(QJsonArray{name, address});
    return list;
}

// The longest line of every quoted-printable part, however deep.
void qpLongest(const QJsonObject &p, int &longest)
{
    // A node without children gives an empty array, which ends the recursion.
    if (p.contains("qp_longest"))
        longest = qMax(longest, p["qp_longest"].toInt());
    for (const QJsonValue &v : p["children"].toArray())
        qpLongest(v.toObject(), longest);
}

void SendMessageDecoder::addEveryLayout()
{
    // Every expectation has "Mario" where "[Nome]" stood.
    const QString subject = QStringLiteral("Offerta per [Nome]");
    const QString sig = QStringLiteral("Saluti da [Nome]");
    // Its paragraph is longer than a quoted-printable line, right after the start tag.
    const QString html = QStringLiteral("<HTML><BODY><p>Ciao [Nome], ecco i prezzi del mese: il primo costa 5.00, "
                                        "il secondo poco di pi&ugrave; e il terzo meno.</p></BODY></HTML>");
    const QString htmlOut = QStringLiteral("<HTML><BODY><p>Ciao Mario, ecco i prezzi del mese: il primo costa 5.00, "
                                           "il secondo poco di pi&ugrave; e il terzo meno.</p></BODY></HTML>");
    // With 1000-byte chunks, even the smallest attachment here (3997 bytes) goes out in four
    // chunks.
    main->Prefs_SMTPChunkSize = 1000; // several chunks per attachment

    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain);
        // A line starting with a dot and a "5.00" check the dot handling; the signature follows
        // after a blank line.
        add(d, {subject, QString::fromUtf8("Ciao [Nome], perché\rCosts 5.00\r.riga col punto"), sig},
            {"Send_Text",
             "text/plain",
             {QString::fromUtf8("Ciao Mario, perché\nCosts 5.00\n.riga col punto\n\nSaluti da Mario")},
             {},
             {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain);
        const QString a = attach(d, "dati.pdf", 1);
        add(d, {subject, "Ciao [Nome]", sig},
            {"Send_TextWithAttachment", "multipart/mixed{text/plain,application/pdf(dati.pdf)}",
             {"Ciao Mario\nSaluti da Mario"}, {fileSha(a)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain);
        const QString a = attach(d, "a.pdf", 2);
        const QString b = attach(d, "altro.png", 3);
        // The tag places a.pdf between the text around it; altro.png, named by no tag, comes last,
        // after the signature.
        add(d, {subject, "Vedi {Archivio:\"a.pdf\"} qui\rFine [Nome]", sig},
            {"Send_TextWithAttachmentInline",
             "multipart/mixed{text/plain,application/pdf(a.pdf),text/plain,text/plain,image/png(altro.png)}",
             {"Vedi", "qui\nFine Mario", "Saluti da Mario"}, {fileSha(a), fileSha(b)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatStyled);
        d->StyledTextHTMLCode = html;
        d->StyledTextSigCode = QStringLiteral("<p>Saluti da [Nome]</p>");
        QString styledOut = htmlOut;
        // The styled signature goes in just before the closing body tag, after two line breaks.
        styledOut.replace("</BODY>", "\n\n<p>Saluti da Mario</p>\n</BODY>");
        // The expectation shows the no-break space before "!" gone from the plain text.
        add(d, {subject, QString::fromUtf8("Ciao [Nome]\u00a0!"), sig},
            {"Send_StyledText", "multipart/alternative{text/plain,text/html}",
             {"Ciao Mario!\n\nSaluti da Mario", styledOut}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatStyled, 3);
        d->StyledTextHTMLCode = html;
        attach(d, "doc.pdf", 4);
        add(d, {subject, "Ciao [Nome]", ""},
            {"Send_StyledTextWithAttachment",
             "multipart/mixed{multipart/alternative{text/plain,text/html},application/mac-binhex40(doc.pdf)}",
             {"Ciao Mario", htmlOut}, {fileSha(copyOf(d, 0))}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatStyled);
        const QString p = attach(d, "pic.png", 5);
        attach(d, "altro.pdf", 6);
        // Only the first attachment is referenced by cid, and the expected shape holds pic.png
        // alone: altro.pdf does not appear in this layout.
        const QString cid = d->ListAttachments.cell(0, Dlg_Mail::AttColCID);
        d->StyledTextHTMLCode = "<HTML><BODY><p>Ciao [Nome]</p><img src=\"cid:" + cid + "\"></BODY></HTML>";
        add(d, {subject, "Ciao [Nome]", ""},
            {"Send_StyledTextWithAttachmentInline",
             "multipart/related{multipart/alternative{text/plain,text/html},image/png(pic.png)}",
             {"Ciao Mario", "<HTML><BODY><p>Ciao Mario</p><img src=\"cid:" + cid + "\"></BODY></HTML>"},
             {fileSha(p)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatHTML);
        add(d, {subject, "Prima " + html, sig},
            {"Send_HTML", "multipart/alternative{text/plain,text/html}", {"~Ciao Mario, ecco", htmlOut}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatHTML, 1);
        const QString a = attach(d, "doc.pdf", 7);
        add(d, {subject, html, sig},
            {"Send_HTMLWithAttachment",
             "multipart/mixed{multipart/alternative{text/plain,text/html},application/pdf(doc.pdf)}",
             {"~Ciao Mario, ecco", htmlOut}, {fileSha(a)}, {}}); // uudecoded by the reader
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatHTML);
        const QString p = attach(d, "pic.png", 8);
        attach(d, "altro.pdf", 9);
        const QString cid = d->ListAttachments.cell(0, Dlg_Mail::AttColCID);
        add(d, {subject, "<HTML><body><img src=\"cid:" + cid + "\"> [Nome]</body></HTML>", sig},
            {"Send_HTMLWithInlinePictures",
             "multipart/related{multipart/alternative{text/plain,text/html},image/png(pic.png)}",
             {"Mario", "<HTML><body><img src=\"cid:" + cid + "\"> Mario</body></HTML>"}, {fileSha(p)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatTextAndHTML);
        // The text before the HTML becomes the plain part; the HTML alone becomes the HTML part.
        add(d, {subject, "Caro [Nome],\r" + html, sig},
            {"Send_HTMLText", "multipart/alternative{text/plain,text/html}",
             {"Caro Mario,\n\n\nSaluti da Mario", htmlOut}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatTextAndHTML);
        // With no text before the HTML, the plain part is only checked for a fragment.
        add(d, {subject, html, ""},
            {"Send_HTMLText", "multipart/alternative{text/plain,text/html}", {"~Ciao Mario, ecco", htmlOut}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatTextAndHTML, 2);
        attach(d, "doc.pdf", 10);
        add(d, {subject, "Caro [Nome],\r" + html, ""},
            {"Send_HTMLTextWithAttachment",
             "multipart/mixed{multipart/alternative{text/plain,text/html},application/x-macbinary(doc.pdf)}",
             {"Caro Mario,", htmlOut}, {fileSha(copyOf(d, 0))}, {}});
    }
    {
        // A picture shown inline goes as base64 of its own file whatever the encoding.
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatTextAndHTML, 1);
        const QString p = attach(d, "pic.png", 11);
        const QString cid = d->ListAttachments.cell(0, Dlg_Mail::AttColCID);
        add(d, {subject, "Caro [Nome],\r<HTML><body><img src=\"cid:" + cid + "\"></body></HTML>", sig},
            {"Send_HTMLTextWithInlinePictures",
             "multipart/related{multipart/alternative{text/plain,text/html},image/png(pic.png)}",
             {"Caro Mario,\n\n\nSaluti da Mario", "<HTML><body><img src=\"cid:" + cid + "\"></body></HTML>"},
             {fileSha(p)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatWebPage);
        // The attachment does not appear in the expected shape: this layout carries no files.
        attach(d, "ignorato.pdf", 12);
        const QString page = QString::fromUtf8(
            "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
            "<body>Caffè [Nome] 5.00</body></HTML>");
        const QString pageText = QString::fromUtf8("Caffè [Nome] 5.00"); // the page is not merged
        // The page carries its own set; the body is expected back unmerged, "[Nome]" and all.
        add(d, {subject, page, sig},
            {"Send_HTMLthruURL", "multipart/alternative{text/plain,text/html}", {pageText, page}, {}, {}});
        // A page that names no set goes in the document's.
        const QString bare = QString::fromUtf8("<HTML><body>Caffè [Nome] 5.00</body></HTML>");
        add(d, {subject, bare, sig},
            {"Send_HTMLthruURL", "multipart/alternative{text/plain,text/html}", {pageText, bare}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain, 4);
        attach(d, "doc.pdf", 13);
        add(d, {subject, "Ciao", ""},
            {"Send_TextWithAttachment", "multipart/mixed{text/plain,application/applefile(doc.pdf)}", {"Ciao"},
             {fileSha(copyOf(d, 0))}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain, 5);
        const QString a = attach(d, "doc.pdf", 14);
        // AppleDouble carries both the encoded copy and the original, in that order.
        add(d, {subject, "Ciao", ""},
            {"Send_TextWithAttachment",
             "multipart/mixed{text/plain,multipart/appledouble{application/applefile(doc.pdf),"
             "application/octet-stream(doc.pdf)}}",
             {"Ciao"}, {fileSha(copyOf(d, 0)), fileSha(a)}, {}});
    }
}

void SendMessageDecoder::expectEveryLayoutReadBack()
{
    const QList<QJsonObject> results = readBack();
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject &r = results[i];
        const Case &c = cases[i];
        SCOPED_TRACE(c.layout.toStdString() + " " + c.shape.toStdString());
        // The dot in "5.00" must never appear raw in any part's bytes.
        EXPECT_FALSE(c.raw.contains("5.00")) << "every text part writes the dot as =2E";
        const QJsonObject tree = r["tree"].toObject();
        // The whole tree must match the expected shape, nesting and file names included.
        EXPECT_EQ(shape(tree), c.shape);
        EXPECT_EQ(r["headers"].toObject()["Subject"].toString(), "Offerta per Mario");
        QStringList texts, shas, defects;
        leaves(tree, texts, shas, defects);
        EXPECT_TRUE(defects.isEmpty()) << defects.join(' ').toStdString();
        // A mismatch in the count stops the remaining cases too, since the assertion returns from
        // this method.
        ASSERT_EQ(texts.size(), c.texts.size()) << texts.join("\n--\n").toStdString();
        // The inner i shadows the case index; it runs over the texts of one case.
        for (int i = 0; i < texts.size(); ++i) {
            if (c.texts[i].startsWith('~')) {
                EXPECT_TRUE(texts[i].contains(c.texts[i].mid(1))) << texts[i].toStdString();
            } else {
                EXPECT_EQ(texts[i], c.texts[i]);
            }
        }
        EXPECT_EQ(shas, c.shas);
        int longest = 0;
        qpLongest(tree, longest);
        EXPECT_LE(longest, 76) << "RFC 2045 limits a quoted-printable line to 76 characters";
    }
}

TEST_F(SendMessageDecoder, EveryLayoutDecodes)
{
    addEveryLayout();
    expectEveryLayoutReadBack();
}

// UTF-16 text is not ASCII: its parts go as base64, and everything around
// them (headers, preamble, boundaries, part heads) stays ASCII.
TEST_F(SendMessageDecoder, EveryLayoutDecodesInUtf16)
{
    // 25 is the set treated as UTF-16 here.
    charset = 25;
    addEveryLayout();
    expectEveryLayoutReadBack();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout.toStdString() + " " + c.shape.toStdString());
        EXPECT_FALSE(c.raw.contains('\0'));
        EXPECT_TRUE(std::all_of(c.raw.cbegin(), c.raw.cend(), [](char b) { return uchar(b) < 128; }))
            << "the message is 7-bit";
        // Removing every CRLF leaves any CR or LF that stood alone.
        const QByteArray bare = QByteArray(c.raw).replace("\r\n", "");
        EXPECT_FALSE(bare.contains('\r') || bare.contains('\n')) << "a CR or LF outside a CRLF";
        if (!c.raw.contains("charset=\"utf-8\"")) { // the web page that names its own set
            EXPECT_FALSE(c.raw.contains("quoted-printable")) << "UTF-16 text goes as base64";
        }
    }
}


// A recipient's name, from the list, is data: whatever it holds, a reader
// finds the recipient's own address and the name as written (commas become
// blanks, as they always have, and a phrase reads its blanks as one).
TEST_F(SendMessageDecoder, DisplayNamesReadBackExactly)
{
    // Names with quotes, backslashes, brackets, parentheses, commas, encoded-word lookalikes,
    // control characters and a CRLF that would start a new header line.
    struct Name {
        QString first, surname, expected;
    } names[] = {
        {"Mario", "Rossi", "Mario Rossi"},
        {"Ma\"rio", "<x@evil.test>, \"Y", "Ma\"rio <x@evil.test>  \"Y"},
        {"Anna\\", "\"Bo\\\"", "Anna\\ \"Bo\\\""},
        {"O'Neil", "(Vendite)", "O'Neil (Vendite)"},
        {"Dr.", "Who;", "Dr. Who;"},
        {"[Mario]", "x@y.test:", "[Mario] x@y.test:"},
        {"=?UTF-8?Q?Capo?=", "", "=?UTF-8?Q?Capo?="},
        {"Rossi, Mario", "", "Rossi Mario"},
        {QString::fromUtf8("José"), QString::fromUtf8("Müller <x@evil.test>"),
         QString::fromUtf8("José Müller <x@evil.test>")},
        {QString::fromUtf8("Ñandú\""), "=?", QString::fromUtf8("Ñandú\" =?")},
        {QString("Ma") + QChar(0) + "rio", QString("Ro\x01ss") + QChar(0x7F) + "i" + QChar(0x85), "Mario Rossi"},
        {"Eve\r\nBcc: spy@evil.test", "\n", "EveBcc: spy@evil.test"},
    };
    // Set 4 takes only the names whose expected form is plain ASCII.
    const int sets[] = {0, 24, 25, 4};
    struct Expected {
        int set;
        QString name;
        bool fromName;
    };
    QList<Expected> expected;
    for (const int set : sets) {
        charset = set;
        for (const Name &n : names) {
            if (set == 4 && !std::all_of(n.expected.cbegin(), n.expected.cend(), [](QChar c) { return c.unicode() < 128; }))
                continue; // Cyrillic has no accented Latin letters
            Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain);
            d->Ed_Name.setText(n.first + ' ' + n.surname);
            RecordingSink sink;
            // The sink's record is tab-separated: field 0 is the first name, 1 the address, 3 the
            // surname.
            QStringList f = sink.line.split('\t');
            f[0] = n.first;
            f[1] = QStringLiteral("a@example.test");
            f[3] = n.surname;
            sink.line = f.join('\t');
            add(d, {"Offerta per [Nome]", "Ciao", ""}, {"Send_Text", "text/plain", {"Ciao"}, {}, {}}, sink);
            // The From name is checked only when the name field kept the text as set.
            expected << Expected{set, n.expected, d->Ed_Name.text() == n.first + ' ' + n.surname};
        }
    }
    const QList<QJsonObject> results = readBack();
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject addresses = results[i]["addresses"].toObject();
        SCOPED_TRACE("set " + std::to_string(expected[i].set) + ": " + expected[i].name.toStdString() + "\n" +
                     cases[i].raw.left(cases[i].raw.indexOf("\r\n\r\n")).toStdString());
        EXPECT_EQ(json(addresses["To"]), json(oneAddress(expected[i].name, "a@example.test")));
        if (expected[i].fromName) { // a one-line field keeps no line break
            EXPECT_EQ(json(addresses["From"]), json(oneAddress(expected[i].name, "info@bianchi.example")));
        }
        EXPECT_TRUE(results[i]["header_defects"].toArray().isEmpty());
        // The head keeps the CRLF that ends the last header line.
        const QByteArray head = cases[i].raw.left(cases[i].raw.indexOf("\r\n\r\n") + 2);
        // Only printable ASCII, CR and LF may appear in the head.
        EXPECT_TRUE(std::none_of(head.cbegin(), head.cend(),
                                 [](char b) { return (uchar(b) < 32 && b != '\r' && b != '\n') || uchar(b) >= 127; }))
            << "a control character or 8-bit byte in the header";
        EXPECT_FALSE(QByteArray(head).replace("\r\n", "").contains('\r') ||
                     QByteArray(head).replace("\r\n", "").contains('\n'));
    }
}

// However long a header, no line passes 998 characters and a reader gets
// the value back whole.
TEST_F(SendMessageDecoder, LongHeadersAreFoldedAndReadBack)
{
    // About 100000 characters of "parolaN" words, with N from 0 to 999.
    QString words;
    for (int i = 0; words.size() < 100000; ++i)
        words += QStringLiteral("parola%1 ").arg(i % 1000);
    words = words.trimmed();
    // "Caffè per tutti " is 16 characters, so 2000 copies trimmed give 31999.
    const QString accented = QString::fromUtf8("Caffè per tutti ").repeated(2000).trimmed();
    main->CustomHeader = {{QStringLiteral("X-Nota"), words.left(5000)}};
    struct Long {
        QString subject, first;
        int longest;
    } longs[] = {
        {words, "Mario", 78},
        {accented, "Mario", 84}, // "Subject: " and an encoded word
        {"Offerta", QString("Nome molto lungo ").repeated(40).trimmed(), 78},
        {"Offerta", QString::fromUtf8("Nome più lungo ").repeated(40).trimmed(), 84},
    };
    // Each set adds the four cases in order, so case i belongs to longs[i % 4].
    for (const int set : {0, 25}) {
        charset = set;
        for (const Long &l : longs) {
            Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain);
            RecordingSink sink;
            QStringList f = sink.line.split('\t');
            f[0] = l.first;
            // The surname is cleared so the To name is the first name alone.
            f[3].clear();
            sink.line = f.join('\t');
            add(d, {l.subject, "Ciao", ""}, {"Send_Text", "text/plain", {"Ciao"}, {}, {}}, sink);
        }
    }
    const QList<QJsonObject> results = readBack();
    for (int i = 0; i < results.size(); ++i) {
        const Long &l = longs[i % std::size(longs)];
        SCOPED_TRACE(i);
        const QByteArray head = cases[i].raw.left(cases[i].raw.indexOf("\r\n\r\n"));
        int longest = 0;
        // Each line's length leaves out one character for its CR.
        for (const QByteArray &line : head.split('\n'))
            longest = qMax(longest, int(line.size()) - 1);
        EXPECT_LE(longest, l.longest);
        const QJsonObject decoded = results[i]["decoded"].toObject();
        EXPECT_EQ(decoded["Subject"].toString().toStdString(), l.subject.toStdString());
        // The first 5000 characters may end in a blank, which the reader does not return.
        EXPECT_EQ(decoded["X-Nota"].toString().toStdString(), words.left(5000).trimmed().toStdString());
        EXPECT_EQ(json(results[i]["addresses"].toObject()["To"]), json(oneAddress(l.first, "mario@example.com")));
        EXPECT_TRUE(results[i]["header_defects"].toArray().isEmpty());
    }
}

// What a server sees: dot-stuffing undone, without the end-of-data line.
QByteArray unstuffed(const QByteArray &raw)
{
    // Example: "a\r\n..b\r\n.\r\n" splits into "a\r", "..b\r", ".\r" and "", drops the last two
    // and gives "a\r\n.b\r\n".
    QList<QByteArray> lines = raw.split('\n');
    if (lines.size() >= 2 && lines.last().isEmpty() && lines.at(lines.size() - 2) == ".\r")
        lines.resize(lines.size() - 2);
    QByteArray out;
    for (const QByteArray &l : lines)
        out += (l.startsWith('.') ? l.mid(1) : l) + '\n';
    return out;
}

// Every layout through Debian's SpamAssassin with local tests only, for a
// letter whose plain and HTML versions say the same: the structure of a
// message, which the user does not choose, earns no points.
TEST_F(SendMessageDecoder, NoLayoutEarnsSpamPointsForItsStructure)
{
    const QString spamassassin = QStandardPaths::findExecutable(QStringLiteral("spamassassin"));
    // The scoring needs the program, so without it the test is skipped, not failed.
    if (spamassassin.isEmpty())
        GTEST_SKIP() << "spamassassin is not installed (Debian package spamassassin): the layouts were not scored";
    const QString text = QString::fromUtf8(
        "Gentile [Nome],\rla ringraziamo per la fiducia che ci ha accordato in questi anni. Per questo abbiamo "
        "preparato per lei un'offerta riservata, valida fino alla fine del mese.\rLe basta rispondere a questa "
        "e-mail per ricevere un preventivo su misura: un nostro consulente la chiamera' entro due giorni "
        "lavorativi per fissare un appuntamento nella sede piu' vicina.\rCordiali saluti");
    const QString html = QString::fromUtf8(
        "<HTML><BODY><p>Gentile [Nome],</p><p>la ringraziamo per la fiducia che ci ha accordato in questi anni. "
        "Per questo abbiamo preparato per lei un'offerta riservata, valida fino alla fine del mese.</p><p>Le basta "
        "rispondere a questa e-mail per ricevere un preventivo su misura: un nostro consulente la chiamera' entro "
        "due giorni lavorativi per fissare un appuntamento nella sede piu' vicina.</p><p>Cordiali saluti</p>IMG"
        "</BODY></HTML>");
    // None sends no file, File one attachment, Tag an attachment named by a tag in the text,
    // Picture an image referenced by cid from the HTML.
    enum Files { None, File, Tag, Picture };
    const struct {
        int format;
        Files files;
        const char *layout;
    } layouts[] = {
        {Dlg_Mail::FormatPlain, None, "Send_Text"},
        {Dlg_Mail::FormatPlain, File, "Send_TextWithAttachment"},
        {Dlg_Mail::FormatPlain, Tag, "Send_TextWithAttachmentInline"},
        {Dlg_Mail::FormatStyled, None, "Send_StyledText"},
        {Dlg_Mail::FormatStyled, File, "Send_StyledTextWithAttachment"},
        {Dlg_Mail::FormatStyled, Picture, "Send_StyledTextWithAttachmentInline"},
        {Dlg_Mail::FormatHTML, None, "Send_HTML"},
        {Dlg_Mail::FormatHTML, File, "Send_HTMLWithAttachment"},
        {Dlg_Mail::FormatHTML, Picture, "Send_HTMLWithInlinePictures"},
        {Dlg_Mail::FormatTextAndHTML, None, "Send_HTMLText"},
        {Dlg_Mail::FormatTextAndHTML, File, "Send_HTMLTextWithAttachment"},
        {Dlg_Mail::FormatTextAndHTML, Picture, "Send_HTMLTextWithInlinePictures"},
        {Dlg_Mail::FormatWebPage, None, "Send_HTMLthruURL"},
    };
    for (const int set : {0, 24}) {
        charset = set;
        for (const auto &l : layouts) {
            Dlg_Mail *d = newDoc(l.format);
            QString img, body = text;
            if (l.files == Picture) {
                attach(d, "logo.png", 1);
                img = "<img src=\"cid:" + d->ListAttachments.cell(0, Dlg_Mail::AttColCID) + "\">";
            } else if (l.files != None) {
                EXPECT_TRUE(d->Attachment_AddToList(
                    makeFile(dir, "listino.txt", "Listino di primavera\r\nServizio base: 49,00 euro al mese\r\n")));
            }
            // "IMG" becomes the picture's tag, or nothing when there is no picture.
            const QString h = QString(html).replace("IMG", img);
            if (l.files == Tag)
                body += "\r{Archivio:\"listino.txt\"}";
            if (l.format == Dlg_Mail::FormatStyled)
                d->StyledTextHTMLCode = h;
            else if (l.format == Dlg_Mail::FormatHTML || l.format == Dlg_Mail::FormatWebPage)
                body = h;
            else if (l.format == Dlg_Mail::FormatTextAndHTML)
                body += "\r" + h;
            // Only the layout is checked here; these messages are scored, not read back.
            add(d, {"Offerta per [Nome]", body, ""}, {l.layout, {}, {}, {}, {}});
        }
    }
    // -L keeps to local tests and -t adds a report; /dev/null as the preferences file and the two
    // --cf settings turn off Bayes and the auto welcomelist, so earlier mail does not change the
    // score.
    QStringList args{"-L", "-t", "-x", "-p", "/dev/null", "--cf=use_bayes 0", "--cf=use_auto_welcomelist 0"};
    for (int i = 0; i < cases.size(); ++i)
        args << makeFile(dir, QStringLiteral("m%1.eml").arg(i), unstuffed(cases[i].raw));
    QProcess sa;
    sa.start(spamassassin, args);
    // The run is given up to ten minutes.
    ASSERT_TRUE(sa.waitForFinished(600000)) << "spamassassin did not finish";
    const QString out = QString::fromUtf8(sa.readAllStandardOutput());
    // One X-Spam-Status field per message, in order, folded over lines.
    const QRegularExpression status(QStringLiteral("^X-Spam-Status: .*?tests=(.*?)\\s+autolearn="),
                                    QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    QList<QStringList> fired;
    for (auto it = status.globalMatch(out); it.hasNext();)
        fired << it.next().captured(1).remove(QRegularExpression(QStringLiteral("\\s"))).split(',', Qt::SkipEmptyParts);
    // One status per message is required; otherwise the error output is shown.
    ASSERT_EQ(fired.size(), cases.size()) << QString::fromUtf8(sa.readAllStandardError()).toStdString();
    // The rules that look at the MIME structure and at how its parts relate.
    const QRegularExpression structural(QStringLiteral("^(MIME_|MPART_|HTML_MIME_|MISSING_MIME|CTYPE_|MULTIPART_)"));
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(fired[i].filter(structural).isEmpty())
            << cases[i].layout.toStdString() << " in set " << (i < int(std::size(layouts)) ? 0 : 24) << ": "
            << fired[i].join(' ').toStdString();
    }
}
} // namespace
