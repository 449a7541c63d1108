#pragma once

#include "app/Hyperlinks.h"
#include "controls/Menu.h"
#include "controls/MenuBarModel.h"
#include "platform/HostName.h"
#include "platform/Printing.h"
#include "platform/SpellChecker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <memory>

namespace qlm {

class Dlg_Mail;
class DialogModel;
class Presenter;
class SecretStore;
class Speech;
class WindowModel;

// The application object: exactly one exists while the program runs. It
// starts the program, owns the per-user folders, the application-wide
// settings and the registry of document windows, and offers the services
// every part shares (alerts, dialogs, error log).
class Main : public QObject {
    Q_OBJECT
public:
    // Alert icons.
    enum { AlertNote = 0, AlertCaution = 1, AlertStop = 2 };

    // The presenter must outlive Main.
    explicit Main(Presenter &presenter, QObject *parent = nullptr);
    ~Main() override;

    static Main *instance();
    // "QLM " and the program's long version: how outgoing mail names the program.
    static QString mailerVersion();
    Presenter &presenter() const { return *m_presenter; }

    // ---- Start-up and application events ----
    void Open();
    void NewDocument();
    void Activate();
    void Deactivate();
    // Returns true: every exception counts as handled.
    bool UnhandledException(std::exception_ptr e);

    void Prefs_CreateFolders();
    void Prefs_CopyOldFiles();
    QString Prefs_GetHostName() const;
    // Preferences: Prefs_Load sets the defaults, then reads the file.
    void Prefs_SetDefaults();
    void Prefs_Load();
    void Prefs_Save();

    // ---- Window registry ----
    void Interface_UpdateWindowMenu(const QString &title);
    // Removes a closing window from the registry and the Window menu.
    void Interface_WindowClosed(Dlg_Mail *window);
    // Brings WindowPtr(tag) to the front (a Window-menu choice).
    void Interface_BringToFront(int windowNumber);
    void Document_SetSize();
    // A new untitled document window, registered and sized.
    Dlg_Mail *Document_NewWindow();

    // ---- Shared services ----
    bool ShowAlert(const QString &message, bool withCancel = false, int type = AlertNote,
                   WindowModel *parentWindow = nullptr);
    void ShowDialog(DialogModel &dialog, WindowModel *parentWindow, bool modal);
    void Log_Exception(const QString &where, const QString &what);
    void Log_DebugInfo(int, const char *, const char *) {}
    // The error-log file of the given day.
    QString errorLogPath(const QDate &day) const;
    QString prefsFilePath() const;

    // ---- Character sets (defined in mime/) ----
    // Subject and body of a legacy document file, held in the named character
    // set, as Unicode. A name the list does not have, or a set without a
    // converter, gives the bytes read as the old platform's 8-bit text.
    static QString ISODecode(const QByteArray &text, const QString &charsetName);
    // ---- end of character sets ----

    // ---- Message content (defined in content/) ----
    // Hyperlink tags "<<" + name + ">>" (name in any letter case) replaced by
    // their addresses, or with html by "<A HREF=" links showing the name.
    QString HyperlinkTagsMerge(const QString &text, bool html) const;
    // The hyperlinks editor, modal over the current document.
    void Hyperlinks_ShowDialog();
    // The "Inserisci collegamento" submenu.
    cHyperlinksMenu EditInsertHyperLink{*this};
    // ---- end of message content ----

    // ---- Document lifecycle (defined in document/) ----
    // A new untitled window (isNew), or the window of a file read from it.
    // Returns the window; nullptr when nothing was created (no file, or the
    // file is open already and its window came to the front).
    Dlg_Mail *Document_Create(const QString &file, bool isNew);
    // Brings the window of that file to the front; paths compare without letter case.
    bool Document_AlreadyOpened(const QString &file);
    // The default account and list for the newest window.
    void Document_SetDefaults();
    // The platform asks for a new document at start-up, or to open one.
    void Document_NewDocument();
    void Document_OpenDocument(const QString &file);
    // The File menu's New and Open.
    void FileNew();
    void FileOpen();
    // A recent-documents entry was chosen (its text and stored reference).
    void RecentItem_Action(const QString &text, const QString &reference);
    // Answer of the closing questions: 1 save or update, 0 do not, -1 cancel.
    int SaveOnExit = 0;
    // ---- end of document lifecycle ----

    // ---- Menu commands handled here ----
    // The recent documents as the File menu shows them: the entries
    // (tag: the stored reference), or "Nessuno" disabled when there are none.
    Menu RecentDocumentsMenu{QStringLiteral("RecentDocumentMenu")};
    // The application's part of a menu update: the commands that make sense
    // with no document, the recent-documents items and the hyperlinks.
    void Menus_EnableItems(MenuBarModel &menus);
    // Commands handled here; true when handled.
    bool Menu_Action(const QString &command);
    void Menu_About();
    void Menu_PageSetup();
    void Menu_Preferences();
    void Menu_Help();
    void Menu_SupportPage();
    void Menu_HomePage();

    // ---- Where things are (set before Open() to relocate, as tests do) ----
    QString applicationFolder; // the folder holding the program
    ShellRunner shell;         // runs the host-name commands

    // ---- Properties ----
    bool Startingup = false;
    QString Folder_Prefs;
    QString Folder_Documents;
    QString Folder_Lists;
    QString Folder_ConnectionLogs;
    QString Folder_ErrorLogs;
    QString Folder_Trash;
    QString SpellingCheckerFile; // empty: none
    QString Prefs_AppVersion;
    QString Prefs_MailerVersion;
    int MaxConnections = 50;
    int Prefs_SMTPRetries = 5;
    int Prefs_SMTPTimeOut = 120000;
    int Prefs_SMTPChunkSize = 65536;
    int Prefs_SMTPSendWait = 0;
    int ComputerSpeed = 0;
    int SystemVersion = 0;
    QString Prefs_HostName;
    // A PEM file of certificate authorities trusted besides the system's
    // (private mail servers); empty for none.
    QString Prefs_ExtraCAFile;
    bool isAEVDriven = false;
    bool isSpellingDialogOpen = false;
    bool Activated = false;
    bool SendAnyway = false;
    QString AlertMessage;
    bool AlertOkCancelBtn = false;
    int AlertType = AlertNote;
    bool AlertResult = false;
    QPointer<WindowModel> ParentWindow;
    bool RefreshWindow = false;
    // The text of the last search (Dlg_Find), shared by every window.
    QString Find_String;

    // Window registry.
    QPointer<Dlg_Mail> MailDlg;
    QPointer<Dlg_Mail> ActiveWindow;
    int Window_Number = -1;
    QList<QPointer<Dlg_Mail>> WindowPtr;
    QList<QPointer<Dlg_Mail>> OpenedDoc;
    int RecentItem_Number = -1;
    int HyperLinks_Number = -1;

    // Menus and their texts.
    Menu WindowMenu{QStringLiteral("WindowMenu")};
    QString HelpItemText;
    QString AboutItemText;
    QString HomePageItemText;

    // Application preferences, with the defaults of Prefs_SetDefaults.
    QString Prefs_CharType;
    int Prefs_CharSize = 0;
    int Prefs_DefaultCharEncoding = 0;
    QString Prefs_DefaultAccount;
    QString Prefs_DefaultList;
    int Prefs_NewDocAtStartup = 0;
    QString Prefs_PrinterSettings;
    std::array<QString, 21> Default_Tag_Opt; // 1 to 20; entry 0 unused
    int Prefs_Recipients_Titlecase = 0;
    int Prefs_Recipients_DupCheck = 0;
    int Prefs_ExtractRecipientName = 0;
    int Prefs_CreateErrorReport = 0;
    int Prefs_DeliveryReport = 0;
    int Prefs_DeliveryReportType = 0;
    int Prefs_DeliveryReportToSender = 0;
    QString Prefs_DeliveryReportToOther;
    int Prefs_DeliveryNumber = 0;
    QString Prefs_SampleText;
    int Prefs_PreviewOnDelivery = 0;
    int Prefs_SaveConnectionLog = 0;
    int Prefs_SaveAddressList = 0;
    int Prefs_SpellCheckingAsYouType = 0;
    int Prefs_ReconnectOnConnectionDrop = 0;
    QString Prefs_ReconnectOnConnectionDropDelay;

    // List preferences. Rows are numbered from 0 here; column 3 of the
    // import presets is the marker: only rows marked "0" are written back.
    struct ImportPresetRow {
        QString name;
        QString fieldOrder; // destination numbers, each followed by a TAB
        QString marker;
        QString query;      // database presets only
    };
    QList<ImportPresetRow> ImportPreset;
    QList<ImportPresetRow> ImportPreset_mySQL;
    struct HeaderRow {
        QString name;
        QString value;
    };
    QList<HeaderRow> CustomHeader;

    // Recent documents: the base entry and the numbered entries 1 to 14
    // (entry 0 of RecentMenuItem is unused). Tags hold the stored reference.
    MenuItem RecentBase;
    QList<MenuItem> RecentMenuItem;
    void Interface_UpdateRecentItemMenu(const QString &file);
    void Interface_ClearRecentItemMenu();
    // A document file as its stored reference and back.
    static QString fileReference(const QString &path);
    static QString resolveFileReference(const QString &reference);

    // Hyperlinks: the base entry and numbered entries 1 to HyperLinks_Number.
    MenuItem HyperlinksBase;
    QList<MenuItem> HyperlinksMenuItem;
    void Interface_UpdateHyperlinksMenu(const QString &name, const QString &address);
    void Interface_ResetHyperlinksMenu();

    // Answers of the small dialogs.
    QString NewAccountName;
    bool Delete_Account = false;
    bool Replace_Account = false;
    QString NewPrefixName;
    QString NewPrefix;
    QString PresetName;
    bool Delete_Presets = false;

    // ---- Import of text files (used by recipients/Dlg_Mail_import.cpp and document/Dlg_Import.cpp) ----
    // The file chosen for the import dialog, and what the dialog chose: the
    // order string (empty while no import is pending and after a cancel),
    // the field delimiter (TAB, ",", ":" or ";"; TAB again after every file
    // import) and the encoding's converter name (empty for the system's).
    QString ImportFile;
    QString ImportationOrder;
    QString Delimiter = QStringLiteral("\t");
    QByteArray Importation_Encoding;
    // ---- end of import of text files ----

    // Where passwords are kept; the keyring when one answers, else memory
    // for this run. Tests may install their own before Open().
    SecretStore &secretStore();
    void setSecretStore(std::unique_ptr<SecretStore> store);
    // Tells a document once per run that passwords will not be remembered.
    void warnIfSecretsAreNotKept(Dlg_Mail *doc);

    static const char *const SupportPageUrl;
    static const char *const HomePageUrl;

    // ---- Printing, spelling and speech (defined in app/Main_desktop.cpp) ----
    // Where the system's spelling dictionaries are looked for, after the
    // program's own folder; set before Open() to relocate, as tests do.
    QStringList dictionaryFolders = systemDictionaryFolders();
    // The checker of SpellingCheckerFile, read on first use; nullptr, with
    // the reason in SpellingCheckerError, when there is none.
    SpellChecker *spellChecker();
    QString SpellingCheckerError;
    // The desktop's speech synthesiser, reached on first use.
    Speech &speech();
    // What comes before every print-out: the stored page setup, or the
    // page-setup dialog when none is stored yet (a confirmed one is stored),
    // then the printer dialog. No device when that dialog was cancelled.
    PrintTarget Print_Begin();
    // Prints a plain text under a title after Print_Begin: each line a row,
    // the TAB-separated cells of a line side by side (the import-error
    // report's two columns). False when nothing was printed.
    bool Print_PlainText(const QString &title, const QString &text);

private:
    struct DesktopServices;
    std::shared_ptr<DesktopServices> m_desktopServices;

public:
    // ---- end of printing, spelling and speech ----

signals:
    // Menus must refresh their enabled and checked states.
    void menusNeedUpdate();

private:
    void moveOldSettingsFile(const QString &oldName, const QString &newName);
    void moveOldFolder(const QString &name, const QString &target);
    void beginMoving();
    QString trashDestination(const QString &name) const;

    Presenter *m_presenter;
    std::unique_ptr<DialogModel> m_progress;
    std::unique_ptr<SecretStore> m_secrets;
    bool m_warnedAboutSecrets = false;
};

// Writes text read in the old installation's 8-bit encoding as UTF-8.
QByteArray convertOldTextToUtf8(const QByteArray &bytes);

} // namespace qlm
