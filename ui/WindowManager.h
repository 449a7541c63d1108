#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qlm {

class Dlg_Mail;
class DocumentWindow;
class Main;
class QtPresenter;
class WindowModel;

// Gives every document Main opens a window, whichever command opened it,
// and closes them all on quit.
class WindowManager : public QObject {
    Q_OBJECT
public:
    WindowManager(Main &main, QtPresenter &presenter, QObject *parent = nullptr);

    // A window for each shown document that has none yet.
    void adoptDocuments();
    DocumentWindow *windowOf(const Dlg_Mail *doc) const;
    QWidget *viewOf(const WindowModel *model) const;
    QList<DocumentWindow *> windows() const;

    // Closes every document window, each asking about unsaved changes;
    // false when one of them stayed open.
    bool closeAll();

signals:
    void windowOpened(DocumentWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Main &m_main;
    QList<QPointer<DocumentWindow>> m_windows;
    bool m_adoptQueued = false;
};

} // namespace qlm
