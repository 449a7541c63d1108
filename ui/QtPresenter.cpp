/*
 * Implements the Presenter interface with Qt's widgets and services: dialogs, file choosers,
 * clipboard, beeps, printing, screen size, notifications and window alerts. The presenter also
 * filters every event in the application, so that Esc or Ctrl+. pressed while a document is
 * running sets a flag; userCancelled reads and clears that flag. Choosers and print dialogs take
 * the active window as parent. A page setup travels as a string: applyPageSetup loads it into a
 * printer, and pageSetup writes the edited one back.
 */
#include "ui/QtPresenter.h"

#include "app/Main.h"
#include "controls/WindowModel.h"
#include "document/Dlg_Mail.h"
#include "document/FileTypes.h"
#include "ui/DialogView.h"
#include "ui/dialogs/DialogViews.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace qlm {

namespace {

// Whether a run is going that the gesture could stop. A presenter with no
// program to ask passes every press on.
bool runGoing()
{
    const Main *main = Main::instance();
    if (!main)
        return true;
    // OpenedDoc holds guarded pointers; a closed document reads as null and is skipped.
    for (const QPointer<Dlg_Mail> &doc : main->OpenedDoc)
        if (doc && doc->isRunning())
            return true;
    return false;
}

} // namespace

// As a filter on the application object it sees each event of every object before delivery.
QtPresenter::QtPresenter(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

QtPresenter::~QtPresenter()
{
    // The application may be gone by the time the presenter is destroyed, hence the check.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool QtPresenter::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses aimed at the program's windows count; an Esc that
    // closes a dialog or a menu belongs to that dialog or menu.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !QApplication::activeModalWidget() &&
        !QApplication::activePopupWidget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A press while nothing runs is no request: kept, it would stop
        // whatever long work came next.
        if ((key->key() == Qt::Key_Escape ||
             (key->key() == Qt::Key_Period && (key->modifiers() & Qt::ControlModifier))) &&
            runGoing())
            m_cancelRequested = true;
    }
    // The key is never consumed: the focused widget still gets Esc or Ctrl+. as usual.
    return QObject::eventFilter(watched, event);
}

QWidget *QtPresenter::dialogParent() const { return QApplication::activeWindow(); }

void QtPresenter::showDialog(DialogModel &dialog, bool modal)
{
    // The model opens first and may close itself at once, in which case no view is made.
    dialog.open();
    if (!dialog.isOpen())
        return; // it closed itself while opening
    if (modal) {
        // A modal view lives only for exec's loop and is deleted when it returns; a modeless one
        // deletes itself when closed.
        const std::unique_ptr<DialogView> view(ui::makeDialogView(dialog, dialogParent()));
        view->exec();
        return;
    }
    auto *view = ui::makeDialogView(dialog, dialogParent());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

QStringList QtPresenter::nameFilters(const QStringList &fileKinds)
{
    QStringList filters;
    for (const QString &name : fileKinds) {
        const FileTypes::Kind *kind = FileTypes::find(name);
        if (!kind)
            continue;
        // A kind with no extensions stands for every file.
        if (kind->extensions.isEmpty()) {
            filters << QStringLiteral("Tutti gli archivi (*)");
            continue;
        }
        QStringList patterns;
        for (const QString &ext : kind->extensions)
            patterns << QLatin1Char('*') + ext;
        // For example, a kind named Text with extensions .txt and .csv gives "Text (*.txt *.csv)".
        filters << QStringLiteral("%1 (%2)").arg(kind->name, patterns.join(QLatin1Char(' ')));
    }
    // When no kind is known, or none was asked for, the list falls back to all files; duplicates,
    // such as two all-files entries, are then dropped.
    if (filters.isEmpty())
        filters << QStringLiteral("Tutti gli archivi (*)");
    filters.removeDuplicates();
    return filters;
}

QString QtPresenter::chooseOpenFile(const QString &prompt, const QStringList &fileKinds, const QString &folder)
{
    return QFileDialog::getOpenFileName(dialogParent(), prompt, folder, nameFilters(fileKinds).join(QLatin1String(";;")));
}

QString QtPresenter::chooseSaveFile(const QString &prompt, const QString &suggestedName, const QStringList &fileKinds,
                                    const QString &folder)
{
    // The suggested name is joined to the folder with a slash; with no folder it is passed on its
    // own.
    const QString start = folder.isEmpty() ? suggestedName : folder + QLatin1Char('/') + suggestedName;
    return QFileDialog::getSaveFileName(dialogParent(), prompt, start, nameFilters(fileKinds).join(QLatin1String(";;")));
}

QString QtPresenter::chooseFolder(const QString &prompt, const QString &folder)
{
    return QFileDialog::getExistingDirectory(dialogParent(), prompt, folder);
}

void QtPresenter::beep() { QApplication::beep(); }

// Every sound is the same system beep.
void QtPresenter::playSound(Sound) { QApplication::beep(); }

QString QtPresenter::clipboardText() { return QGuiApplication::clipboard()->text(); }

void QtPresenter::setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

Qt::KeyboardModifiers QtPresenter::keyboardModifiers() { return QGuiApplication::queryKeyboardModifiers(); }

// A request left unread when its run ended goes with the run.
bool QtPresenter::userCancelled() { return std::exchange(m_cancelRequested, false) && runGoing(); }

bool QtPresenter::openUrl(const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }

bool QtPresenter::openFile(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

namespace {

void applyPageSetup(QPrinter &printer, const QString &text)
{
    const PageSetup setup = PageSetup::fromString(text);
    // A saved printer name is used only if that printer is still installed; the page layout is
    // applied either way.
    if (!setup.printer.isEmpty() && QPrinterInfo::availablePrinterNames().contains(setup.printer))
        printer.setPrinterName(setup.printer);
    printer.setPageLayout(setup.layout);
}

} // namespace

QString QtPresenter::pageSetup(const QString &current)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPageSetup(printer, current);
    QPageSetupDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(QStringLiteral("Formato di Stampa"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // Only a native printer's name is kept, so a PDF or other file target is not saved as a
    // printer.
    const QString printerName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    return PageSetup{printer.pageLayout(), printerName}.toString();
}

PrintTarget QtPresenter::choosePrinter(const QString &pageSetup)
{
    // The printer is made on the heap because it goes to the caller inside the PrintTarget.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    applyPageSetup(*printer, pageSetup);
    // Without a printer the dialog still prints, to a PDF file.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        printer->setOutputFileName(folder + QStringLiteral("/Quilmar Mailer.pdf"));
    }
    QPrintDialog dialog(printer.get(), dialogParent());
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    // A cancelled dialog gives an empty target.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    PrintTarget target;
    // Page bounds are set only when the user picked a range; otherwise the target's defaults
    // stand.
    if (printer->printRange() == QPrinter::PageRange) {
        target.fromPage = printer->fromPage();
        target.toPage = printer->toPage();
    }
    target.device = std::move(printer);
    return target;
}

void QtPresenter::notify(const QString &title, const QString &text, std::function<void(const QString &)> done)
{
    m_notifier.notify(title, text, std::move(done));
}

QStringList QtPresenter::fontFamilies()
{
    QStringList families = QFontDatabase::families();
    // A case-insensitive sort keeps a family spelled in lower case among the others.
    families.sort(Qt::CaseInsensitive);
    return families;
}

int QtPresenter::screenHeight()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // With no primary screen both sizes are 0.
    return s ? s->geometry().height() : 0;
}

int QtPresenter::screenWidth()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

void QtPresenter::requestAttention(bool on)
{
    // An alert that is already showing ends when the program comes to the
    // front; there is nothing to take back.
    if (!on)
        return;
    // With no active window, every visible top-level window is alerted.
    if (QWidget *w = QApplication::activeWindow())
        QApplication::alert(w);
    else
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                QApplication::alert(top);
}

void QtPresenter::refreshNow(WindowModel *window)
{
    // With no window or no viewOf set, nothing is repainted and only pending events are processed.
    QWidget *w = window && viewOf ? viewOf(window) : nullptr;
    if (w)
        w->repaint();
    // User input is excluded so a click or key cannot start other work inside this call; other
    // pending events, paints among them, still run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace qlm
