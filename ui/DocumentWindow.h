#pragma once

#include "document/Dlg_Mail.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QTableView;
class QTabWidget;

namespace qlm {
namespace ui {
class MenuBarView;
}


// The window of one mailing document: its five pages of controls bound to
// the document's models, the status line and the send button, and the menu
// bar's first commands. The window holds no state of its own; it closes when
// the document closes and goes when the document goes.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(Dlg_Mail &doc, QWidget *parent = nullptr);

    Dlg_Mail *document() const { return m_doc; }
    QTabWidget *pages() const { return m_pages; }
    // Where the recipient list shows.
    QTableView *recipientTable() const { return m_recipients; }
    // The body's style buttons, shown while the format is the styled one.
    QWidget *styleBar() const { return m_styleBar; }
    ui::MenuBarView *menus() const { return m_menuView; }

    // Shows the document's title and modified mark again.
    void refreshTitle();

signals:
    // The File menu's Esci: every window is to close, then the program ends.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildMessagePage();
    QWidget *buildStyleBar(QWidget *parent);
    QWidget *buildRecipientsPage();
    QWidget *buildOptionsPage();
    QWidget *buildPreviewPage();
    QWidget *buildDeliveryPage();
    QWidget *buildFooter();
    void buildMenus();
    void refreshMenus();
    void applyFonts();

    QPointer<Dlg_Mail> m_doc;
    QTabWidget *m_pages = nullptr;
    QTableView *m_recipients = nullptr;
    QWidget *m_styleBar = nullptr;
    ui::MenuBarView *m_menuView = nullptr;
};

} // namespace qlm
