// quilmar-mailer: the desktop program.
#include "app/GuardedApplication.h"
#include "app/Main.h"
#include "ui/DocumentWindow.h"
#include "ui/QtPresenter.h"
#include "ui/ScriptingService.h"
#include "ui/WindowManager.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>

namespace {

// With no document to show (none named, and the preferences open none at
// start-up) there is still a window to reach New and Open from.
QMainWindow *emptyWindow(qlm::Main &main, qlm::WindowManager &windows)
{
    // The window deletes itself when closed, whether by Esci or by the first document window
    // opening.
    auto *w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("Quilmar Mailer"));
    auto *text = new QLabel(QStringLiteral("Nessun documento aperto."), w);
    text->setAlignment(Qt::AlignCenter);
    w->setCentralWidget(text);
    QMenu *file = w->menuBar()->addMenu(QStringLiteral("&Archivio"));
    // The actions call into main through a captured reference, so main must outlive this window.
    file->addAction(QStringLiteral("Nuovo"), QKeySequence(Qt::CTRL | Qt::Key_N), w, [&main] { main.FileNew(); });
    file->addAction(QStringLiteral("Apri..."), QKeySequence(Qt::CTRL | Qt::Key_O), w, [&main] { main.FileOpen(); });
    file->addSeparator();
    file->addAction(QStringLiteral("Esci"), QKeySequence(Qt::CTRL | Qt::Key_Q), w, &QWidget::close);
    // Once a document window appears, this placeholder is no longer needed.
    QObject::connect(&windows, &qlm::WindowManager::windowOpened, w, &QWidget::close);
    w->resize(420, 240);
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    qlm::GuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quilmar Mailer"));

    // Every argument after the program name counts as a document, unless one of them asks for the
    // version or help, which end the program before the bus is touched.
    QStringList files = app.arguments().mid(1);
    if (files.contains(QLatin1String("--version"))) {
        std::printf("%s\n", qPrintable(qlm::Main::mailerVersion()));
        return 0;
    }
    if (files.contains(QLatin1String("--help")) || files.contains(QLatin1String("-h"))) {
        std::printf("Usage: quilmar-mailer [DOCUMENT...]\n"
                    "Opens the documents named, or a new one when the preferences ask for it.\n"
                    "Without a display, use qlm, the command-line front end.\n");
        return 0;
    }

    // One program per session: a later start hands its documents to the
    // first and ends.
    qlm::SingleInstance instance(QDBusConnection::sessionBus());
    const bool primary = instance.becomePrimary();
    // If handing over fails, the program carries on alone, but without the primary role it does
    // not register scripting on the bus.
    if (!primary && instance.handOver(files))
        return 0;

    qlm::QtPresenter presenter;
    int status = 0;
    {
        // Main and the window manager live in this block, so they are destroyed once the event
        // loop has returned, while the presenter they use outlives them.
        qlm::Main main(presenter);
        main.Open();
        qlm::WindowManager windows(main, presenter);
        if (files.isEmpty()) {
            main.NewDocument();
        } else {
            // Names are made absolute against the current directory of this start.
            for (const QString &f : files)
                main.Document_OpenDocument(QFileInfo(f).absoluteFilePath());
        }
        windows.adoptDocuments();
        // Scripts reach the program under the same name on the bus.
        qlm::ScriptingService scripting(main);
        if (primary)
            scripting.registerOn(QDBusConnection::sessionBus());
        QObject::connect(&instance, &qlm::SingleInstance::filesReceived, &windows,
                         [&main, &windows](const QStringList &received) {
                             for (const QString &f : received)
                                 main.Document_OpenDocument(f);
                             windows.adoptDocuments();
                             // Nothing named: the program comes to the front.
                             if (received.isEmpty() && !windows.windows().isEmpty()) {
                                 windows.windows().last()->raise();
                                 windows.windows().last()->activateWindow();
                             }
                         });
        // When neither the arguments nor a new document produced a window, the placeholder offers
        // New and Open.
        if (windows.windows().isEmpty())
            emptyWindow(main, windows)->show();
        status = QApplication::exec();
        // Document windows are deleted here, before Main and the window manager go out of scope.
        qDeleteAll(windows.windows());
    }
    return status;
}
