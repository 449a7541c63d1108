/*
 * Implements the program's single controller object, which any code can reach through instance().
 * Open() runs the start-up order: make the folders, move old settings files and folders into them,
 * find a dictionary, load preferences, then force the fixed delivery settings over whatever was
 * loaded. Document windows are registered under increasing numbers in WindowPtr and WindowMenu,
 * and menu item 0 is kept as a hidden placeholder for window 0. Shared services include alerts and
 * dialogs through the presenter, a daily error log and a secret store created on first use. Menu
 * commands then reuse those services.
 */
#include "app/Main.h"

#include "app/Dlg_AlertSmall.h"
#include "app/Dlg_Prefs.h"
#include "app/Exceptions.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "mime/moToolbox.h"
#include "platform/FileLock.h"
#include "platform/MacRoman.h"
#include "platform/SecretStore.h"
#include "platform/StyleRecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cmath>

namespace qlm {

namespace {
// Set by the constructor and cleared by the destructor, so instance() is null before Main exists
// and after it is gone.
Main *g_main = nullptr;

const QString kTorvane = QStringLiteral("Torvane");
const QString kProgramName = QStringLiteral("Quilmar Mailer");

// Used during migration to skip hidden old folders and files.
bool isVisibleItem(const QFileInfo &fi) { return !fi.isHidden(); }

// Takes the first "cpu MHz" line of /proc/cpuinfo. For "cpu MHz : 2399.6" it returns 2400. It
// returns 0 when the file cannot be read, has no such line, or has no colon.
int cpuSpeedMHz()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.startsWith("cpu MHz")) {
            const qsizetype colon = line.indexOf(':');
            return colon < 0 ? 0 : int(std::lround(line.mid(colon + 1).trimmed().toDouble()));
        }
    }
    return 0;
}

// Example: "6.5.0-27-generic" splits into "6", "5" and "0-27-generic". The leading digits give 6,
// 5 and 0, so the result is 60500. Each part is capped at 99 so it cannot spill into the next
// field, and missing parts count as 0.
int systemVersionNumber()
{
    // Kernel version as major * 10000 + minor * 100 + patch.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    int v = 0;
    for (int i = 0; i < 3; ++i) {
        int n = 0;
        if (i < parts.size()) {
            const QString &p = parts.at(i);
            qsizetype k = 0;
            while (k < p.size() && p.at(k).isDigit())
                ++k;
            n = p.left(k).toInt();
        }
        v = v * 100 + qMin(n, 99);
    }
    return v;
}
} // namespace

const char *const Main::SupportPageUrl = "https://www.torvane.example/quilmar-mailer/supporto";
const char *const Main::HomePageUrl = "https://www.torvane.example/";

// Without the decoder the bytes pass through unchanged, so migration still copies the files.
QByteArray convertOldTextToUtf8(const QByteArray &bytes)
{
    if (!MacRoman::available())
        return bytes;
    return MacRoman::decode(bytes).toUtf8();
}

// Only one Main may exist, since the global pointer holds a single instance. The program folder
// falls back to the current directory when no application object exists yet.
Main::Main(Presenter &presenter, QObject *parent) : QObject(parent), m_presenter(&presenter)
{
    Q_ASSERT(!g_main);
    g_main = this;
    applicationFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    shell = runShellCommand;
    Prefs_SetDefaults();
    Interface_ResetHyperlinksMenu();
    RecentBase = MenuItem{QStringLiteral("Nessuno"), QString(), QString(), true, true, false};
    // Window menu tags are window numbers, so the tag maps straight to a WindowPtr slot.
    connect(&WindowMenu, &Menu::action, this, [this](const QVariant &tag) { Interface_BringToFront(tag.toInt()); });
    connect(&RecentDocumentsMenu, &Menu::action, this, [this](const QVariant &tag) {
        // Looks up the chosen item so its text can be passed along with the tag. Unknown tags and
        // invalid tags are ignored.
        const int i = RecentDocumentsMenu.indexOfTag(tag);
        if (i >= 0 && tag.isValid())
            RecentItem_Action(RecentDocumentsMenu.item(i).text, tag.toString());
    });
}

Main::~Main()
{
    // Windows go first: they may still call back into Main while closing.
    const QList<Dlg_Mail *> windows = findChildren<Dlg_Mail *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(windows);
    if (g_main == this)
        g_main = nullptr;
}

Main *Main::instance() { return g_main; }

QString Main::mailerVersion() { return QStringLiteral("QLM ") + moToolbox::Application_GetLongVersion(); }

// ---------------------------------------------------------------------------
// Start-up

void Main::Open()
{
    Startingup = true;

    Prefs_CreateFolders();
    Prefs_CopyOldFiles();

    // A dictionary shipped in the program's folder comes first, then the system's.
    const QString bundle = applicationFolder + QStringLiteral("/Components/Libraries/SpellingChecker.bundle");
    SpellingCheckerFile = findItalianDictionary(QStringList{bundle} + dictionaryFolders);

    Prefs_AppVersion = moToolbox::Application_GetLongVersion();
    Prefs_MailerVersion = mailerVersion();

    MaxConnections = 50;

    HelpItemText = QStringLiteral("Aiuto %1").arg(kProgramName);
    AboutItemText = QStringLiteral("Informazioni su %1...").arg(kProgramName);
    HomePageItemText = QStringLiteral("%1 Home Page").arg(kTorvane);

    isAEVDriven = false;
    isSpellingDialogOpen = false;

    // The counters start at -1 so the first registered window gets number 0. The menu is emptied
    // and given one hidden item with tag 0, which Interface_UpdateWindowMenu reuses for window 0.
    Window_Number = -1;
    RecentItem_Number = -1;
    HyperLinks_Number = -1;
    while (WindowMenu.count() > 0)
        WindowMenu.remove(0);
    MenuItem templ;
    templ.visible = false;
    templ.tag = 0;
    WindowMenu.append(templ);

    Prefs_Load();
    // Fonts beyond the classic ones get their numbers in the style record
    // from the installed families.
    StyleRecord::registerFontFamilies(m_presenter->fontFamilies());

    // Fixed delivery settings: whatever was loaded, these hold.
    Prefs_SMTPRetries = 5;
    Prefs_SMTPTimeOut = 120000;
    ComputerSpeed = cpuSpeedMHz();
    SystemVersion = systemVersionNumber();
    Prefs_SMTPChunkSize = 65536;
    Prefs_SMTPSendWait = 0;

    // With no dictionary found, checking as you type is switched off, even if the loaded
    // preferences turned it on.
    if (SpellingCheckerFile.isEmpty())
        Prefs_SpellCheckingAsYouType = 0;

    Prefs_HostName = Prefs_GetHostName();
}

void Main::NewDocument() { Document_NewDocument(); }

void Main::Activate()
{
    Activated = true;
    emit menusNeedUpdate();
    m_presenter->requestAttention(false);
}

void Main::Deactivate() { Activated = false; }

// Only exception kinds with a non-empty log text are written. The result is always true, so the
// event that threw counts as handled.
bool Main::UnhandledException(std::exception_ptr e)
{
    const char *what = exceptionLogText(e);
    if (*what)
        Log_Exception(QStringLiteral("[Main] UnhandledException (event)"), QString::fromLatin1(what));
    return true;
}

void Main::Prefs_CreateFolders()
{
    const QString prefsBase = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString docsBase = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    Folder_Prefs = prefsBase + QLatin1Char('/') + kTorvane + QStringLiteral("/Quilmar");
    Folder_Documents = docsBase + QLatin1Char('/') + kTorvane + QStringLiteral("/Quilmar Mailer");
    Folder_Lists = Folder_Documents + QStringLiteral("/Liste");
    Folder_ConnectionLogs = Folder_Documents + QStringLiteral("/Connection Logs");
    Folder_ErrorLogs = Folder_Documents + QStringLiteral("/Error Logs");
    Folder_Trash = Folder_Documents + QStringLiteral("/Old files");

    // A folder that cannot be made stays named here; writers check for it.
    for (const QString *folder :
         {&Folder_Prefs, &Folder_Documents, &Folder_Lists, &Folder_ConnectionLogs, &Folder_ErrorLogs, &Folder_Trash}) {
        // mkpath also creates missing parents and succeeds when the folder already exists. The
        // unlock runs whether or not the folder could be made.
        QDir().mkpath(*folder);
        FileLock::unlock(*folder);
    }
}

// Shows the progress window only once, on the first actual move, and without blocking so migration
// goes on. Further calls do nothing until Prefs_CopyOldFiles closes and resets it.
void Main::beginMoving()
{
    if (m_progress)
        return;
    auto *w = new ProgressWindow;
    w->setTitle(kProgramName);
    w->ST_Message.setText(QStringLiteral("Aggiornamento Preferenze..."));
    w->icon = QStringLiteral("text-document");
    m_progress.reset(w);
    ShowDialog(*w, nullptr, false);
}

QString Main::trashDestination(const QString &name) const
{
    // Never overwrite what an earlier move already put aside.
    QString dest = Folder_Trash + QLatin1Char('/') + name;
    // If "Liste" is taken, this tries "Liste 2", then "Liste 3", and so on. The symlink test
    // catches a dangling link, which exists() reports as missing but which still occupies the
    // name.
    for (int n = 2; QFileInfo::exists(dest) || QFileInfo(dest).isSymLink(); ++n)
        dest = Folder_Trash + QLatin1Char('/') + name + QLatin1Char(' ') + QString::number(n);
    return dest;
}

void Main::moveOldSettingsFile(const QString &oldName, const QString &newName)
{
    const QString systemPrefs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString oldPath = systemPrefs + QLatin1Char('/') + oldName;
    const QString newPath = Folder_Prefs + QLatin1Char('/') + newName;
    // Migrates only when the old path is a regular file and the new file does not exist yet, so
    // newer settings are never overwritten and later start-ups do nothing here.
    if (!QFileInfo(oldPath).isFile() || QFileInfo::exists(newPath))
        return;
    QFile in(oldPath);
    if (!in.open(QIODevice::ReadOnly))
        return;
    beginMoving();
    const QByteArray text = convertOldTextToUtf8(in.readAll());
    in.close();
    QFile out(newPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return; // keep the old file where it is when the new one could not be written
    out.close();
    // The old file is put aside only after the whole converted text has been written.
    QFile::rename(oldPath, trashDestination(oldName));
}

void Main::moveOldFolder(const QString &name, const QString &target)
{
    const QString oldPath = applicationFolder + QLatin1Char('/') + name;
    const QFileInfo oldInfo(oldPath);
    if (!oldInfo.isDir() || !isVisibleItem(oldInfo))
        return;
    beginMoving();
    QDir dir(oldPath);
    // Hidden and system entries are listed too, so the visibility test below, not the listing,
    // decides what is skipped.
    const QFileInfoList items = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : items) {
        const QString dest = target + QLatin1Char('/') + fi.fileName();
        // Hidden files and files already present at the destination are left alone. A file that
        // cannot be read or written is skipped silently.
        if (isVisibleItem(fi) && !QFileInfo::exists(dest)) {
            QFile in(fi.filePath());
            if (in.open(QIODevice::ReadOnly)) {
                const QByteArray text = convertOldTextToUtf8(in.readAll());
                QFile out(dest);
                if (out.open(QIODevice::WriteOnly))
                    out.write(text);
            }
        }
        // Lets the progress window repaint between files of a large folder.
        QCoreApplication::processEvents();
    }
    // After the loop, the whole old folder, with whatever is still in it, goes to the trash folder
    // under a free name.
    QFile::rename(oldPath, trashDestination(name));
}

void Main::Prefs_CopyOldFiles()
{
    moveOldSettingsFile(QStringLiteral("Quilmar Mailer Preferences"), QStringLiteral("Preferences"));
    moveOldSettingsFile(QStringLiteral("Quilmar Mailer Accounts"), QStringLiteral("Accounts"));
    moveOldSettingsFile(QStringLiteral("Quilmar Mailer Prefixes"), QStringLiteral("Prefixes"));
    moveOldFolder(QStringLiteral("Liste"), Folder_Lists);
    moveOldFolder(QStringLiteral("Connection Logs"), Folder_ConnectionLogs);
    moveOldFolder(QStringLiteral("Error Logs"), Folder_ErrorLogs);
    // Closed only if some migration step actually opened it.
    if (m_progress) {
        m_progress->close();
        m_progress.reset();
    }
}

QString Main::Prefs_GetHostName() const { return HostName::lookUp(shell); }


// ---------------------------------------------------------------------------
// Window registry

void Main::Interface_UpdateWindowMenu(const QString &title)
{
    // The window comes from MailDlg, so callers set MailDlg to the new window first. Numbers are
    // never reused: after windows 0, 1 and 2, closing 1 and opening another gives 3.
    Dlg_Mail *w = MailDlg;
    ++Window_Number;
    const int n = Window_Number;
    // Pads WindowPtr with nulls so slot n exists before it is written.
    while (WindowPtr.size() <= n)
        WindowPtr.append(nullptr);
    // Restores the placeholder in case the menu was emptied, so the n == 0 branch can always use
    // item 0.
    if (WindowMenu.count() == 0) {
        MenuItem templ;
        templ.visible = false;
        templ.tag = 0;
        WindowMenu.append(templ);
    }

    QString t = title;
    // Window 0 takes over the placeholder item instead of appending one. Later untitled windows
    // get their number, for example "senza titolo 2".
    if (n == 0) {
        if (t.isEmpty())
            t = QStringLiteral("senza titolo");
        MenuItem &item = WindowMenu.item(0);
        item.visible = true;
        item.enabled = true;
        item.text = t;
        item.commandKey = QStringLiteral("0");
        item.tag = 0;
        WindowMenu.touch();
    } else {
        if (t.isEmpty())
            t = QStringLiteral("senza titolo ") + QString::number(n);
        MenuItem item;
        item.text = t;
        item.tag = n;
        // Shortcut keys exist only for windows 0 to 9. From window 10 on, items have none.
        if (n < 10)
            item.commandKey = QString::number(n);
        WindowMenu.append(item);
    }
    if (w) {
        w->setTitle(t);
        w->MailWindowNumber = n;
    }
    WindowPtr[n] = w;
    emit menusNeedUpdate();
}

void Main::Interface_WindowClosed(Dlg_Mail *window)
{
    if (!window)
        return;
    const int n = window->MailWindowNumber;
    const int idx = WindowMenu.indexOfTag(n);
    // Window 0's item is only hidden, so the placeholder stays at index 0. The idx > 0 test means
    // index 0 is never removed for any window.
    if (n == 0 && idx >= 0) {
        WindowMenu.item(idx).visible = false;
        WindowMenu.touch();
    } else if (idx > 0) {
        WindowMenu.remove(idx);
    }
    if (n >= 0 && n < WindowPtr.size())
        WindowPtr[n] = nullptr;
    // Clears every OpenedDoc entry that points at the closed window, so no dangling pointer stays
    // there.
    for (auto &doc : OpenedDoc)
        if (doc == window)
            doc = nullptr;
    MailDlg = nullptr;
    if (ActiveWindow == window)
        ActiveWindow = nullptr;
    emit menusNeedUpdate();
}

void Main::Interface_BringToFront(int windowNumber)
{
    // Numbers out of range and slots of closed windows (null) are ignored.
    if (windowNumber < 0 || windowNumber >= WindowPtr.size() || !WindowPtr.at(windowNumber))
        return;
    ActiveWindow = WindowPtr.at(windowNumber);
    MailDlg = ActiveWindow;
    emit ActiveWindow->bringToFront();
}

void Main::Document_SetSize()
{
    Dlg_Mail *w = MailDlg;
    if (!w)
        return;
    // Example: a screen 1400 high uses divisor 1.6, giving height 875 and width 640. At 700 high
    // the divisor is 1.2, giving 583 and the window's minimum width. Below 600 the size is left as
    // it was.
    const int h = m_presenter->screenHeight();
    double divisor = 0;
    if (h >= 1500)
        divisor = 2;
    else if (h >= 1300)
        divisor = 1.6;
    else if (h >= 1200)
        divisor = 1.4;
    else if (h >= 600)
        divisor = 1.2;
    else
        return;
    w->height = int(std::lround(h / divisor));
    w->width = h >= 850 ? 640 : w->minWidth;
    emit w->geometryChanged();
}

Dlg_Mail *Main::Document_NewWindow() { return Document_Create(QString(), true); }

// ---------------------------------------------------------------------------
// Shared services

bool Main::ShowAlert(const QString &message, bool withCancel, int type, WindowModel *parentWindow)
{
    // The alert's settings travel through these members. The answer is read from AlertResult after
    // the modal show returns.
    AlertMessage = message;
    AlertOkCancelBtn = withCancel;
    AlertType = type;
    Dlg_AlertSmall alert(*this);
    if (parentWindow)
        alert.centreOver(*parentWindow);
    m_presenter->showDialog(alert, true);
    return AlertResult;
}

void Main::ShowDialog(DialogModel &dialog, WindowModel *parentWindow, bool modal)
{
    // Recorded even when null, so ParentWindow always reflects the dialog shown last.
    ParentWindow = parentWindow;
    if (parentWindow)
        dialog.centreOver(*parentWindow);
    m_presenter->showDialog(dialog, modal);
}

QString Main::errorLogPath(const QDate &day) const
{
    // The day goes in ISO form: the locale's short date would put "/" in a file name.
    return Folder_ErrorLogs + QStringLiteral("/Error Log ") + day.toString(QStringLiteral("yyyy-MM-dd"));
}

void Main::Log_Exception(const QString &where, const QString &what)
{
    // Logging is dropped when the log folder is unset or missing, so nothing is written elsewhere.
    if (Folder_ErrorLogs.isEmpty() || !QFileInfo(Folder_ErrorLogs).isDir())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // The multi-argument arg() fills %3, %4 and %5 in one pass. Month and day are not zero-padded.
    const QString line = QStringLiteral("%1/%2 %3 %4 - %5\n")
                             .arg(now.date().month())
                             .arg(now.date().day())
                             .arg(now.time().toString(QStringLiteral("HH:mm:ss")), where, what);
    FileLock::unlock(Folder_ErrorLogs);
    const QString path = errorLogPath(now.date());
    FileLock::unlock(path);
    QFile f(path);
    // Append mode collects every entry of one day in one file. If the file cannot be opened, the
    // entry is lost without notice.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8());
}

SecretStore &Main::secretStore()
{
    // Created on first use unless setSecretStore has already supplied one. A later setSecretStore
    // replaces it.
    if (!m_secrets)
        m_secrets = makeDefaultSecretStore();
    return *m_secrets;
}

void Main::setSecretStore(std::unique_ptr<SecretStore> store) { m_secrets = std::move(store); }

void Main::warnIfSecretsAreNotKept(Dlg_Mail *doc)
{
    // Warns at most once per run, and only when the store cannot keep passwords after exit.
    if (m_warnedAboutSecrets || !doc || secretStore().persistent())
        return;
    m_warnedAboutSecrets = true;
    doc->Interface_ShowStatusMessage(
        QStringLiteral("Nessun portachiavi disponibile: le password valgono solo fino all'uscita dal programma."),
        Dlg_Mail::StatusWarning, false);
}

// ---------------------------------------------------------------------------
// Menu commands

void Main::Menu_PageSetup()
{
    const QString setup = m_presenter->pageSetup(Prefs_PrinterSettings);
    // A null string means the setup was cancelled. An empty but non-null result would still be
    // stored and saved.
    if (setup.isNull())
        return;
    Prefs_PrinterSettings = setup;
    Prefs_Save();
}

void Main::Menu_Preferences()
{
    Dlg_Prefs dlg(*this);
    ShowDialog(dlg, ActiveWindow, true);
    // Set only after the modal dialog returns.
    RefreshWindow = true;
}

void Main::Menu_Help()
{
    // The guide beside the program (a build, an old installation) or where
    // the installation puts shared files.
    const QStringList candidates{
        applicationFolder + QStringLiteral("/Documentazione/Quickstart.rtfd"),
        applicationFolder + QStringLiteral("/Documentazione/Quickstart.html"),
        applicationFolder + QStringLiteral("/../share/quilmar-mailer/Documentazione/Quickstart.html"),
    };
    // Opens the first guide that exists, in the listed order. The absolute path resolves the ".."
    // in the last candidate.
    for (const QString &guide : candidates) {
        if (QFileInfo::exists(guide)) {
            m_presenter->openFile(QFileInfo(guide).absoluteFilePath());
            return;
        }
    }
    AlertMessage = candidates.at(1);
    ShowAlert(QStringLiteral("Non trovo la guida del programma."), false, AlertCaution);
}

void Main::Menu_SupportPage() { m_presenter->openUrl(QString::fromLatin1(SupportPageUrl)); }

void Main::Menu_HomePage() { m_presenter->openUrl(QString::fromLatin1(HomePageUrl)); }

} // namespace qlm
