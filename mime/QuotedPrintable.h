#pragma once

#include "mime/Charsets.h"

#include <QByteArray>
#include <QString>

namespace qlm::QuotedPrintable {

// What the line ends of the data are.
enum class LineEnds {
    // CR, LF and CR LF are line breaks and go out as CRLF.
    Text,
    // CR and LF are data like any other byte and go out escaped: text in a
    // set such as UTF-16, whose line ends are not the bytes CR and LF.
    Binary,
};

// Body encoder: quoted-printable after RFC 2045 with CRLF line ends, lines of
// at most 76 characters (soft breaks "=" CRLF) and every "." as "=2E", so no
// line can start with a dot and the data needs no dot-stuffing.
QByteArray QuotedPrintableEncode(QByteArrayView data, LineEnds lineEnds = LineEnds::Text);

// Undoes quoted-printable: "=" and two hexadecimal digits (either case) give
// a byte, "=" at the end of a line joins the lines; any other "=" stays.
QByteArray decode(QByteArrayView encoded);

// RFC 2047: no encoded word may be longer than this.
inline constexpr int MaxEncodedWord = 75;

// Header encoder. Empty text, and text of ASCII characters only when the set
// is ASCII-based, come back unchanged. Otherwise the text is converted to the
// set and written as one encoded word: the Q form for ASCII-based sets, the B
// form for the others (and for sets whose bytes are not ASCII, UTF-16). A Q
// form that escapes nothing is returned as the converted text itself.
// A word that would pass 75 characters is split into several, each holding
// whole characters and converted on its own (so ISO-2022 words each end back
// in ASCII), joined by CRLF and a blank.
QString IsoQuotedPrintableEncode(const QString &text, const QString &charset,
                                 const Charsets::TextConverter &converter, bool asciiBased, bool asciiCompatible);

// A display name for From and To: as it is when it is made of atoms, a
// quoted string (quotes and backslashes escaped) when it holds specials, and
// encoded words safe inside a phrase when it is not ASCII (or looks like an
// encoded word itself).
QString DisplayName(const QString &text, const QString &charset, const Charsets::TextConverter &converter,
                    bool asciiBased, bool asciiCompatible);

// RFC 5322: lines should stay within 78 characters and must within 998.
inline constexpr int FoldWidth = 78;
inline constexpr int MaxHeaderLine = 998;

// One header line (no CRLF at its end) folded at blanks: CRLF goes before a
// blank wherever a line would pass FoldWidth, or, when no blank comes in
// time, at the first blank after. fits is false when some line still passes
// MaxHeaderLine (a word too long to fold).
QString FoldHeaderLine(const QString &line, bool *fits = nullptr);

} // namespace qlm::QuotedPrintable
