/*
 * Keeps a menu's items in a list and raises changed after each append, replacement or removal so
 * views can rebuild; choose turns a pick into action carrying the item's tag.
 */
#include "controls/Menu.h"

namespace qlm {

Menu::Menu(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

int Menu::append(const MenuItem &item)
{
    m_items.append(item);
    emit changed();
    return m_items.size() - 1;
}

void Menu::setItems(const QList<MenuItem> &items)
{
    // Compares item by item with MenuItem's defaulted equality, so an identical list raises no
    // signal.
    if (items == m_items)
        return;
    m_items = items;
    emit changed();
}

void Menu::remove(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    emit changed();
}

int Menu::indexOfTag(const QVariant &tag) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).tag == tag)
            return i;
    return -1;
}

void Menu::choose(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const MenuItem &it = m_items.at(index);
    // A hidden or disabled item is ignored without any signal.
    if (it.visible && it.enabled)
        emit action(it.tag);
}

} // namespace qlm
