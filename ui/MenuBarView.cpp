/*
 * Builds a Qt menu bar from the model's command list in a single pass, then keeps each action
 * matching its command. The constructor walks the commands in order and files every action by
 * command name in m_actions and every menu in m_menus. show copies one command's state onto its
 * action. It runs after construction, on the model's commandChanged signal and after each click. A
 * run of items from a Menu model sits before a hidden anchor separator, and rebuildItems replaces
 * the whole run each time that Menu signals changed. addToolbarButton mirrors a push-button model
 * onto a toolbar action in the same way.
 */
#include "ui/MenuBarView.h"

#include "controls/Control.h"
#include "controls/Menu.h"
#include "controls/MenuBarModel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace qlm::ui {

namespace {

// Turns portable key text into a key sequence; an empty string gives an empty sequence, which
// clears any shortcut the action had.
QKeySequence keys(const QString &portable)
{
    return portable.isEmpty() ? QKeySequence() : QKeySequence(portable, QKeySequence::PortableText);
}

} // namespace

MenuBarView::MenuBarView(MenuBarModel &model, QMenuBar &bar) : QObject(&bar), m_model(&model)
{
    for (const MenuCommand &c : model.commands()) {
        // The parent is looked up by name among the menus made so far; an empty or unknown name
        // gives null, which puts a menu on the bar, so separators, items and runs need a parent
        // menu listed before them.
        QMenu *parent = m_menus.value(c.parent);
        switch (c.kind) {
        case MenuCommand::TopMenu:
        case MenuCommand::Submenu: {
            QMenu *menu = parent ? parent->addMenu(c.caption) : bar.addMenu(c.caption);
            menu->setObjectName(c.name);
            menu->setToolTipsVisible(true);
            menu->menuAction()->setObjectName(c.name);
            m_menus.insert(c.name, menu);
            m_actions.insert(c.name, menu->menuAction());
            // Only top-level menus ask the owner to refresh before opening; a submenu can only
            // open after its top menu has shown.
            if (!parent)
                connect(menu, &QMenu::aboutToShow, this, [this] {
                    if (m_refresh)
                        m_refresh();
                });
            break;
        }
        case MenuCommand::Separator:
            m_actions.insert(c.name, parent->addSeparator());
            m_actions.value(c.name)->setObjectName(c.name);
            break;
        case MenuCommand::Item: {
            QAction *a = parent->addAction(c.caption);
            a->setObjectName(c.name);
            a->setCheckable(c.checkable);
            // Editing keys stay with the focused field when it has its own.
            a->setShortcutContext(Qt::WindowShortcut);
            const QString name = c.name;
            connect(a, &QAction::triggered, this, [this, name] {
                if (m_model)
                    m_model->choose(name);
                show(name); // a checkable action flips itself; the model decides
            });
            // Menu roles let Qt move these three commands to where the platform expects them;
            // every other item gets NoRole so Qt does not guess a role from its caption.
            if (c.name == QLatin1String("FileQuit"))
                a->setMenuRole(QAction::QuitRole);
            else if (c.name == QLatin1String("AppleAboutMenu"))
                a->setMenuRole(QAction::AboutRole);
            else if (c.name == QLatin1String("EditPreferences"))
                a->setMenuRole(QAction::PreferencesRole);
            else
                a->setMenuRole(QAction::NoRole);
            m_actions.insert(c.name, a);
            break;
        }
        case MenuCommand::Items: {
            // An invisible anchor marks where the run goes.
            QAction *anchor = parent->addSeparator();
            anchor->setVisible(false);
            anchor->setObjectName(c.name);
            m_actions.insert(c.name, anchor);
            connect(c.items, &Menu::changed, this, [this, name = c.name] { rebuildItems(name); });
            rebuildItems(c.name);
            break;
        }
        }
        // Runs take their state from their Menu items in rebuildItems, so only the other kinds are
        // set from the command here.
        if (c.kind != MenuCommand::Items)
            show(c.name);
    }
    connect(&model, &MenuBarModel::commandChanged, this, &MenuBarView::show);
}

void MenuBarView::show(const QString &command)
{
    QAction *a = m_actions.value(command);
    // A command with no action, or a model already destroyed (the guarded pointer is then null),
    // is ignored.
    if (!a || !m_model)
        return;
    const MenuCommand &c = m_model->command(command);
    // A separator has no caption or state to show beyond its visibility.
    if (c.kind == MenuCommand::Separator) {
        a->setVisible(c.visible);
        return;
    }
    a->setText(c.caption);
    if (c.kind == MenuCommand::Item) {
        a->setShortcut(keys(c.shortcut));
        a->setChecked(c.checked);
    }
    // An action is enabled only when its command is both enabled and available.
    a->setEnabled(c.enabled && c.available);
    a->setVisible(c.visible);
    a->setToolTip(c.toolTip);
}

void MenuBarView::rebuildItems(const QString &command)
{
    QAction *anchor = m_actions.value(command);
    if (!anchor || !m_model)
        return;
    const MenuCommand &c = m_model->command(command);
    QMenu *menu = m_menus.value(c.parent);
    // take removes the old list from the hash, so the old actions go even when the new run is
    // empty; deleteLater waits because a rebuild may start from one of these actions' own
    // triggered signal.
    for (QAction *old : m_items.take(command)) {
        menu->removeAction(old);
        old->deleteLater();
    }
    QList<QAction *> fresh;
    Menu *items = c.items;
    for (int i = 0; i < items->count(); ++i) {
        const MenuItem &item = items->item(i);
        // An item whose text is a single dash becomes a separator.
        QAction *a = item.text == QLatin1String("-") ? new QAction(menu) : new QAction(item.text, menu);
        if (item.text == QLatin1String("-"))
            a->setSeparator(true);
        // Object names are the command's name plus the item's index, e.g. a run named Recent gives
        // Recent0, Recent1 and so on.
        a->setObjectName(command + QString::number(i));
        a->setEnabled(item.enabled);
        a->setVisible(item.visible);
        // An item is checkable only while it is checked, so unchecked items show no check mark.
        a->setCheckable(item.checked);
        a->setChecked(item.checked);
        // A command key is added to Ctrl, e.g. a commandKey of N gives Ctrl+N.
        if (!item.commandKey.isEmpty())
            a->setShortcut(keys(QStringLiteral("Ctrl+") + item.commandKey));
        // The guarded pointer makes a click that comes after the Menu is destroyed do nothing.
        QPointer<Menu> source(items);
        connect(a, &QAction::triggered, this, [source, i] {
            if (source)
                source->choose(i);
        });
        // Inserting each action before the anchor keeps the run in item order at the anchor's
        // place.
        menu->insertAction(anchor, a);
        fresh.append(a);
    }
    m_items.insert(command, fresh);
}

QAction *addToolbarButton(QToolBar &bar, PushButton &button, const char *iconName)
{
    QAction *a = bar.addAction(QIcon::fromTheme(QLatin1String(iconName)), button.caption());
    a->setObjectName(button.name());
    if (QWidget *w = bar.widgetForAction(a)) {
        w->setObjectName(button.name());
        w->setAccessibleName(button.name() == QLatin1String("ToolbarItem_Cancel")
                                 ? QStringLiteral("Annulla la spedizione")
                                 : button.caption());
    }
    // follow runs once now and again on each of the button's three change signals; the action is
    // the connections' context, so they end when it is deleted.
    const auto follow = [a, &button] {
        a->setText(button.caption());
        a->setEnabled(button.enabled());
        a->setVisible(button.visible());
    };
    follow();
    QObject::connect(&button, &Control::changed, a, follow);
    QObject::connect(&button, &Control::enabledChanged, a, follow);
    QObject::connect(&button, &Control::visibleChanged, a, follow);
    QObject::connect(a, &QAction::triggered, &button, &PushButton::push);
    return a;
}

} // namespace qlm::ui
