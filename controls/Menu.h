#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace qlm {

// One item of a menu model (Window menu, recent documents, hyperlinks …).
struct MenuItem {
    QString text;
    QVariant tag;
    QString commandKey; // "" for none; Ctrl + this key on Linux
    bool visible = true;
    bool enabled = true;
    bool checked = false;

    bool operator==(const MenuItem &) const = default;
};

// A menu as a list of items. Views rebuild their QMenu from it on changed().
class Menu : public QObject {
    Q_OBJECT
public:
    explicit Menu(const QString &name = {}, QObject *parent = nullptr);

    int count() const { return m_items.size(); }
    const MenuItem &item(int index) const { return m_items.at(index); }
    MenuItem &item(int index) { return m_items[index]; }
    // Call after changing an item through item(int) so views refresh.
    void touch() { emit changed(); }

    int append(const MenuItem &item);
    // Replaces every item at once: views hear of it once, and not at all
    // when the items are the same (menus refreshed on every keystroke).
    void setItems(const QList<MenuItem> &items);
    void remove(int index);
    // Index of the first item with this tag, -1 when none.
    int indexOfTag(const QVariant &tag) const;

    // The user chose the item at index: raises action with its tag.
    void choose(int index);

signals:
    void changed();
    void action(const QVariant &tag);

private:
    QList<MenuItem> m_items;
};

} // namespace qlm
