// Saved recipient lists: the menu of the lists folder, the current list,
// and the commands that save, update, load and delete lists.
#include "document/Dlg_Mail.h"

#include "app/Exceptions.h"
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/DocumentDialogs.h"
#include "document/ListDialogs.h"
#include "recipients/ListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qlm {

namespace {

// The column positions ListFile uses for every row it reads or writes, shared by
// List_WriteAddressList and List_Load so that a saved list loads back into the same columns; the
// last entry is one past ColDetail.
constexpr ListFile::Columns kColumns{Dlg_Mail::ColSend,  Dlg_Mail::ColFirstName, Dlg_Mail::ColSurname,
                                     Dlg_Mail::ColEmail, Dlg_Mail::ColOpt1,      Dlg_Mail::ColCompany,
                                     Dlg_Mail::ColDetail + 1};

// The two commands and the separator that end the menu.
constexpr int kTrailingItems = 3;

} // namespace

// Connects the menu and the update button, then fills the menu; the export hook writes every
// recipient row (rows 0) in UTF-8.
void Dlg_Mail::List_SetUp()
{
    List_ExportAddressList = [this](const QString &file) {
        return List_WriteAddressList(file, QStringConverter::Utf8, 0);
    };
    connect(&Popup_Mailists, &PopupMenu::change, this, &Dlg_Mail::Popup_Mailists_Change);
    connect(&Push_UpdateAddrList, &PushButton::action, this, &Dlg_Mail::List_Update);
    // Called after the connects, but List_MenuQuiet keeps the refill from reaching
    // Popup_Mailists_Change.
    Interface_LoadLists();
}

// Rebuilds the menu from the files in Folder_Lists, sorted by name ignoring case; each item's tag
// is the file's absolute path, which Popup_Mailists_Change later passes to List_Load.
void Dlg_Mail::Interface_LoadLists()
{
    main().Log_DebugInfo(0, "Dlg_Mail.Interface_LoadLists", "IN");
    // Raised while rows are deleted and added so Popup_Mailists_Change returns at once instead of
    // treating the refill as a choice.
    List_MenuQuiet = true;
    Popup_Mailists.deleteAllRows();
    const QString folder = main().Folder_Lists;
    // With no lists folder the menu holds only the separator and the two commands.
    if (!folder.isEmpty()) {
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
            Popup_Mailists.addRow(f.fileName(), f.absoluteFilePath());
    }
    // These three must stay last and in this order: Popup_Mailists_Change finds the save command
    // at n-2 and the remove command at n-1, counting from the end.
    Popup_Mailists.addSeparator();
    Popup_Mailists.addRow(QStringLiteral("Registra la Lista attuale col nome..."));
    Popup_Mailists.addRow(QStringLiteral("Rimuovi la Lista attuale"));
    // No list is current after a refill, so the remove command beeps until a list is chosen.
    CurrentListRow = -1;
    List_MenuQuiet = false;
    main().Log_DebugInfo(0, "Dlg_Mail.Interface_LoadLists", "OUT");
}

// rows picks what is written: 0 every recipient row, 1 only selected recipient rows, any other
// value no rows. It returns false on an empty name or any failure, logging the failure.
bool Dlg_Mail::List_WriteAddressList(const QString &file, QStringConverter::Encoding encoding, int rows)
{
    if (file.isEmpty())
        return false;
    try {
        // A list is replaced only by a complete new one.
        QSaveFile out(file);
        // A failed open is thrown so the catch below logs it and returns false.
        if (!out.open(QIODevice::WriteOnly))
            throw NilObjectException();
        const auto include = [this, rows](int row) {
            // Recipient_IsRow leaves out detail lines, rows whose send cell is not the default
            // type, and rows locked for deletion.
            return (rows == 0 || (rows == 1 && LB_AddrList.selected(row))) && Recipient_IsRow(row);
        };
        if (rows != 0 && rows != 1) {
            ListFile::write(out, LB_AddrList, Tag_Opt, [](int) { return false; }, encoding, kColumns);
        } else if (!ListFile::write(out, LB_AddrList, Tag_Opt, include, encoding, kColumns)) {
            // Discards what was written so the existing file stays as it was.
            out.cancelWriting();
            main().Log_Exception(QStringLiteral("[Dlg_Mail] List_ExportAddressList (method)"),
                                 QStringLiteral("IOException"));
            return false;
        }
        // The target file is replaced only here; a failed commit leaves the old file and goes to
        // the catch.
        if (!out.commit())
            throw NilObjectException();
    } catch (...) {
        main().Log_Exception(QStringLiteral("[Dlg_Mail] List_ExportAddressList (method)"),
                             QString::fromLatin1(exceptionLogText(std::current_exception())));
        return false;
    }
    return true;
}

// Rewrites the current saved list with every recipient row; the button is disabled whether or not
// a list is current or the write succeeded.
void Dlg_Mail::List_Update()
{
    if (!CurrentAddressList.isEmpty())
        List_WriteAddressList(CurrentAddressList, QStringConverter::Utf8, 0);
    Push_UpdateAddrList.setEnabled(false);
}

namespace {
// Puts the menu on an item without loading anything.
void selectQuietly(Dlg_Mail &d, int index)
{
    d.List_MenuQuiet = true;
    d.Popup_Mailists.setListIndex(index);
    d.List_MenuQuiet = false;
}

// Every row gone: the list a chosen list replaces, or a deleted one.
void emptyRows(Dlg_Mail &d)
{
    d.LB_AddrList.deleteAllRows();
    // The checked count and the duplicate index are cleared along with the rows, so addresses that
    // were removed are not counted as duplicates later.
    d.gCheckedRecipients = 0;
    d.gAddressBase.clear();
    d.Interface_UpdateListCounters();
    d.ST_UserCount.setText(QStringLiteral("Lista vuota"));
}
} // namespace

// Asks for a name, writes the rows chosen by rows into Folder_Lists under that name, then puts the
// menu on that list's item. A cancelled or failed save puts the menu back on the current list's
// item.
void Dlg_Mail::List_Save(int rows)
{
    Main &m = main();
    Dlg_SaveList ask(m, m.Folder_Lists, ListName);
    m.ShowDialog(ask, this, true);
    ListName = ask.listName;
    // With no name nothing is written; restoring the selection matters because the save command
    // may still be selected.
    if (ListName.isEmpty()) {
        selectQuietly(*this, CurrentListRow);
        return;
    }
    const QString file = QDir(m.Folder_Lists).absoluteFilePath(ListName);
    if (!List_WriteAddressList(file, QStringConverter::Utf8, rows)) {
        Interface_ShowStatusMessage(QStringLiteral("La Lista '%1' non è stata registrata.").arg(ListName), StatusAlert,
                                    false);
        selectQuietly(*this, CurrentListRow);
        return;
    }
    // The name already has an item; it is searched for only among the list items, so the last
    // three items are skipped.
    if (ask.replaceList) {
        selectQuietly(*this, -1);
        const int n = Popup_Mailists.listCount();
        for (int i = 0; i < n - kTrailingItems; ++i)
            if (Popup_Mailists.text(i) == ListName) {
                // Unlike selectQuietly, this selection is made without List_MenuQuiet, so
                // Popup_Mailists_Change handles it as a choice of that list.
                Popup_Mailists.setListIndex(i);
                break;
            }
    } else {
        // The new item goes just before the separator, after every existing list rather than in
        // name order; with 5 lists the count is 8 and the new item is placed at 5.
        const int at = Popup_Mailists.listCount() - kTrailingItems;
        Popup_Mailists.insertRow(at, ListName, file);
        // The new item moves the current list only when it lies after it.
        if (CurrentListRow >= at)
            ++CurrentListRow;
        selectQuietly(*this, -1);
        Popup_Mailists.setListIndex(at);
    }
    Push_UpdateAddrList.setEnabled(false);
}

// Starts an empty list: it offers to save the current list's pending changes, removes every row,
// forgets the current list, then saves under a new name with rows 1 while no rows are left.
void Dlg_Mail::ListNewListMenu()
{
    Main &m = main();
    // Set to 1 before the dialog and read back afterwards as the answer; 1 means save.
    m.SaveOnExit = 1;
    if (Push_UpdateAddrList.enabled()) {
        Dlg_AlertUpdateListChanges ask(m);
        m.ShowDialog(ask, this, true);
        // Any other answer skips saving, and unlike in Popup_Mailists_Change, -1 does not stop the
        // new list from starting.
        if (m.SaveOnExit == 1) {
            if (!CurrentAddressList.isEmpty())
                List_WriteAddressList(CurrentAddressList, QStringConverter::Utf8, 0);
            Push_UpdateAddrList.setEnabled(false);
        }
    }
    // Every row goes, and with them the current list.
    DocHasChanged = true;
    emptyRows(*this);
    Push_UpdateAddrList.setEnabled(false);
    CurrentAddressList.clear();
    CurrentListRow = -1;
    selectQuietly(*this, -1);
    List_Save(1);
}

void Dlg_Mail::ListNewListfromSelection() { List_Save(1); }

// Acts on the chosen item's place from the end: the last item removes the current list, the second
// to last saves every recipient row, and a list item loads that file. The separator reaches only
// the code at the end.
void Dlg_Mail::Popup_Mailists_Change()
{
    if (List_MenuQuiet)
        return;
    const int index = Popup_Mailists.listIndex();
    const int n = Popup_Mailists.listCount();
    if (index < 0)
        return;
    Main &m = main();

    if (index == n - 1) {
        // Delete the current list.
        if (CurrentListRow < 0) {
            m.presenter().beep();
            selectQuietly(*this, -1);
            return;
        }
        Dlg_AlertDeleteList ask;
        m.ShowDialog(ask, this, true);
        if (ask.confirmed) {
            selectQuietly(*this, -1);
            // CurrentListRow still indexes the current list's item here; it is reset only after
            // the rows are emptied.
            Popup_Mailists.removeRow(CurrentListRow);
            if (!CurrentAddressList.isEmpty())
                QFile::remove(CurrentAddressList);
            emptyRows(*this);
            CurrentAddressList.clear();
            CurrentListRow = -1;
        }
        // After a delete this clears the selection; after a refusal it moves the menu from the
        // remove command back to the current list.
        selectQuietly(*this, CurrentListRow);
        Push_UpdateAddrList.setEnabled(false);
    } else if (index == n - 2) {
        // Returns early, so a save does not mark the document changed or update the menu items.
        List_Save(0);
        return;
    } else if (index < n - kTrailingItems) {
        m.SaveOnExit = 1;
        if (Push_UpdateAddrList.enabled()) {
            Dlg_AlertUpdateListChanges ask(m);
            m.ShowDialog(ask, this, true);
            // -1 cancels the switch: the menu goes back to the current list and nothing is loaded.
            if (m.SaveOnExit == -1) {
                selectQuietly(*this, CurrentListRow);
                return;
            }
            if (m.SaveOnExit == 1) {
                if (!CurrentAddressList.isEmpty())
                    List_WriteAddressList(CurrentAddressList, QStringConverter::Utf8, 0);
                Push_UpdateAddrList.setEnabled(false);
            }
        }
        CurrentListRow = index;
        const QString file = Popup_Mailists.rowTag(index).toString();
        // Ctrl (the other platform's Command) or Shift adds the list to the rows.
        if (!(m.presenter().keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            emptyRows(*this);
        CurrentAddressList = file;
        // With checkDuplicates false, List_Load clears gAddressBase first and reads without the
        // duplicate check.
        List_Load(file, false, QStringConverter::Utf8, '\t');
        Push_UpdateAddrList.setEnabled(false);
    }
    DocHasChanged = true;
    EnableMenuItems();
}

// Appends the rows of a delimited file to LB_AddrList. Input that is not UTF-8 is decoded whole
// and converted to UTF-8 first. It returns false on an empty name, a failed open, a thrown error
// or a read that reports failure.
bool Dlg_Mail::List_Load(const QString &file, bool checkDuplicates, QStringConverter::Encoding encoding,
                         char delimiter)
{
    // The index is cleared even when file is empty and nothing is read.
    if (!checkDuplicates)
        gAddressBase.clear();
    if (file.isEmpty())
        return false;
    const int before = LB_AddrList.rowCount();
    ListFile::ReadResult read;
    try {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw NilObjectException();

        // Drops the window title from " [" on.
        const qsizetype cut = title().indexOf(QLatin1String(" ["));
        if (cut >= 0)
            setTitle(title().left(cut));
        Interface_ShowStatusMessage(
            QStringLiteral("Importo destinatari dal documento \"%1\"").arg(QFileInfo(file).fileName()), StatusNormal,
            true);

        ListFile::ReadOptions o;
        o.delimiter = delimiter;
        o.checkDuplicates = checkDuplicates;
        o.picture = IconRecipient;
        o.columns = kColumns;
        o.totalBytes = in.size();
        o.cancelled = [this] { return main().presenter().userCancelled(); };
        // Shows the bar at 0 of 100; progress moves it only while it is visible.
        o.manyLines = [this] {
            SMTP_ProgressBar.setMaximum(100);
            SMTP_ProgressBar.setValue(0);
            SMTP_ProgressBar.setVisible(true);
        };
        o.progress = [this](int percent) {
            if (SMTP_ProgressBar.visible())
                SMTP_ProgressBar.setValue(percent);
        };
        // UTF-8 is read straight from the file; other encodings are converted first, so totalBytes
        // becomes the converted size and percentages stay right.
        if (encoding == QStringConverter::Utf8) {
            read = ListFile::read(in, LB_AddrList, gAddressBase, o);
        } else {
            QStringDecoder decode(encoding);
            const QByteArray bytes = QString(decode(in.readAll())).toUtf8();
            o.totalBytes = bytes.size();
            read = ListFile::read(bytes, LB_AddrList, gAddressBase, o);
        }
        gAddressBase.settleInBackground();
    } catch (...) {
        main().Log_Exception(QStringLiteral("[Dlg_Mail] List_Load (method)"),
                             QString::fromLatin1(exceptionLogText(std::current_exception())));
        return false;
    }

    // Added rather than set, because rows loaded with Ctrl or Shift join the rows already there.
    gCheckedRecipients += read.checked;
    // Only a change in the number of rows marks the document changed.
    if (LB_AddrList.rowCount() != before)
        DocHasChanged = true;
    if (read.cancelled)
        Interface_ShowStatusMessage(QStringLiteral("Operazione annullata dall'utente!"), StatusNormal, false);
    else
        Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);
    Interface_UpdateListCounters();
    // The bar is set to 100 and hidden whether or not manyLines showed it.
    SMTP_ProgressBar.setValue(100);
    SMTP_ProgressBar.setVisible(false);
    Push_UpdateAddrList.setEnabled(false);
    // Cancelling shows only in the status line; the result depends on read.failed.
    return !read.failed;
}

} // namespace qlm
