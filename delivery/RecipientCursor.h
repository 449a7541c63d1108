#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qlm {

// Where one connection stands in its recipient lines, counted from 1: the
// next line to offer, the first line of the message being built, and per
// line whether it is free, taken by this connection (locked, its message not
// yet confirmed) or settled (sent, refused, given up or another
// connection's). It does no reporting: the calls that settle lines answer
// which ones they settled, and the connection reports those.
class RecipientCursor {
public:
    // The "*" lock on a list row, shared by the connections of a run.
    class Locks {
    public:
        virtual ~Locks() = default;
        virtual bool isLocked(int row) const = 0;
        virtual void lock(int row) = 0;
    };
    // A line whose message ended without a valid reply.
    struct UnknownFate {
        int position;
        bool givenUp; // the second time: settled, never sent again
    };

    // Lines before start count as settled.
    RecipientCursor(const QStringList &lines, int start);

    int count() const { return int(m_lines.size()); }
    // The next line to offer; the lines from messageStart() to the one
    // before position() belong to the current message.
    int position() const { return m_position; }
    int messageStart() const { return m_messageStart; }
    void setMessageStart(int position) { m_messageStart = position; }
    // The line, or nothing outside 1 to count().
    QString line(int position) const;
    // The list row of a line (field 3), -1 for none.
    int rowOf(int position) const;

    bool isTaken(int position) const { return stateOf(position) == Taken; }
    bool isSettled(int position) const { return stateOf(position) == Settled; }
    int firstUnsettled() const;
    bool allSettled() const { return firstUnsettled() > count(); }
    // Whether a line from messageStart() to the one before position is taken.
    bool pendingBefore(int position) const;

    // A fresh session or transaction: back to the first line not settled.
    void restart() { m_position = m_messageStart = firstUnsettled(); }
    // Back to where a look ahead began: the lines it took stay taken, and
    // takeNext() hands them out again in the same order.
    void rewind(int position) { m_position = position; }
    // The next line this connection may take: lines settled or locked by
    // another connection are passed (the last line is taken without asking),
    // the line is locked and position() moves past it. 0 when none is left.
    int takeNext(Locks &locks);

    // Settles one line; false when it is out of range or settled already.
    bool settle(int position);
    // Settles the taken lines from messageStart() to upTo; answers them.
    std::vector<int> failPending(int upTo);
    // The message of the current lines was accepted: its taken lines are
    // settled and answered, and the next message starts at position().
    std::vector<int> acceptMessage();
    // The end of data met no valid reply: each taken line of the message
    // goes once more, and is given up (settled) the second time.
    std::vector<UnknownFate> noteUnknownFate();

private:
    enum State : char { Free, Taken, Settled };
    State stateOf(int position) const
    {
        return position >= 1 && position <= count() ? m_state[size_t(position)] : Free;
    }

    QStringList m_lines;
    int m_position = 1;
    int m_messageStart = 1;
    // Per position (index 0 and count() + 1 unused).
    std::vector<State> m_state;
    std::vector<int> m_rows;
    std::vector<char> m_unknownFate; // ends of data met without a valid reply
};

} // namespace qlm
