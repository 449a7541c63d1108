#pragma once

#include "controls/Presenter.h"

namespace qlm {

// A presenter with nobody in front of it: every dialog and chooser is
// dismissed, nothing is shown or heard. The base of the command line's
// presenter, and what benchmarks and fuzzers run with.
class NullPresenter : public Presenter {
public:
    void showDialog(DialogModel &, bool) override {}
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
    bool userCancelled() override { return false; }
    bool openUrl(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    QString pageSetup(const QString &) override { return {}; }
    QStringList fontFamilies() override { return {}; }
    int screenHeight() override { return 0; }
    int screenWidth() override { return 0; }
    void requestAttention(bool) override {}
    void refreshNow(WindowModel *) override {}

private:
    QString m_clipboard;
};

} // namespace qlm
