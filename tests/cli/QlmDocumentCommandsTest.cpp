#include "support/QlmProcess.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

using qlm::test::QlmRun;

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
    EXPECT_EQ(r.text(), QString::fromUtf8("subject\tCaffè in offerta\nformat\tSolo HTML\naccount host\tsmtp.example.org\n"
                                       "recipients\t2\nattachments\t0\n"));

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
    EXPECT_TRUE(bytes.startsWith("FileVersion\t2\rISOEncoding\tUTF8\r"));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("\rSubject\tCaffè in offerta\r").toUtf8()));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("\r/body\tPerchè no?\r").toUtf8()));
    EXPECT_TRUE(bytes.contains("\r/recip\tLuca\tluca@example.org\t0\t"));
    EXPECT_FALSE(bytes.contains('\n'));

    // Converting the result again changes nothing.
    const QString again = home.path() + "/ancora.qlm";
    ASSERT_EQ(qlmIn(home, {"convert", out, again}).status, 0);
    EXPECT_EQ(readFile(again), bytes);

    EXPECT_EQ(qlmIn(home, {"convert", in}).status, 2);
}

TEST(QlmDocumentCommands, ConvertKeepsAPasswordOnlyWhereItSurvives)
{
    qlm::test::TempHome home;
    const QString in = home.path() + "/pw.qlm";
    writeFile(in, "SMTPHost\tsmtp.example.org\rPOPID\tmario\rPOPPassword\tsegreto\r");
    const QlmRun r = qlmIn(home, {"convert", in, home.path() + "/out.qlm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("password")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/out.qlm"));
}

} // namespace
