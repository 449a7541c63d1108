#pragma once

#include "controls/Control.h"

#include <QList>
#include <QVariant>

namespace qlm {

// A pop-up menu: items with a text and an optional row tag, separators, and
// the selected index (-1 for none).
class PopupMenu : public Control {
    Q_OBJECT
public:
    struct Item {
        QString text;
        QVariant tag;
        bool separator = false;
    };

    using Control::Control;
    PopupMenu(const QString &name, const QStringList &items, QObject *parent = nullptr);

    int listCount() const { return m_items.size(); }
    const Item &item(int index) const { return m_items.at(index); }
    QString text(int index) const;
    QVariant rowTag(int index) const;
    bool isSeparator(int index) const;

    void addRow(const QString &text, const QVariant &tag = {});
    void addSeparator();
    void insertRow(int index, const QString &text, const QVariant &tag = {});
    void removeRow(int index);
    void setRowTag(int index, const QVariant &tag);
    void deleteAllRows();

    int listIndex() const { return m_index; }
    // Raises change when the index really changes. An index out of range or on
    // a separator selects nothing (-1).
    void setListIndex(int index);
    // Text of the selected item, empty when nothing is selected.
    QString currentText() const;
    QVariant currentTag() const;

    // First item whose text equals text (letter case ignored), -1 when none.
    int indexOfText(const QString &text) const;
    // First item whose row tag equals tag, -1 when none.
    int indexOfTag(const QVariant &tag) const;

signals:
    void change();
    void itemsChanged();

private:
    QList<Item> m_items;
    int m_index = -1;
};

} // namespace qlm
