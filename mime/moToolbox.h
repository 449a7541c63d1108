#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace qlm::moToolbox {

// The pieces a version string is made of.
struct VersionInfo {
    enum Stage { Development, Alpha, Beta, Final };

    int major = 0;
    int minor = 0;
    int bug = 0;
    Stage stage = Final;
    int region = 0;
    int nonRelease = 0;
};

// The version this program was built as.
VersionInfo programVersion();

// Long form of a version, e.g. "3.1.2b-IT (4)".
QString Application_GetLongVersion(const VersionInfo &version);
QString Application_GetLongVersion();

// ---- Files ----

// MIME type of a file, never empty: by the extension of its name (a path is
// fine), else by its four-character Mac file type, else
// "application/octet-stream".
QString Internet_ContentType_Guess(const QString &fileName, const QByteArray &macFileType = {});
// A Mac type or creator code as hexadecimal, two upper-case digits per
// character: "TEXT" gives "54455854". Characters past the fourth are ignored.
QString Internet_MacSignature_Encode(const QByteArray &code);

// ---- Dates and times ----

// RFC 822 date of now, "Tue, 5 Mar 2024 09:07:03 +0100"; "GMT" for UTC.
QString Date_EncodeInternetDate();
// The same for a given local time, with its own offset from UTC.
QString Date_EncodeInternetDate(const QDateTime &localTime);
// Offset of local time from UTC in minutes, east positive (now, or at a time).
int Date_GMTDelta();
int Date_GMTDelta(const QDateTime &time);
// YYYYMMDD as a number: numbers compare as the dates do.
int Date_ConvertToNumber(const QDate &date);
// Italian day name, 1 Sunday to 7 Saturday; empty for other numbers.
QString Date_GetDayName(int dayOfWeek);
// "HH:MM:SS", hours growing past two digits as needed; below 0 counts as 0.
QString Time_SecondsToFormattedTime(qint64 seconds);

// ---- Text ----

// Blanks in front up to width characters; longer texts come back unchanged.
QString Text_Pad(const QString &text, int width);
// The folder of a web address ("http://a.b/c/page.html" gives
// "http://a.b/c/"); the address itself when its last piece has no ".".
QString GuessBaseHref(const QString &address);
// One comma-separated line as a tab-separated one: commas inside double
// quotes survive, the quotes go, tabs already there become blanks.
QString Text_csvToTab(const QString &line);

// ---- Character sets and HTML ----

// The encoding an Internet charset name stands for; the system default for a
// name ICU does not know.
QByteArray Internet_CharsetToEncoding(const QString &charsetName);
// The charset of the Content-Type META tag in the page's head, or empty.
QString HTML_GetCharsetFromCode(const QString &html);
// "<!DOCTYPE ", else "<HTML ", else "<HTML>": the marker the page starts with.
QString HTML_GetStartTagFromCode(const QString &html);
// Decodes the RFC 2047 encoded words of a text (=?charset?Q?...?= and
// =?charset?B?...?=) into Unicode. Text outside the words is Unicode already
// and stays; with decodeQP, a text holding "=" but no word has its
// quoted-printable escapes decoded from charsetName. Words in a charset ICU
// does not know, or with another method letter, stay as they are.
QString Internet_ISOStringDecode(const QString &text, bool convert, bool decodeQP, const QString &charsetName);

} // namespace qlm::moToolbox
