// What the encoders write, read back by a real mail decoder: Python's email
// package, run once over a message per character set.
#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"
#include "support/MainFixture.h"
#include "support/PythonCheck.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace qlm;

namespace {

// Text each set can hold: its own script, and accents where it has them.
const QHash<int, const char *> &samples()
{
    // Keyed by the code of each row in Charsets::table(); a code with no entry gives a null
    // pointer here, an empty sample and a failed assertion in the test. Codes that share a script
    // (13 and 16, 18 and 19, 21 and 60, 24 and 25) share text.
    static const QHash<int, const char *> s = {
        {0, "Caffè perché città più"},
        {1, "Zażółć gęślą jaźń"},
        {2, "Ħaġar Qim, ċ ġ ħ ż, ĉĝĥĵŝŭ"},
        {3, "Ķēniņš Ģirts Ļaudis ŗ"},
        {4, "Привет, мир"},
        {5, "مرحبا بالعالم"},
        {6, "Καλημέρα κόσμε"},
        {7, "שלום עולם"},
        {8, "Türkçe ğüşıöç İĞŞ"},
        {9, "Þór Ðóttir ŋŧĸ"},
        {10, "Ąžuolas Łódź ėęį"},
        {11, "Cymraeg ŵ ŷ ẃ, Gaeilge ḃ ċ ḋ ḟ"},
        {50, "Caffè 5 € œuvre Š"},
        {12, "日本語のテキスト"},
        {13, "简体中文测试"},
        {14, "한국어 텍스트"},
        {16, "简体中文测试"},
        {17, "简体中文~测试"},
        {18, "繁體中文測試"},
        {19, "繁體中文測試"},
        {21, "日本語テキスト"},
        {60, "日本語テキスト"},
        {23, "Plain ASCII only"},
        {24, "Caffè 日本 € 😀"},
        {25, "Caffè 日本 € 😀"},
        {27, "Caffè “quoted” 5 €"},
        {28, "Zażółć „cudzysłów”"},
        {29, "مرحبا پ"},
        {30, "Ąžuolas ėę"},
        {31, "Привет, мир ё"},
        {32, "Καλημέρα κόσμε"},
        {33, "שלום עולם ₪"},
        {34, "Türkçe ğış"},
        {35, "Tiê\u0301ng Viê\u0323t"}, // windows-1258 holds tones as combining marks
        {36, "ภาษาไทย"},
    };
    return s;
}

// CRLF is replaced before lone CR so a pair becomes one LF, not two: "a\r\nb\rc" gives "a\nb\nc".
QString normalisedLineEnds(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

class RealDecoder : public qlm::test::DocumentFixture {
protected:
};

// What went out for one set, kept in the same order as the cases so the reader's results can be
// matched back by index.
struct Sent {
    int code;
    QString charset;
    QString subject;
    QString longSubject;
    QString body;
    QString encodedLongSubject;
};

TEST_F(RealDecoder, EveryCharacterSetComesBackWhole)
{
    QList<Sent> sent;
    QJsonArray cases;
    // Each row switches the document to its set, checks that the sample survives the document's
    // own conversion, then builds one message from it.
    for (const Charsets::Row &row : Charsets::table()) {
        doc->SetEncoding(row.code);
        ASSERT_EQ(doc->Prefs_CharEncoding, row.code) << row.charset;
        const QString sample = QString::fromUtf8(samples().value(row.code));
        ASSERT_FALSE(sample.isEmpty()) << "no sample for code " << row.code;
        // The sample must be one the set can hold, or the check proves nothing.
        ASSERT_EQ(doc->myTextConverter.toUnicode(doc->ConvertString(sample)), sample) << row.charset;

        Sent s;
        s.code = row.code;
        s.charset = doc->Prefs_CharSet;
        // The underscore, equals sign and question mark are the characters RFC 2047's Q encoding
        // has to escape.
        s.subject = sample + QStringLiteral(" a_b=c? d");
        // Four copies of the sample make the subject long enough that its encoded form must be
        // split over several encoded words.
        s.longSubject = QStringLiteral("Offerta: ") + sample + u' ' + sample + u' ' + sample + u' ' + sample
            + QStringLiteral(" fine");
        // CR is the document's line break here; the body holds a line "a.b", a line holding only a
        // dot, one long line of twelve samples that needs soft breaks, trailing blanks, a tab and
        // an equals sign.
        s.body = sample + QStringLiteral("\ra.b\r.\r") + sample.repeated(12) + QStringLiteral("\rblanks   \rtab\there\rx=y\r");
        s.encodedLongSubject = doc->IsoQuotedPrintableEncode(s.longSubject);
        sent.append(s);

        // The message is built by hand with CRLF line ends; the encoded body is read as Latin-1 so
        // each byte maps to one character.
        const QString message = QStringLiteral("MIME-Version: 1.0\r\nSubject: ") + doc->IsoQuotedPrintableEncode(s.subject)
            + QStringLiteral("\r\nX-Long-Subject: ") + s.encodedLongSubject
            + QStringLiteral("\r\nContent-Type: text/plain; charset=\"") + s.charset
            + QStringLiteral("\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n")
            + QString::fromLatin1(doc->EncodeBodyText(s.body));
        cases.append(QJsonObject{{"id", row.code},
                                 {"charset", s.charset},
                                 {"headers", QJsonArray{"Subject", "X-Long-Subject"}},
                                 {"message", message}});
    }

    QString error;
    // The script gets every case in one run; any error it reports stops the test before results
    // are read.
    const QJsonArray results = qlm::test::runPythonCheck(QStringLiteral("mime/decode_check.py"), cases, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(results.size(), sent.size());

    for (qsizetype i = 0; i < sent.size(); ++i) {
        const Sent &s = sent.at(i);
        const QJsonObject r = results.at(i).toObject();
        SCOPED_TRACE(s.charset.toStdString());
        // The reader must return results in the order the cases were sent.
        ASSERT_EQ(r.value("id").toInt(), s.code);
        // Where Python has no codec it hands over the bytes it decoded from
        // the transfer encoding; ICU turns them into text.
        const Charsets::TextConverter icu = Charsets::TextConverter::open(Charsets::rowForCode(s.code)->icuName);
        const auto text = [&](const QJsonObject &e) {
            return e.contains("hex") ? icu.toUnicode(QByteArray::fromHex(e.value("hex").toString().toLatin1()))
                                     : e.value("text").toString();
        };

        const QJsonObject headers = r.value("headers").toObject();
        const QJsonObject subject = headers.value("Subject").toObject();
        const QJsonObject longSubject = headers.value("X-Long-Subject").toObject();
        EXPECT_EQ(text(subject), s.subject);
        EXPECT_EQ(text(longSubject), s.longSubject) << s.encodedLongSubject.toStdString();
        for (const QJsonObject &h : {subject, longSubject})
            EXPECT_TRUE(h.value("defects").toArray().isEmpty()) << QJsonDocument(h).toJson().toStdString();
        // Both sides are normalised, since the reader may give LF where the sender wrote CR or
        // CRLF.
        EXPECT_EQ(normalisedLineEnds(text(r.value("body").toObject())), normalisedLineEnds(s.body));

        // Long subjects went out as several words, none past RFC 2047's
        // limit (plain ASCII in an ASCII-based set goes out as it is).
        if (s.encodedLongSubject == s.longSubject)
            continue;
        // Folding puts CRLF and a blank between encoded words, so splitting on that gives the
        // words one by one.
        const QStringList words = s.encodedLongSubject.split(QStringLiteral("\r\n "));
        EXPECT_GT(words.size(), 1);
        for (const QString &w : words)
            EXPECT_LE(w.size(), 75) << w.toStdString();
    }
}

} // namespace
