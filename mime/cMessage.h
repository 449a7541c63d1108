#pragma once

#include "mime/Charsets.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qlm {

// The character set messages go out in: the name written into headers, its
// converter and what its bytes are like.
struct OutgoingCharset {
    QString name = QStringLiteral("ISO-8859-1");
    Charsets::TextConverter converter;
    bool asciiBased = true;
    // Only UTF-16 is false: its bytes are not ASCII (headers in the B form,
    // line ends of bodies escaped).
    bool asciiCompatible = true;

    // The text in the set; "?" for what the set cannot hold. With no
    // converter, the text as UTF-8.
    QByteArray convert(const QString &text) const;
    // A header value: unchanged, or RFC 2047 encoded words in the set.
    QString headerText(const QString &text) const;
    // A display name for From and To.
    QString displayName(const QString &text) const;
    // A body part's text: converted and quoted-printable encoded, line ends
    // CRLF, every "." as "=2E". Right for UTF-16 too, unlike the two steps
    // done separately.
    QByteArray bodyText(const QString &text) const;
};

// One attachment of a run: the name shown and sent, the file, the copy made
// in the chosen encoding (empty: the file itself) and its content identifier.
struct cAttachment {
    QString Name;
    QString File;
    QString Copy;
    QString ContentID;
};

// A header line the preferences add to every message.
struct cHeaderLine {
    QString name;
    QString value;
};

// The message of a run, taken from the document once when the run starts
// and only read by the connections and their writers.
struct cMessage {
    enum Format { FormatPlain = 0, FormatTextAndHTML = 1, FormatHTML = 2, FormatWebPage = 3, FormatStyled = 4 };

    QString Subject;
    QString Body;
    QString Signature;
    // Styled text: the HTML of the body and of the signature.
    QString StyledHTML;
    QString StyledSignatureHTML;
    int Format = FormatPlain;

    QString SenderName;
    QString SenderEmail;
    QString ReplyTo;
    // The To field when it does not name the recipient: a group name or addresses.
    QString DefaultToHeader;
    // Each message's To names its recipient.
    bool ToRecipient = false;
    // Index of the priority menu: 0 highest to 4 lowest, 2 normal.
    int Priority = 2;
    bool ReturnReceipt = false;
    QList<cHeaderLine> CustomHeader;

    OutgoingCharset CharSet;
    QList<cAttachment> Attachments;
    // The file encoding chosen for attachments (FileEncoders::Encoding).
    int AttachmentEncoding = 0;

    // Largest piece of data written at once.
    int ChunkSize = 65536;
    // The document shows each message as it goes out.
    bool PreviewOnDelivery = false;
};

// The account and delivery settings of a run, taken from the document and
// the preferences once when the run starts. Shared by all its connections;
// the only field a connection changes is Account_Authentication (a relaying
// refusal switches the whole run to authentication).
struct cBulkSettings {
    QString Account_UserID;
    QString Account_Password;
    QString Sender_Email;
    QString Sender_Name;
    int Account_Authentication = 0; // 0 none, 1 POP, 2 ESMTP, 3 APOP
    bool Delivery_Singly = false;
    qint64 Delivery_Interval = 0; // milliseconds
    // The pause as the menu shows it ("hh:mm"), for the log and the countdown.
    QString Delivery_IntervalText;
    int Delivery_Group = 0;
    bool Delivery_TestMode = false;
    int Account_SMTPAuthType = 0; // 0 Login, 1 Plain, 2 MD5 challenge-response
    QString Account_POPAddress;
    int Account_POPSecureLevel = 0;

    // From the preferences.
    int TimeOut = 120000;  // milliseconds without a reply before a reconnection
    int Retries = 5;       // reconnections a connection may make
    int SendWait = 0;      // milliseconds between two messages of a session
    QString HostName;      // the name given in HELO/EHLO; empty: the sender's domain
    bool DeliveryReport = false; // the run ends by mailing its report
    QString ExtraCAFile;   // certificates trusted besides the system's
};

} // namespace qlm
