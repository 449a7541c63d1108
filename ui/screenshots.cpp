// qlm_screenshots DIR [DOCUMENT]: draws every page of a document window into
// DIR/page-N.png without a screen, to look at the layout. It runs in a home
// of its own, so nothing of the user's is read or written.
#include "app/GuardedApplication.h"
#include "app/Main.h"
#include "ui/DocumentWindow.h"
#include "controls/NullPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qlm_screenshots DIR [DOCUMENT]\n");
        return 2;
    }
    const QString dir = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString document = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : QString();
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    qlm::GuardedApplication<QApplication> app(argc, argv);
    // Nobody answers: the alerts a document may raise on opening pass by.
    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    main.Open();
    qlm::Dlg_Mail *doc = nullptr;
    if (!document.isEmpty()) {
        const QString copy = home.path() + QLatin1Char('/') + QFileInfo(document).fileName();
        QFile::copy(document, copy);
        doc = main.Document_Create(copy, false);
    } else {
        doc = main.Document_NewWindow();
    }
    if (!doc) {
        std::fprintf(stderr, "qlm_screenshots: cannot open %s\n", qPrintable(document));
        return 1;
    }
    QDir().mkpath(dir);
    int status = 0;
    {
        qlm::DocumentWindow window(*doc);
        window.resize(900, 680);
        window.show();
        for (int page = 0; page < window.pages()->count(); ++page) {
            doc->TabPanel1.setValue(page);
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/page-%2.png").arg(dir).arg(page);
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "qlm_screenshots: cannot write %s\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        }
    }
    return status;
}
