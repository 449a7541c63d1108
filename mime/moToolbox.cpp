/*
 * Helpers for the mail code: the program's version string, MIME type guesses for attachments, RFC
 * 822 dates, small text transforms, and charset handling for HTML pages and RFC 2047 header words.
 * MIME types come from two fixed tables in the anonymous namespace, file extensions first and
 * four-byte Mac type codes second, and the first matching row wins. Header decoding starts in
 * Internet_ISOStringDecode. It hands text to decodeWords, which splits out each
 * =?charset?method?text?= word and passes it to decodeWord, while decodeEscapes handles bare
 * quoted-printable escapes. The date of now is built through onceASecond.
 */
#include "mime/moToolbox.h"

#include "platform/OnceASecond.h"

#include "Version.h"
#include "mime/Charsets.h"
#include "mime/QuotedPrintable.h"
#include "platform/TextScan.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace qlm::moToolbox {

namespace {

// The letter that follows the version numbers; Final has none, so a release shows as "3.1" and not
// with a letter after it.
const char *stageLetter(VersionInfo::Stage stage)
{
    switch (stage) {
    case VersionInfo::Development: return "d";
    case VersionInfo::Alpha: return "a";
    case VersionInfo::Beta: return "b";
    case VersionInfo::Final: break;
    }
    return "";
}

// Reverses stageLetter for the build's Stage setting; any letter other than d, a or b counts as
// Final.
VersionInfo::Stage stageFromLetter(std::string_view letter)
{
    if (letter == "d")
        return VersionInfo::Development;
    if (letter == "a")
        return VersionInfo::Alpha;
    if (letter == "b")
        return VersionInfo::Beta;
    return VersionInfo::Final;
}

// Suffix for a build's region number; a number not listed gives no suffix.
const char *regionSuffix(int region)
{
    switch (region) {
    case 0: return "-US";
    case 1: return "-FR";
    case 2: return "-UK";
    case 3: return "-DE";
    case 4: return "-IT";
    case 5: return "-NL";
    case 7: return "-SE";
    case 8: return "-ES";
    case 10: return "-BR";
    case 14: return "-JP";
    case 36: return "-RU";
    default: return "";
    }
}

// One row of ExtensionTable: a MIME type and every extension that maps to it.
struct ExtensionRow {
    const char *type;
    const char *extensions; // separated by single blanks
};

// One row of TypeCodeTable: a Mac file type code and the MIME type it maps to.
struct TypeCodeRow {
    // Four characters plus the literal's terminating null; only the first four are compared,
    // through QByteArrayView(row.code, 4).
    const char code[5];
    const char *type;
};

// 132 types, 216 extensions.
const ExtensionRow ExtensionTable[] = {
    {"application/envoy", "evy"},
    {"application/fractals", "fif"},
    {"application/gzip", "gz"},
    {"application/mac-binhex40", "hqx"},
    {"application/mac-compactpro", "cpt"},
    {"application/macbinary", "bin"},
    {"application/macwriteii", "mw mwii"},
    {"application/mathematica", "ma"},
    {"application/msword", "doc dot wiz"},
    {"application/octet-stream", "binary class dms exe lha lzh"},
    {"application/oda", "oda"},
    {"application/pdf", "pdf"},
    {"application/pgp-keys", "pgp"},
    {"application/postscript", "ai eps epsf ps"},
    {"application/powerpoint", "ppt"},
    {"application/rtf", "rtf"},
    {"application/sdp", "sdp"},
    {"application/smil", "smi smil sml"},
    {"application/vis5d", "v5d"},
    {"application/vnd.framemaker", "fm"},
    {"application/vnd.hp-HPGL", "hpg hpgl"},
    {"application/vnd.ms-excel", "dqy iqy xlc xlm xls xlt xlw"},
    {"application/vnd.ms-powerpoint", "pot pps pwz"},
    {"application/wordperfect5.1", "w51 wp wp5"},
    {"application/x-bcpio", "bcpio"},
    {"application/x-compress", "taz Z"},
    {"application/x-cpio", "cpio"},
    {"application/x-csh", "csh"},
    {"application/x-director", "dcr dir"},
    {"application/x-dvi", "dvi"},
    {"application/x-enterlicense", "lic"},
    {"application/x-framemaker", "mif"},
    {"application/x-gtar", "gtar"},
    {"application/x-gzip", "tgz"},
    {"application/x-hdf", "hdf"},
    {"application/x-icq", "uin"},
    {"application/x-install", "inst"},
    {"application/x-inventor", "iv"},
    {"application/x-itool", "itl"},
    {"application/x-latex", "latex"},
    {"application/x-licensemgr", "licmgr"},
    {"application/x-mineset-tar", "exts mtr"},
    {"application/x-netcdf", "cdf nc"},
    {"application/x-rtsp", "rts rtsp"},
    {"application/x-rwview", "rwx"},
    {"application/x-sfattach", "sf"},
    {"application/x-sh", "sh"},
    {"application/x-shar", "shar"},
    {"application/x-stuffit", "sit"},
    {"application/x-sv4cpio", "sv4cpio"},
    {"application/x-sv4crc", "sv4crc"},
    {"application/x-tar", "tar"},
    {"application/x-tcl", "tcl"},
    {"application/x-tex", "tex"},
    {"application/x-texinfo", "texi texinfo"},
    {"application/x-troff", "roff t tr"},
    {"application/x-troff-man", "man"},
    {"application/x-troff-me", "me"},
    {"application/x-troff-ms", "ms"},
    {"application/x-ustar", "ustar"},
    {"application/x-wais-source", "src wsrc"},
    {"application/x-xdma", "xdm xdma"},
    {"application/zip", "zip"},
    {"audio/aiff", "aif aifc aiff"},
    {"audio/basic", "au snd ul ulw"},
    {"audio/midi", "kar mid midi smf"},
    {"audio/mp3", "mp3"},
    {"audio/mpegurl", "m3u"},
    {"audio/scpls", "pls"},
    {"audio/vnd.qcelp", "qcp"},
    {"audio/wav", "wav"},
    {"audio/x-pn-realaudio", "rm"},
    {"audio/x-pn-realaudio-plugin", "rpm"},
    {"audio/x-realaudio", "ra ram"},
    {"chemical/x-chem3d", "c3d"},
    {"chemical/x-chemdraw", "chm"},
    {"chemical/x-cml", "cml"},
    {"chemical/x-gaussian-input", "gau"},
    {"chemical/x-jcamp-dx", "jdx"},
    {"chemical/x-kinemage", "kin"},
    {"chemical/x-macromodel", "mmd"},
    {"chemical/x-mdl-molfile", "mol"},
    {"chemical/x-mdl-rxn", "rxn"},
    {"chemical/x-mdl-sdf", "sdf"},
    {"chemical/x-mdl-tgf", "tgf"},
    {"chemical/x-mopac-input", "mop"},
    {"chemical/x-pdb", "pdb xyz"},
    {"image/cgm", "cgm"},
    {"image/g3fax", "g3f"},
    {"image/gif", "gif"},
    {"image/ief", "ief"},
    {"image/jpeg", "jpe jpeg jpg"},
    {"image/pict", "pct pic pict"},
    {"image/png", "png"},
    {"image/svg", "svg svgz"},
    {"image/tiff", "jfx tif tiff"},
    {"image/x-bmp", "bmp"},
    {"image/x-cmu-rast", "ras"},
    {"image/x-fits", "fit"},
    {"image/x-macpaint", "mac pnt pntg"},
    {"image/x-pbm", "pbm"},
    {"image/x-pgm", "pgm"},
    {"image/x-photoshop", "psd"},
    {"image/x-portable-anymap", "pnm"},
    {"image/x-ppm", "ppm"},
    {"image/x-quicktime", "qti qtif"},
    {"image/x-rgb", "rgb rgba"},
    {"image/x-sgi", "sgi"},
    {"image/x-targa", "targa tga"},
    {"image/x-xbm", "xbm"},
    {"image/x-xpm", "xpm"},
    {"image/x-xwd", "x10 x11 xwd"},
    {"message/external-body", "url"},
    {"message/rfc822", "mime"},
    {"model/iges", "iges igs"},
    {"model/mesh", "mesh msh silo"},
    {"model/vrml", "vrml wrl"},
    {"text/css", "css"},
    {"text/html", "htm html shtml"},
    {"text/plain", "ascii text txt"},
    {"text/richtext", "rtx"},
    {"text/sgml", "sgm sgml"},
    {"text/tab-separated-values", "tsv"},
    {"text/x-setext", "etx"},
    {"text/xml", "dtd xml"},
    {"video/avi", "avi vfw"},
    {"video/flc", "flc fli"},
    {"video/mpeg", "m15 m1a m1s m1v m75 mp2 mpa mpe mpeg mpg mpm mpv"},
    {"video/quicktime", "moov mov qt"},
    {"video/x-sgi-movie", "movie mv"},
    {"x-world/x-i3d", "3d"},
    {"x-world/x-oogl", "oogl"},
};

// In lookup order; the second "PLS " and "PICT" rows are never reached.
const TypeCodeRow TypeCodeTable[] = {
    {"BINA", "application/macbinary"},
    {"Gzip", "application/gzip"},
    {"TEXT", "text/plain"},
    {"MW2D", "application/macwriteii"},
    {"W8BN", "application/msword"},
    {"PDF ", "application/pdf"},
    {"pgPR", "application/pgp-keys"},
    {"EPSF", "application/postscript"},
    {"RTF ", "application/rtf"},
    {"XLS8", "application/vnd.ms-excel"},
    {"SLD8", "application/vnd.ms-powerpoint"},
    {".WP5", "application/wordperfect5.1"},
    {"ZIVU", "application/x-compress"},
    {"FGDM", "application/x-director"},
    {"ODVI", "application/x-dvi"},
    {"UIN ", "application/x-icq"},
    {"SITD", "application/x-stuffit"},
    {"SIT5", "application/x-stuffit"},
    {"SIT!", "application/x-stuffit"},
    {"SITx", "application/x-stuffit"},
    {"TARF", "application/x-tar"},
    {"ZIP ", "application/zip"},
    {"ULAW", "audio/basic"},
    {"MPG3", "audio/mp3"},
    {"MPG2", "audio/mpeg"},
    {"MP3U", "audio/mpegurl"},
    {"PLS ", "audio/scpls"},
    {"celp", "audio/vnd.qcelp"},
    {"AIFF", "audio/x-aiff"},
    {"PNRM", "audio/x-pn-realaudio"},
    {"PLS ", "audio/x-scpls"},
    {"WAVE", "audio/x-wav"},
    {"GIFf", "image/gif"},
    {"IEF ", "image/ief"},
    {"JPEG", "image/jpeg"},
    {"PNGf", "image/png"},
    {"TIFF", "image/tiff"},
    {"FITS", "image/x-fits"},
    {"PICT", "image/x-macpict"},
    {"PPGM", "image/x-pbm"},
    {"PICT", "image/x-pict"},
    {".SGI", "image/x-rgb"},
    {"XBM ", "image/x-xbm"},
    {"XPM ", "image/x-xpm"},
    {"XWDd", "image/x-xwd"},
    {"AURL", "message/external-body"},
    {".WAV", "video/mpeg"},
    {"MooV", "video/quicktime"},
    {"VfW ", "video/x-msvideo"},
};

// Text between the (n-1)-th and the n-th separator, fields counted from 1 and
// the separator found without regard to case; empty past the last field.
QString field(const QString &text, const QString &sep, int n)
{
    // Skips n-1 separators, each pass resuming just past the one found. For "a;b;c" with sep ";"
    // and n 2, from ends at 2 and the result is "b". An n of 1 or less skips nothing and gives the
    // first field.
    qsizetype from = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype at = text.indexOf(sep, from, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        from = at + sep.size();
    }
    // With no separator after the field, mid with -1 takes the rest of the text.
    const qsizetype to = text.indexOf(sep, from, Qt::CaseInsensitive);
    return text.mid(from, to < 0 ? -1 : to - from);
}

// The text after the first occurrence of sep, empty when there is none.
QString after(const QString &text, const QString &sep)
{
    // Case-insensitive like field, so "charset" also matches "CHARSET".
    const qsizetype at = text.indexOf(sep, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : text.mid(at + sep.size());
}

// Quoted-printable escapes of a text that is otherwise Unicode: each run of
// "=XX" gives bytes in the converter's encoding (Latin-1 without one).
QString decodeEscapes(const QString &s, const Charsets::TextConverter &conv)
{
    QString out;
    out.reserve(s.size());
    // Consecutive escaped bytes collect here, so that a multibyte character written as several
    // "=XX" escapes is converted as one sequence.
    QByteArray run;
    const auto flush = [&] {
        if (!run.isEmpty())
            out += conv.isValid() ? conv.toUnicode(run) : QString::fromLatin1(run);
        run.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        int hi = -1;
        int lo = -1;
        // Needs two characters after the "="; a "=" near the end, or one followed by non-hex
        // characters, is copied as a plain character.
        if (s.at(i) == u'=' && i + 2 < s.size()) {
            hi = TextScan::hexValue(s.at(i + 1).unicode());
            lo = TextScan::hexValue(s.at(i + 2).unicode());
        }
        if (hi >= 0 && lo >= 0) {
            // For example, "=C3=A9" adds bytes 0xC3 and 0xA9, which a UTF-8 converter turns into
            // one character when the run is flushed.
            run += char(hi * 16 + lo);
            i += 2;
        } else {
            // A plain character ends the run, so the pending bytes are converted first to keep the
            // output in order.
            flush();
            out += s.at(i);
        }
    }
    // A text ending in escapes still has its last run pending.
    flush();
    return out;
}

// One encoded word's text, or a null string when its charset or method is
// unknown.
QString decodeWord(QString charset, const QString &method, const QString &encoded)
{
    // Drops a language tag: "us-ascii*en" becomes "us-ascii".
    charset = charset.section(QLatin1Char('*'), 0, 0); // RFC 2231 language suffix
    const Charsets::TextConverter conv = Charsets::TextConverter::open(charset.toLatin1());
    // The null string tells decodeWords to keep the word as written.
    if (!conv.isValid())
        return {};
    QByteArray bytes;
    if (method.compare(QLatin1String("Q"), Qt::CaseInsensitive) == 0) {
        // In the Q form an underscore stands for a space, so it is replaced before the escapes are
        // decoded.
        QByteArray text = encoded.toLatin1();
        text.replace('_', ' ');
        bytes = QuotedPrintable::decode(text);
    } else if (method.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0) {
        bytes = QByteArray::fromBase64(encoded.toLatin1());
    } else {
        return {};
    }
    QString text = conv.toUnicode(bytes);
    // decodeWords takes a null result as failure, so a word that decodes to nothing becomes an
    // empty non-null string.
    if (text.isNull())
        text = QLatin1String(""); // an empty word is still a word
    return text;
}

// Finds each "=?", then the two "?" that close the charset and the method, then the "?=" after
// them.
QString decodeWords(const QString &h)
{
    QString out;
    qsizetype pos = 0;
    bool afterWord = false;
    for (;;) {
        const qsizetype start = h.indexOf(QLatin1String("=?"), pos);
        if (start < 0)
            break;
        // A missing "?" or "?=" gives -1 down the chain and leaves decoded null.
        const qsizetype q1 = h.indexOf(u'?', start + 2);
        const qsizetype q2 = q1 < 0 ? -1 : h.indexOf(u'?', q1 + 1);
        const qsizetype end = q2 < 0 ? -1 : h.indexOf(QLatin1String("?="), q2 + 1);
        QString decoded;
        if (end >= 0) {
            // The text stops at any further "?" inside the word.
            const QString encoded = h.mid(q2 + 1, end - q2 - 1).section(u'?', 0, 0);
            decoded = decodeWord(h.mid(start + 2, q1 - start - 2), h.mid(q1 + 1, q2 - q1 - 1), encoded);
        }
        if (decoded.isNull()) {
            // Not a word this program can read: keep it and look further on.
            out += QStringView(h).sliced(pos, start + 2 - pos);
            // Resumes just after this "=?", so a real word starting inside or after it can still
            // be found.
            pos = start + 2;
            afterWord = false;
            continue;
        }
        // The plain text between the previous stop and this word.
        const QStringView gap = QStringView(h).sliced(pos, start - pos);
        // RFC 2047: white space between two encoded words is not part of the
        // text (long texts are split into words at arbitrary places).
        const bool blanksOnly = std::all_of(gap.begin(), gap.end(), [](QChar c) { return c.isSpace(); });
        // Blanks between two decoded words are dropped; the text before the first word, or after
        // an unreadable one, is kept. "=?a?Q?x?= =?a?Q?y?=" gives "xy".
        if (!(afterWord && blanksOnly))
            out += gap;
        out += decoded;
        // Past the closing "?=".
        pos = end + 2;
        afterWord = true;
    }
    // Whatever follows the last word, or the whole text when there is none.
    out += QStringView(h).sliced(pos);
    return out;
}

} // namespace

VersionInfo programVersion()
{
    VersionInfo v;
    v.major = version::Major;
    v.minor = version::Minor;
    v.bug = version::Bug;
    // The build's stage is stored as a letter and turned back into the enum here.
    v.stage = stageFromLetter(version::Stage);
    v.region = version::Region;
    v.nonRelease = version::NonRelease;
    return v;
}

QString Application_GetLongVersion(const VersionInfo &version)
{
    // The bug number appears only when above zero: 3.1.0 shows as "3.1".
    QString s = QString::number(version.major) + u'.' + QString::number(version.minor);
    if (version.bug > 0)
        s += u'.' + QString::number(version.bug);
    s += QLatin1StringView(stageLetter(version.stage));
    s += QLatin1StringView(regionSuffix(version.region));
    if (version.nonRelease > 0)
        s += QLatin1StringView(" (") + QString::number(version.nonRelease) + u')';
    return s;
}

QString Application_GetLongVersion()
{
    return Application_GetLongVersion(programVersion());
}

// ---------------------------------------------------------------------------
// Files

QString Internet_ContentType_Guess(const QString &fileName, const QByteArray &macFileType)
{
    // Only the last path component counts, so a dot in a folder name gives no extension.
    const QString name = fileName.section(QLatin1Char('/'), -1);
    // A name without a dot, or one ending in a dot (empty extension), goes straight to the Mac
    // type lookup.
    if (name.contains(QLatin1Char('.'))) {
        const QString ext = name.section(QLatin1Char('.'), -1);
        if (!ext.isEmpty()) {
            // The first row whose list holds the extension wins, compared without regard to case,
            // so "JPG" gives image/jpeg. Each row's list is split again on every call.
            for (const ExtensionRow &row : ExtensionTable) {
                for (const QString &e : QString::fromLatin1(row.extensions).split(QLatin1Char(' ')))
                    if (ext.compare(e, Qt::CaseInsensitive) == 0)
                        return QString::fromLatin1(row.type);
            }
        }
    }
    // Exactly four bytes are compared without regard to case, so an empty or shorter code matches
    // no row. Earlier rows win.
    for (const TypeCodeRow &row : TypeCodeTable)
        if (macFileType.compare(QByteArrayView(row.code, 4), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(row.type);
    return QStringLiteral("application/octet-stream");
}

QString Internet_MacSignature_Encode(const QByteArray &code)
{
    // left(4) keeps at most four bytes; toHex gives lower-case digits, which are upper-cased here.
    return QString::fromLatin1(code.left(4).toHex().toUpper());
}

// ---------------------------------------------------------------------------
// Dates and times

QString Date_EncodeInternetDate()
{
    // Formats the current local time; the call goes through onceASecond.
    return onceASecond([] { return Date_EncodeInternetDate(QDateTime::currentDateTime()); });
}

QString Date_EncodeInternetDate(const QDateTime &localTime)
{
    // Indexed by dayOfWeek - 1 in Qt's numbering, 1 Monday to 7 Sunday.
    static const char *const Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Minutes east of UTC: 90 gives "+0130" and -300 gives "-0500".
    const int delta = Date_GMTDelta(localTime);
    QString zone;
    if (delta == 0)
        zone = QStringLiteral("GMT");
    else
        zone = QString::asprintf("%c%02d%02d", delta > 0 ? '+' : '-', std::abs(delta) / 60, std::abs(delta) % 60);
    // The day has no leading zero and the year has four digits; the zone follows a single blank.
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d ", Days[d.dayOfWeek() - 1], d.day(), Months[d.month() - 1],
                             d.year(), t.hour(), t.minute(), t.second())
        + zone;
}

int Date_GMTDelta() { return Date_GMTDelta(QDateTime::currentDateTime()); }

// offsetFromUtc is in seconds.
int Date_GMTDelta(const QDateTime &time) { return time.offsetFromUtc() / 60; }

// For example, 5 March 2024 gives 20240305.
int Date_ConvertToNumber(const QDate &date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

QString Date_GetDayName(int dayOfWeek)
{
    // The list starts with Sunday, so this numbering differs from Qt's Monday-first dayOfWeek used
    // for the dates above.
    static const char *const Names[] = {"Domenica", "Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato"};
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    // Read as UTF-8 for the accented letters.
    return QString::fromUtf8(Names[dayOfWeek - 1]);
}

QString Time_SecondsToFormattedTime(qint64 seconds)
{
    // A countdown that overran shows zero, not "-1:-59:-59".
    seconds = std::max<qint64>(seconds, 0);
    // For example, 3725 seconds gives "01:02:05"; %02lld pads but does not cap, so 360000 gives
    // "100:00:00".
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
}

// ---------------------------------------------------------------------------
// Text

QString GuessBaseHref(const QString &address)
{
    QString scheme;
    QString rest = address;
    // The scheme is set apart so that its "//" does not split into empty pieces.
    const qsizetype at = address.indexOf(QLatin1String("://"));
    if (at >= 0) {
        scheme = address.left(at);
        rest = address.mid(at + 3);
    }
    const QStringList pieces = rest.split(QLatin1Char('/'));
    if (pieces.size() < 2 || !pieces.last().contains(QLatin1Char('.')))
        return address;
    QString out = at >= 0 ? scheme + QStringLiteral("://") : QString();
    // Every piece but the last, each followed by "/".
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        out += pieces.at(i) + QLatin1Char('/');
    return out;
}

QString Text_Pad(const QString &text, int width)
{
    // Characters, not UTF-16 units: a pair of surrogates is one.
    qsizetype length = 0;
    // A low surrogate right after a high one is not counted again.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()))
            ++length;
    if (length >= width)
        return text;
    // For example, "42" at width 5 gives "   42".
    return QString(width - length, QLatin1Char(' ')) + text;
}

QString Text_csvToTab(const QString &line)
{
    QString s = line;
    // Tabs become blanks first, so that only the separators made here remain as tabs.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Splits at every comma, quoted ones included; the loop decides which commas to put back.
    const QStringList pieces = s.split(QLatin1Char(','));
    QString out;
    out.reserve(s.size());
    bool open = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const QString t = piece.trimmed();
        const bool starts = t.startsWith(QLatin1Char('"'));
        const bool ends = t.endsWith(QLatin1Char('"'));
        if (open && !starts && !ends) {
            // still inside the quoted value
        } else if (open && ends) {
            // A quote that ends the piece closes the open value, a lone one
            // included: that is a value ending in a comma, as in "a,",b.
            open = false;
        } else if (t == QLatin1String("\"") || (starts && !ends)) {
            // A piece that opens a quote without closing it, or a lone quote, starts a value that
            // holds commas.
            open = true;
        } else {
            // A whole field, unquoted or quoted on both ends.
            open = false;
        }
        out += piece;
        // Inside an open value the comma is put back; elsewhere it becomes a tab: "a","b,c",d
        // gives a, b,c and d separated by tabs.
        if (i + 1 < pieces.size())
            out += open ? QLatin1Char(',') : QLatin1Char('\t');
    }
    // All double quotes go at the end, those inside values too.
    out.remove(QLatin1Char('"'));
    return out;
}

// ---------------------------------------------------------------------------
// Character sets and HTML

QByteArray Internet_CharsetToEncoding(const QString &charsetName)
{
    // Leading and trailing blanks are trimmed, and the name is kept only when a converter opens
    // under it.
    const QByteArray name = charsetName.trimmed().toLatin1();
    if (Charsets::TextConverter::open(name).isValid())
        return name;
    return Charsets::systemDefaultEncoding();
}

QString HTML_GetCharsetFromCode(const QString &html)
{
    // The head is the text between <HEAD> and </HEAD>, found without regard to case; a page
    // without <HEAD> gives an empty head and so no charset.
    const QString head = field(field(html, QStringLiteral("<HEAD>"), 2), QStringLiteral("</HEAD>"), 1);
    const QString meta = QStringLiteral("<META ");
    // Each META tag is examined in turn, the piece running up to the next "<META ".
    qsizetype at = head.indexOf(meta, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const qsizetype next = head.indexOf(meta, at + meta.size(), Qt::CaseInsensitive);
        const QString piece = head.mid(at + meta.size(), next < 0 ? -1 : next - at - meta.size());
        // The tag's attributes, up to its first ">".
        const QString tag = field(piece, QStringLiteral(">"), 1).trimmed();
        // Only tags whose first attribute is HTTP-EQUIV are read.
        if (tag.startsWith(QLatin1String("HTTP-EQUIV"), Qt::CaseInsensitive)) {
            const QString rest = tag.mid(10).trimmed();
            // Reads the value between the first two double quotes after the "=".
            const QString value = field(after(rest, QStringLiteral("=")), QStringLiteral("\""), 2).trimmed();
            // The charset is read after "charset" and its "=", up to the next quote:
            // content="text/html; charset=iso-8859-1" gives "iso-8859-1".
            if (value.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                return field(after(after(tag, QStringLiteral("charset")), QStringLiteral("=")), QStringLiteral("\""), 1)
                    .trimmed();
        }
        at = next;
    }
    return {};
}

QString HTML_GetStartTagFromCode(const QString &html)
{
    // Checked in this order, without regard to case, anywhere in the text.
    if (html.contains(QLatin1String("<!DOCTYPE "), Qt::CaseInsensitive))
        return QStringLiteral("<!DOCTYPE ");
    if (html.contains(QLatin1String("<HTML "), Qt::CaseInsensitive))
        return QStringLiteral("<HTML ");
    return QStringLiteral("<HTML>");
}

QString Internet_ISOStringDecode(const QString &text, bool convert, bool decodeQP, const QString &charsetName)
{
    const Charsets::TextConverter conv = Charsets::TextConverter::open(charsetName.toLatin1());
    // A charset that cannot be opened skips word decoding: whatever the flags, escapes in the text
    // are decoded as Latin-1.
    if (!conv.isValid())
        return decodeEscapes(text, conv);
    if (convert) {
        // Without an "=" there is nothing to decode.
        if (!text.contains(QLatin1Char('=')))
            return text;
        // Neither word marker: the escapes are decoded only with decodeQP.
        if (!text.contains(QLatin1String("=?")) && !text.contains(QLatin1String("?=")))
            return decodeQP ? decodeEscapes(text, conv) : text;
    }
    QString h = text;
    if (text.contains(QLatin1String("=?")) && !text.contains(QLatin1String("?=")))
        h += QLatin1String("?="); // close an unterminated last word
    // With convert false, text without "=?" also gets here, and decodeWords returns it unchanged.
    return decodeWords(h);
}

} // namespace qlm::moToolbox
