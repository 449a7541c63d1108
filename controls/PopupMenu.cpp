/*
 * Holds a pop-up's rows (text, tag, separator flag) and the selected index, -1 for none. Row edits
 * raise itemsChanged and then changed; an edit that shifts rows keeps the index on the same row,
 * and one that drops the selected row resets it to -1 and raises change.
 */
#include "controls/PopupMenu.h"

namespace qlm {

PopupMenu::PopupMenu(const QString &name, const QStringList &items, QObject *parent) : Control(name, parent)
{
    for (const QString &t : items)
        m_items.append({t, {}, false});
}

QString PopupMenu::text(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).text : QString();
}

QVariant PopupMenu::rowTag(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).tag : QVariant();
}

bool PopupMenu::isSeparator(int index) const
{
    return index >= 0 && index < m_items.size() && m_items.at(index).separator;
}

void PopupMenu::addRow(const QString &text, const QVariant &tag)
{
    m_items.append({text, tag, false});
    emit itemsChanged();
    emit changed();
}

void PopupMenu::addSeparator()
{
    m_items.append({QString(), {}, true});
    emit itemsChanged();
    emit changed();
}

void PopupMenu::insertRow(int index, const QString &text, const QVariant &tag)
{
    // Out-of-range positions are clamped: with 3 rows, -1 inserts at the top and 9 becomes 3, an
    // append.
    index = qBound(0, index, int(m_items.size()));
    m_items.insert(index, {text, tag, false});
    // The selected row moves down one when a row goes in at or above it; with nothing selected the
    // index stays -1, since index is at least 0.
    if (m_index >= index)
        ++m_index;
    emit itemsChanged();
    emit changed();
}

void PopupMenu::removeRow(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    emit itemsChanged();
    // Removing the selected row clears the selection and raises change; removing a row above it
    // shifts the index up so the same row stays selected.
    if (m_index == index) {
        m_index = -1;
        emit change();
    } else if (m_index > index) {
        --m_index;
    }
    emit changed();
}

void PopupMenu::setRowTag(int index, const QVariant &tag)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].tag = tag;
}

void PopupMenu::deleteAllRows()
{
    m_items.clear();
    emit itemsChanged();
    if (m_index != -1) {
        m_index = -1;
        emit change();
    }
    emit changed();
}

void PopupMenu::setListIndex(int index)
{
    // With rows A, separator, B, setListIndex(1) selects nothing, and raises no signal if nothing
    // was selected already.
    if (index < 0 || index >= m_items.size() || m_items.at(index).separator)
        index = -1;
    if (index == m_index)
        return;
    m_index = index;
    emit changed();
    emit change();
}

QString PopupMenu::currentText() const { return text(m_index); }

QVariant PopupMenu::currentTag() const { return rowTag(m_index); }

int PopupMenu::indexOfText(const QString &text) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (!m_items.at(i).separator && m_items.at(i).text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int PopupMenu::indexOfTag(const QVariant &tag) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (!m_items.at(i).separator && m_items.at(i).tag == tag)
            return i;
    return -1;
}

} // namespace qlm
