#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace qlm {

// How a stretch of styled text looks.
struct TextStyle {
    QString font;                 // family name; empty: the field's own font, no face is named
    int size = 12;                // points
    QColor color = QColor(0, 0, 0);
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const TextStyle &) const = default;
};

// What a style record holds for a run beyond the style we show. Kept with
// runs read from a record so that writing them back gives the same bytes;
// runs styled here carry none and get values worked out from their style.
struct StyleRecordExtras {
    bool valid = false;
    quint16 lineHeight = 0;
    quint16 ascent = 0;
    quint16 fontNumber = 0;
    quint8 otherFaceBits = 0; // outline, shadow, condense, extend
    quint8 filler = 0;

    bool operator==(const StyleRecordExtras &) const = default;
};

// One style run: from `start` (an index into the field's text) up to the
// next run's start, or the end of the text.
struct StyleRun {
    int start = 0;
    TextStyle style;
    StyleRecordExtras record;

    bool operator==(const StyleRun &) const = default;
};

// The style record of documents: a 16-bit run count, then 20 bytes a run
// (offset, line height, ascent, font family number, face, filler, size,
// red, green, blue), all big-endian. Offsets count bytes of the text in
// Mac Roman, where every character is one byte.
namespace StyleRecord {

inline constexpr int RunBytes = 20;
inline constexpr quint8 FaceBold = 0x01;
inline constexpr quint8 FaceItalic = 0x02;
inline constexpr quint8 FaceUnderline = 0x04;

// A run as the record stores it.
struct Entry {
    quint32 offset = 0;
    quint16 lineHeight = 0;
    quint16 ascent = 0;
    quint16 fontNumber = 0;
    quint8 face = 0;
    quint8 filler = 0;
    quint16 size = 0;
    quint16 red = 0;
    quint16 green = 0;
    quint16 blue = 0;

    bool operator==(const Entry &) const = default;
};

// Entries of a record; a record cut short yields the whole entries it has.
QList<Entry> parse(const QByteArray &record);
QByteArray build(const QList<Entry> &entries);

// Runs of `text` described by a record. Offsets past the text, and offsets
// that do not grow, are dropped; the first run always starts at 0. An empty
// or runless record gives one run in `fallback`.
QList<StyleRun> toRuns(const QString &text, const QByteArray &record, const TextStyle &fallback = {});
QByteArray fromRuns(const QString &text, const QList<StyleRun> &runs);

// Record offsets and text positions, both ways. A character outside the
// Basic Multilingual Plane is two positions but one byte ("?").
QList<int> byteOffsets(const QString &text); // per position, plus one for the end
int positionOfByte(const QString &text, quint32 offset);

// Font family numbers. The classic numbers name the classic families; any
// other family gets a stable number from its name, so our documents name it
// again wherever that family is installed. Unknown numbers give "".
QString fontName(int number);
int fontNumber(const QString &family);
// Makes installed families known to fontName (start-up passes the list).
void registerFontFamilies(const QStringList &families);

// Colour components: the record's 16 bits, and the 0-255 value the HTML
// writers use, which is the high byte.
QColor colorFromRecord(quint16 red, quint16 green, quint16 blue);
int red8(const QColor &c);
int green8(const QColor &c);
int blue8(const QColor &c);

} // namespace StyleRecord
} // namespace qlm
