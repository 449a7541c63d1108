#include "recipients/AddressIndex.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <random>

using qlm::AddressIndex;

namespace {

TEST(RecipientAddressIndex, FoldsLetterCaseAsQStringDoes)
{
    struct Case {
        const char16_t *a;
        const char16_t *b;
        bool same;
    };
    const Case cases[] = {
        {u"Mario@Example.ORG", u"mario@example.org", true},
        {u"\u00c9cole@x.fr", u"\u00e9cole@x.fr", true},
        {u"stra\u00dfe@x.de", u"strasse@x.de", false},
        {u"\u00b5@x", u"\u03bc@x", true}, // a Latin-1 letter that folds outside Latin-1
        {u"\u03a3\u039f\u03a6\u0399\u0391@x.gr", u"\u03c3\u03bf\u03c6\u03b9\u03b1@x.gr", true},
        {u"\u0130@x", u"i@x", false},
        {u"", u"", true},
        {u"a@x", u"a@x ", false},
        {u"a@x", u"", false},
        // The letters' neighbours stay as they are, eight bytes at a time too.
        {u"@AZ[`az{@AZ[`az{.ORG", u"@az[`az{@az[`az{.org", true},
        {u"@@@@[[[[", u"````{{{{", false},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        SCOPED_TRACE(a.toStdString() + " / " + b.toStdString());
        AddressIndex index;
        EXPECT_TRUE(index.insert(a));
        EXPECT_EQ(index.hasKey(b), c.same);
        EXPECT_EQ(index.insert(b), !c.same);
        EXPECT_EQ(index.count(), c.same ? 1 : 2);

        AddressIndex fromBytes;
        fromBytes.addUtf8(a.toUtf8());
        fromBytes.addUtf8(b.toUtf8());
        EXPECT_EQ(fromBytes.count(), c.same ? 1 : 2);
        EXPECT_FALSE(fromBytes.insert(a));
        EXPECT_FALSE(fromBytes.insert(b));
    }
}

TEST(RecipientAddressIndex, BytesAreDecodedAsQStringDecodesThem)
{
    for (const QByteArray &bytes : {QByteArray("\xef\xbb\xbf" "A@x"), QByteArray("\xff@x"), QByteArray("cut\xc3"),
                                    QByteArray("Z\xc3\x96" "E@x"), QByteArray("nul\0in", 6)}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        AddressIndex index;
        index.addUtf8(bytes);
        EXPECT_TRUE(index.hasKey(QString::fromUtf8(bytes)));
        EXPECT_FALSE(index.insert(QString::fromUtf8(bytes).toUpper()));
        EXPECT_EQ(index.count(), 1);
    }
}

// A large burst of waiting addresses settles in one step while the table
// grows beside the sorting, or on a thread of its own while the caller goes
// on: the keys already held keep their place, the duplicates (among the
// burst, and with the held keys) count once, and whatever is asked next
// waits for the settling.
TEST(RecipientAddressIndex, ALargeBurstSettlesIntoAGrowingTable)
{
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        AddressIndex index;
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(index.insert(QStringLiteral("held%1@example.org").arg(i)));
        index.remove(QStringLiteral("held100@example.org"));
        constexpr int burst = 150000;
        for (int i = 0; i < burst; ++i)
            index.addUtf8(i % 50 == 0 ? "HELD" + QByteArray::number(i % 3000) + "@example.org"
                                      : "User" + QByteArray::number(i % 120000) + "@Example.org");
        if (background) {
            index.settleInBackground();
            // Asked at once: the answer waits for the thread.
            EXPECT_FALSE(index.insert(QStringLiteral("user1@example.org")));
            index.settleInBackground(); // nothing left to settle
        }
        // The users whose number is no multiple of 50 (120,000 less 2,400),
        // and every held key, held100 back from the burst.
        EXPECT_EQ(index.count(), 117600 + 3000);
        for (int i = 0; i < 3000; ++i)
            ASSERT_FALSE(index.insert(QStringLiteral("Held%1@EXAMPLE.org").arg(i))) << i;
        for (int k = 0; k < 120000; k += 7)
            ASSERT_EQ(index.hasKey(QStringLiteral("user%1@example.org").arg(k)), k % 50 != 0) << k;
        // A burst settling when the index goes away is waited for.
        AddressIndex dropped;
        for (int i = 0; i < burst; ++i)
            dropped.addUtf8("x" + QByteArray::number(i) + "@example.org");
        dropped.settleInBackground();
    }
}

// Random inserts, lookups and removals in bursts, checked against a set of
// folded keys: growth, batched adds (duplicates among them), probe runs
// closed up after removals, the text block compacted, and the keys of
// another index taken over whole.
TEST(RecipientAddressIndex, AgreesWithASetUnderManyChanges)
{
    std::mt19937 random(7);
    QStringList pool;
    for (int i = 0; i < 6000; ++i) {
        QString s = QStringLiteral("User%1@Example.org").arg(i);
        if (i % 7 == 0)
            s.prepend(QStringLiteral("\u00c9"));
        if (i % 11 == 0)
            s.prepend(QStringLiteral("\u0141"));
        if (i % 13 == 0)
            s = QString(i % 40, u'q');
        pool << s;
    }
    auto pick = [&] { return pool[int(random() % pool.size())]; };

    AddressIndex index;
    QSet<QString> model;
    for (int round = 0; round < 15; ++round) {
        const int kind = round % 5;
        if (kind == 4) {
            // Settled, waiting and removed keys, some the index holds too.
            AddressIndex other;
            QSet<QString> theirs;
            for (int op = 0; op < 3000; ++op) {
                const QString a = pick();
                if (op % 3 == 0)
                    other.insert(a);
                else
                    other.addUtf8(a.toUtf8());
                theirs.insert(a.toCaseFolded());
                if (op == 1500) {
                    other.remove(a);
                    theirs.remove(a.toCaseFolded());
                }
            }
            index.adopt(std::move(other));
            model.unite(theirs);
            EXPECT_EQ(other.count(), 0);
            ASSERT_EQ(index.count(), model.size()) << "round " << round;
            continue;
        }
        for (int op = 0; op < 4000; ++op) {
            const QString a = pick();
            const QString key = a.toCaseFolded();
            const QString asked = random() % 2 ? a.toUpper() : a;
            if (kind == 0) {
                EXPECT_EQ(index.insert(asked), !model.contains(key));
                model.insert(key);
            } else if (kind == 1) {
                index.addUtf8(asked.toUtf8());
                model.insert(key);
            } else if (kind == 2) {
                index.remove(asked);
                model.remove(key);
            } else {
                ASSERT_EQ(index.hasKey(asked), model.contains(key)) << round << " " << a.toStdString();
            }
        }
        ASSERT_EQ(index.count(), model.size()) << "round " << round;
    }
    for (const QString &a : pool)
        ASSERT_EQ(index.hasKey(a), model.contains(a.toCaseFolded())) << a.toStdString();

    index.clear();
    EXPECT_EQ(index.count(), 0);
    EXPECT_FALSE(index.hasKey(pool[1]));
    index.reserve(100000);
    EXPECT_TRUE(index.insert(pool[1]));
    EXPECT_EQ(index.count(), 1);
}

} // namespace
