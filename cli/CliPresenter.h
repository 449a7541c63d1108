#pragma once

#include "controls/Presenter.h"

#include <QTextStream>

namespace qlm {

// The command line's presenter: alerts go to standard error, questions get
// the answer chosen on the command line (Cancel unless told otherwise), file
// choosers and other dialogs are cancelled, and Ctrl+C is the cancel gesture
// that long work polls.
class CliPresenter : public Presenter {
public:
    explicit CliPresenter(QTextStream &err);

    // Answer OK to questions instead of Cancel (--yes).
    bool assumeYes = false;

    void showDialog(DialogModel &dialog, bool modal) override;
    QString chooseOpenFile(const QString &, const QStringList &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QStringList &, const QString &) override
    {
        return {};
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    void beep() override {}
    void playSound(Sound) override {}
    QString clipboardText() override { return m_clipboard; }
    void setClipboardText(const QString &text) override { m_clipboard = text; }
    Qt::KeyboardModifiers keyboardModifiers() override { return Qt::NoModifier; }
    bool userCancelled() override;
    bool openUrl(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    QString pageSetup(const QString &) override { return {}; }
    QStringList fontFamilies() override { return {}; }
    int screenHeight() override { return 0; }
    int screenWidth() override { return 0; }
    void requestAttention(bool) override {}
    void refreshNow(WindowModel *) override {}

    // Makes Ctrl+C set the cancel request instead of ending the program.
    static void installInterruptHandler();

private:
    QTextStream &m_err;
    QString m_clipboard;
};

} // namespace qlm
