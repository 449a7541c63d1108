/*
 * Reads a POP3 mailbox for bounce notices and ties each failed recipient to a list entry. run
 * opens and lists the mailbox, then fetches each message in turn, counting the ones it cannot use
 * under ignored and keeping, for the rest, the message number with the keys match found. total and
 * done track progress, and cancel is checked before each message. Used messages are deleted
 * afterwards when asked.
 */
#include "delivery/BounceCollector.h"

namespace qlm {

QList<BounceCollector::Hit> BounceCollector::match(const BounceNotice &notice, const ListLookup &inList)
{
    QList<Hit> hits;
    const QList<BounceRecipient> failures = notice.failures();
    for (const BounceRecipient &r : failures) {
        // The failed address is tried first, then the address originally given for it; answeredTo
        // is tried only when the notice names exactly one failure, as it could belong to any of
        // several.
        QString key = inList(r.address);
        if (key.isEmpty() && !r.original.isEmpty())
            key = inList(r.original);
        if (key.isEmpty() && failures.size() == 1 && !notice.answeredTo.isEmpty())
            key = inList(notice.answeredTo);
        if (!key.isEmpty())
            hits.append({key, r});
    }
    return hits;
}

BounceCollector::Result BounceCollector::run(bool removeUsed)
{
    Result result;
    PopMailbox mailbox(m_account);
    mailbox.log = log;
    if (!mailbox.open()) {
        result.error = mailbox.error();
        return result;
    }
    const std::optional<QList<PopMailbox::Item>> items = mailbox.list();
    if (!items) {
        result.error = mailbox.error();
        return result;
    }
    total = int(items->size());
    for (const PopMailbox::Item &item : *items) {
        if (cancel) {
            result.cancelled = true;
            break;
        }
        ++result.messages;
        // Messages over MaxMessageSize count as unreadable without being fetched.
        if (item.size > PopMailbox::MaxMessageSize) {
            ++result.ignored[Ignored::Unreadable];
            ++done;
            continue;
        }
        const std::optional<QByteArray> raw = mailbox.retrieve(item.number);
        if (!raw) {
            // A refused RETR leaves the session usable; a lost one does not.
            if (mailbox.error().startsWith(QLatin1String("Il server POP3 risponde"))) {
                // Errors starting with that text only skip this message; any other failed RETR
                // ends the run with that error.
                ++result.ignored[Ignored::Unreadable];
                ++done;
                continue;
            }
            result.error = mailbox.error();
            return result;
        }
        const BounceNotice notice = readBounceNotice(*raw);
        ++done;
        if (notice.form == BounceNotice::NotANotice) {
            ++result.ignored[Ignored::NotANotice];
            continue;
        }
        if (notice.failures().isEmpty()) {
            ++result.ignored[Ignored::NotFailure];
            continue;
        }
        // The message number is kept for the deletion pass.
        Notice used{item.number, match(notice, m_inList)};
        if (used.hits.isEmpty()) {
            ++result.ignored[Ignored::NotInList];
            continue;
        }
        result.used.append(used);
    }
    // A cancelled session deletes nothing: QUIT is what commits DELE.
    if (removeUsed && !result.cancelled) {
        for (const Notice &n : std::as_const(result.used)) {
            if (!mailbox.remove(n.number)) {
                result.error = mailbox.error();
                return result;
            }
            ++result.removed;
        }
    }
    if (!result.cancelled && !mailbox.quit()) {
        result.error = mailbox.error();
        // A failed QUIT means the DELEs were never committed, so no message counts as removed.
        result.removed = 0;
        return result;
    }
    // A cancelled run sends no QUIT and reports ok as false, though its counts and used notices
    // are filled in.
    result.ok = !result.cancelled;
    return result;
}

} // namespace qlm
