#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qlm {

// What a delivery notice says about one recipient of the message it answers.
struct BounceRecipient {
    QString address;    // the final recipient, else the original one
    QString original;   // the original recipient, when the notice gives it
    QString action;     // "failed", "delayed", "delivered", "relayed", "expanded"
    QString status;     // the enhanced status code, e.g. "5.1.1"
    QString diagnostic; // the remote server's words, on one line

    // The address is dead: the notice says it failed (a status of class 4
    // says it may still arrive).
    bool permanent() const;
};

// A message read from the sender's mailbox, taken apart as a delivery notice.
struct BounceNotice {
    enum Form {
        NotANotice, // ordinary mail
        Report,     // multipart/report; report-type=delivery-status
        PlainText,  // one of the common plain-text notices
    };
    Form form = NotANotice;
    QList<BounceRecipient> recipients;
    // From the copy (or the headers) of the message it answers.
    QString answeredTo;        // the address of its To header
    QString answeredMessageId; // its Message-Id, angle brackets included

    QList<BounceRecipient> failures() const;
};

// Reads a raw message (CRLF or LF lines). Never fails: what is not a notice
// comes back as NotANotice.
BounceNotice readBounceNotice(const QByteArray &message);

} // namespace qlm
