// Account presets and subject prefixes of a document window.
#include "app/Main.h"
#include "app/PresetDialogs.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "content/MailRules.h"
#include "platform/SecretStore.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace qlm {

namespace {

// Kind under which each account's password is kept in the secret store, keyed by preset name.
const QString kSecretKind = QStringLiteral("account");
// Stands for a line break inside the signature field, so an account record stays on one
// tab-separated line.
const QChar kSignatureLineEnd(1);

// The menus end with these entries after the names.
const QString kNewAccount = QStringLiteral("Registra il nuovo Account col nome...");
const QString kRemoveAccount = QStringLiteral("Rimuovi l'Account corrente");
const QString kNewPrefix = QStringLiteral("Crea un nuovo prefisso...");
const QString kRemovePrefix = QStringLiteral("Rimuovi il Prefisso attuale");

// 1-based positions of the tab-separated fields of an account line; field n is at list index n -
// 1, and FieldCount equals the last position, 20.
enum Field {
    FName = 1,
    FAccount,
    FSMTPHost,
    FFrom,
    FReplyTo,
    FSenderName,
    FSignature,
    FAuth,
    FPOPHost,
    FPassword,
    FConnections,
    FUser,
    FGroupCode,
    FPrecedence,
    FDefaultTo,
    FCustom,
    FPauseCode,
    FSMTPSSL,
    FPOPSSL,
    FESMTPAuth,
    FieldCount = FESMTPAuth
};


// Line breaks become one marker each, "\r\n" first so it does not give two: "a\r\nb\nc" becomes a,
// marker, b, marker, c.
QString signatureToField(const QString &signature)
{
    QString s = signature;
    s.replace(QLatin1String("\r\n"), QString(kSignatureLineEnd));
    s.replace(QLatin1Char('\r'), kSignatureLineEnd);
    s.replace(QLatin1Char('\n'), kSignatureLineEnd);
    // A TAB would split the line; it is kept as a blank.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

// Each marker comes back as '\r', so a signature saved with "\r\n" or "\n" returns with '\r' line
// ends.
QString signatureFromField(const QString &field)
{
    QString s = field;
    s.replace(kSignatureLineEnd, QLatin1Char('\r'));
    return s;
}

// The field is a menu index; a negative, too large or separator index picks entry 0.
void selectIndex(PopupMenu &menu, const QString &field)
{
    const qint64 v = MailRules::Val(field);
    const int i = v >= 0 && v < menu.listCount() && !menu.isSeparator(int(v)) ? int(v) : 0;
    menu.setListIndex(i);
}

// The field is a tag code; the entry carrying that tag is chosen, or entry 0 when none carries it.
void selectByCode(PopupMenu &menu, const QString &field)
{
    const int i = menu.indexOfTag(int(MailRules::Val(field)));
    menu.setListIndex(i < 0 ? 0 : i);
}

// Stores the current entry's tag as a number, "0" when the tag is not valid.
QString codeOf(const PopupMenu &menu)
{
    const QVariant tag = menu.currentTag();
    return tag.isValid() ? QString::number(tag.toInt()) : QStringLiteral("0");
}

// Stores the menu index, with no choice (-1) written as "0".
QString indexOf(const PopupMenu &menu) { return QString::number(qMax(0, menu.listIndex())); }

// Every line, the last one included, ends with '\n'; an empty list writes an empty file.
void writeLines(const QString &path, const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += '\n';
    }
    TextFile::writeAtomically(path, out);
}

QString withoutPrefixes(const QString &subject, const KeyedList &prefixes)
{
    // Only prefixes in front go: the same text further on belongs to the
    // subject, and a prefix with no text matches nothing.
    qsizetype start = 0;
    // Each hit restarts the scan over all prefixes, so they are removed in any order: with
    // "[News]" and "[Info]" known, "[info] [News] Hi" loses 7 then 7 more characters and leaves
    // "Hi".
    for (bool found = true; found;) {
        found = false;
        for (qsizetype k = 0; k < prefixes.count() && !found; ++k) {
            // A prefix line is "name\tprefix text"; only the text after the first tab is matched.
            const QString text = prefixes.value(k).section(QLatin1Char('\t'), 1, 1);
            if (!text.isEmpty() &&
                QStringView(subject).mid(start).startsWith(text + QLatin1Char(' '), Qt::CaseInsensitive)) {
                // The prefix must be followed by a blank: "[News]Hi" keeps its prefix.
                start += text.size() + 1;
                found = true;
            }
        }
    }
    return subject.mid(start);
}

} // namespace

// Both files live in the preferences folder: Accounts holds one tab-separated preset per line,
// Prefixes one "name\tprefix text" per line.
QString Dlg_Mail::accountsFilePath() const { return main().Folder_Prefs + QStringLiteral("/Accounts"); }
QString Dlg_Mail::prefixesFilePath() const { return main().Folder_Prefs + QStringLiteral("/Prefixes"); }

// The encoding follows the preference; the prefix state is reset after the prefix menu is rebuilt,
// then the account menu is loaded.
void Dlg_Mail::Open()
{
    SetEncoding(main().Prefs_DefaultCharEncoding);
    Interface_LoadPrefixes();
    CurrentPrefix.clear();
    CurrentPrefixRow = -1;
    Interface_LoadAccounts();
}

void Dlg_Mail::setUpPresetHandlers()
{
    // The quiet flag lets this code rebuild or reselect the two menus without running their choice
    // handlers.
    connect(&Pop_accounts, &PopupMenu::change, this, [this] {
        if (!m_quietPresetMenus)
            Pop_accounts_Change();
    });
    connect(&Menu_Subject, &PopupMenu::change, this, [this] {
        if (!m_quietPresetMenus)
            Menu_Subject_Change();
    });
    connect(&Push_Update, &PushButton::action, this, &Dlg_Mail::Push_Update_Action);
    // Update stays off until a control of a chosen preset changes.
    Push_Update.setEnabled(false);

    // Single-line fields pass themselves so their text can be cut; the signature and the menus
    // pass nullptr and are taken as they are.
    for (TextField *f : {&ED_AccountID, &ED_SMTPHostAdress, &ED_POPHostAddress, &ED_POPAccountID, &ED_POPPassword,
                         &ED_DefaultToHeader, &ED_From, &Ed_Name, &ED_ReplyTo})
        connect(f, &TextField::textChanged, this, [this, f] { Account_ControlChanged(f); });
    connect(&ED_Signature, &TextField::textChanged, this, [this] { Account_ControlChanged(nullptr); });
    for (PopupMenu *m : {&Popup_SMTPSSL, &Popup_Connections, &PopAuth, &Popup_ESMTPAuth, &Popup_POPSSL, &Pop_BulkNum,
                         &Pop_Precedence, &Pop_Interval})
        connect(m, &PopupMenu::change, this, [this] { Account_ControlChanged(nullptr); });
    connect(&CheckCustom, &CheckBox::action, this, [this] { Account_ControlChanged(nullptr); });
}

void Dlg_Mail::Account_ControlChanged(TextField *singleLine)
{
    if (singleLine) {
        const QString cut = TextFile::cutAtLineEndOrTab(singleLine->text());
        if (cut.size() != singleLine->text().size()) {
            // Returning here counts the change once, in the second run.
            singleLine->setText(cut); // raises this handler again with the clean text
            return;
        }
    }
    DocHasChanged = true;
    const int i = Pop_accounts.listIndex();
    // The last three rows are the separator and the two commands; only a preset row can be
    // updated.
    if (i != -1 && i < Pop_accounts.listCount() - 3)
        Push_Update.setEnabled(true);
}

// ---------------------------------------------------------------------------
// Presets

QString Dlg_Mail::Account_BuildLine(const QString &presetName) const
{
    // One slot per field, filled in Field order and joined with tabs; text is cut at a line end or
    // tab so it cannot split the record, while menus store an index or a tag code.
    QStringList f(FieldCount);
    f[FName - 1] = TextFile::cutAtLineEndOrTab(presetName);
    f[FAccount - 1] = TextFile::cutAtLineEndOrTab(ED_AccountID.text());
    f[FSMTPHost - 1] = TextFile::cutAtLineEndOrTab(ED_SMTPHostAdress.text());
    f[FFrom - 1] = TextFile::cutAtLineEndOrTab(ED_From.text());
    f[FReplyTo - 1] = TextFile::cutAtLineEndOrTab(ED_ReplyTo.text());
    f[FSenderName - 1] = TextFile::cutAtLineEndOrTab(Ed_Name.text());
    f[FSignature - 1] = signatureToField(ED_Signature.text());
    f[FAuth - 1] = indexOf(PopAuth);
    f[FPOPHost - 1] = TextFile::cutAtLineEndOrTab(ED_POPHostAddress.text());
    f[FPassword - 1] = TextFile::cutAtLineEndOrTab(ED_POPPassword.text());
    f[FConnections - 1] = indexOf(Popup_Connections);
    f[FUser - 1] = TextFile::cutAtLineEndOrTab(ED_POPAccountID.text());
    f[FGroupCode - 1] = codeOf(Pop_BulkNum);
    f[FPrecedence - 1] = indexOf(Pop_Precedence);
    f[FDefaultTo - 1] = TextFile::cutAtLineEndOrTab(ED_DefaultToHeader.text());
    f[FCustom - 1] = CheckCustom.value() ? QStringLiteral("1") : QStringLiteral("0");
    f[FPauseCode - 1] = codeOf(Pop_Interval);
    f[FSMTPSSL - 1] = indexOf(Popup_SMTPSSL);
    f[FPOPSSL - 1] = indexOf(Popup_POPSSL);
    f[FESMTPAuth - 1] = indexOf(Popup_ESMTPAuth);
    return f.join(QLatin1Char('\t'));
}

void Dlg_Mail::Account_FillControls(const QString &line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    // A short line, as from an older file, gives empty text for the fields it lacks.
    auto field = [&f](int n) { return f.value(n - 1); };
    ED_AccountID.setText(field(FAccount));
    ED_SMTPHostAdress.setText(field(FSMTPHost));
    ED_From.setText(field(FFrom));
    ED_ReplyTo.setText(field(FReplyTo));
    Ed_Name.setText(field(FSenderName));
    ED_Signature.setText(signatureFromField(field(FSignature)));
    const QString auth = field(FAuth);
    // Only "1" to "3" select an entry by number; anything else, including empty, picks entry 0.
    PopAuth.setListIndex(auth == QLatin1String("1") || auth == QLatin1String("2") || auth == QLatin1String("3")
                             ? auth.toInt()
                             : 0);
    ED_POPHostAddress.setText(field(FPOPHost));
    ED_POPPassword.setText(field(FPassword));
    // An empty field leaves the menu where it is.
    if (!field(FConnections).isEmpty())
        selectIndex(Popup_Connections, field(FConnections));
    ED_POPAccountID.setText(field(FUser));
    selectByCode(Pop_BulkNum, field(FGroupCode));
    selectIndex(Pop_Precedence, field(FPrecedence));
    ED_DefaultToHeader.setText(field(FDefaultTo));
    const QString custom = field(FCustom);
    // A line without this field counts as checked.
    CheckCustom.setValue(custom.isEmpty() || MailRules::Val(custom) == 1);
    selectByCode(Pop_Interval, field(FPauseCode));
    selectIndex(Popup_SMTPSSL, field(FSMTPSSL));
    selectIndex(Popup_POPSSL, field(FPOPSSL));
    selectIndex(Popup_ESMTPAuth, field(FESMTPAuth));
}

void Dlg_Mail::Interface_LoadAccounts()
{
    main().Log_DebugInfo(0, "Dlg_Mail.Interface_LoadAccounts", "IN");
    const QString path = accountsFilePath();
    // A missing file is created empty, but only when the preferences folder exists.
    if (!QFileInfo::exists(path) && QFileInfo(main().Folder_Prefs).isDir())
        TextFile::writeAtomically(path, QByteArray());

    SMTP_Accounts.clear();
    // Rebuilt from this read: it records which passwords the file itself held, which SaveAccounts
    // relies on.
    m_accountPasswordsInFile.clear();
    QString text;
    TextFile::readUtf8(path, text);
    SecretStore &secrets = main().secretStore();
    for (const QString &line : TextFile::lines(text)) {
        if (line.isEmpty())
            continue;
        QStringList f = line.split(QLatin1Char('\t'));
        // A file of an older version still holds the password; otherwise it
        // comes from the keyring. Either way the copy in memory has it.
        if (!f.value(FPassword - 1).isEmpty())
            m_accountPasswordsInFile.insert(f.at(0), f.at(FPassword - 1));
        else if (!f.at(0).isEmpty()) {
            // Looked up by the preset name in the first field; an empty result adds nothing.
            const std::optional<QString> pw = secrets.read(kSecretKind, f.at(0));
            if (pw && !pw->isEmpty()) {
                // Short lines are padded with empty fields up to the password's place.
                while (f.size() < FPassword)
                    f.append(QString());
                f[FPassword - 1] = *pw;
            }
        }
        SMTP_Accounts.add(f.at(0), f.join(QLatin1Char('\t')));
    }

    // The chosen row is kept across the rebuild and restored only if it is still a preset row;
    // otherwise nothing is chosen.
    const int remembered = Pop_accounts.listIndex();
    m_quietPresetMenus = true;
    Pop_accounts.deleteAllRows();
    for (qsizetype i = 0; i < SMTP_Accounts.count(); ++i)
        Pop_accounts.addRow(SMTP_Accounts.key(i));
    Pop_accounts.addSeparator();
    Pop_accounts.addRow(kNewAccount);
    Pop_accounts.addRow(kRemoveAccount);
    Pop_accounts.setListIndex(remembered >= 0 && remembered < Pop_accounts.listCount() - 3 ? remembered : -1);
    m_quietPresetMenus = false;
    main().Log_DebugInfo(0, "Dlg_Mail.Interface_LoadAccounts", "OUT");
}

void Dlg_Mail::SaveAccounts()
{
    // Without the preferences folder nothing is written and the keyring is left as is.
    if (!QFileInfo(main().Folder_Prefs).isDir())
        return;
    SecretStore &secrets = main().secretStore();
    QStringList lines;
    bool storedPassword = false;
    bool keptInFile = false;
    QHash<QString, QString> stillInFile;
    for (qsizetype i = 0; i < SMTP_Accounts.count(); ++i) {
        // f is a copy: clearing its password changes only the written line, and SMTP_Accounts
        // keeps the password in memory.
        QStringList f = SMTP_Accounts.value(i).split(QLatin1Char('\t'));
        const QString name = f.at(0);
        const QString password = f.value(FPassword - 1);
        // The password goes to the keyring, never into the file. One that an
        // older file held stays there until a lasting keyring has taken it:
        // dropping it would lose it for good at the program's exit.
        if (password.isEmpty()) {
            // No password: any keyring entry for this name is removed.
            secrets.remove(kSecretKind, name);
        } else if (secrets.write(kSecretKind, name, password) && secrets.persistent()) {
            f[FPassword - 1].clear();
        } else if (m_accountPasswordsInFile.value(name) == password) {
            keptInFile = true;
            stillInFile.insert(name, password);
        } else {
            // A new password no lasting keyring took: left out of the file, so only memory holds
            // it, and Main's warning runs below.
            storedPassword = true;
            f[FPassword - 1].clear();
        }
        lines << f.join(QLatin1Char('\t'));
    }
    writeLines(accountsFilePath(), lines);
    // Only passwords still written count as held by the file from now on.
    m_accountPasswordsInFile = stillInFile;
    // The file message takes precedence over the keyring warning when both apply.
    if (keptInFile)
        Interface_ShowStatusMessage(
            QStringLiteral("Nessun portachiavi ha preso la password dell'account: resta scritta nel file degli account."),
            StatusWarning, false);
    else if (storedPassword)
        main().warnIfSecretsAreNotKept(this);
}

// Menu layout: preset rows 0..n-4, the separator at n-3, "new" at n-2 and "remove" at n-1.
void Dlg_Mail::Pop_accounts_Change()
{
    const int n = Pop_accounts.listCount();
    const int i = Pop_accounts.listIndex();
    if (i < 0)
        return;
    auto selectQuietly = [this](int row) {
        m_quietPresetMenus = true;
        Pop_accounts.setListIndex(row);
        m_quietPresetMenus = false;
    };

    if (i == n - 1) {
        // Remove with no current preset just beeps and clears the choice.
        if (CurrentAccountRow < 0) {
            main().presenter().beep();
            selectQuietly(-1);
        } else {
            Dlg_AlertDeleteAccount dlg(main());
            main().ShowDialog(dlg, this, true);
            if (main().Delete_Account) {
                // On a yes, the preset leaves the keyring, the list, the menu and the file, and
                // the controls go back to blank defaults.
                main().secretStore().remove(kSecretKind, CurrentAccount);
                SMTP_Accounts.remove(CurrentAccount);
                m_quietPresetMenus = true;
                Pop_accounts.removeRow(CurrentAccountRow);
                m_quietPresetMenus = false;
                CurrentAccount.clear();
                CurrentAccountRow = -1;
                for (TextField *t : {static_cast<TextField *>(&ED_AccountID), &ED_SMTPHostAdress, &ED_From,
                                     &ED_ReplyTo, &Ed_Name, static_cast<TextField *>(&ED_Signature), &ED_POPAccountID,
                                     &ED_POPHostAddress, &ED_POPPassword, &ED_DefaultToHeader})
                    t->setText(QString());
                for (PopupMenu *m : {&PopAuth, &Pop_Precedence, &Pop_Interval, &Popup_SMTPSSL, &Popup_POPSSL})
                    m->setListIndex(0);
                Popup_Connections.setListIndex(1);
                CheckCustom.setValue(true);
                SaveAccounts();
            }
            // After a delete this clears the choice; after a no it goes back to the current
            // preset's row.
            selectQuietly(CurrentAccountRow);
        }
    } else if (i == n - 2) {
        Dlg_NewAccount dlg(main());
        main().ShowDialog(dlg, this, true);
        // Cut as the file's field will be, so menu and file agree on the name.
        const QString name = TextFile::cutAtLineEndOrTab(main().NewAccountName);
        const qsizetype existing = name.isEmpty() ? -1 : SMTP_Accounts.indexOf(name);
        // An empty name clears the choice and creates nothing.
        if (name.isEmpty()) {
            selectQuietly(-1);
        } else if (existing >= 0) {
            // One entry per name: the preset of that name takes the controls,
            // keeping its own spelling and its place in the menu.
            Dlg_AlertReplaceAccount ask(main());
            main().ShowDialog(ask, this, true);
            if (!main().Replace_Account) {
                selectQuietly(CurrentAccountRow);
            } else {
                const QString kept = SMTP_Accounts.key(existing);
                SMTP_Accounts.add(kept, Account_BuildLine(kept));
                SaveAccounts();
                // The row is found among the preset rows by name, ignoring letter case.
                int row = -1;
                for (int r = 0; r < n - 3 && row < 0; ++r)
                    if (Pop_accounts.text(r).compare(kept, Qt::CaseInsensitive) == 0)
                        row = r;
                // Cleared quietly first; the loud choice that follows runs the preset branch,
                // which sets the current preset and loads the line just stored.
                selectQuietly(-1);
                if (row >= 0) {
                    Pop_accounts.setListIndex(row);
                    return; // that choice did the rest
                }
            }
        } else {
            // The preset is stored before its entry is chosen, so choosing it
            // loads what the controls already show.
            SMTP_Accounts.add(name, Account_BuildLine(name));
            SaveAccounts();
            m_quietPresetMenus = true;
            // Inserted just before the separator, at the end of the preset rows.
            Pop_accounts.insertRow(n - 3, name);
            // Cleared quietly, then chosen loudly so the preset branch loads the new preset and
            // makes it current.
            Pop_accounts.setListIndex(-1);
            m_quietPresetMenus = false;
            Pop_accounts.setListIndex(n - 3);
            return; // that choice did the rest
        }
    } else if (i < n - 3) {
        CurrentAccount = Pop_accounts.text(i);
        CurrentAccountRow = i;
        // The line is looked up by the menu's text.
        Account_FillControls(SMTP_Accounts.lookup(CurrentAccount));
    }
    // Filling the controls fires their change handlers, which turn Update on; this turns it back
    // off until the next edit.
    Push_Update.setEnabled(false);
}

void Dlg_Mail::Push_Update_Action()
{
    const int i = Pop_accounts.listIndex();
    // Only a chosen preset row can be updated.
    if (i < 0 || i >= Pop_accounts.listCount() - 3)
        return;
    const QString name = Pop_accounts.text(i);
    // The preset's line is replaced by one built from the controls, under the menu's spelling of
    // the name.
    SMTP_Accounts.remove(name);
    SMTP_Accounts.add(name, Account_BuildLine(name));
    SaveAccounts();
    Push_Update.setEnabled(false);
}

// ---------------------------------------------------------------------------
// Prefixes

void Dlg_Mail::Interface_LoadPrefixes()
{
    main().Log_DebugInfo(0, "Dlg_Mail.Interface_LoadPrefixes", "IN");
    const QString path = prefixesFilePath();
    // When the file is missing and the folder exists, four sample prefixes are written first.
    if (!QFileInfo::exists(path) && QFileInfo(main().Folder_Prefs).isDir())
        writeLines(path, {QStringLiteral("News\t[News]"), QStringLiteral("Annuncio\t[Ann]"),
                          QStringLiteral("Informazioni\t[Info]"), QStringLiteral("Press Release\t[PR]")});
    Prefixes.clear();
    QString text;
    TextFile::readUtf8(path, text);
    // Each non-empty line is kept whole, keyed by the text before its first tab.
    for (const QString &line : TextFile::lines(text))
        if (!line.isEmpty())
            Prefixes.add(line.section(QLatin1Char('\t'), 0, 0), line);

    // Rebuilt quietly so clearing the menu does not apply a prefix.
    m_quietPresetMenus = true;
    Menu_Subject.deleteAllRows();
    for (qsizetype i = 0; i < Prefixes.count(); ++i)
        Menu_Subject.addRow(Prefixes.key(i));
    Menu_Subject.addSeparator();
    Menu_Subject.addRow(kNewPrefix);
    Menu_Subject.addRow(kRemovePrefix);
    m_quietPresetMenus = false;
    main().Log_DebugInfo(0, "Dlg_Mail.Interface_LoadPrefixes", "OUT");
}

void Dlg_Mail::SavePrefixes()
{
    if (!QFileInfo(main().Folder_Prefs).isDir())
        return;
    QStringList lines;
    for (qsizetype i = 0; i < Prefixes.count(); ++i)
        lines << Prefixes.value(i);
    // Lines are written in the order Prefixes holds them.
    writeLines(prefixesFilePath(), lines);
}

void Dlg_Mail::Menu_Subject_Change()
{
    const int i = Menu_Subject.listIndex();
    if (i < 0)
        return;
    const QString choice = Menu_Subject.text(i);
    auto selectNothing = [this] {
        m_quietPresetMenus = true;
        Menu_Subject.setListIndex(-1);
        m_quietPresetMenus = false;
    };

    // Both text and position must match, so a prefix whose name equals a command text is still
    // taken as a prefix.
    if (choice == kRemovePrefix && i == Menu_Subject.listCount() - 1) {
        // CurrentPrefix is the last prefix applied to the subject; with none, removing just beeps.
        if (CurrentPrefixRow < 0) {
            main().presenter().beep();
        } else {
            Prefixes.remove(CurrentPrefix);
            m_quietPresetMenus = true;
            Menu_Subject.removeRow(CurrentPrefixRow);
            m_quietPresetMenus = false;
            CurrentPrefix.clear();
            CurrentPrefixRow = -1;
            SavePrefixes();
        }
    } else if (choice == kNewPrefix && i == Menu_Subject.listCount() - 2) {
        Dlg_NewPrefix dlg(main());
        main().ShowDialog(dlg, this, true);
        const QString name = main().NewPrefixName;
        if (!name.isEmpty()) {
            const QString lineName = TextFile::cutAtLineEndOrTab(name);
            m_quietPresetMenus = true;
            // The new prefix goes to the top of the menu.
            Menu_Subject.insertRow(0, lineName);
            m_quietPresetMenus = false;
            // The current prefix moved down by one entry.
            if (CurrentPrefixRow >= 0)
                ++CurrentPrefixRow;
            // Stored as "name\tprefix text" with both parts cut, like a line of the file.
            Prefixes.add(lineName, lineName + QLatin1Char('\t') + TextFile::cutAtLineEndOrTab(main().NewPrefix));
            SavePrefixes();
        }
    } else if (i < Menu_Subject.listCount() - 3) {
        DocHasChanged = true;
        // Any known prefixes are first taken off the front: with "[Info]" chosen, "[News] Hi"
        // becomes "[Info] Hi"; an empty prefix text leaves just "Hi".
        const QString chosen = Prefixes.lookup(choice).section(QLatin1Char('\t'), 1, 1);
        const QString subject = withoutPrefixes(ED_Subject.text(), Prefixes);
        ED_Subject.setText(chosen.isEmpty() ? subject : chosen + QLatin1Char(' ') + subject);
        CurrentPrefix = choice;
        CurrentPrefixRow = i;
    }
    // The menu is a command list: nothing stays chosen, so the same prefix
    // can be chosen again.
    selectNothing();
    // Caret at the end of the subject with nothing selected.
    ED_Subject.setSelection(ED_Subject.text().size(), 0);
    ED_Subject.setFocus(true);
}

} // namespace qlm
