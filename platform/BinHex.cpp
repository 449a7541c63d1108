// BinHex 4.0: a header, the data fork and the resource fork, each closed by
// its CRC, run-length packed with the 0x90 marker, then written six bits to a
// character in lines of 64 between two colons.
#include "platform/FileEncoders.h"

#include <QIODevice>

namespace qlm::FileEncoders {

namespace {
constexpr char Alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
static_assert(sizeof(Alphabet) == 65);
constexpr quint8 RunMarker = 0x90;
constexpr int MaxRun = 255;
constexpr int LineLength = 64;
constexpr qsizetype FlushAt = 64 * 1024;

void appendBigEndian(QByteArray &to, quint32 value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        to.append(char((value >> shift) & 0xFF));
}
} // namespace

BinHexEncoder::BinHexEncoder(QIODevice &out, const MacFile &file)
    : m_out(out), m_file(file)
{
}

bool BinHexEncoder::begin()
{
    if (m_begun)
        return m_ok;
    m_begun = true;
    // Decoders look for this exact line; text before it is ignored.
    m_text = "(This file must be converted with BinHex 4.0)\n\n";
    emitChar(':');

    QByteArray header;
    const QByteArray name = m_file.name.isEmpty() ? QByteArray("untitled") : m_file.name.left(63);
    header.append(char(name.size()));
    header.append(name);
    header.append('\0'); // version
    header.append(m_file.type.leftJustified(4, ' ', true));
    header.append(m_file.creator.leftJustified(4, ' ', true));
    appendBigEndian(header, 0, 2); // Finder flags
    appendBigEndian(header, m_file.dataLength, 4);
    appendBigEndian(header, 0, 4); // resource fork length
    const quint16 crc = crc16(header);
    appendBigEndian(header, crc, 2);
    put(header);
    return flush();
}

bool BinHexEncoder::write(QByteArrayView bytes)
{
    if (!begin())
        return false;
    if (m_written + quint64(bytes.size()) > m_file.dataLength)
        return m_ok = false;
    m_written += quint64(bytes.size());
    m_crc = crc16(bytes, m_crc);
    put(bytes);
    return m_text.size() < FlushAt || flush();
}

bool BinHexEncoder::finish()
{
    if (!begin() || m_written != m_file.dataLength)
        return m_ok = false;
    QByteArray tail;
    appendBigEndian(tail, m_crc, 2);
    appendBigEndian(tail, 0, 2); // CRC of the empty resource fork
    put(tail);
    emitRun(); // hands the last run to the character stage
    if (m_bitCount > 0)
        emitChar(Alphabet[(m_bits << (6 - m_bitCount)) & 0x3F]);
    m_bitCount = 0;
    // The closing colon never stands alone: on a full line it is the 65th.
    m_text.append(":\n");
    return flush();
}

void BinHexEncoder::put(QByteArrayView bytes)
{
    for (const char c : bytes)
        putByte(quint8(c));
}

void BinHexEncoder::putByte(quint8 b)
{
    if (m_runByte == b && m_runLength < MaxRun) {
        ++m_runLength;
        return;
    }
    emitRun();
    m_runByte = b;
    m_runLength = 1;
}

void BinHexEncoder::literal(quint8 b)
{
    sixBits(b);
    if (b == RunMarker)
        sixBits(0);
}

void BinHexEncoder::emitRun()
{
    if (m_runByte < 0)
        return;
    const quint8 b = quint8(m_runByte);
    const int n = m_runLength;
    m_runByte = -1;
    m_runLength = 0;
    // A run is its byte, the marker and the total count; the marker itself
    // is written as "marker, 0", after which a count repeats the marker.
    // Every run starts with a literal byte, so a 255-long run followed by
    // more of the same byte never leans on the decoder's memory across runs.
    literal(b);
    if (n >= 3) {
        sixBits(RunMarker);
        sixBits(quint8(n));
        return;
    }
    for (int i = 1; i < n; ++i)
        literal(b);
}

void BinHexEncoder::sixBits(quint8 b)
{
    m_bits = (m_bits << 8) | b;
    m_bitCount += 8;
    while (m_bitCount >= 6) {
        m_bitCount -= 6;
        emitChar(Alphabet[(m_bits >> m_bitCount) & 0x3F]);
    }
    m_bits &= (1u << m_bitCount) - 1;
}

void BinHexEncoder::emitChar(char c)
{
    if (m_column == LineLength) {
        m_text.append('\n');
        m_column = 0;
    }
    m_text.append(c);
    ++m_column;
}

bool BinHexEncoder::flush()
{
    if (!m_ok)
        return false;
    if (!m_text.isEmpty() && m_out.write(m_text) != m_text.size())
        m_ok = false;
    m_text.clear();
    return m_ok;
}

} // namespace qlm::FileEncoders
