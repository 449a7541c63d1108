#include "recipients/AddressIndex.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>

namespace qlm {

namespace {

// At most 7 of 10 slots are taken: short probe runs with linear probing.
bool tooFull(size_t keys, size_t slotCount) { return keys * 10 > slotCount * 7; }

quint32 bytesOf(quint32 size) { return size & ~0x80000000u; }

} // namespace

AddressIndex::AddressIndex() : m_seed(QHashSeed::globalSeed()) {}

quint32 AddressIndex::hashOf(const char *bytes, quint32 size) const
{
    const size_t h = bytesOf(size) == 0 ? m_seed : qHashBits(bytes, bytesOf(size), m_seed);
    return quint32(h ^ (quint64(h) >> 32));
}

size_t AddressIndex::find(const char *bytes, quint32 size, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &s = m_slots[i];
        if (s.offset == Free)
            return i;
        if (s.hash == hash && s.size == size &&
            (bytesOf(size) == 0 || std::memcmp(m_text.data() + s.offset, bytes, bytesOf(size)) == 0))
            return i;
    }
}

quint32 AddressIndex::appendKey(QStringView folded) const
{
    const char16_t *units = folded.utf16();
    const size_t n = size_t(folded.size());
    const bool latin1 = std::all_of(units, units + n, [](char16_t u) { return u < 0x100; });
    const size_t at = m_text.size();
    if (latin1) {
        m_text.resize(at + n);
        for (size_t i = 0; i < n; ++i)
            m_text[at + i] = char(units[i]);
        return quint32(n);
    }
    m_text.resize(at + 2 * n);
    std::memcpy(m_text.data() + at, units, 2 * n);
    return quint32(2 * n) | Wide;
}

bool AddressIndex::hasKey(const QString &address) const
{
    settle();
    if (m_count == 0)
        return false;
    // The key is written after the text for the lookup, and taken off again.
    const size_t at = m_text.size();
    const quint32 size = appendKey(address.toCaseFolded());
    const char *bytes = m_text.data() + at;
    const bool found = m_slots[find(bytes, size, hashOf(bytes, size))].offset != Free;
    m_text.resize(at);
    return found;
}

bool AddressIndex::insert(const QString &address)
{
    settle();
    makeRoom(1);
    const size_t at = m_text.size();
    const quint32 size = appendKey(address.toCaseFolded());
    const char *bytes = m_text.data() + at;
    const quint32 hash = hashOf(bytes, size);
    const size_t i = find(bytes, size, hash);
    if (m_slots[i].offset != Free) {
        m_text.resize(at);
        return false;
    }
    m_slots[i] = {quint64(at), size, hash};
    ++m_count;
    return true;
}

void AddressIndex::addUtf8(QByteArrayView address)
{
    const auto *p = reinterpret_cast<const uchar *>(address.data());
    const size_t n = size_t(address.size());
    const size_t at = m_text.size();
    m_text.resize(at + n);
    quint32 size = quint32(n);
    for (size_t i = 0; i < n; ++i) {
        const uchar c = p[i];
        if (c >= 0x80) {
            // Not ASCII: decoding and folding as QString does them.
            m_text.resize(at);
            size = appendKey(QString::fromUtf8(address).toCaseFolded());
            break;
        }
        // Folding ASCII is lowering it.
        m_text[at + i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    m_waiting.push_back({quint64(at), size, hashOf(m_text.data() + at, size)});
}

void AddressIndex::settle() const
{
    if (m_waiting.empty())
        return;
    makeRoom(m_waiting.size());
    // Sorted by the slot each key hashes to (a radix sort, eleven bits a
    // pass), the keys fill the table from its start to its end.
    const size_t mask = m_slots.size() - 1;
    const int bits = std::countr_zero(m_slots.size());
    std::vector<Slot> sorted(m_waiting.size());
    for (int shift = 0; shift < bits; shift += 11) {
        std::vector<size_t> start((size_t(1) << 11) + 1, 0);
        auto digit = [&](const Slot &s) { return ((s.hash & mask) >> shift) & 0x7ff; };
        for (const Slot &s : m_waiting)
            ++start[digit(s) + 1];
        for (size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (const Slot &s : m_waiting)
            sorted[start[digit(s)]++] = s;
        m_waiting.swap(sorted);
    }
    std::vector<Slot>().swap(sorted);
    for (const Slot &s : m_waiting) {
        const size_t i = find(m_text.data() + s.offset, s.size, s.hash);
        if (m_slots[i].offset == Free) {
            m_slots[i] = s;
            ++m_count;
        } else {
            m_deadText += bytesOf(s.size);
        }
    }
    std::vector<Slot>().swap(m_waiting);
}

void AddressIndex::remove(const QString &address)
{
    settle();
    if (m_count == 0)
        return;
    const size_t at = m_text.size();
    const quint32 size = appendKey(address.toCaseFolded());
    const char *bytes = m_text.data() + at;
    size_t i = find(bytes, size, hashOf(bytes, size));
    m_text.resize(at);
    if (m_slots[i].offset == Free)
        return;
    m_deadText += bytesOf(m_slots[i].size);
    --m_count;
    // Backward-shift deletion: later members of the probe run move up into
    // the hole, so that lookups never meet tombstones.
    const size_t mask = m_slots.size() - 1;
    for (size_t j = (i + 1) & mask; m_slots[j].offset != Free; j = (j + 1) & mask) {
        const size_t home = m_slots[j].hash & mask;
        // j stays where it is when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i].offset = Free;
    if (m_deadText > 4096 && m_deadText * 2 > qsizetype(m_text.size()))
        compact();
}

void AddressIndex::clear()
{
    std::vector<Slot>().swap(m_slots);
    std::vector<char>().swap(m_text);
    std::vector<Slot>().swap(m_waiting);
    m_count = 0;
    m_deadText = 0;
}

void AddressIndex::reserve(int n)
{
    if (n <= 0)
        return;
    makeRoom(size_t(n) - std::min(size_t(n), size_t(m_count)));
    m_waiting.reserve(size_t(n));
}

void AddressIndex::makeRoom(size_t n) const
{
    const size_t keys = size_t(m_count) + n;
    if (!tooFull(keys, m_slots.size()))
        return;
    size_t slotCount = std::max<size_t>(16, m_slots.size() * 2);
    while (tooFull(keys, slotCount))
        slotCount *= 2;
    rehash(slotCount);
}

void AddressIndex::rehash(size_t slotCount) const
{
    std::vector<Slot> old(slotCount, Slot{Free, 0, 0});
    old.swap(m_slots);
    const size_t mask = slotCount - 1;
    for (const Slot &s : old) {
        if (s.offset == Free)
            continue;
        size_t i = s.hash & mask;
        while (m_slots[i].offset != Free)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

void AddressIndex::compact()
{
    std::vector<char> text;
    text.reserve(m_text.size() - size_t(m_deadText));
    for (Slot &s : m_slots) {
        if (s.offset == Free)
            continue;
        const quint64 offset = text.size();
        const auto from = m_text.begin() + qsizetype(s.offset);
        text.insert(text.end(), from, from + bytesOf(s.size));
        s.offset = offset;
    }
    m_text.swap(text);
    m_deadText = 0;
}

} // namespace qlm
