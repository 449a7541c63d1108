#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <exception>
#include <thread>
#include <vector>

namespace qlm {

// The addresses a document already holds, compared without letter case. A
// million addresses are a common list, so the folded keys live one after the
// other in a single text block, one byte a character when they are Latin-1,
// and the table only holds where each starts, its size and its hash: no
// allocation per address, and a lookup compares text only when the hashes
// agree.
class AddressIndex {
public:
    AddressIndex();
    ~AddressIndex();
    AddressIndex(const AddressIndex &) = delete;
    AddressIndex &operator=(const AddressIndex &) = delete;

    bool hasKey(const QString &address) const;
    void add(const QString &address) { insert(address); }
    // Adds the address; false when it was there already.
    bool insert(const QString &address);
    // Adds an address held as UTF-8, decoded as QString::fromUtf8 would,
    // without telling whether it was new. Addresses added this way wait and
    // go into the table together, in the table's own order, at the next call
    // of any other member: loading a million of them then costs a few
    // sequential passes instead of a cache miss each. A plain ASCII address
    // costs no QString.
    void addUtf8(QByteArrayView address);
    void remove(const QString &address);
    void clear();
    int count() const
    {
        settle();
        return int(m_count);
    }
    // Room for n more addresses, and for textBytes more bytes of their
    // folded text when that is known (one byte a character when Latin-1).
    void reserve(int n, qsizetype textBytes = 0);
    // Room for n more addresses, of textBytes folded bytes, to wait after
    // addUtf8 until the next settling; the table itself stays as it is.
    void reserveWaiting(int n, qsizetype textBytes);
    // Puts the addresses that addUtf8 left waiting into the table now.
    void settle() const;
    // Puts them in on a thread of its own, for the caller to go on at once:
    // every other member waits for that thread first (and throws what it
    // threw), so the index only ever looks settled or waiting.
    void settleInBackground();
    // Adds every address other holds, as addUtf8 would after this index's
    // own, and leaves other empty. A reader on another thread can fold and
    // hash its addresses into an index of its own, and the owner takes them
    // in one step.
    void adopt(AddressIndex &&other);

private:
    // A key's bytes: Latin-1 when every character fits, else UTF-16 with
    // the Wide bit set in the size, so that equal keys have equal bytes.
    static constexpr quint32 Wide = 0x80000000u;
    struct Slot {
        quint64 offset; // into m_text; Free when the slot is empty
        quint32 size;   // bytes, | Wide
        quint32 hash;
    };
    static constexpr quint64 Free = ~quint64(0);

    quint32 hashOf(const char *bytes, quint32 size) const;
    // The slot that holds the key, or the free slot where it would go.
    size_t find(const char *bytes, quint32 size, quint32 hash) const;
    // Appends the folded key to m_text; returns its size.
    quint32 appendKey(QStringView folded) const;
    // Makes room in the table for n more keys.
    void makeRoom(size_t n) const;
    // The table's size once it holds keys in all.
    size_t slotsFor(size_t keys) const;
    void rehash(size_t slotCount) const;
    // What settle() does, on whichever thread calls it.
    void settleNow() const;
    // Waits for the thread settleInBackground() started, if any.
    void waitForSettling() const;
    void compact();

    // The table and the text change when waiting keys settle, which a const
    // lookup may do.
    mutable std::vector<Slot> m_slots; // a power of two of them, or none
    mutable std::vector<char> m_text;
    mutable std::vector<Slot> m_waiting;
    mutable qsizetype m_count = 0;
    mutable qsizetype m_deadText = 0; // bytes of keys no longer in the table
    mutable std::thread m_settling;
    mutable std::exception_ptr m_settleFailure;
    size_t m_seed;
};

} // namespace qlm
