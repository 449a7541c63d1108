/*
 * Converts between a big-endian binary style record and the editor's list of style runs. parse and
 * build move raw 20-byte entries in and out of bytes. toRuns and fromRuns map those entries onto
 * positions of a QString through byteOffsets, which counts Mac Roman bytes per character, and
 * translate font numbers with fontName and fontNumber. A font number comes either from a fixed
 * classic table or from a hash of the family name; hashed numbers are kept in a mutex-guarded,
 * program-wide registry so they can be named again when a record is read. Values a run was read
 * with travel in its extras, so an unchanged run writes back the same bytes.
 */
#include "platform/StyleRecord.h"

#include "platform/MacRoman.h"

#include <QHash>
#include <QRgba64>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace qlm::StyleRecord {

namespace {

// Big-endian: the bytes 0x01 0x02 read as 0x0102.
quint16 get16(const char *p) { return quint16((quint8(p[0]) << 8) | quint8(p[1])); }
quint32 get32(const char *p) { return (quint32(get16(p)) << 16) | get16(p + 2); }
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v & 0xFFFF));
}

struct ClassicFont {
    int number;
    const char *name;
};
// The families with fixed numbers on the other platform. 1 is its
// application font, which was Geneva; 0 is its system font, which has no
// family we could name here, so it stands for "the field's own font".
constexpr ClassicFont ClassicFonts[] = {
    {2, "New York"}, {3, "Geneva"},        {4, "Monaco"},  {5, "Venice"},   {6, "London"},
    {7, "Athens"},   {8, "San Francisco"}, {9, "Toronto"}, {11, "Cairo"},   {12, "Los Angeles"},
    {20, "Times"},   {21, "Helvetica"},    {22, "Courier"}, {23, "Symbol"}, {24, "Mobile"},
};
constexpr int ApplicationFont = 1;

// Numbers for other families lie above the signed 16-bit range the other
// platform hands out, so they cannot be mistaken for one of its fonts.
constexpr int FirstStableNumber = 0x8000;
// h % 0x7FFF lies in 0..0x7FFE, so stable numbers span 0x8000..0xFFFE and always fit the record's
// 16-bit field.
constexpr int StableNumbers = 0x7FFF;

int stableNumber(const QString &family)
{
    quint32 h = 2166136261u; // FNV-1a
    // Lower-casing first makes "times" and "Times" hash to the same number.
    for (const char c : family.toLower().toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return FirstStableNumber + int(h % StableNumbers);
}

struct Registry {
    std::mutex lock;
    QHash<int, QString> names;
};
Registry &registry()
{
    // A function-local static: it is built once, on first use, even when several threads reach it
    // together.
    static Registry r;
    return r;
}

void remember(const QString &family, int number)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    // Two families can hash to the same number. The first one remembered keeps it, and fontName
    // returns that name for both.
    if (!r.names.contains(number)) // the first family keeps a shared number
        r.names.insert(number, family);
}

// Negative values become 0, and anything above 65535 becomes 65535.
quint16 clamp16(int v) { return quint16(std::clamp(v, 0, 0xFFFF)); }

// Line metrics for runs styled here; readers of the record on the other
// platform measure again, so a fair estimate will do.
quint16 estimatedLineHeight(int size) { return clamp16(int(std::ceil(size * 4.0 / 3.0))); }

} // namespace

QList<Entry> parse(const QByteArray &record)
{
    QList<Entry> entries;
    if (record.size() < 2)
        return entries;
    const int count = get16(record.constData());
    // The count is trusted only as far as whole entries go. A count of 3 with 45 bytes after it
    // gives min(3, 45 / 20) = 2 entries, and the bytes of a partial entry are ignored.
    const int whole = std::min<qsizetype>(count, (record.size() - 2) / RunBytes);
    entries.reserve(whole);
    for (int i = 0; i < whole; ++i) {
        const char *p = record.constData() + 2 + i * RunBytes;
        Entry e;
        e.offset = get32(p);
        e.lineHeight = get16(p + 4);
        e.ascent = get16(p + 6);
        e.fontNumber = get16(p + 8);
        e.face = quint8(p[10]);
        e.filler = quint8(p[11]);
        e.size = get16(p + 12);
        e.red = get16(p + 14);
        e.green = get16(p + 16);
        e.blue = get16(p + 18);
        entries.append(e);
    }
    return entries;
}

QByteArray build(const QList<Entry> &entries)
{
    QByteArray out;
    // The count field is 16 bits, so entries past the 65535th are not written.
    const int count = int(std::min<qsizetype>(entries.size(), 0xFFFF));
    out.reserve(2 + count * RunBytes);
    put16(out, quint16(count));
    for (int i = 0; i < count; ++i) {
        const Entry &e = entries.at(i);
        put32(out, e.offset);
        put16(out, e.lineHeight);
        put16(out, e.ascent);
        put16(out, e.fontNumber);
        out.append(char(e.face));
        out.append(char(e.filler));
        put16(out, e.size);
        put16(out, e.red);
        put16(out, e.green);
        put16(out, e.blue);
    }
    return out;
}

QList<int> byteOffsets(const QString &text)
{
    // There is one slot per UTF-16 position plus one for the end, so an index equal to text.size()
    // is valid.
    QList<int> offsets(text.size() + 1, 0);
    // Mac Roman is one byte a character; count what the converter writes
    // per character only when the text says otherwise.
    qsizetype codePoints = 0;
    // A low surrogate right after a high one belongs to the same code point and is not counted
    // again.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++codePoints;
    // When the whole text encodes to exactly one byte per code point, every character is one byte
    // wide and the per-character encoding below is skipped.
    const bool oneByteEach = MacRoman::encode(text).size() == codePoints;

    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        offsets[i] = bytes;
        // For "x", a surrogate pair and "y", encoding the pair to one byte, the offsets are [0, 1,
        // 1, 2, 3].
        if (pair)
            offsets[i + 1] = bytes; // the low half has no byte of its own
        // A character that encodes to nothing still counts as one byte, so offsets always grow
        // from one character to the next.
        bytes += oneByteEach ? 1 : int(std::max<qsizetype>(1, MacRoman::encode(text.mid(i, units)).size()));
        // Together with the loop's ++i, this steps past the low half of a pair.
        i += units - 1;
    }
    offsets[text.size()] = bytes;
    return offsets;
}

int positionOfByte(const QString &text, quint32 offset)
{
    const QList<int> offsets = byteOffsets(text);
    // lower_bound finds the first position whose offset is not below the byte. For a surrogate
    // pair this is the high half, and a byte past the end gives text.size().
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), qint64(offset),
                                     [](int a, qint64 b) { return qint64(a) < b; });
    return it == offsets.end() ? int(text.size()) : int(it - offsets.begin());
}

QColor colorFromRecord(quint16 red, quint16 green, quint16 blue)
{
    // Records carry no alpha, so colours read from them are always opaque.
    return QColor::fromRgba64(red, green, blue, 0xFFFF);
}

// Keeps the high byte: a 16-bit 0xABCD gives 0xAB. An invalid colour gives 0.
int red8(const QColor &c) { return c.isValid() ? c.rgba64().red() >> 8 : 0; }
int green8(const QColor &c) { return c.isValid() ? c.rgba64().green() >> 8 : 0; }
int blue8(const QColor &c) { return c.isValid() ? c.rgba64().blue() >> 8 : 0; }

QString fontName(int number)
{
    // Number 1 reads as Geneva, but fontNumber("Geneva") gives 3, so 1 is written back only
    // through the extras kept in fromRuns.
    if (number == ApplicationFont)
        return QStringLiteral("Geneva");
    for (const ClassicFont &f : ClassicFonts)
        if (f.number == number)
            return QString::fromLatin1(f.name);
    // Numbers outside the table are looked up among hashed families. A number never registered, 0
    // included, gives an empty name.
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return r.names.value(number);
}

int fontNumber(const QString &family)
{
    // An empty family, meaning the field's own font, is number 0.
    if (family.isEmpty())
        return 0;
    // Table names match case-insensitively, so "geneva" gives 3.
    for (const ClassicFont &f : ClassicFonts)
        if (family.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.number;
    // Every hashed family looked up is remembered, so a record written here can be named again
    // when it is read.
    const int n = stableNumber(family);
    remember(family, n);
    return n;
}

// fontNumber is called for its side effect of filling the registry; classic names match the table
// and are not stored.
void registerFontFamilies(const QStringList &families)
{
    for (const QString &family : families)
        fontNumber(family);
}

QList<StyleRun> toRuns(const QString &text, const QByteArray &record, const TextStyle &fallback)
{
    const QList<Entry> entries = parse(record);
    const QList<int> offsets = byteOffsets(text);
    QList<StyleRun> runs;
    for (const Entry &e : entries) {
        // A run must start inside the text (an empty text has its one run).
        const auto at = std::lower_bound(offsets.begin(), offsets.end(), int(std::min<quint32>(e.offset, INT_MAX)));
        // For "abc" (offsets 0, 1, 2, 3) with entries at bytes 0, 2 and 5, the first entry becomes
        // position 0, byte 2 maps to position 2 and is kept, and byte 5 finds no slot and is
        // dropped. An entry that does not start past the previous run is dropped too.
        int start = at == offsets.end() ? -1 : int(at - offsets.begin());
        // The first entry kept is forced to position 0 whatever its offset, so the text is covered
        // from its start.
        if (runs.isEmpty())
            start = 0;
        else if (start < 0 || start >= text.size() || start <= runs.constLast().start)
            continue;

        StyleRun run;
        run.start = start;
        run.style.font = fontName(e.fontNumber);
        run.style.size = e.size;
        run.style.color = colorFromRecord(e.red, e.green, e.blue);
        run.style.bold = e.face & FaceBold;
        run.style.italic = e.face & FaceItalic;
        run.style.underline = e.face & FaceUnderline;
        run.record.valid = true;
        run.record.lineHeight = e.lineHeight;
        run.record.ascent = e.ascent;
        run.record.fontNumber = e.fontNumber;
        // Face bits other than bold, italic and underline are not shown but are kept, so they are
        // written back unchanged.
        run.record.otherFaceBits = e.face & ~(FaceBold | FaceItalic | FaceUnderline);
        run.record.filler = e.filler;
        runs.append(run);
    }
    // When no entry is usable, including for an empty or short record, one run in the fallback
    // style covers the whole text.
    if (runs.isEmpty())
        runs.append(StyleRun{0, fallback, {}});
    return runs;
}

QByteArray fromRuns(const QString &text, const QList<StyleRun> &runs)
{
    const QList<int> offsets = byteOffsets(text);
    QList<Entry> entries;
    entries.reserve(runs.size());
    for (const StyleRun &run : runs) {
        const TextStyle &s = run.style;
        Entry e;
        // A start outside the text is clamped to 0 or to the end before its byte offset is taken.
        e.offset = quint32(offsets.at(std::clamp<qsizetype>(run.start, 0, text.size())));
        e.size = clamp16(s.size);
        // An invalid colour is written as opaque black.
        const QRgba64 c = s.color.isValid() ? s.color.rgba64() : QRgba64::fromRgba64(0, 0, 0, 0xFFFF);
        e.red = c.red();
        e.green = c.green();
        e.blue = c.blue();
        e.face = quint8((s.bold ? FaceBold : 0) | (s.italic ? FaceItalic : 0) | (s.underline ? FaceUnderline : 0));

        // A number read from a record is written back while it still names
        // the run's family (or named none and the family is still unset).
        const bool keepNumber = run.record.valid && fontName(run.record.fontNumber) == s.font;
        // Otherwise the number is worked out from the family, which also registers it. A run read
        // with number 1 and still in Geneva keeps 1; changed to Helvetica, it becomes 21.
        e.fontNumber = keepNumber ? run.record.fontNumber : quint16(fontNumber(s.font));
        if (run.record.valid) {
            e.lineHeight = run.record.lineHeight;
            e.ascent = run.record.ascent;
            e.face |= run.record.otherFaceBits;
            e.filler = run.record.filler;
        } else {
            // Runs styled here get estimates: size 12 gives a line height of ceil(16.0) = 16 and
            // an ascent of 12.
            e.lineHeight = estimatedLineHeight(s.size);
            e.ascent = clamp16(s.size);
        }
        entries.append(e);
    }
    return build(entries);
}

} // namespace qlm::StyleRecord
