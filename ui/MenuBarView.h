#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace qlm {
class Menu;
class MenuBarModel;
class PushButton;
} // namespace qlm

namespace qlm::ui {

// Builds a menu bar from a command model and keeps it showing the model:
// captions, shortcuts, enabled, checked and visible states, and the runs of
// items kept by Menu models (recent documents, windows, tags, hyperlinks).
// A choice goes back to the model. Actions and menus carry the command's name.
class MenuBarView : public QObject {
    Q_OBJECT
public:
    MenuBarView(MenuBarModel &model, QMenuBar &bar);

    QAction *action(const QString &command) const { return m_actions.value(command); }
    QMenu *menu(const QString &name) const { return m_menus.value(name); }
    // Called before a menu opens: the owner refreshes the model's states.
    void setAboutToShow(std::function<void()> refresh) { m_refresh = std::move(refresh); }

private:
    void show(const QString &command);
    void rebuildItems(const QString &command);

    QPointer<MenuBarModel> m_model;
    QHash<QString, QAction *> m_actions;  // items, separators, submenus' actions
    QHash<QString, QMenu *> m_menus;
    // The actions a Menu model's run shows now, before its anchor.
    QHash<QString, QList<QAction *>> m_items;
    std::function<void()> m_refresh;
};

// A toolbar action showing a push-button model: caption, enabled, visible;
// triggering it pushes the button.
QAction *addToolbarButton(QToolBar &bar, PushButton &button, const char *iconName);

} // namespace qlm::ui
