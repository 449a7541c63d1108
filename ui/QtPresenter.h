#pragma once

#include "controls/Presenter.h"
#include "platform/DesktopNotifier.h"

#include <QObject>

#include <functional>

class QWidget;

namespace qlm {

// The desktop's presenter: dialogs become windows (a modal one runs its own
// loop until its model closes), choosers are the toolkit's file dialogs, and
// Esc or Ctrl+. pressed in a document window while a run is going is the
// cancel request long work polls.
class QtPresenter : public QObject, public Presenter {
    Q_OBJECT
public:
    explicit QtPresenter(QObject *parent = nullptr);
    ~QtPresenter() override;

    // The widget showing a window model, for refreshNow and as the parent of
    // choosers; the window manager answers it.
    std::function<QWidget *(WindowModel *)> viewOf;

    void showDialog(DialogModel &dialog, bool modal) override;
    QString chooseOpenFile(const QString &prompt, const QStringList &fileKinds, const QString &folder) override;
    QString chooseSaveFile(const QString &prompt, const QString &suggestedName, const QStringList &fileKinds,
                           const QString &folder) override;
    QString chooseFolder(const QString &prompt, const QString &folder) override;
    void beep() override;
    void playSound(Sound sound) override;
    QString clipboardText() override;
    void setClipboardText(const QString &text) override;
    Qt::KeyboardModifiers keyboardModifiers() override;
    bool userCancelled() override;
    bool openUrl(const QString &url) override;
    bool openFile(const QString &path) override;
    QString pageSetup(const QString &current) override;
    QStringList fontFamilies() override;
    int screenHeight() override;
    int screenWidth() override;
    void requestAttention(bool on) override;
    void refreshNow(WindowModel *window) override;
    // The system's printer dialog; with no printer installed it offers a PDF file.
    PrintTarget choosePrinter(const QString &pageSetup) override;
    void notify(const QString &title, const QString &text, std::function<void(const QString &error)> done) override;
    // Where notifications go (tests point it at a bus of their own).
    DesktopNotifier &notifier() { return m_notifier; }

    // The name filters of a file dialog for these kinds; every file when
    // none of them is known.
    static QStringList nameFilters(const QStringList &fileKinds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *dialogParent() const;

    bool m_cancelRequested = false;
    DesktopNotifier m_notifier;
};

} // namespace qlm
