#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace qlm {

// An ordered collection of strings keyed by a name compared without letter
// case (account presets, subject prefixes). Adding an existing key replaces
// its value where it stands.
class KeyedList {
public:
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString &key(qsizetype i) const { return m_items.at(i).first; }
    const QString &value(qsizetype i) const { return m_items.at(i).second; }

    qsizetype indexOf(const QString &key) const
    {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).first.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    QString lookup(const QString &key) const
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? QString() : m_items.at(i).second;
    }
    void add(const QString &key, const QString &value)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            m_items.append({key, value});
        else
            m_items[i].second = value;
    }
    bool remove(const QString &key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return false;
        m_items.removeAt(i);
        return true;
    }
    void clear() { m_items.clear(); }

private:
    QList<QPair<QString, QString>> m_items;
};

} // namespace qlm
