// qlm_screenshots DIR [DOCUMENT]: draws every page of a document window into
// DIR/page-N.png, each menu into DIR/menu-<name>.png and every dialog into
// DIR/<dialog>.png, without a screen,
// to look at the layout. It runs in a home of its own, so nothing of the
// user's is read or written.
#include "app/GuardedApplication.h"
#include "app/Main.h"
#include "ui/DocumentWindow.h"
#include "controls/NullPresenter.h"
#include "ui/DialogView.h"
#include "ui/dialogs/DialogSamples.h"
#include "ui/dialogs/DialogViews.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

QString g_dir;
int g_status = 0;

void save(QWidget &widget, const QString &file)
{
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "qlm_screenshots: cannot write %s\n", qPrintable(file));
        g_status = 1;
    } else {
        std::printf("%s\n", qPrintable(file));
    }
}

// Nobody answers, but once drawing is on every dialog shown is drawn into
// a file named after it before it is dismissed.
class DrawingPresenter : public qlm::NullPresenter {
public:
    bool drawing = false;

    void showDialog(qlm::DialogModel &dialog, bool) override
    {
        if (!drawing)
            return;
        dialog.open();
        if (!dialog.isOpen())
            return;
        {
            const std::unique_ptr<qlm::DialogView> view(qlm::ui::makeDialogView(dialog));
            view->show();
            QApplication::processEvents();
            save(*view, QStringLiteral("%1/%2.png").arg(g_dir, dialog.objectName()));
            // The further pages of a dialog with pages, each a picture of its own.
            if (auto *pages = view->findChild<QTabWidget *>()) {
                for (int page = 1; page < pages->count(); ++page) {
                    pages->setCurrentIndex(page);
                    QApplication::processEvents();
                    save(*view, QStringLiteral("%1/%2-%3.png").arg(g_dir, dialog.objectName()).arg(page));
                }
            }
        }
        if (dialog.isOpen())
            dialog.close();
    }

    QStringList fontFamilies() override
    {
        QStringList families = QFontDatabase::families();
        families.sort(Qt::CaseInsensitive);
        return families;
    }
};

} // namespace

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
    // The alerts a document may raise on opening pass by.
    DrawingPresenter presenter;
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
    g_dir = dir;
    {
        qlm::DocumentWindow window(*doc);
        window.resize(900, 680);
        window.show();
        for (int page = 0; page < window.pages()->count(); ++page) {
            doc->TabPanel1.setValue(page);
            QApplication::processEvents();
            save(window, QStringLiteral("%1/page-%2.png").arg(dir).arg(page));
        }
        // Each menu of the menu bar as it opens over the first page.
        doc->TabPanel1.setValue(0);
        for (QAction *top : window.menuBar()->actions()) {
            QMenu *menu = top->menu();
            if (!menu)
                continue;
            emit menu->aboutToShow();
            menu->popup(window.mapToGlobal(QPoint(0, 0)));
            QApplication::processEvents();
            save(*menu, QStringLiteral("%1/menu-%2.png").arg(dir, menu->objectName()));
            menu->hide();
        }
    }
    presenter.drawing = true;
    qlm::ui::showEveryDialog(main, *doc);
    return g_status;
}
