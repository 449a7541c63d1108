#pragma once

#include "controls/Menu.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace qlm {

// One entry of a menu bar: a top-level menu, a submenu, a command, a
// separator, or a run of items kept by a Menu model (recent documents,
// windows, hyperlinks, tags) shown in place.
struct MenuCommand {
    enum Kind { TopMenu, Submenu, Item, Separator, Items };
    Kind kind = Item;
    QString name;     // unique; separators get a generated one
    QString parent;   // the menu holding it; empty for a top-level menu
    QString caption;
    // Portable key text as QKeySequence reads it ("Ctrl+Shift+S"); empty for none.
    QString shortcut;
    bool checkable = false;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    // False for a command nothing handles yet: it shows, always disabled.
    bool available = true;
    // Why the command is as it is (a disabled one, say); empty for none.
    QString toolTip;
    Menu *items = nullptr; // Items only
};

// The command set of a window's menu bar, without any toolkit: the table
// of entries in display order and their states. Views build their menus
// from it and show every state change; a choice comes back through choose().
class MenuBarModel : public QObject {
    Q_OBJECT
public:
    explicit MenuBarModel(QObject *parent = nullptr);

    void addMenu(const QString &name, const QString &caption, const QString &parent = {});
    void addItem(const QString &menu, const QString &name, const QString &caption, const QString &shortcut = {},
                 bool checkable = false);
    void addSeparator(const QString &menu, const QString &name = {});
    void addItems(const QString &menu, const QString &name, Menu &items);

    const QList<MenuCommand> &commands() const { return m_commands; }
    bool contains(const QString &name) const { return m_index.contains(name); }
    // The entry by name; an unknown name gives an empty, disabled entry.
    const MenuCommand &command(const QString &name) const;

    bool isEnabled(const QString &name) const;
    bool isChecked(const QString &name) const { return command(name).checked; }

    // Setters ignore unknown names and raise commandChanged only on a change.
    void setEnabled(const QString &name, bool on);
    void setEnabled(std::initializer_list<const char *> names, bool on);
    void setChecked(const QString &name, bool on);
    void setCaption(const QString &name, const QString &caption);
    void setShortcut(const QString &name, const QString &shortcut);
    void setVisible(const QString &name, bool on);
    // Commands that nothing handles yet stay disabled whatever the rules say.
    void setAvailable(const QString &name, bool on);
    void setToolTip(const QString &name, const QString &toolTip);

    // The user chose the command: raises triggered while it is enabled;
    // returns whether it did.
    bool choose(const QString &name);

signals:
    void commandChanged(const QString &name);
    void triggered(const QString &name);

private:
    MenuCommand *find(const QString &name);
    void append(MenuCommand c);

    QList<MenuCommand> m_commands;
    QHash<QString, qsizetype> m_index;
    int m_separators = 0;
};

} // namespace qlm
