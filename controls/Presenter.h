#pragma once

#include "platform/Printing.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

namespace qlm {

class DialogModel;
class WindowModel;

enum class Sound { Beep, LightWarning, Done };

// Everything the program asks of the person in front of it goes through
// here: dialogs, file choosers, sounds, the clipboard, the cancel gesture.
// The desktop installs a presenter that shows real windows, the tests one
// that plays a script, and the command line one that never waits for input.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Shows the dialog and calls its open(). Modal: returns once the dialog
    // has closed. Not modal: returns at once, the dialog stays up.
    virtual void showDialog(DialogModel &dialog, bool modal) = 0;

    // File choosers; an empty result means the user cancelled. fileKinds
    // names the kinds shown (for example "ImportFile", "All").
    virtual QString chooseOpenFile(const QString &prompt, const QStringList &fileKinds,
                                   const QString &folder = {}) = 0;
    virtual QString chooseSaveFile(const QString &prompt, const QString &suggestedName,
                                   const QStringList &fileKinds, const QString &folder = {}) = 0;
    virtual QString chooseFolder(const QString &prompt, const QString &folder = {}) = 0;

    virtual void beep() = 0;
    virtual void playSound(Sound sound) = 0;

    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString &text) = 0;

    virtual Qt::KeyboardModifiers keyboardModifiers() = 0;
    // Polled by long loops: true once the user has asked to stop (Esc, Ctrl+.).
    // Reading it clears the request.
    virtual bool userCancelled() = 0;

    virtual bool openUrl(const QString &url) = 0;
    virtual bool openFile(const QString &path) = 0;

    // The page-setup dialog; returns the new setup, or a null string when
    // the user cancelled.
    virtual QString pageSetup(const QString &current) = 0;

    // Families of the fonts installed, sorted.
    virtual QStringList fontFamilies() = 0;

    // Height and width of the main screen, 0 when there is none.
    virtual int screenHeight() = 0;
    virtual int screenWidth() = 0;

    // An attention request (sound and a mark on the program's icon) while the
    // program is in the background; false removes pending requests.
    virtual void requestAttention(bool on) = 0;

    // Redraws a window at once (a status text that must show before a long step).
    virtual void refreshNow(WindowModel *window) = 0;

    // The printer dialog, starting from a page setup (PageSetup's text):
    // where the pages go and which are wanted; no device when the user
    // cancelled. A presenter without printers prints nothing.
    virtual PrintTarget choosePrinter(const QString &pageSetup)
    {
        Q_UNUSED(pageSetup);
        return {};
    }

    // A desktop notification for someone who is not looking at the program.
    // `done` gets an empty text once it shows, else why it could not; a
    // presenter without a desktop shows nothing and never calls it.
    virtual void notify(const QString &title, const QString &text, std::function<void(const QString &error)> done)
    {
        Q_UNUSED(title);
        Q_UNUSED(text);
        Q_UNUSED(done);
    }
};

} // namespace qlm
