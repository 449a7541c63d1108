/*
 * Keeps a menu bar's entries in the order added, plus a hash from each name to its list position,
 * so lookups by name need no scan. The add methods fill an entry and pass it to append; each
 * setter finds the entry by name, changes one field and raises commandChanged only when the value
 * differs. Nothing is ever removed, so stored positions stay valid.
 */
#include "controls/MenuBarModel.h"

namespace qlm {

MenuBarModel::MenuBarModel(QObject *parent) : QObject(parent) {}

void MenuBarModel::append(MenuCommand c)
{
    // Names must be unique; a repeated name would make insert point the index at the newer entry.
    Q_ASSERT(!m_index.contains(c.name));
    m_index.insert(c.name, m_commands.size());
    m_commands.append(std::move(c));
}

void MenuBarModel::addMenu(const QString &name, const QString &caption, const QString &parent)
{
    MenuCommand c;
    // An empty parent makes a top-level menu, any other a submenu of that menu.
    c.kind = parent.isEmpty() ? MenuCommand::TopMenu : MenuCommand::Submenu;
    c.name = name;
    c.parent = parent;
    c.caption = caption;
    append(std::move(c));
}

void MenuBarModel::addItem(const QString &menu, const QString &name, const QString &caption, const QString &shortcut,
                           bool checkable)
{
    MenuCommand c;
    c.name = name;
    c.parent = menu;
    c.caption = caption;
    c.shortcut = shortcut;
    c.checkable = checkable;
    append(std::move(c));
}

void MenuBarModel::addSeparator(const QString &menu, const QString &name)
{
    MenuCommand c;
    c.kind = MenuCommand::Separator;
    // Unnamed separators get numbered names from the counter (UntitledSeparator0,
    // UntitledSeparator1, …), keeping names unique.
    c.name = name.isEmpty() ? QStringLiteral("UntitledSeparator%1").arg(m_separators++) : name;
    c.parent = menu;
    c.caption = QStringLiteral("-");
    append(std::move(c));
}

void MenuBarModel::addItems(const QString &menu, const QString &name, Menu &items)
{
    MenuCommand c;
    c.kind = MenuCommand::Items;
    c.name = name;
    c.parent = menu;
    // Only a pointer is kept: the caller owns the Menu and must keep it alive while this entry is
    // used.
    c.items = &items;
    append(std::move(c));
}

const MenuCommand &MenuBarModel::command(const QString &name) const
{
    // Returned for unknown names; enabled, visible and available are all false, so isEnabled and
    // choose refuse it.
    static const MenuCommand none{MenuCommand::Item, {}, {}, {}, {}, false, false, false, false, false, nullptr};
    const auto it = m_index.constFind(name);
    return it == m_index.cend() ? none : m_commands.at(*it);
}

MenuCommand *MenuBarModel::find(const QString &name)
{
    const auto it = m_index.constFind(name);
    return it == m_index.cend() ? nullptr : &m_commands[*it];
}

bool MenuBarModel::isEnabled(const QString &name) const
{
    const MenuCommand &c = command(name);
    // A command counts as enabled only while both flags are set, so setAvailable(false) keeps it
    // disabled whatever setEnabled says.
    return c.enabled && c.available;
}

void MenuBarModel::setEnabled(const QString &name, bool on)
{
    MenuCommand *c = find(name);
    if (c && c->enabled != on) {
        c->enabled = on;
        emit commandChanged(name);
    }
}

void MenuBarModel::setEnabled(std::initializer_list<const char *> names, bool on)
{
    for (const char *n : names)
        setEnabled(QLatin1String(n), on);
}

void MenuBarModel::setChecked(const QString &name, bool on)
{
    MenuCommand *c = find(name);
    if (c && c->checked != on) {
        c->checked = on;
        emit commandChanged(name);
    }
}

void MenuBarModel::setCaption(const QString &name, const QString &caption)
{
    MenuCommand *c = find(name);
    if (c && c->caption != caption) {
        c->caption = caption;
        emit commandChanged(name);
    }
}

void MenuBarModel::setShortcut(const QString &name, const QString &shortcut)
{
    MenuCommand *c = find(name);
    if (c && c->shortcut != shortcut) {
        c->shortcut = shortcut;
        emit commandChanged(name);
    }
}

void MenuBarModel::setVisible(const QString &name, bool on)
{
    MenuCommand *c = find(name);
    if (c && c->visible != on) {
        c->visible = on;
        emit commandChanged(name);
    }
}

void MenuBarModel::setAvailable(const QString &name, bool on)
{
    MenuCommand *c = find(name);
    if (c && c->available != on) {
        c->available = on;
        emit commandChanged(name);
    }
}

void MenuBarModel::setToolTip(const QString &name, const QString &toolTip)
{
    MenuCommand *c = find(name);
    if (c && c->toolTip != toolTip) {
        c->toolTip = toolTip;
        emit commandChanged(name);
    }
}

bool MenuBarModel::choose(const QString &name)
{
    // Unknown names fail here as well, since command() gives them a disabled entry.
    if (!isEnabled(name))
        return false;
    emit triggered(name);
    return true;
}

} // namespace qlm
