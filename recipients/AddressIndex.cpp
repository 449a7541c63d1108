#include "recipients/AddressIndex.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

namespace qlm {

namespace {

// At most 7 of 10 slots are taken: short probe runs with linear probing.
bool tooFull(size_t keys, size_t slotCount) { return keys * 10 > slotCount * 7; }

// Keys settled at once from which a growing table is worth a thread.
constexpr size_t kParallelKeys = 100000;

quint32 bytesOf(quint32 size) { return size & ~0x80000000u; }

// Both halves of the 128-bit product folded into one word.
quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return quint64(r) ^ quint64(r >> 64);
}

quint64 word64(const char *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

quint64 word32(const char *p)
{
    quint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace

AddressIndex::AddressIndex() : m_seed(QHashSeed::globalSeed()) {}

AddressIndex::~AddressIndex()
{
    if (m_settling.joinable())
        m_settling.join();
}

void AddressIndex::waitForSettling() const
{
    if (!m_settling.joinable())
        return;
    m_settling.join();
    if (m_settleFailure)
        std::rethrow_exception(std::exchange(m_settleFailure, nullptr));
}

void AddressIndex::settleInBackground()
{
    waitForSettling();
    if (m_waiting.size() < kParallelKeys || std::thread::hardware_concurrency() < 2) {
        settleNow();
        return;
    }
    m_settling = std::thread([this] {
        try {
            settleNow();
        } catch (...) {
            m_settleFailure = std::current_exception();
        }
    });
}

// A seeded multiply-and-fold hash over the key's words. Keys are short
// addresses, one per recipient: Qt's general hash costs several times as
// much per key here. The seed is the process's hash seed, so the table's
// layout is not known in advance from outside.
quint32 AddressIndex::hashOf(const char *bytes, quint32 size) const
{
    constexpr quint64 k0 = 0x9e3779b97f4a7c15ull;
    constexpr quint64 k1 = 0xd6e8feb86659fd93ull;
    constexpr quint64 k2 = 0xa0761d6478bd642full;
    const size_t n = bytesOf(size);
    // Every product has the seed in both factors, so that no chosen bytes
    // make one of them zero for every seed.
    const quint64 s = mix(quint64(m_seed) ^ k0, k1);
    quint64 h = s ^ quint64(n);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        h = mix(word64(bytes + i) ^ k1 ^ s, word64(bytes + i + 8) ^ h);
    // The last 0..15 bytes as two words, overlapping where they must.
    const size_t rest = n - i;
    const char *p = bytes + i;
    quint64 a = 0;
    quint64 b = 0;
    if (rest >= 8) {
        a = word64(p);
        b = word64(p + rest - 8);
    } else if (rest >= 4) {
        a = word32(p);
        b = word32(p + rest - 4);
    } else if (rest > 0) {
        a = (quint64(uchar(p[0])) << 16) | (quint64(uchar(p[rest / 2])) << 8) | uchar(p[rest - 1]);
    }
    h = mix(a ^ k2 ^ s, b ^ h);
    h = mix(h ^ k1, quint64(n) ^ k2 ^ s);
    return quint32(h ^ (h >> 32));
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
    waitForSettling();
    const auto *p = reinterpret_cast<const uchar *>(address.data());
    const size_t n = size_t(address.size());
    const size_t at = m_text.size();
    m_text.resize(at + n);
    auto *out = reinterpret_cast<uchar *>(m_text.data() + at);
    quint32 size = quint32(n);
    // ASCII eight bytes at a time: folding it is lowering it, which adds
    // 0x20 to the bytes in 'A'..'Z'. No byte carries into the next, as
    // every byte is below 0x80.
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 high = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & high)
            break;
        const quint64 fromA = w + ones * (0x80 - 'A');
        const quint64 pastZ = w + ones * (0x80 - 'Z' - 1);
        w |= ((fromA & ~pastZ) & high) >> 2;
        std::memcpy(out + i, &w, 8);
    }
    for (; i < n; ++i) {
        const uchar c = p[i];
        if (c >= 0x80) {
            // Not ASCII: decoding and folding as QString does them.
            m_text.resize(at);
            size = appendKey(QString::fromUtf8(address).toCaseFolded());
            break;
        }
        out[i] = uchar(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    m_waiting.push_back({quint64(at), size, hashOf(m_text.data() + at, size)});
}

void AddressIndex::settle() const
{
    waitForSettling();
    settleNow();
}

void AddressIndex::settleNow() const
{
    if (m_waiting.empty())
        return;
    // Sorted by the slot each key hashes to (a radix sort, eleven bits a
    // pass), the keys fill the table from its start to its end. When the
    // table must grow for many keys, it grows on a thread of its own while
    // they are sorted.
    const size_t slotCount = slotsFor(size_t(m_count) + m_waiting.size());
    std::thread growing;
    std::exception_ptr growFailure;
    if (slotCount != m_slots.size()) {
        if (m_waiting.size() >= kParallelKeys && std::thread::hardware_concurrency() >= 2)
            growing = std::thread([this, slotCount, &growFailure] {
                try {
                    rehash(slotCount);
                } catch (...) {
                    growFailure = std::current_exception();
                }
            });
        else
            rehash(slotCount);
    }
    const auto joinGrowing = [&] {
        if (growing.joinable())
            growing.join();
        if (growFailure)
            std::rethrow_exception(growFailure);
    };
    try {
        const size_t mask = slotCount - 1;
        const int bits = std::countr_zero(slotCount);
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
    } catch (...) {
        if (growing.joinable())
            growing.join();
        throw;
    }
    joinGrowing();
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

void AddressIndex::adopt(AddressIndex &&other)
{
    if (&other == this)
        return;
    waitForSettling();
    other.waitForSettling();
    // Every index hashes with the process's seed, so the keys keep their
    // hashes; they wait here as addUtf8's do, in other's order.
    const quint64 shift = m_text.size();
    m_text.insert(m_text.end(), other.m_text.begin(), other.m_text.end());
    m_waiting.reserve(m_waiting.size() + size_t(other.m_count) + other.m_waiting.size());
    for (const Slot &s : other.m_slots)
        if (s.offset != Free)
            m_waiting.push_back({s.offset + shift, s.size, s.hash});
    for (const Slot &s : other.m_waiting)
        m_waiting.push_back({s.offset + shift, s.size, s.hash});
    m_deadText += other.m_deadText;
    other.clear();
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
    waitForSettling();
    std::vector<Slot>().swap(m_slots);
    std::vector<char>().swap(m_text);
    std::vector<Slot>().swap(m_waiting);
    m_count = 0;
    m_deadText = 0;
}

void AddressIndex::reserveWaiting(int n, qsizetype textBytes)
{
    waitForSettling();
    if (textBytes > 0)
        m_text.reserve(m_text.size() + size_t(textBytes));
    if (n > 0)
        m_waiting.reserve(m_waiting.size() + size_t(n));
}

void AddressIndex::reserve(int n, qsizetype textBytes)
{
    waitForSettling();
    if (textBytes > 0)
        m_text.reserve(m_text.size() + size_t(textBytes));
    if (n <= 0)
        return;
    makeRoom(size_t(n) - std::min(size_t(n), size_t(m_count)));
    m_waiting.reserve(size_t(n));
}

size_t AddressIndex::slotsFor(size_t keys) const
{
    if (!tooFull(keys, m_slots.size()))
        return m_slots.size();
    size_t slotCount = std::max<size_t>(16, m_slots.size() * 2);
    while (tooFull(keys, slotCount))
        slotCount *= 2;
    return slotCount;
}

void AddressIndex::makeRoom(size_t n) const
{
    const size_t slotCount = slotsFor(size_t(m_count) + n);
    if (slotCount != m_slots.size())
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
