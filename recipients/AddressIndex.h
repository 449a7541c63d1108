#pragma once

#include <QSet>
#include <QString>

namespace qlm {

// The addresses a document already holds, compared without letter case. A
// set of folded keys: a million addresses must not cost twice their text.
class AddressIndex {
public:
    bool hasKey(const QString &address) const { return m_keys.contains(key(address)); }
    void add(const QString &address) { m_keys.insert(key(address)); }
    // Adds the address; false when it was there already.
    bool insert(const QString &address)
    {
        const qsizetype before = m_keys.size();
        m_keys.insert(key(address));
        return m_keys.size() != before;
    }
    void remove(const QString &address) { m_keys.remove(key(address)); }
    void clear() { m_keys.clear(); }
    int count() const { return int(m_keys.size()); }
    void reserve(int n) { m_keys.reserve(n); }

private:
    static QString key(const QString &address) { return address.toCaseFolded(); }
    QSet<QString> m_keys;
};

} // namespace qlm
