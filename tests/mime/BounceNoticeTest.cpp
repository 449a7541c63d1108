// Delivery notices taken apart: the ones a real mail server wrote (kept in
// tests/fixtures/bounces), the common plain-text forms, and what must never
// be taken for a notice.
#include "mime/BounceNotice.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qlm {
namespace {

// Reads a file from the bounces folder. A file that cannot be opened fails the current test, but
// an empty array is returned so the later checks still run.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(QLM_TEST_FIXTURES "/bounces/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// One fixture and what readBounceNotice should find in it, with recipients in the order the reader
// returns them.
struct Expected {
    const char *file;
    BounceNotice::Form form;
    // "address|original|action|status|words in the diagnostic", one a recipient
    std::vector<const char *> recipients;
    // The To address and Message-ID of the message the notice answers.
    const char *answeredTo;
    const char *answeredMessageId;
};

// Parameterised fixture: ReadAsTheServerWroteThem runs once for each Expected value.
class ServerNotices : public testing::TestWithParam<Expected> {};

TEST_P(ServerNotices, ReadAsTheServerWroteThem)
{
    const Expected &e = GetParam();
    const BounceNotice n = readBounceNotice(fixture(e.file));
    EXPECT_EQ(n.form, e.form);
    // ASSERT stops the test before any indexing if the counts differ.
    ASSERT_EQ(n.recipients.size(), qsizetype(e.recipients.size()));
    for (size_t i = 0; i < e.recipients.size(); ++i) {
        // The five '|' fields: final address, original recipient, action, status code, and a part
        // of the diagnostic.
        const QStringList want = QString::fromUtf8(e.recipients[i]).split(QLatin1Char('|'));
        const BounceRecipient &r = n.recipients[qsizetype(i)];
        EXPECT_EQ(r.address, want[0]);
        EXPECT_EQ(r.original, want[1]);
        EXPECT_EQ(r.action, want[2]);
        EXPECT_EQ(r.status, want[3]);
        // The diagnostic only has to contain the given part, not equal it.
        EXPECT_TRUE(r.diagnostic.contains(want[4])) << r.diagnostic.toStdString();
        // Folded lines come back as one.
        EXPECT_FALSE(r.diagnostic.contains(QLatin1Char('\n')));
    }
    EXPECT_EQ(n.answeredTo, QString::fromUtf8(e.answeredTo));
    EXPECT_EQ(n.answeredMessageId, QString::fromUtf8(e.answeredMessageId));
}

// Five notices written by a mail server, all in report form. The delayed one shows that a report
// can carry a non-failure action with a 4.x.x status. In the second, the original recipient keeps
// its own case while the final address is lower case.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ServerNotices,
    testing::Values(
        Expected{"remote-refused.eml", BounceNotice::Report,
                 {"dead.rossi@list.example|dead.rossi@list.example|failed|5.1.1|550 5.1.1 <dead.rossi@list.example>: "
                  "Recipient address rejected: User unknown in virtual mailbox table"},
                 "dead.rossi@list.example", "<1215.ABCDEFGH@bounce.test>"},
        // The original recipient differs from the final one; only the headers came back.
        Expected{"remote-full-orcpt-headers-only.eml", BounceNotice::Report,
                 {"full.bianchi@list.example|Anna.Bianchi@List.Example|failed|5.2.2|Mailbox full"},
                 "full.bianchi@list.example", "<1215.BCDEFGHI@bounce.test>"},
        Expected{"local-unknown-user.eml", BounceNotice::Report,
                 {"nessuno@bounce.test|nessuno@bounce.test|failed|5.1.1|unknown user: \"nessuno@bounce.test\""},
                 "nessuno@bounce.test", "<1215.DEFGHIJK@bounce.test>"},
        // One notice for two refused recipients of one message; its To names neither.
        Expected{"two-refused-one-delivered.eml", BounceNotice::Report,
                 {"dead.due@list.example|dead.due@list.example|failed|5.1.1|dead.due@list.example",
                  "dead.uno@list.example|dead.uno@list.example|failed|5.1.1|dead.uno@list.example"},
                 "soci@list.example", "<1215.EFGHIJKL@bounce.test>"},
        Expected{"delayed.eml", BounceNotice::Report,
                 {"slow.verdi@list.example|slow.verdi@list.example|delayed|4.2.0|Greylisted, try again later"},
                 "slow.verdi@list.example", "<1215.CDEFGHIJ@bounce.test>"}));

TEST(BounceNotice, OnlyFailuresArePermanent)
{
    // failures() keeps only permanent failures: the delayed recipient does not count, and two
    // refused recipients of one message count as two.
    EXPECT_EQ(readBounceNotice(fixture("remote-refused.eml")).failures().size(), 1);
    EXPECT_EQ(readBounceNotice(fixture("two-refused-one-delivered.eml")).failures().size(), 2);
    EXPECT_TRUE(readBounceNotice(fixture("delayed.eml")).failures().isEmpty());
}

// The plain-text forms some servers send instead of a report.
TEST(BounceNotice, PlainTextForms)
{
    // Each case gives a raw message and which addresses should come out as permanent failures and
    // which as delayed.
    struct Case {
        const char *name;
        QByteArray message;
        QStringList failed;         // addresses with a permanent failure
        QStringList delayed;        // addresses that may still get it
        const char *diagnosticPart; // in the first recipient's diagnostic
        const char *answeredTo;
    } cases[] = {
        {"bracketed address and reason",
         "From: MAILER-DAEMON@mx.example.net\r\nTo: news@example.com\r\nSubject: failure notice\r\n\r\n"
         "Hi. This is the delivery program at mx.example.net.\r\n"
         "I'm afraid I wasn't able to deliver your message to the following addresses.\r\n"
         "This is a permanent error; I've given up. Sorry it didn't work out.\r\n\r\n"
         "<gone@example.net>:\r\nSorry, no mailbox here by that name. (#5.1.1)\r\n\r\n"
         "--- Below this line is a copy of the message.\r\n\r\n"
         "From: news@example.com\r\nTo: Gone <gone@example.net>\r\nMessage-Id: <1.AAAA@example.com>\r\n"
         "Subject: hi\r\n\r\nbody\r\n",
         {"gone@example.net"}, {}, "no mailbox here by that name", "gone@example.net"},
        {"failed-recipients header and indented addresses",
         "From: Mail Delivery System <Mailer-Daemon@relay.example.org>\r\nTo: news@example.com\r\n"
         "X-Failed-Recipients: lost@example.org\r\nSubject: Mail delivery failed: returning message to sender\r\n\r\n"
         "This message was created automatically by mail delivery software.\r\n\r\n"
         "A message that you sent could not be delivered to one or more of its\r\n"
         "recipients. This is a permanent error. The following address(es) failed:\r\n\r\n"
         "  lost@example.org\r\n    SMTP error from remote mail server after RCPT TO:<lost@example.org>:\r\n"
         "    550 5.1.1 User unknown\r\n\r\n"
         "------ This is a copy of the message, including all the headers. ------\r\n\r\n"
         "To: lost@example.org\r\nMessage-Id: <2.BBBB@example.com>\r\n\r\nbody\r\n",
         {"lost@example.org"}, {}, "550 5.1.1 User unknown", "lost@example.org"},
        {"a temporary code is no failure",
         "From: postmaster@mx.example.net\r\nSubject: Delivery delayed\r\n\r\n"
         "<later@example.net>:\r\n451 4.4.1 Connection timed out, will retry\r\n",
         {}, {"later@example.net"}, "451 4.4.1", ""},
        {"quoted-printable body of a daemon",
         "From: MAILER-DAEMON@mx.example.net\r\nSubject: Undeliverable\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
         "<lontano@example.net>: casella inesistente, recapito non riuscito =E2=80=94 550 5.1=\r\n.1\r\n",
         {"lontano@example.net"}, {}, "casella inesistente, recapito non riuscito \xE2\x80\x94 550 5.1.1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must be read as plain text, not as a report.
        const BounceNotice n = readBounceNotice(c.message);
        EXPECT_EQ(n.form, BounceNotice::PlainText);
        QStringList failed, delayed;
        for (const BounceRecipient &r : n.recipients)
            (r.permanent() ? failed : delayed) << r.address;
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(delayed, c.delayed);
        // ASSERT, so first() is never called on an empty list.
        ASSERT_FALSE(n.recipients.isEmpty());
        // In the quoted-printable case, the soft break '=' CR LF must be removed so '5.1' and '.1'
        // join as '5.1.1', and the =XX escapes must decode to the UTF-8 bytes in the expected
        // text.
        EXPECT_TRUE(n.recipients.first().diagnostic.contains(QString::fromUtf8(c.diagnosticPart)))
            << n.recipients.first().diagnostic.toStdString();
        // Empty when the notice carries no copy of the original message, as in the last two cases.
        EXPECT_EQ(n.answeredTo, QString::fromUtf8(c.answeredTo));
    }
}

// Ordinary mail, and messages that only look like notices, are never read as
// one; broken or hostile input never crashes the reader.
TEST(BounceNotice, WhatIsNoNotice)
{
    // Builds 200 nested multipart headers, each with its own boundary, ending in a delivery-status
    // part; reading it must end without any failure entries.
    const QByteArray deep = [] {
        QByteArray m;
        for (int i = 0; i < 200; ++i)
            m += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b" +
                 QByteArray::number(i) + "\r\n";
        return m + "Content-Type: message/delivery-status\r\n\r\nFinal-Recipient: rfc822; x@example.com\r\n";
    }();
    // Each case is ordinary or malformed mail. The test requires only that no failure is reported,
    // so a crash or a false failure both fail it. The binary case passes its length explicitly
    // because its bytes start with a NUL.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"a reply from a person", "From: Anna <anna@example.org>\r\nSubject: Re: Novita\r\n\r\n"
                                  "<anna@example.org>: grazie, ricevuto!\r\n"},
        {"an indented address in a newsletter", "From: news@example.org\r\nSubject: Contatti\r\n\r\n"
                                                "Scrivete a:\r\n   info@example.org\r\n"},
        {"a forwarded message", "From: anna@example.org\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n"
                                "--x\r\nContent-Type: message/rfc822\r\n\r\nTo: bob@example.org\r\n\r\nhi\r\n--x--\r\n"},
        {"empty", ""},
        {"no headers", "\r\n\r\n\r\n"},
        {"a report cut before its boundary closes",
         "From: MAILER-DAEMON@x\r\nContent-Type: multipart/report; report-type=delivery-status; boundary=\"q\"\r\n\r\n"
         "--q\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; x\r\n\r\nFinal-Recip"},
        {"nesting without end", deep},
        {"binary noise", QByteArray("\x00\xff\r\n:\r\n \r\n\t:\x01", 12)},
    };
    for (const auto &[name, message] : cases) {
        SCOPED_TRACE(name);
        const BounceNotice n = readBounceNotice(message);
        // Only failures() is checked: the form may vary, but nothing here may give a permanent
        // failure.
        EXPECT_TRUE(n.failures().isEmpty());
    }
}

// A report whose status part is base64: read the same as a plain one.
TEST(BounceNotice, EncodedStatusPart)
{
    // The status part before encoding: an address in angle brackets with mixed case, and a
    // diagnostic with an 'smtp;' type prefix.
    const QByteArray status = "Reporting-MTA: dns; mx.example.net\r\n\r\n"
                              "Final-Recipient: rfc822;<Caps@Example.NET>\r\nAction: failed\r\nStatus: 5.7.1\r\n"
                              "Diagnostic-Code: smtp;550 5.7.1 refused by policy\r\n";
    // The report sits inside a multipart/mixed part, and its boundary contains a space, is quoted
    // and is set on a folded continuation line.
    const QByteArray message =
        "From: MAILER-DAEMON@mx.example.net\r\nContent-Type: multipart/mixed; boundary=outer\r\n\r\n"
        "--outer\r\nContent-Type: multipart/report; report-type=delivery-status;\r\n boundary=\"inner one\"\r\n\r\n"
        "--inner one\r\nContent-Type: text/plain\r\n\r\nsorry\r\n"
        "--inner one\r\nContent-Type: message/delivery-status\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        status.toBase64() + "\r\n--inner one--\r\n--outer--\r\n";
    const BounceNotice n = readBounceNotice(message);
    ASSERT_EQ(n.form, BounceNotice::Report);
    ASSERT_EQ(n.failures().size(), 1);
    // The angle brackets are removed and the address keeps its case.
    EXPECT_EQ(n.recipients[0].address, QStringLiteral("Caps@Example.NET"));
    EXPECT_EQ(n.recipients[0].status, QStringLiteral("5.7.1"));
    // The 'smtp;' type prefix is dropped from the diagnostic.
    EXPECT_EQ(n.recipients[0].diagnostic, QStringLiteral("550 5.7.1 refused by policy"));
}

} // namespace
} // namespace qlm
