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

using namespace qlm;
using namespace qlm::test;

namespace {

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

struct Case {
    QString layout;
    QString shape;
    QStringList texts; // a text starting with "~" need only be contained
    QStringList shas;
    QByteArray raw;
};

class SendMessageDecoder : public MainFixture {
protected:
    Dlg_Mail *newDoc(int format, int encoding = 0)
    {
        Dlg_Mail *d = main->Document_NewWindow();
        d->Ed_Name.setText(QStringLiteral("Ditta Bianchi"));
        d->ED_From.setText(QStringLiteral("info@bianchi.example"));
        d->SMTP_Custom = true;
        d->SMTP_HTML = format;
        d->PopUp_Encoding.setListIndex(encoding);
        return d;
    }

    QString attach(Dlg_Mail *d, const QString &name, int seed)
    {
        QDir(dir.path()).mkpath(QString::number(seed));
        const QString path =
            makeFile(dir, QString::number(seed) + QLatin1Char('/') + name, binaryBytes(3000 + seed * 997, seed));
        EXPECT_TRUE(d->Attachment_AddToList(path));
        return path;
    }

    // The copy to transmit, made as the run does.
    QString copyOf(Dlg_Mail *d, int row)
    {
        if (d->ListAttachments.cell(row, Dlg_Mail::AttColCopy).isEmpty()) {
            EXPECT_TRUE(d->Attachment_Encode());
        }
        return d->ListAttachments.cell(row, Dlg_Mail::AttColCopy);
    }

    void add(Dlg_Mail *d, const cMessage &m, Case c)
    {
        if (d->ListAttachments.rowCount() > 0)
            copyOf(d, 0);
        RecordingSink sink;
        QString layout;
        c.raw = writeMessage(*d, m, sink, &layout);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(sink.ended, 1) << c.layout.toStdString();
        cases << c;
    }

    QTemporaryDir dir;
    QList<Case> cases;
};

TEST_F(SendMessageDecoder, EveryLayoutDecodes)
{
    const QString subject = QStringLiteral("Offerta per [Nome]");
    const QString sig = QStringLiteral("Saluti da [Nome]");
    const QString html = QStringLiteral("<HTML><BODY><p>Ciao [Nome], 5.00</p></BODY></HTML>");
    const QString htmlOut = QStringLiteral("<HTML><BODY><p>Ciao Mario, 5.00</p></BODY></HTML>");
    main->Prefs_SMTPChunkSize = 1000; // several chunks per attachment

    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatPlain);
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
        add(d, {subject, "Vedi {Archivio:\"a.pdf\"} qui\rFine [Nome]", sig},
            {"Send_TextWithAttachmentInline",
             "multipart/mixed{text/plain,application/pdf(a.pdf),text/plain,text/plain,image/png(altro.png)}",
             {"Vedi", "qui\nFine Mario", "Saluti da Mario"}, {fileSha(a), fileSha(b)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatStyled);
        d->StyledTextHTMLCode = html;
        d->StyledTextSigCode = QStringLiteral("<p>Saluti da [Nome]</p>");
        add(d, {subject, QString::fromUtf8("Ciao [Nome]\u00a0!"), sig},
            {"Send_StyledText", "multipart/alternative{text/plain,text/html}",
             {"Ciao Mario!\n\nSaluti da Mario",
              "<HTML><BODY><p>Ciao Mario, 5.00</p>\n\n<p>Saluti da Mario</p>\n</BODY></HTML>"},
             {}, {}});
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
        add(d, {subject, "Prima " + html, sig}, {"Send_HTML", "text/html", {htmlOut}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatHTML, 1);
        const QString a = attach(d, "doc.pdf", 7);
        add(d, {subject, html, sig},
            {"Send_HTMLWithAttachment", "multipart/mixed{multipart/alternative{text/html},application/pdf(doc.pdf)}",
             {htmlOut}, {fileSha(a)}, {}}); // uudecoded by the reader
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatHTML);
        const QString p = attach(d, "pic.png", 8);
        attach(d, "altro.pdf", 9);
        const QString cid = d->ListAttachments.cell(0, Dlg_Mail::AttColCID);
        add(d, {subject, "<HTML><body><img src=\"cid:" + cid + "\"> [Nome]</body></HTML>", sig},
            {"Send_HTMLWithInlinePictures", "multipart/related{multipart/alternative{text/html},image/png(pic.png)}",
             {"<HTML><body><img src=\"cid:" + cid + "\"> Mario</body></HTML>"}, {fileSha(p)}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatTextAndHTML);
        add(d, {subject, "Caro [Nome],\r" + html, sig},
            {"Send_HTMLText", "multipart/alternative{text/plain,text/html}",
             {"Caro Mario,\n\n\nSaluti da Mario", htmlOut}, {}, {}});
    }
    {
        Dlg_Mail *d = newDoc(Dlg_Mail::FormatTextAndHTML);
        add(d, {subject, html, ""},
            {"Send_HTMLText", "multipart/alternative{text/plain,text/html}", {"~Ciao Mario, 5.00", htmlOut}, {}, {}});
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
        attach(d, "ignorato.pdf", 12);
        const QString page = QString::fromUtf8(
            "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
            "<body>Caffè [Nome] 5.00</body></HTML>");
        add(d, {subject, page, sig}, {"Send_HTMLthruURL", "text/html", {page}, {}, {}});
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
        add(d, {subject, "Ciao", ""},
            {"Send_TextWithAttachment",
             "multipart/mixed{text/plain,multipart/appledouble{application/applefile(doc.pdf),"
             "application/octet-stream(doc.pdf)}}",
             {"Ciao"}, {fileSha(copyOf(d, 0)), fileSha(a)}, {}});
    }

    QJsonArray input;
    for (int i = 0; i < cases.size(); ++i)
        input.append(QJsonObject{{"id", i}, {"message", QString::fromLatin1(cases[i].raw.toBase64())}});
    QString error;
    const QJsonArray results = qlm::test::runPythonCheck(QStringLiteral("mime/mime_check.py"), input, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(results.size(), cases.size());

    for (const QJsonValue &v : results) {
        const QJsonObject r = v.toObject();
        const Case &c = cases[r["id"].toInt()];
        SCOPED_TRACE(c.layout.toStdString() + " " + c.shape.toStdString());
        EXPECT_FALSE(c.raw.contains("5.00")) << "every text part writes the dot as =2E";
        const QJsonObject tree = r["tree"].toObject();
        EXPECT_EQ(shape(tree), c.shape);
        EXPECT_EQ(r["headers"].toObject()["Subject"].toString(), "Offerta per Mario");
        QStringList texts, shas, defects;
        leaves(tree, texts, shas, defects);
        EXPECT_TRUE(defects.isEmpty()) << defects.join(' ').toStdString();
        ASSERT_EQ(texts.size(), c.texts.size()) << texts.join("\n--\n").toStdString();
        for (int i = 0; i < texts.size(); ++i) {
            if (c.texts[i].startsWith('~')) {
                EXPECT_TRUE(texts[i].contains(c.texts[i].mid(1))) << texts[i].toStdString();
            } else {
                EXPECT_EQ(texts[i], c.texts[i]);
            }
        }
        EXPECT_EQ(shas, c.shas);
    }
}

} // namespace
