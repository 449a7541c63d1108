#include "ui/WindowManager.h"

#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "ui/DocumentWindow.h"
#include "ui/QtPresenter.h"

#include <QApplication>
#include <QChildEvent>
#include <QTimer>

namespace qlm {

WindowManager::WindowManager(Main &main, QtPresenter &presenter, QObject *parent) : QObject(parent), m_main(main)
{
    presenter.viewOf = [this](WindowModel *model) { return viewOf(model); };
    // Documents are Main's children. A new one is still being built when it
    // is added, so it gets its window once the current event is done.
    main.installEventFilter(this);
    // Whether the program is in front decides, with the front window, who
    // is told at the end of a run by a desktop notification.
    const auto follow = [&main](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            main.Activate();
        else
            main.Deactivate();
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, follow);
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        main.Activate();
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_main && event->type() == QEvent::ChildAdded && !m_adoptQueued) {
        m_adoptQueued = true;
        QTimer::singleShot(0, this, [this] { adoptDocuments(); });
    }
    return QObject::eventFilter(watched, event);
}

void WindowManager::adoptDocuments()
{
    m_adoptQueued = false;
    m_windows.removeAll(nullptr);
    for (Dlg_Mail *doc : m_main.findChildren<Dlg_Mail *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!doc->isShown || windowOf(doc))
            continue;
        auto *w = new DocumentWindow(*doc);
        connect(w, &DocumentWindow::quitRequested, this, [this] {
            if (closeAll())
                QApplication::quit();
        });
        m_windows.append(w);
        w->show();
        emit windowOpened(w);
    }
}

DocumentWindow *WindowManager::windowOf(const Dlg_Mail *doc) const
{
    for (const QPointer<DocumentWindow> &w : m_windows)
        if (w && w->document() == doc)
            return w;
    return nullptr;
}

QWidget *WindowManager::viewOf(const WindowModel *model) const
{
    return windowOf(qobject_cast<const Dlg_Mail *>(model));
}

QList<DocumentWindow *> WindowManager::windows() const
{
    QList<DocumentWindow *> list;
    for (const QPointer<DocumentWindow> &w : m_windows)
        if (w)
            list.append(w);
    return list;
}

bool WindowManager::closeAll()
{
    for (DocumentWindow *w : windows())
        if (w->isVisible() && !w->close())
            return false;
    return true;
}

} // namespace qlm
