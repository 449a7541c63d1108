/*
 * Tests the moToolbox helpers, each through a table of inputs and the result expected for each.
 * The helpers cover five areas. The first is content-type guessing from a file name or a four-byte
 * type code, plus Mac signatures shown as hex. The second is Internet date text, zone offsets,
 * numeric dates, day names and durations. The third is left padding and CSV-to-tab conversion. The
 * fourth is reading the charset and the start tag out of HTML. The fifth is mapping charset names
 * to encodings and decoding encoded words in header text. Each loop streams the input after a
 * failed check, so a failure names the row that caused it.
 */
#include "mime/Charsets.h"
#include "mime/moToolbox.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qlm::moToolbox;

namespace {

// The file's extension is looked up without regard to case. Only the last extension counts, and
// only in the file's own name. The type code is used only when the extension is empty or unknown,
// and it must match all four bytes, so "PLS" without its trailing blank matches nothing. When
// neither matches, the result is application/octet-stream.
TEST(moToolbox, ContentTypeByExtensionThenTypeCode)
{
    struct Case {
        const char *name;
        QByteArray type;
        const char *mime;
    };
    const Case cases[] = {
        {"photo.JPG", "", "image/jpeg"},
        {"a.b.JPG", "", "image/jpeg"},
        {"README", "TEXT", "text/plain"},
        {"data.xyz1", "????", "application/octet-stream"},
        {"archive.sitx", "SITx", "application/x-stuffit"},
        {"archive.sitx", "", "application/octet-stream"},
        {"movie.3D", "", "x-world/x-i3d"},
        {"picture", "PICT", "image/x-macpict"},
        {"playlist", "PLS ", "audio/scpls"},
        {"playlist", "PLS", "application/octet-stream"},
        {"name.", "TEXT", "text/plain"},
        // The extension wins over the type code.
        {"notes.txt", "PDF ", "text/plain"},
        {"old.Z", "", "application/x-compress"},
        {"setup.exe", "APPL", "application/octet-stream"},
        {"pack.tar.gz", "", "application/gzip"},
        {"pack.tgz", "", "application/x-gzip"},
        {"clip.mpv", "", "video/mpeg"},
        {"scene.oogl", "", "x-world/x-oogl"},
        {"chart.hpgl", "", "application/vnd.hp-HPGL"},
        {"clip", ".WAV", "video/mpeg"},
        {"clip", "VfW ", "video/x-msvideo"},
        {"doc", "W8BN", "application/msword"},
        // Only the file's own name counts, not the folders above it.
        {"/tmp/a.b/README", "", "application/octet-stream"},
        {"/tmp/a.b/page.HTML", "", "text/html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Internet_ContentType_Guess(QString::fromLatin1(c.name), c.type).toStdString(), c.mime)
            << c.name << " [" << c.type.toStdString() << "]";
}

// Each byte becomes two uppercase hex digits, including zero and high bytes. Only the first four
// bytes are used, so "TEXTMORE" gives the same result as "TEXT".
TEST(moToolbox, MacSignatureInHexadecimal)
{
    EXPECT_EQ(Internet_MacSignature_Encode("TEXT"), QStringLiteral("54455854"));
    EXPECT_EQ(Internet_MacSignature_Encode("SIT!"), QStringLiteral("53495421"));
    EXPECT_EQ(Internet_MacSignature_Encode(QByteArray("\0\x0F\x10z", 4)), QStringLiteral("000F107A"));
    EXPECT_EQ(Internet_MacSignature_Encode("TEXTMORE"), QStringLiteral("54455854"));
    EXPECT_EQ(Internet_MacSignature_Encode("\xA5\xFF\x80 "), QStringLiteral("A5FF8020"));
}

// The offset is written as a sign, hours and minutes, and zero is written as GMT. Date_GMTDelta
// gives the offset in minutes: -12600 s is -210 min, written "-0330". An offset under a full
// minute (59 s) counts as zero. The day of the month has no leading zero.
TEST(moToolbox, InternetDateAndZone)
{
    struct Case {
        QDate date;
        QTime time;
        int offsetSeconds;
        const char *text;
        int delta;
    };
    const Case cases[] = {
        {{2024, 3, 5}, {9, 7, 3}, 3600, "Tue, 5 Mar 2024 09:07:03 +0100", 60},
        {{2024, 3, 5}, {9, 7, 3}, -12600, "Tue, 5 Mar 2024 09:07:03 -0330", -210},
        {{2024, 3, 5}, {9, 7, 3}, 0, "Tue, 5 Mar 2024 09:07:03 GMT", 0},
        {{2023, 1, 1}, {0, 0, 0}, 19800, "Sun, 1 Jan 2023 00:00:00 +0530", 330},
        {{2024, 12, 31}, {23, 59, 59}, -34200, "Tue, 31 Dec 2024 23:59:59 -0930", -570},
        {{2024, 6, 15}, {12, 0, 0}, 50400, "Sat, 15 Jun 2024 12:00:00 +1400", 840},
        // Less than a minute away from UTC counts as UTC.
        {{2024, 6, 15}, {12, 0, 0}, 59, "Sat, 15 Jun 2024 12:00:00 GMT", 0},
        {{2024, 6, 15}, {12, 0, 0}, -59, "Sat, 15 Jun 2024 12:00:00 GMT", 0},
    };
    for (const Case &c : cases) {
        const QDateTime t(c.date, c.time, QTimeZone(c.offsetSeconds));
        EXPECT_EQ(Date_EncodeInternetDate(t).toStdString(), c.text);
        EXPECT_EQ(Date_GMTDelta(t), c.delta) << c.text;
    }
    // Daylight saving is part of the offset.
    const QTimeZone rome("Europe/Rome");
    ASSERT_TRUE(rome.isValid());
    EXPECT_EQ(Date_GMTDelta(QDateTime({2024, 7, 1}, {12, 0}, rome)), 120);
    EXPECT_EQ(Date_GMTDelta(QDateTime({2024, 1, 1}, {12, 0}, rome)), 60);

    // Now, in the machine's zone: the form holds whatever the zone is.
    const QString now = Date_EncodeInternetDate();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Sun|Mon|Tue|Wed|Thu|Fri|Sat), [1-9]\\d? "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                                  "\\d\\d:\\d\\d:\\d\\d (GMT|[+-]\\d{4})$"))
                    .match(now)
                    .hasMatch())
        << now.toStdString();
}

// The number is year*10000 + month*100 + day, so 2024-03-05 gives 20240305 and numbers sort like
// the dates. Day names run from 1 for Domenica to 7 for Sabato. 0, 8 and -1 give an empty string.
TEST(moToolbox, DatesAsNumbersAndNames)
{
    EXPECT_EQ(Date_ConvertToNumber({2024, 3, 5}), 20240305);
    EXPECT_EQ(Date_ConvertToNumber({999, 12, 31}), 9991231);
    EXPECT_LT(Date_ConvertToNumber({2023, 12, 31}), Date_ConvertToNumber({2024, 1, 1}));
    EXPECT_LT(Date_ConvertToNumber({2024, 1, 31}), Date_ConvertToNumber({2024, 2, 1}));

    const char *const names[] = {"", "Domenica", "Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato", ""};
    for (int d = 0; d <= 8; ++d)
        EXPECT_EQ(Date_GetDayName(d), QString::fromUtf8(names[d])) << d;
    EXPECT_EQ(Date_GetDayName(-1), QString());
}

// Hours are not capped at 24: 360000 s is 100 hours. Negative input gives all zeros.
TEST(moToolbox, SecondsAsTime)
{
    const std::pair<qint64, const char *> cases[] = {
        {3725, "01:02:05"}, {360000, "100:00:00"}, {0, "00:00:00"},
        {59, "00:00:59"},   {3600, "01:00:00"},    {-5, "00:00:00"},
    };
    for (const auto &[s, text] : cases)
        EXPECT_EQ(Time_SecondsToFormattedTime(s).toStdString(), text);
}

// Pads on the left with blanks up to the width and leaves longer text unchanged. "😀" takes two
// UTF-16 units but is padded as one character.
TEST(moToolbox, PadOnTheLeft)
{
    EXPECT_EQ(Text_Pad(QStringLiteral("42"), 5), QStringLiteral("   42"));
    EXPECT_EQ(Text_Pad(QStringLiteral("12345"), 3), QStringLiteral("12345"));
    EXPECT_EQ(Text_Pad(QStringLiteral("123"), 3), QStringLiteral("123"));
    EXPECT_EQ(Text_Pad(QStringLiteral("è"), 3), QStringLiteral("  è"));
    EXPECT_EQ(Text_Pad(QStringLiteral("😀"), 3), QStringLiteral("  😀"));
    EXPECT_EQ(Text_Pad(QString(), 2), QStringLiteral("  "));
}

// Commas outside quotes become tabs, quotes are removed, and tabs already in the text become
// blanks. Blanks after a comma are kept. Doubled quotes inside a quoted value disappear instead of
// becoming one quote.
TEST(moToolbox, CsvLineToTabs)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"Rossi, \"Via Roma, 5\", Milano", "Rossi\t Via Roma, 5\t Milano"},
        {"Rossi,\"Via Roma, 5\",Milano", "Rossi\tVia Roma, 5\tMilano"},
        {"say \"hi\" now", "say hi now"},
        {"a\tb,c", "a b\tc"},
        {"a,,b,", "a\t\tb\t"},
        {"\"He said \"\"ok\"\" then\",x", "He said ok then\tx"},
        {"\"\",x", "\tx"},
        // A quoted value may start or end with the comma itself.
        {"\",x\",y", ",x\ty"},
        {"\"a,\",b", "a,\tb"},
        {"\"a, b, c\",d", "a, b, c\td"},
        // An unclosed quote runs to the end of the line.
        {"\"open, to the end", "open, to the end"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(Text_csvToTab(QString::fromLatin1(in)).toStdString(), out) << in;
}

// The charset comes only from a Content-Type meta tag inside the head, trimmed of blanks. The same
// tag in the body, a meta tag of another kind, or a Content-Type without a charset gives an empty
// result.
TEST(moToolbox, CharsetOfHtml)
{
    const std::pair<const char *, const char *> cases[] = {
        {"<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\"></HEAD>",
         "iso-8859-1"},
        {"<html><head><title>t</title>\n<meta http-equiv=\"content-type\" content=\"text/html; charset= UTF-8 \">"
         "</head><body></body></html>",
         "UTF-8"},
        {"<html><head><meta name=\"author\" content=\"x\"><meta http-equiv=\"Refresh\" content=\"5\">"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>",
         "windows-1252"},
        {"<html><body><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></body></html>", ""},
        {"<html><head><meta http-equiv=\"Refresh\" content=\"5\"></head>", ""},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head>", ""},
        {"", ""},
    };
    for (const auto &[html, charset] : cases)
        EXPECT_EQ(HTML_GetCharsetFromCode(QString::fromLatin1(html)).toStdString(), charset) << html;
}

// Returns an uppercase form of how the HTML starts: "<!DOCTYPE " when a doctype is present, "<HTML
// " when the html tag has attributes, and "<HTML>" otherwise, including for empty input.
TEST(moToolbox, StartOfHtml)
{
    EXPECT_EQ(HTML_GetStartTagFromCode(QStringLiteral("<!doctype html><html lang=it>")), QStringLiteral("<!DOCTYPE "));
    EXPECT_EQ(HTML_GetStartTagFromCode(QStringLiteral("x <html lang=it>")), QStringLiteral("<HTML "));
    EXPECT_EQ(HTML_GetStartTagFromCode(QStringLiteral("<html><body>")), QStringLiteral("<HTML>"));
    EXPECT_EQ(HTML_GetStartTagFromCode(QString()), QStringLiteral("<HTML>"));
}

// ISO-8859-1 is returned by name. The other known names give encodings the converter can open, and
// an empty or unknown name falls back to the system's default encoding.
TEST(moToolbox, CharsetNameToEncoding)
{
    EXPECT_EQ(Internet_CharsetToEncoding(QStringLiteral("ISO-8859-1")), QByteArray("ISO-8859-1"));
    for (const char *known : {"Shift_JIS", "utf-8", "windows-1252", "latin1"})
        EXPECT_TRUE(qlm::Charsets::TextConverter::open(Internet_CharsetToEncoding(QString::fromLatin1(known))).isValid())
            << known;
    for (const char *unknown : {"", "Nessuna", "x-unknown-charset"})
        EXPECT_EQ(Internet_CharsetToEncoding(QString::fromLatin1(unknown)), qlm::Charsets::systemDefaultEncoding())
            << unknown;
}

// convert enables decoding of =?charset?Q|B?…?= words. decodeQP also decodes =XX escapes outside
// words, in the given charset, and only when convert is set. A word with an unknown charset or
// encoding letter is kept as written. A word missing its "?=" is still decoded. Blanks and folded
// line breaks between two decoded words are dropped.
TEST(moToolbox, EncodedWordsDecoded)
{
    struct Case {
        const char *in;
        bool convert;
        bool decodeQP;
        const char *charset;
        const char *out;
    };
    const Case cases[] = {
        {"=?ISO-8859-1?Q?Caf=E9_Roma?=", true, false, "ISO-8859-1", "Café Roma"},
        {"Mario =?iso-8859-1?q?Ros=E9?= <m@x.it>", true, false, "ISO-8859-1", "Mario Rosé <m@x.it>"},
        // "YV9iIMOo" is "a_b è" in UTF-8: the underscore of a B word stays.
        {"=?UTF-8?B?YV9iIMOo?=", true, false, "ISO-8859-1", "a_b è"},
        {"=?X-UNKNOWN?Q?abc?=", true, false, "ISO-8859-1", "=?X-UNKNOWN?Q?abc?="},
        {"=?ISO-8859-1?X?abc?=", true, false, "ISO-8859-1", "=?ISO-8859-1?X?abc?="},
        {"=?ISO-8859-1?Q?Caf=E9", true, false, "ISO-8859-1", "Café"},
        // Blanks between two words are not text; elsewhere they stay.
        {"=?UTF-8?Q?Jos=C3=A9_?= =?UTF-8?Q?Mar=C3=ADa?=", true, false, "ISO-8859-1", "José María"},
        {"=?UTF-8?Q?Jo?=\r\n =?UTF-8?Q?s=C3=A9?= Rossi", true, false, "ISO-8859-1", "José Rossi"},
        {"=?X-UNKNOWN?Q?a?= =?UTF-8?Q?b?=", true, false, "ISO-8859-1", "=?X-UNKNOWN?Q?a?= b"},
        {"=?ISO-8859-5?B?tNA=?=", true, false, "ISO-8859-1", "Да"},
        // Text outside words is already Unicode and stays as it is.
        {"Città", true, false, "ISO-8859-1", "Città"},
        {"a=E8b", true, false, "ISO-8859-1", "a=E8b"},
        {"a=E8b", true, true, "ISO-8859-1", "aèb"},
        {"a=B4=D0b", true, true, "ISO-8859-5", "aДаb"},
        {"a=E8b", false, true, "ISO-8859-1", "a=E8b"},
        // No converter for the charset: escapes decoded, nothing else.
        {"a=E8b =?UTF-8?Q?x?=", true, false, "x-unknown", "aèb =?UTF-8?Q?x?="},
        {"", true, false, "ISO-8859-1", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Internet_ISOStringDecode(QString::fromUtf8(c.in), c.convert, c.decodeQP, QString::fromLatin1(c.charset))
                      .toStdString(),
                  c.out)
            << c.in;
}

} // namespace
