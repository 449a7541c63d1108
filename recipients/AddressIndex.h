#pragma once

#include <QHash>
#include <QString>

namespace qlm {

// The addresses a document already holds. Keys ignore letter case; the value
// is the address as it was first given.
class AddressIndex {
public:
    bool hasKey(const QString &address) const { return m_map.contains(key(address)); }
    void add(const QString &address) { m_map.insert(key(address), address); }
    void remove(const QString &address) { m_map.remove(key(address)); }
    void clear() { m_map.clear(); }
    int count() const { return int(m_map.size()); }
    void reserve(int n) { m_map.reserve(n); }

private:
    static QString key(const QString &address) { return address.toCaseFolded(); }
    QHash<QString, QString> m_map;
};

} // namespace qlm
