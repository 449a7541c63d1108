/*
 * Tests the rule-based junk check. The single-rule helpers cover whole-word search, dates and
 * serial numbers in a subject, and free-mail domains. Mail_Junkscope turns a Message into lines of
 * the form severity|text, each ending in \r, and findings splits those lines back apart. Most
 * messages start from quiet(), which trips no rule, and change one field so a single rule switches
 * on or off. withAddresses supplies recipients as a count plus a row accessor, the only way the
 * recipient rule reads them.
 */
#include "content/SpamRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace qlm::SpamRules {
namespace {

// A message no rule has anything to say about.
Message quiet()
{
    // Each field is chosen to pass its rule: a [News] prefix, a month name and the number 12 in
    // the subject, a body of exactly BodyLengthLimit characters, which is not reported as short, a
    // numeric group of 100, and personalised mode.
    Message m;
    m.subject = QStringLiteral("[News] Novità di Marzo 12");
    m.body = QString(BodyLengthLimit, QLatin1Char('x'));
    m.signature = QStringLiteral("Mario Rossi");
    m.smtpHost = QStringLiteral("smtp.example.com");
    m.groupText = QStringLiteral("100");
    m.from = QStringLiteral("news@example.com");
    // Personalised mode turns the To and bulk-mode rules off, so toHeader may stay empty.
    m.personalised = true;
    return m;
}

Message withAddresses(Message m, const QStringList &addresses)
{
    m.addressCount = int(addresses.size());
    // The lambda captures the list by value, so it stays valid after the caller's argument is
    // gone.
    m.address = [addresses](int row) { return addresses.at(row); };
    return m;
}

TEST(SpamRules, WholeWordTest)
{
    // A match needs the start of the text, a blank or \r before it, and a blank, \r, '.', '!' or
    // '?' right after. The end of the text does not count as "after", so a trailing word is
    // missed. A text that is exactly the word still matches. Letter case is ignored, and the
    // blanks inside a phrase must match one for one.
    const struct {
        const char *text;
        const char *word;
        bool found;
    } table[] = {
        {"free", "free", true},                    // the whole text
        {"FREE", "free", true},                    // letter case ignored
        {"free gift", "free", true},               // at the start, then a blank
        {"free!", "free", true},                   // … or ".", "!", "?"
        {"free?", "free", true},
        {"free.", "free", true},
        {"get it free now", "free", true},         // after a blank
        {"first line\rfree\rlast", "free", true},  // after a line end, before one
        {"get it free", "free", false},            // at the very end: nothing after it
        {"carefree day", "free", false},           // inside a word
        {"get it free, now", "free", false},       // a comma ends no word
        {"(free) gift", "free", false},            // nor does a bracket begin one
        {"freedom free!", "free", true},           // a later occurrence counts
        {"click here now", "click here", true},    // phrases
        {"please click  here", "click here", false},
        {"To: all", "To:", true},
        {"", "free", false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(testing::Message() << row.text << " / " << row.word);
        EXPECT_EQ(Mail_SpamCheckSingle(QString::fromUtf8(row.text), QString::fromUtf8(row.word)), row.found);
    }
}

TEST(SpamRules, DateSerialAndFreeMailTests)
{
    // Month names, and abbreviations only with their full stop, count as dates, as do numbers
    // joined by '/', '-' or '.'. Words joined by '/' do not. The serial rule takes the leading
    // number of the first numeric token, so 2.1.3 reads as 2. It accepts 1 to 99999998 only; a
    // leading minus fails, while leading zeros are skipped.
    const struct {
        const char *subject;
        bool date;
        bool serial;
    } subjects[] = {
        {"Novità di dicembre", true, false},    // a month name, any case
        {"Saldi dal 3 Gen. al 9", true, true},  // an abbreviation with its full stop
        {"Saldi di Gen", false, false},         // without it, no date
        {"Consegna 10/12/2024", true, true},    // "10/12/2024" starts with 10
        {"Orari 9-12-18", true, true},
        {"Versione 2.1.3", true, true},         // "2.1.3" is read as 2
        {"Uno/due", false, false},
        {"Numero 42", false, true},
        {"Numero 0042", false, true},
        {"Numero 0", false, false},             // 1 to 99999998 only
        {"Numero 99999998", false, true},
        {"Numero 99999999", false, false},
        {"Numero -5", false, false},
        {"2024", false, true},
        {"", false, false},
    };
    for (const auto &row : subjects) {
        SCOPED_TRACE(row.subject);
        EXPECT_EQ(Mail_SpamCheckDateinSubject(QString::fromUtf8(row.subject)), row.date);
        EXPECT_EQ(Mail_SpamCheckSerialInSubject(QString::fromUtf8(row.subject)), row.serial);
    }

    // Exactly 22 domains. The check ignores letter case but needs the whole domain, so a
    // subdomain, a truncated domain or an empty string is rejected.
    EXPECT_EQ(FreeMailDomains().size(), 22);
    for (const QString &d : FreeMailDomains())
        EXPECT_TRUE(Mail_SpamCheckAnonymousSender(d.toUpper())) << qPrintable(d);
    for (const char *d : {"example.com", "mail.gmail.com", "gmail.co", ""})
        EXPECT_FALSE(Mail_SpamCheckAnonymousSender(QString::fromUtf8(d))) << d;
}

// The shipped list: one entry a line, none empty, none twice (each would
// give its own line), and whole words of a text as the body rule needs.
TEST(SpamRules, WordListIsShippedInItsFormat)
{
    const QStringList &words = SpamWords();
    ASSERT_GE(words.size(), 200);
    QStringList seen;
    for (const QString &w : words) {
        EXPECT_FALSE(w.trimmed().isEmpty());
        EXPECT_EQ(w, w.trimmed());
        // seen holds only the earlier entries, so each word is compared with those before it and a
        // repeat is reported once.
        EXPECT_FALSE(seen.contains(w, Qt::CaseInsensitive)) << qPrintable(w);
        seen << w;
    }
    EXPECT_TRUE(words.contains(QStringLiteral("click here")));
    EXPECT_TRUE(words.contains(QStringLiteral("clicca qui")));
}

// A message that makes every rule speak: every line, its text and its place.
TEST(SpamRules, EveryRuleInOrderWithItsText)
{
    // The first and last entries of the list are used, so the body rule is shown reaching both
    // ends of it.
    const QString first = SpamWords().first();
    const QString last = SpamWords().last();
    Message m;
    // Capitals, "FREE" followed by a blank, '$', '!' and a run of three blanks each fire a subject
    // rule. With no month, no [ ] prefix and no number, the three subject advice lines follow.
    m.subject = QStringLiteral("FREE OFFER!   $");
    // Lines are joined by \r so that each listed word is followed by a blank, \r or '.', as the
    // whole-word search needs. "$$" also supplies the single '$' of the combined rules.
    m.body = first + QStringLiteral(" !!\r$$ ,000 **^^ ///////////////-online\r") +
             QStringLiteral("compliance Federal Law House Bill 4176 H.R 3113 Guarantee absolute\r") +
             QStringLiteral("more info visit ") + last + QStringLiteral(".\r");
    m.signature = last;
    // Surrounding blanks and a port do not stop the host from being judged local.
    m.smtpHost = QStringLiteral(" localhost:25 ");
    m.groupText = QStringLiteral("Tutti insieme");
    // 12345 leads the first eight characters and lies within 1 to 99999998, so the digits rule
    // fires even though letters follow, as the "7abc" edge case also shows.
    m.from = QStringLiteral("12345sales@gmail.com");
    // The padded Reply-To is still recognised as free mail, and the quoted address in the output
    // is trimmed.
    m.replyTo = QStringLiteral(" profits@libero.it ");
    // With personalised false, the To header is checked for "friend@" and the undisclosed marker,
    // and the bulk-mode line follows.
    m.toHeader = QStringLiteral("Undisclosed-Recipients:; friend@example.com");
    m.personalised = false;
    // Rows 0, 2 and 3 are reported, with their index counted from 0 as [Line:n]. "Abuse@" matches
    // in any case, while the bare "abuse" in row 4 has no '@' and is not reported.
    m = withAddresses(m, {QStringLiteral("Abuse@example.com"), QStringLiteral("mario@example.com"),
                          QStringLiteral("x@spamcop.net"), QStringLiteral("y@zen.spamhaus.org"),
                          QStringLiteral("abuse")});

    // Lines come in a fixed rule order (subject, body, signature, server, group, From, Reply-To,
    // To, recipients), not in the order the triggers appear in the text.
    const QStringList expected{
        QStringLiteral("2|Subject is capitalized"),
        QStringLiteral("2|Subject contains \"free\""),
        QStringLiteral("2|Subject contains \"$\""),
        QStringLiteral("2|Subject contains \"!\""),
        QStringLiteral("2|Subject contains a lot of white spaces"),
        QStringLiteral("0|Subject doesn't contain date or month name (e.g December 10, 2004)"),
        QStringLiteral("0|Subject doesn't start with a header like [News], [List], [In review]"),
        QStringLiteral("0|Subject doesn't contain a frequency serial number"),
        QStringLiteral("0|Body length is smaller than 5,000 characters"),
        QStringLiteral("2|Body contains \"%1\"").arg(first),
        QStringLiteral("2|Body contains \"%1\"").arg(last),
        QStringLiteral("2|Body contains \"$$\""),
        QStringLiteral("2|Body contains \"!!\""),
        QStringLiteral("2|Body contains \"**\""),
        QStringLiteral("2|Body contains \"^^\""),
        QStringLiteral("2|Body contains \"///////////////\""),
        QStringLiteral("2|Body contains \"-online\""),
        QStringLiteral("2|Body contains \",000\" AND Body contains \"!!\" AND Body contains \"$\""),
        QStringLiteral("2|Body contains \"compliance\" AND Body contains \"Federal\" AND Body contains \"Law\""),
        QStringLiteral("2|Body contains \"House Bill\" AND Body contains \"4176\""),
        QStringLiteral("2|Body contains \"H.R\" AND Body contains \"3113\""),
        QStringLiteral("2|Body contains \"Guarantee\" AND (Body contains \"satisfaction\" OR Body contains "
                       "\"absolute\")"),
        QStringLiteral("2|Body contains \"more info \" AND Body contains \"visit \" AND Body contains \"$\""),
        QStringLiteral("2|Signature contains \"%1\"").arg(last),
        QStringLiteral("0|Server is local. Check IP reverse lookup at https://mxtoolbox.com/ReverseLookup.aspx"),
        QStringLiteral("0|Group is set to: \"Tutti insieme\" - It is recommended to use a group of 250 or smaller."),
        QStringLiteral("2|First 8 characters of From are digits"),
        QStringLiteral("2|From contains \"sales@\""),
        QStringLiteral("1|From is an anonymous free address: \"12345sales@gmail.com\""),
        QStringLiteral("2|Reply-To contains \"profits@\""),
        QStringLiteral("1|Reply-To is an anonymous free address: \"profits@libero.it\""),
        QStringLiteral("2|To contains \"friend@\""),
        QStringLiteral("2|To is \"Undisclosed-Recipients:;\""),
        QStringLiteral("1|Message is set to be sent in bulk mode (Bcc)"),
        QStringLiteral("1|Current recipient list contains an e-mail address containing \"abuse@\" [Line:0]"),
        QStringLiteral("1|Current recipient list contains an e-mail address containing \"@spamcop.net\" [Line:2]"),
        QStringLiteral("1|Current recipient list contains an e-mail address containing \"@spamhaus.org\" [Line:3]"),
    };
    const QString result = Mail_Junkscope(m);
    // Every line, the last included, ends in \r, so the output equals the joined list plus one
    // more \r.
    EXPECT_TRUE(result.endsWith(QLatin1Char('\r')));
    EXPECT_EQ(result, expected.join(QLatin1Char('\r')) + QLatin1Char('\r'));
}

TEST(SpamRules, EdgeCases)
{
    // Drops the empty piece after the final \r. For an empty result, split gives one empty string,
    // which is removed too.
    const auto lines = [](const Message &m) {
        QStringList l = Mail_Junkscope(m).split(QLatin1Char('\r'));
        l.removeLast();
        return l;
    };
    const QString capital = QStringLiteral("2|Subject is capitalized");
    const QString serial = QStringLiteral("0|Subject doesn't contain a frequency serial number");
    const QString free = QStringLiteral("2|Subject contains \"free\"");
    const auto group = [](const char *text) {
        return QStringLiteral("0|Group is set to: \"%1\" - It is recommended to use a group of 250 or smaller.")
            .arg(QString::fromUtf8(text));
    };
    const QString digits = QStringLiteral("2|First 8 characters of From are digits");
    const QString bulk = QStringLiteral("1|Message is set to be sent in bulk mode (Bcc)");
    const QString undisclosed = QStringLiteral("2|To is \"Undisclosed-Recipients:;\"");
    const QString abuse =
        QStringLiteral("1|Current recipient list contains an e-mail address containing \"abuse@\" [Line:0]");

    // Each row changes one field of quiet() and names lines that must and must not appear; other
    // lines are left unchecked. Notable rows: a subject without letters is never called
    // capitalised, group 250 passes while 300 and any text are reported, and the digits rule
    // rejects 99999999 and all zeros, like the serial rule.
    const struct {
        const char *name;
        std::function<void(Message &)> change;
        QStringList present;
        QStringList absent;
    } table[] = {
        {"a capital subject with a year shouts but has a serial number",
         [](Message &m) { m.subject = QStringLiteral("OFFERTA SPECIALE 2025"); }, {capital}, {serial}},
        {"a subject without letters does not shout", [](Message &m) { m.subject = QStringLiteral("2025 - 12"); },
         {}, {capital}},
        {"\"free\" at the end is not found", [](Message &m) { m.subject = QStringLiteral("[News] 12 Marzo free"); },
         {}, {free}},
        {"\"free\" followed by \"!\" is", [](Message &m) { m.subject = QStringLiteral("[News] 12 Marzo free!"); },
         {free}, {}},
        {"all together", [](Message &m) { m.groupText = QStringLiteral("Tutti insieme"); }, {group("Tutti insieme")},
         {}},
        {"groups of 250", [](Message &m) { m.groupText = QStringLiteral("250"); }, {}, {group("250")}},
        {"groups of 300", [](Message &m) { m.groupText = QStringLiteral("300"); }, {group("300")}, {}},
        {"a short number before the @", [](Message &m) { m.from = QStringLiteral("7abc@example.com"); }, {digits}, {}},
        {"eight digits", [](Message &m) { m.from = QStringLiteral("99999998@example.com"); }, {digits}, {}},
        {"eight nines", [](Message &m) { m.from = QStringLiteral("99999999@example.com"); }, {}, {digits}},
        {"zeros only", [](Message &m) { m.from = QStringLiteral("0000abc@example.com"); }, {}, {digits}},
        {"a letter first", [](Message &m) { m.from = QStringLiteral("a7@example.com"); }, {}, {digits}},
        {"abuse in row 0",
         [](Message &m) { m = withAddresses(m, {QStringLiteral("abuse@example.com"), QStringLiteral("a@b.it")}); },
         {abuse}, {}},
        {"bulk mode", [](Message &m) { m.personalised = false; }, {undisclosed, bulk}, {}},
        {"personalised mode has no To rules",
         [](Message &m) { m.toHeader = QStringLiteral("friend@example.com"); }, {},
         {bulk, undisclosed, QStringLiteral("2|To contains \"friend@\"")}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // Every row starts from a fresh quiet(), so one row's change never leaks into the next.
        Message m = quiet();
        row.change(m);
        const QStringList got = lines(m);
        for (const QString &l : row.present)
            EXPECT_TRUE(got.contains(l)) << qPrintable(l) << "\n in: " << qPrintable(got.join('\n'));
        for (const QString &l : row.absent)
            EXPECT_FALSE(got.contains(l)) << qPrintable(l);
    }

    // Nothing to say about a quiet message; an empty subject and body still
    // get the four pieces of advice, and only those.
    EXPECT_EQ(Mail_Junkscope(quiet()), QString());
    // With subject and body empty, only the four severity-0 lines appear: no date, no [ ] header,
    // no serial number, short body.
    Message empty = quiet();
    empty.subject.clear();
    empty.body.clear();
    EXPECT_EQ(lines(empty),
              (QStringList{QStringLiteral("0|Subject doesn't contain date or month name (e.g December 10, 2004)"),
                           QStringLiteral("0|Subject doesn't start with a header like [News], [List], [In review]"),
                           serial, QStringLiteral("0|Body length is smaller than 5,000 characters")}));
}

TEST(SpamRules, FindingLinesSplitIntoSeverityAndText)
{
    // Only the text before the first '|' is the severity, so a '|' inside the text survives. A
    // line without '|' gets -1, and the final \r adds no empty entry.
    EXPECT_EQ(findings(QStringLiteral("2|Subject contains \"|\"\r0|Body\r7|Other\rno bar\r")),
              (QList<Finding>{{2, QStringLiteral("Subject contains \"|\"")},
                              {0, QStringLiteral("Body")},
                              {7, QStringLiteral("Other")},
                              {-1, QStringLiteral("no bar")}}));
    // An empty text gives no findings.
    EXPECT_TRUE(findings(QString()).isEmpty());
}

} // namespace
} // namespace qlm::SpamRules
