#pragma once

#include "delivery/PopMailbox.h"
#include "mime/BounceNotice.h"

#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>

namespace qlm {

// Reads the delivery notices waiting in a mailbox and finds the recipients
// of a list they are about. Works on any thread: the list is asked through
// `inList`, which must be safe to call from the worker.
class BounceCollector {
public:
    // Why a message in the mailbox was left alone.
    enum class Ignored {
        NotANotice,  // ordinary mail
        NotFailure,  // a delay or success notice: the address still works
        NotInList,   // the failed addresses are none of the list's
        Unreadable,  // too large, or the server would not hand it over
    };

    // A failed recipient that names a row of the list.
    struct Hit {
        QString address; // as the list holds it (the key `inList` gave)
        BounceRecipient recipient;
    };
    struct Notice {
        int number = 0; // in the mailbox, for this session
        QList<Hit> hits;
    };
    struct Result {
        bool ok = false;
        bool cancelled = false;
        QString error;
        int messages = 0;
        QList<Notice> used;
        QMap<Ignored, int> ignored;
        int removed = 0;
    };

    // The list's own form of an address (its key), or empty when no
    // recipient of the list has it.
    using ListLookup = std::function<QString(const QString &address)>;

    BounceCollector(PopMailboxAccount account, ListLookup inList) : m_account(std::move(account)), m_inList(std::move(inList)) {}

    // With removeUsed, the notices that named a recipient of the list are
    // deleted from the mailbox, and nothing else.
    Result run(bool removeUsed);

    // For a progress bar, read from any thread.
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> cancel{false};
    std::function<void(const QString &)> log;

    // Matches one notice against the list: its failed recipients by final,
    // then original address; a notice of one failure that names neither
    // falls back on the To of the message it answers.
    static QList<Hit> match(const BounceNotice &notice, const ListLookup &inList);

private:
    PopMailboxAccount m_account;
    ListLookup m_inList;
};

} // namespace qlm
