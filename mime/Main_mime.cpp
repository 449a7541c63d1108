// Character sets of legacy document files.
#include "app/Main.h"

#include "mime/Charsets.h"
#include "platform/MacRoman.h"

namespace qlm {

namespace {

// The sets older versions stored subject and body in, by the name the file
// gives, and the converter for each. ISO-8859-15, EUC-JP, the UTF and the
// Windows sets never appear there.
struct LegacySet {
    const char *name;
    const char *encoding;
};
const LegacySet LegacySets[] = {
    {"ISO-8859-1", "ISO-8859-1"},   {"ISO-8859-2", "ISO-8859-2"},   {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},   {"ISO-8859-5", "ISO-8859-5"},   {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},   {"ISO-8859-8", "ISO-8859-8"},   {"ISO-8859-9", "ISO-8859-9"},
    {"ISO-8859-10", "ISO-8859-10"}, {"ISO-8859-13", "ISO-8859-13"}, {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-2022-JP", "ISO-2022-JP"}, {"ISO-2022-CN", "ISO-2022-CN"}, {"ISO-2022-KR", "ISO-2022-KR"},
    {"GB2312", "EUC-CN"},           {"HZ-GB-2312", "HZ"},           {"X-EUC-TW", "EUC-TW"},
    {"Big5", "Big5"},               {"Shift_JIS", "Shift_JIS"},     {"us-ascii", "US-ASCII"},
};

} // namespace

QString Main::ISODecode(const QByteArray &text, const QString &charsetName)
{
    for (const LegacySet &set : LegacySets) {
        if (charsetName.compare(QLatin1String(set.name), Qt::CaseInsensitive) != 0)
            continue;
        const Charsets::TextConverter converter = Charsets::TextConverter::open(set.encoding);
        if (converter.isValid())
            return converter.toUnicode(text);
        break;
    }
    // Unchanged: the text as the rest of the legacy file is read.
    return MacRoman::available() ? MacRoman::decode(text) : QString::fromLatin1(text);
}

} // namespace qlm
