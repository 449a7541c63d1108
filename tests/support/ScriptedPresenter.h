#pragma once

#include "controls/Presenter.h"
#include "controls/WindowModel.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace qlm::test {

// A presenter that plays a script: "when Dlg_X opens, do this", queued
// answers for file choosers, a cancel request after N polls. It records what
// the program showed so tests can check it.
class ScriptedPresenter : public Presenter {
public:
    using Script = std::function<void(DialogModel &)>;

    // The next opening of the named dialog runs this script (scripts queue up
    // per dialog). Unscripted alerts are answered OK, other unscripted modal
    // dialogs are closed untouched.
    void onDialog(const QString &name, Script script) { m_scripts[name].enqueue(std::move(script)); }
    // Answers an alert by pressing OK (true) or Cancel (false).
    void answerAlert(bool ok);

    // What the program did.
    QStringList shownDialogs;
    QStringList alertMessages;
    int beeps = 0;
    QList<Sound> sounds;
    QStringList openedUrls;
    QStringList openedFiles;
    // The names the save dialogs proposed, in order.
    QStringList proposedSaveNames;
    int refreshes = 0;
    bool attentionRequested = false;

    // Answers to give.
    QQueue<QString> openFileAnswers;
    QQueue<QString> saveFileAnswers;
    QQueue<QString> folderAnswers;
    QString pageSetupAnswer; // null: the user cancels
    QString clipboard;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int cancelOnPoll = -1; // userCancelled() is true on this poll (counted from 1)
    int polls = 0;
    int screenH = 0;
    int screenW = 0;
    QStringList fonts{QStringLiteral("Courier"), QStringLiteral("Helvetica"), QStringLiteral("Monaco"),
                      QStringLiteral("Times")};

    void showDialog(DialogModel &dialog, bool modal) override;
    QString chooseOpenFile(const QString &, const QStringList &, const QString &) override;
    QString chooseSaveFile(const QString &, const QString &, const QStringList &, const QString &) override;
    QString chooseFolder(const QString &, const QString &) override;
    void beep() override { ++beeps; }
    void playSound(Sound s) override { sounds.append(s); }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString &text) override { clipboard = text; }
    Qt::KeyboardModifiers keyboardModifiers() override { return modifiers; }
    bool userCancelled() override { return ++polls == cancelOnPoll; }
    bool openUrl(const QString &url) override
    {
        openedUrls.append(url);
        return true;
    }
    bool openFile(const QString &path) override
    {
        openedFiles.append(path);
        return true;
    }
    QString pageSetup(const QString &) override { return pageSetupAnswer; }
    QStringList fontFamilies() override { return fonts; }
    int screenHeight() override { return screenH; }
    int screenWidth() override { return screenW; }
    void requestAttention(bool on) override { attentionRequested = on; }
    void refreshNow(WindowModel *) override { ++refreshes; }
    // The printer dialog: the next answer is a PDF file to print to (an
    // empty one cancels; none left cancels too).
    QQueue<QString> printerAnswers;
    int printFromPage = 0;
    int printToPage = 0;
    QStringList printerSetups; // the page setup each printer dialog started from
    PrintTarget choosePrinter(const QString &pageSetup) override;
    // Notifications shown, as "title | text"; a failure to answer with instead.
    QStringList notifications;
    QString notificationFailure;
    void notify(const QString &title, const QString &text, std::function<void(const QString &)> done) override
    {
        notifications.append(title + QStringLiteral(" | ") + text);
        if (done)
            done(notificationFailure);
    }

private:
    QHash<QString, QQueue<Script>> m_scripts;
};

} // namespace qlm::test
