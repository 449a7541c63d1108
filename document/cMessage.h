#pragma once

#include <QString>

namespace qlm {

// The message of a run, built once from the working copies and only read by
// the connections.
struct cMessage {
    QString Subject;
    QString Body;
    QString Signature;
};

// The account and delivery settings of a run, built once from the window's
// controls and only read by the connections.
struct cBulkSettings {
    QString Account_UserID;
    QString Account_Password;
    QString Sender_Email;
    QString Sender_Name;
    int Account_Authentication = 0; // 0 none, 1 POP, 2 ESMTP, 3 APOP
    bool Delivery_Singly = false;
    qint64 Delivery_Interval = 0; // milliseconds
    int Delivery_Group = 0;
    bool Delivery_TestMode = false;
    int Account_SMTPAuthType = 0; // 0 Login, 1 Plain, 2 MD5 challenge-response
    QString Account_POPAddress;
    int Account_POPSecureLevel = 0;
};

} // namespace qlm
