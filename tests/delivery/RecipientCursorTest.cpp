// A connection's place in its recipient lines, without sockets: which line
// it takes next, what it settles, where a new session resumes.
#include "delivery/RecipientCursor.h"

#include <gtest/gtest.h>

#include <set>

using namespace qlm;

namespace {

// The "*" locks of a run: rows other connections hold, and the rows this one
// locks, in order.
class FakeLocks : public RecipientCursor::Locks {
public:
    // Starts with the rows other connections hold. lock adds to the same set, so a row this cursor
    // locked also reads as locked afterwards.
    explicit FakeLocks(std::set<int> elsewhere) : m_locked(std::move(elsewhere)) {}
    bool isLocked(int row) const override { return m_locked.count(row) > 0; }
    void lock(int row) override
    {
        m_locked.insert(row);
        // taken keeps this cursor's locks in order; it is compared with the case's locked column.
        taken << QString::number(row);
    }
    QStringList taken;

private:
    std::set<int> m_locked;
};

// Formats positions as [1,2]; an empty list gives [].
QString list(const std::vector<int> &positions)
{
    QStringList out;
    for (int p : positions)
        out << QString::number(p);
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Runs the steps, separated by blanks: take, accept, unknown, restart,
// fail:N (failPending up to N), refuse:N (settle N), pending:N
// (pendingBefore N). Answers what each step answered.
QString run(RecipientCursor &cursor, FakeLocks &locks, const QString &steps)
{
    QStringList answers;
    // A step without ':' has an empty second section, and toInt gives 0, so n is 0 for it.
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const int n = step.section(QLatin1Char(':'), 1, 1).toInt();
        if (op == QLatin1String("take")) {
            // takeNext answers the line's position, or 0 when there is nothing left to take.
            answers << QString::number(cursor.takeNext(locks));
        } else if (op == QLatin1String("accept")) {
            answers << list(cursor.acceptMessage());
        } else if (op == QLatin1String("fail")) {
            answers << list(cursor.failPending(n));
        } else if (op == QLatin1String("refuse")) {
            answers << (cursor.settle(n) ? "y" : "n");
        } else if (op == QLatin1String("pending")) {
            answers << (cursor.pendingBefore(n) ? "y" : "n");
        } else if (op == QLatin1String("restart")) {
            cursor.restart();
        } else if (op == QLatin1String("unknown")) {
            QStringList fates;
            for (const RecipientCursor::UnknownFate &f : cursor.noteUnknownFate())
                fates << QString::number(f.position) + (f.givenUp ? "x" : "+");
            answers << QLatin1Char('[') + fates.join(QLatin1Char(',')) + QLatin1Char(']');
        } else {
            // An unknown step fails the test, but the remaining steps still run.
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }
    return answers.join(QLatin1Char(' '));
}

// Per line: . free, t taken, s settled.
QString states(const RecipientCursor &cursor)
{
    QString out;
    for (int p = 1; p <= cursor.count(); ++p)
        out += cursor.isSettled(p) ? 's' : cursor.isTaken(p) ? 't' : '.';
    return out;
}

// Each case builds its lines and runs its steps against a fresh cursor and fake locks. It then
// checks the answers, the rows locked in order, each line's state and the three positions.
TEST(RecipientCursor, StepsSettleAndResumeWhereTheyShould)
{
    struct Case {
        const char *name;
        int lines; // line p is list row 10 + p
        int start;
        std::set<int> lockedElsewhere;
        const char *steps;
        const char *answers;
        const char *locked; // rows this connection locked
        const char *states;
        int position, messageStart, firstUnsettled;
    };
    // In the first case, take answers 1 and then 2. accept settles both and answers [1,2], and the
    // last take finds nothing and answers 0. Rows 11 and 12 were locked, both lines are s, and
    // position, messageStart and firstUnsettled are all 3.
    const Case cases[] = {
        {"two recipients, one message", 2, 1, {}, "take take accept take", "1 2 [1,2] 0", "11 12", "ss", 3, 3, 3},
        {"a later start passes the lines before it", 4, 3, {}, "take", "3", "13", "sst.", 4, 3, 3},
        {"a start of 0 counts as 1", 1, 0, {}, "take", "1", "11", "t", 2, 1, 1},
        {"no lines: nothing to take", 0, 1, {}, "take", "0", "", "", 1, 1, 1},
        {"rows another connection holds are passed and count as settled", 4, 1, {11, 12}, "take", "3", "13", "sst.",
         4, 1, 3},
        {"the last line is taken without asking", 3, 1, {12, 13}, "take take", "1 3", "11 13", "tst", 4, 1, 1},
        {"a settled last line ends the search", 2, 1, {11}, "refuse:2 take", "y 0", "", "ss", 3, 1, 3},
        {"a new session takes its own lines again without locking", 3, 1, {}, "take take restart take take",
         "1 2 1 2", "11 12", "tt.", 3, 1, 1},
        {"a new session skips what was confirmed", 3, 1, {}, "take accept take restart", "1 [1] 2", "11 12", "st.",
         2, 2, 2},
        {"a refused recipient is not sent", 3, 1, {}, "take take refuse:1 accept", "1 2 y [2]", "11 12", "ss.", 3, 3,
         3},
        {"a line is settled once", 2, 1, {}, "take refuse:1 refuse:1 refuse:0 refuse:3", "1 y n n n", "11", "s.", 2,
         1, 2},
        {"failing the pending lines up to a point", 3, 1, {}, "take take take fail:2", "1 2 3 [1,2]", "11 12 13",
         "sst", 4, 1, 3},
        {"pending lines before a refused last recipient", 3, 1, {}, "take take refuse:2 pending:2 pending:1",
         "1 2 y y n", "11 12", "ts.", 3, 1, 1},
        {"no reply to the end of data: once more, then given up", 2, 1, {},
         "take take unknown restart take take unknown", "1 2 [1+,2+] 1 2 [1x,2x]", "11 12", "ss", 3, 1, 3},
        {"an unknown fate counts per line", 2, 1, {}, "take unknown restart take take unknown",
         "1 [1+] 1 2 [1x,2+]", "11 12", "st", 3, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (int p = 1; p <= c.lines; ++p)
            lines << QStringLiteral("Nome%1\tr%1@example.org\t%2\tCognome").arg(p).arg(10 + p);
        RecipientCursor cursor(lines, c.start);
        FakeLocks locks(c.lockedElsewhere);
        EXPECT_EQ(run(cursor, locks, QString::fromUtf8(c.steps)), QString::fromUtf8(c.answers));
        EXPECT_EQ(locks.taken.join(QLatin1Char(' ')), QString::fromUtf8(c.locked));
        EXPECT_EQ(states(cursor), QString::fromUtf8(c.states));
        EXPECT_EQ(cursor.position(), c.position);
        EXPECT_EQ(cursor.messageStart(), c.messageStart);
        EXPECT_EQ(cursor.firstUnsettled(), c.firstUnsettled);
        // allSettled must hold exactly when firstUnsettled is past the last line, as 3 > 2 in the
        // first case.
        EXPECT_EQ(cursor.allSettled(), c.firstUnsettled > c.lines);
    }
}

// The third tab field is the row. A missing, empty or non-numeric field gives -1, as does a field
// that holds -1 itself.
TEST(RecipientCursor, RowIsTheThirdFieldOfTheLine)
{
    const struct {
        const char *line;
        int row;
    } cases[] = {
        {"Anna\ta@example.org\t7\tRossi", 7},
        {"Anna\ta@example.org\t42", 42},
        {"Report\tcapo@example.org\t-1", -1},
        {"Anna\ta@example.org", -1},
        {"Anna\ta@example.org\t\t3", -1},
        {"Anna\ta@example.org\tsette\t", -1},
        {"", -1},
    };
    QStringList lines;
    for (const auto &c : cases)
        lines << QString::fromUtf8(c.line);
    const RecipientCursor cursor(lines, 1);
    for (int p = 1; p <= cursor.count(); ++p) {
        // Positions count from 1, so position p maps to cases[p - 1].
        EXPECT_EQ(cursor.rowOf(p), cases[p - 1].row) << cases[p - 1].line;
        EXPECT_EQ(cursor.line(p), lines.at(p - 1));
    }
    // Positions 0 and count + 1 lie outside the lines: they give row -1 and an empty line.
    EXPECT_EQ(cursor.rowOf(0), -1);
    EXPECT_EQ(cursor.rowOf(cursor.count() + 1), -1);
    EXPECT_EQ(cursor.line(0), QString());
    EXPECT_EQ(cursor.line(cursor.count() + 1), QString());
}

} // namespace
