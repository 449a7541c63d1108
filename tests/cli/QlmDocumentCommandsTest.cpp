/*
 * Checks the info and convert commands of the command-line program on document files the tests
 * write themselves. info prints one tab-separated line per fact. convert rewrites an older file in
 * the current form. Both commands must refuse empty, binary, UTF-16 or foreign text input with
 * status 1 and leave nothing behind. convert must also refuse a file that carries a password. Each
 * test makes its own home folder and writes its input through writeFile before running the
 * program.
 */
#include "support/QlmProcess.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

using qlm::test::QlmRun;

// Takes the home first, then the arguments, and passes both on to runQlm.
QlmRun qlmIn(const qlm::test::TempHome &home, const QStringList &args) { return qlm::test::runQlm(home, args); }

// An older file: no version line, subject and body in ISO-8859-1, short rows.
const QByteArray kLegacy = "ISOEncoding\tISO-8859-1\rSubject\tCaff\xe8 in offerta\rSMTPHost\tsmtp.example.org\r"
                           "MailFormat\t2\rLines\t1\r/body\tPerch\xe8 no?\r"
                           "/recip\tAnna\tanna@example.org\r/recip\tLuca\tluca@example.org\t0\r";

TEST(QlmDocumentCommands, InfoShowsTheDocumentAtAGlance)
{
    qlm::test::TempHome home;
    const QString doc = home.path() + "/vecchio.qlm";
    writeFile(doc, kLegacy);
    const QlmRun r = qlmIn(home, {"info", doc});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The two rows give two unsent recipients. Only Anna's row counts as ticked: it has no tick
    // field, while Luca's row ends in 0.
    EXPECT_EQ(r.text(), QString::fromUtf8("subject\tCaffè in offerta\nformat\tSolo HTML\naccount host\tsmtp.example.org\n"
                                       "recipients\t2\nsent\t0\nnot sent\t2\nfailed\t0\nticked\t1\n"
                                       "attachments\t0\n"));

    // A missing argument is a usage error with status 2; a document that does not exist is a run
    // error with status 1.
    EXPECT_EQ(qlmIn(home, {"info"}).status, 2);
    const QlmRun missing = qlmIn(home, {"info", home.path() + "/nessuno.qlm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("no such document"));
}

TEST(QlmDocumentCommands, ConvertWritesTheCurrentFormat)
{
    qlm::test::TempHome home;
    const QString in = home.path() + "/vecchio.qlm";
    const QString out = home.path() + "/nuovo.qlm";
    writeFile(in, kLegacy);
    const QlmRun r = qlmIn(home, {"convert", in, out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray bytes = readFile(out);
    // The output must start with the version line and the UTF8 line, and the ISO-8859-1 text must
    // come out as UTF-8. Luca's short row must be padded with further fields, and only CR may end
    // a line.
    EXPECT_TRUE(bytes.startsWith("FileVersion\t2\rISOEncoding\tUTF8\r"));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("\rSubject\tCaffè in offerta\r").toUtf8()));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("\r/body\tPerchè no?\r").toUtf8()));
    EXPECT_TRUE(bytes.contains("\r/recip\tLuca\tluca@example.org\t0\t"));
    EXPECT_FALSE(bytes.contains('\n'));

    // Converting the result again changes nothing.
    const QString again = home.path() + "/ancora.qlm";
    // Converting the output a second time must give back the very same bytes.
    ASSERT_EQ(qlmIn(home, {"convert", out, again}).status, 0);
    EXPECT_EQ(readFile(again), bytes);

    // convert without the file to write is a usage error.
    EXPECT_EQ(qlmIn(home, {"convert", in}).status, 2);
}

TEST(QlmDocumentCommands, InfoAndConvertRefuseWhatIsNoDocument)
{
    qlm::test::TempHome home;
    // Builds a UTF-16 little-endian copy behind a byte order mark: each Latin-1 character becomes
    // its low byte followed by its high byte.
    QByteArray utf16("\xff\xfe");
    for (const QChar c : QString::fromLatin1(kLegacy)) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    const struct {
        const char *what;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"empty", QByteArray(), "is empty"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "is not a document"},
        {"UTF-16", utf16, "is not a document"},
        {"other text", "Subject: not ours\r\n\r\nHello\r\n", "is not a Quilmar Mailer document"},
    };
    // Each kind of input must make both commands fail with status 1 and the expected reason.
    // Neither command may print to standard output or leave an output file.
    for (const auto &c : cases) {
        const QString in = home.path() + "/strano.qlm";
        const QString out = home.path() + "/uscita.qlm";
        writeFile(in, c.bytes);
        const QlmRun info = qlmIn(home, {"info", in});
        EXPECT_EQ(info.status, 1) << c.what;
        EXPECT_TRUE(info.err.contains(c.says)) << c.what << ": " << info.err.toStdString();
        EXPECT_TRUE(info.out.isEmpty()) << c.what;
        const QlmRun convert = qlmIn(home, {"convert", in, out});
        EXPECT_EQ(convert.status, 1) << c.what;
        EXPECT_TRUE(convert.err.contains(c.says)) << c.what << ": " << convert.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << c.what;
    }
}

TEST(QlmDocumentCommands, InfoListsTheFilesARunWouldSendAndNamesAMissingOne)
{
    qlm::test::TempHome home;
    const QString first = home.path() + "/allegati/listino.pdf";
    const QString second = home.path() + "/.ssh/id_rsa";
    writeFile(first, "%PDF-1.4");
    writeFile(second, "chiave");
    auto fileLine = [](const QString &name, const QString &path) {
        // A /file line holds the attachment's name and its path in Base64, ended by CR.
        return "/file\t" + name.toUtf8() + "\t" + path.toUtf8().toBase64() + "\r";
    };
    const QString doc = home.path() + "/ricevuto.qlm";
    writeFile(doc, kLegacy + fileLine("listino.pdf", first) + fileLine("id_rsa", second));
    const QlmRun r = qlmIn(home, {"info", doc});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // After the count, info lists the full path of each attachment in file order.
    EXPECT_TRUE(r.text().endsWith("attachments\t2\nattachment\t" + first + "\nattachment\t" + second + "\n"))
        << r.text().toStdString();

    const QString gone = home.path() + "/perso.qlm";
    writeFile(gone, kLegacy + fileLine("sparito.zip", home.path() + "/sparito.zip"));
    // When an attachment is missing, both info and send must name the missing file in their error.
    for (const char *command : {"info", "send"}) {
        const QlmRun missing = qlmIn(home, {command, gone});
        EXPECT_TRUE(missing.err.contains("sparito.zip")) << command << ": " << missing.err.toStdString();
    }
}

TEST(QlmDocumentCommands, ConvertKeepsAPasswordOnlyWhereItSurvives)
{
    qlm::test::TempHome home;
    const QString in = home.path() + "/pw.qlm";
    writeFile(in, "SMTPHost\tsmtp.example.org\rPOPID\tmario\rPOPPassword\tsegreto\r");
    // A file carrying a password is not converted: the status is 1, the message mentions the
    // password, and no file is written.
    const QlmRun r = qlmIn(home, {"convert", in, home.path() + "/out.qlm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("password")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/out.qlm"));
}

} // namespace
