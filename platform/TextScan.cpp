#include "platform/TextScan.h"

namespace qlm::TextScan {

LineReader::LineReader(QIODevice &in, qsizetype blockSize) : m_in(&in), m_blockSize(qMax<qsizetype>(1, blockSize))
{
    m_data = m_buf.constData();
}

LineReader::LineReader(QByteArrayView bytes) : m_data(bytes.data()), m_size(bytes.size()), m_eof(true) {}

void LineReader::refill()
{
    // Keep the unfinished line and read the next block behind it.
    m_buf.remove(0, m_pos);
    m_scan -= m_pos;
    m_pos = 0;
    const qsizetype old = m_buf.size();
    // Room grows by doubling, so one very long line costs linear time.
    if (m_buf.capacity() < old + m_blockSize)
        m_buf.reserve(qMax(old + m_blockSize, 2 * m_buf.capacity()));
    m_buf.resize(old + m_blockSize);
    const qint64 n = m_in->read(m_buf.data() + old, m_blockSize);
    m_buf.resize(old + qMax<qint64>(n, 0));
    if (n <= 0)
        m_eof = true;
    if (n < 0)
        m_failed = true;
    m_data = m_buf.constData();
    m_size = m_buf.size();
}

LineWriter::LineWriter(QIODevice &out, qsizetype flushBytes)
    : m_out(out), m_flushBytes(qMax<qsizetype>(1, flushBytes)), m_data(m_buf.data())
{
}

bool LineWriter::flush()
{
    if (m_size > 0 && m_out.write(m_data, m_size) != m_size)
        m_failed = true;
    m_size = 0;
    return !m_failed;
}

void LineWriter::grow(qsizetype size)
{
    // From a few pages up to twice the flush size: a small file never
    // costs the whole buffer.
    m_buf.resize(qMax(m_size + size, qMax<qsizetype>(2 * m_buf.size(), 4096)));
    m_data = m_buf.data();
}

} // namespace qlm::TextScan
