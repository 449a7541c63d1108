#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Small rules of a mailing document that several areas share: server fields,
// group sizes and pauses, the body's start marker and the web address.
namespace qlm::MailRules {

// Numeric value of the text's leading number (blanks skipped, optional
// sign, digits); 0 when it does not start with one.
qint64 Val(const QString &text);

struct HostPort {
    QString host;
    int port = 0;
    bool operator==(const HostPort &) const = default;
};

// "host" or "host:port"; the host is the text before the first ":". A missing
// or zero port gives securePort when a secure level is chosen (index not 0),
// else plainPort.
HostPort splitServer(const QString &field, int secureIndex, int plainPort, int securePort);
inline HostPort smtpServer(const QString &field, int sslIndex) { return splitServer(field, sslIndex, 25, 465); }
inline HostPort popServer(const QString &field, int sslIndex) { return splitServer(field, sslIndex, 110, 995); }

// A pause item "hh:mm" in milliseconds; "Nessuno" and other texts give 0.
qint64 pauseMilliseconds(const QString &itemText);

inline const QString StartMarker = QStringLiteral("<-- START -->");

// Field n (from 1) of a recipient line, whose fields are separated by TABs:
// 1 first name, 2 address, 3 row, 4 surname, 5 company, 6 to 25 the optional
// fields. Empty past the last.
QString recipientField(const QString &line, int n);

// Lines split at CR, LF or CR LF.
QStringList splitLines(const QString &text);

// The part of the body that is sent: between the first start marker and the
// next one (or the end), or the whole text without a marker.
QString bodyAfterMarker(const QString &body);

// The page address of a web-page document: the first line of the body, or
// with a marker the second line of the text after the first marker.
QString webAddress(const QString &body);

// A menu item with the code the files store instead of its position.
struct CodedItem {
    const char *text;
    int code;
};

inline constexpr std::array<CodedItem, 24> GroupSizeItems{{
    {"Tutti insieme", 0}, {"5", 1},     {"10", 2},    {"15", 3},    {"20", 4},    {"25", 5},
    {"30", 6},            {"50", 7},    {"60", 8},    {"90", 9},    {"100", 10},  {"150", 11},
    {"190", 12},          {"200", 13},  {"250", 14},  {"300", 50},  {"400", 51},  {"500", 15},
    {"750", 16},          {"1000", 17}, {"1500", 18}, {"2000", 19}, {"2500", 20}, {"5000", 21},
}};

inline constexpr std::array<CodedItem, 17> PauseItems{{
    {"Nessuno", 0}, {"00:01", 1}, {"00:02", 2},  {"00:03", 50}, {"00:04", 51}, {"00:05", 3},
    {"00:10", 4},   {"00:15", 5}, {"00:20", 6},  {"00:25", 7},  {"00:30", 8},  {"00:45", 9},
    {"01:00", 10},  {"02:00", 11}, {"05:00", 12}, {"12:00", 13}, {"24:00", 14},
}};

} // namespace qlm::MailRules
