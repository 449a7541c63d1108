/*
 * Holds a window's title, announced only when it changes, and its geometry; a dialog runs onOpen
 * before emitting opened, and closing a closed dialog does nothing.
 */
#include "controls/WindowModel.h"

namespace qlm {

WindowModel::WindowModel(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

void WindowModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void WindowModel::centreOver(const WindowModel &parent)
{
    // Integer division: a parent at left 100 and width 401 puts a window 200 wide at 100 + 200 -
    // 100 = 200.
    top = parent.top + parent.height / 2 - height / 2;
    left = parent.left + parent.width / 2 - width / 2;
    emit geometryChanged();
}

void DialogModel::open()
{
    m_open = true;
    onOpen();
    emit opened();
}

void DialogModel::close()
{
    if (!m_open)
        return;
    m_open = false;
    emit closed();
}

} // namespace qlm
