/*
 * Hands out recipient lines, numbered from 1, to one sending connection while other connections
 * share the same Locks, keyed by list row. Each position is Free, Taken or Settled. takeNext moves
 * m_position forward and takes the next line, and acceptMessage, failPending and noteUnknownFate
 * settle the Taken lines of the message that began at m_messageStart.
 */
#include "delivery/RecipientCursor.h"

#include "content/MailRules.h"

#include <QtGlobal>

namespace qlm {

namespace {

// Field 3 of a recipient line is its list row; a line that is no list row
// says -1 or has none.
int rowField(const QString &line)
{
    bool ok = false;
    const int row = MailRules::recipientField(line, 3).toInt(&ok);
    return ok ? row : -1;
}

} // namespace

RecipientCursor::RecipientCursor(const QStringList &lines, int start)
    : m_lines(lines), m_position(qMax(1, start)), m_messageStart(m_position)
{
    // The vectors are indexed by position, so slot 0 is unused.
    const size_t lineSlots = size_t(lines.size()) + 2;
    m_state.assign(lineSlots, Free);
    m_rows.assign(lineSlots, -1);
    m_unknownFate.assign(lineSlots, 0);
    for (int p = 1; p <= count(); ++p)
        m_rows[size_t(p)] = rowField(m_lines.at(p - 1));
    // Lines before start count as done: with start 3, positions 1 and 2 are Settled.
    for (int p = 1; p < m_position && p <= count(); ++p)
        m_state[size_t(p)] = Settled;
}

QString RecipientCursor::line(int position) const
{
    return position >= 1 && position <= count() ? m_lines.at(position - 1) : QString();
}

int RecipientCursor::rowOf(int position) const
{
    return position >= 1 && size_t(position) < m_rows.size() ? m_rows[size_t(position)] : -1;
}

int RecipientCursor::firstUnsettled() const
{
    int p = 1;
    while (p <= count() && m_state[size_t(p)] == Settled)
        ++p;
    return p;
}

bool RecipientCursor::pendingBefore(int position) const
{
    for (int p = m_messageStart; p < position && p <= count(); ++p)
        if (p >= 1 && m_state[size_t(p)] == Taken)
            return true;
    return false;
}

int RecipientCursor::takeNext(Locks &locks)
{
    const int n = count();
    int &p = m_position;
    while (p <= n && m_state[size_t(p)] == Settled)
        ++p;
    if (n < p)
        return 0;
    while (p != n) {
        if (m_state[size_t(p)] == Taken)
            break; // taken by this connection before a reconnect
        if (m_state[size_t(p)] == Free) {
            const int row = rowOf(p);
            if (!locks.isLocked(row)) {
                locks.lock(row);
                m_state[size_t(p)] = Taken;
                break;
            }
            m_state[size_t(p)] = Settled; // another connection has it
        }
        ++p;
    }
    if (p == n && m_state[size_t(p)] == Settled) {
        ++p;
        return 0;
    }
    if (m_state[size_t(p)] == Free) {
        locks.lock(rowOf(p));
        m_state[size_t(p)] = Taken;
    }
    return p++;
}

bool RecipientCursor::settle(int position)
{
    // Returns false for positions out of range or already settled, so the lists below never hold a
    // position twice.
    if (position < 1 || position > count() || m_state[size_t(position)] == Settled)
        return false;
    m_state[size_t(position)] = Settled;
    return true;
}

std::vector<int> RecipientCursor::failPending(int upTo)
{
    std::vector<int> settled;
    for (int p = qMax(1, m_messageStart); p <= upTo && p <= count(); ++p)
        if (m_state[size_t(p)] == Taken && settle(p))
            settled.push_back(p);
    return settled;
}

std::vector<int> RecipientCursor::acceptMessage()
{
    std::vector<int> settled;
    for (int q = qMax(1, m_messageStart); q < m_position && q <= count(); ++q)
        if (m_state[size_t(q)] == Taken && settle(q))
            settled.push_back(q);
    m_messageStart = m_position;
    return settled;
}

std::vector<RecipientCursor::UnknownFate> RecipientCursor::noteUnknownFate()
{
    std::vector<UnknownFate> noted;
    for (int q = qMax(1, m_messageStart); q < m_position && q <= count(); ++q) {
        if (m_state[size_t(q)] != Taken)
            continue;
        // A first unknown outcome leaves the line Taken, to be tried again; the second settles it
        // as given up.
        const bool givenUp = ++m_unknownFate[size_t(q)] >= 2;
        if (givenUp)
            m_state[size_t(q)] = Settled;
        noted.push_back({q, givenUp});
    }
    return noted;
}

} // namespace qlm
