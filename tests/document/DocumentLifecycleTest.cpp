/*
 * Drives the document window through its life: opening, titling, marking edits, proposing names,
 * saving, closing and the recent-documents menu. The helpers write small documents under the
 * fixture's home folder. The fixture's presenter answers the dialogs: onDialog registers a handler
 * by dialog name, saveFileAnswers queues the paths that save-file dialogs return, and shownDialogs
 * and alertMessages record what was shown. Each test works through main, which the fixture
 * provides, and reads its results back from the Dlg_Mail windows that Document_Create returns.
 */
#include "document/DocumentDialogs.h"
#include "support/MainFixture.h"

#include <QDir>
#include <QFileInfo>

using namespace qlm;
using qlm::test::readFile;
using qlm::test::writeFile;

namespace {

class DocumentLifecycle : public qlm::test::MainFixture {
protected:
    // Only builds the path, inside the docs folder of the fixture's home; it creates nothing.
    QString path(const QString &name) const { return home.path() + QStringLiteral("/docs/") + name; }

    // Writes a minimal version-2 document, with tab between field and value and a carriage return
    // after each field, then returns its path so a test can open it.
    QString makeDocument(const QString &name, const QByteArray &subject = "x")
    {
        writeFile(path(name), "FileVersion\t2\rSubject\t" + subject + "\r");
        return path(name);
    }

    // Answer 1 pushes OK, 0 pushes the do-not-save button, and any other value pushes Cancel on
    // the save-changes alert whenever it appears.
    void answerSaveChanges(int answer)
    {
        presenter.onDialog("Dlg_AlertSaveChanges", [answer](DialogModel &d) {
            auto &dlg = static_cast<Dlg_AlertSaveChanges &>(d);
            (answer == 1 ? dlg.PB_Ok : answer == 0 ? dlg.PushDoNotSave : dlg.PB_Cancel).push();
        });
    }

    // Null entries in OpenedDoc are skipped, so only windows that are still live are counted.
    int openWindows() const
    {
        int n = 0;
        for (const auto &w : main->OpenedDoc)
            n += w ? 1 : 0;
        return n;
    }
};

TEST_F(DocumentLifecycle, OpeningTwiceBringsTheWindowBack)
{
    const QString file = makeDocument("Offerta.qlm", "Offerta");
    Dlg_Mail *first = main->Document_Create(file, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "Offerta.qlm");
    EXPECT_EQ(first->ED_Subject.text(), "Offerta");
    // The first window opened in a fresh fixture gets number 1, and its file name becomes the
    // newest recent entry.
    EXPECT_EQ(first->DocumentNumber, 1);
    EXPECT_EQ(main->RecentBase.text, "Offerta.qlm");

    main->Document_Create(makeDocument("altro.qlm"), false);
    // The path is uppercased and then its home prefix is restored, so only the
    // ".../DOCS/OFFERTA.QLM" part differs in case. Opening it still finds the window that is
    // already open: no new window is made, null is returned and the first window becomes MailDlg
    // again.
    EXPECT_EQ(main->Document_Create(file.toUpper().replace(home.path().toUpper(), home.path()), false), nullptr);
    EXPECT_EQ(main->MailDlg, first);
    EXPECT_EQ(openWindows(), 2);
    // An empty path that is not a request for a new document, and a file that does not exist, both
    // return null and leave the window count at two.
    EXPECT_EQ(main->Document_Create(QString(), false), nullptr);
    EXPECT_EQ(main->Document_Create(path("manca.qlm"), false), nullptr);
    EXPECT_EQ(openWindows(), 2);
}

TEST_F(DocumentLifecycle, NewWindowIsUntitledAndClean)
{
    Dlg_Mail *a = main->Document_Create(QString(), true);
    Dlg_Mail *b = main->Document_Create(QString(), true);
    // Untitled windows are told apart by a counter suffix, so the second one is "senza titolo 1".
    EXPECT_EQ(a->title(), "senza titolo");
    EXPECT_EQ(b->title(), "senza titolo 1");
    EXPECT_TRUE(a->CheckCustom.value());
    EXPECT_FALSE(a->DocHasChanged);
    EXPECT_TRUE(a->isShown);
    EXPECT_EQ(b->DocumentNumber, 2);
}

TEST_F(DocumentLifecycle, EditsMarkTheDocumentChanged)
{
    Dlg_Mail *d = main->Document_Create(makeDocument("c.qlm"), false);
    // Loading a document must not count as an edit, or every opened file would ask to be saved on
    // close.
    ASSERT_FALSE(d->DocHasChanged) << "a completed read leaves it clean";
    const std::function<void(Dlg_Mail *)> edits[] = {
        [](Dlg_Mail *w) { w->ED_Subject.setText("nuovo"); },
        [](Dlg_Mail *w) { w->ED_Body.replaceSelection("x"); },
        [](Dlg_Mail *w) { w->ED_SMTPHostAdress.setText("smtp.example.org"); },
        [](Dlg_Mail *w) { w->Popup_Priority.setListIndex(0); },
        [](Dlg_Mail *w) { w->Check_ReturnRecept.click(); },
        [](Dlg_Mail *w) { w->CheckLogOutput.click(); }, // ticked
        [](Dlg_Mail *w) { w->CheckLogOutput.click(); }, // and unticked
        [](Dlg_Mail *w) { w->LB_AddrList.addFolder({"", "A", "", "a@example.org"}); },
        [](Dlg_Mail *w) { w->ED_Body.setAlignment(0, StyledTextField::AlignCenter); },
    };
    for (const auto &edit : edits) {
        // The flag is reset before each edit, so each kind of edit is shown to set DocHasChanged
        // on its own. Ticking and unticking the log box count as two separate edits.
        d->DocHasChanged = false;
        edit(d);
        EXPECT_TRUE(d->DocHasChanged);
    }
}

TEST_F(DocumentLifecycle, ProposedNameForTheSaveDialog)
{
    Dlg_Mail *d = main->Document_Create(QString(), true);
    EXPECT_EQ(d->Document_ProposedName(), "senza titolo");
    d->setTitle("Promo | invio [3]");
    // With no subject, only the part of the title before the bar is proposed, trimmed. Once a
    // subject is set, it wins over the title.
    EXPECT_EQ(d->Document_ProposedName(), "Promo");
    d->ED_Subject.setText("Saldi");
    EXPECT_EQ(d->Document_ProposedName(), "Saldi");
}

TEST_F(DocumentLifecycle, SaveAsCancelledKeepsTheFile)
{
    Dlg_Mail *d = main->Document_Create(makeDocument("a.qlm"), false);
    // No answer is queued, so the save dialog comes back dismissed and the document keeps its
    // file.
    d->_FileSaveas_Action();
    EXPECT_EQ(d->Mailfile, path("a.qlm"));
    presenter.saveFileAnswers.enqueue(path("b.qlm"));
    d->_FileSaveas_Action();
    EXPECT_EQ(d->Mailfile, path("b.qlm"));
    EXPECT_EQ(d->title(), "b.qlm");
    EXPECT_TRUE(QFileInfo::exists(path("b.qlm")));
}

TEST_F(DocumentLifecycle, ClosingQuestions)
{
    struct Case {
        const char *name;
        bool changed;
        // answer uses the same codes as answerSaveChanges; the value 2 means no save question is
        // expected at all.
        int answer; // to the save question; 2: not asked
        QString saveAs;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {"unchanged asks nothing", false, 2, {}, true, false},
        {"save untitled", true, 1, "saved.qlm", true, true},
        {"save dialog dismissed", true, 1, {}, false, false},
        {"do not save", true, 0, {}, true, false},
        {"cancel", true, -1, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.shownDialogs.clear();
        Dlg_Mail *d = main->Document_Create(QString(), true);
        d->DocHasChanged = c.changed;
        if (c.answer != 2)
            answerSaveChanges(c.answer);
        if (!c.saveAs.isEmpty()) {
            // Nothing in this test has written to docs yet, so the folder is made here to give the
            // queued save a directory.
            QDir().mkpath(home.path() + "/docs");
            presenter.saveFileAnswers.enqueue(path(c.saveAs));
        }
        EXPECT_EQ(d->_FileClose_Action(), c.closes);
        EXPECT_EQ(presenter.shownDialogs.contains("Dlg_AlertSaveChanges"), c.answer != 2);
        // written is only checked for cases that name a file. In the others, the left side is
        // false.
        EXPECT_EQ(!c.saveAs.isEmpty() && QFileInfo::exists(path(c.saveAs)), c.written);
        // A window that closes leaves OpenedDoc; a refused close keeps it there.
        EXPECT_EQ(main->OpenedDoc.contains(d), !c.closes);
    }
}

TEST_F(DocumentLifecycle, ScriptedCloseAndListQuestion)
{
    Dlg_Mail *d = main->Document_Create(QString(), true);
    d->DocHasChanged = true;
    main->isAEVDriven = true;
    // CancelClose returns true when the close is cancelled. With isAEVDriven set, even an unsaved
    // document closes without questions.
    EXPECT_FALSE(d->CancelClose(false)) << "scripts close without questions";
    main->isAEVDriven = false;

    // An enabled update button marks the address list as having unsaved changes. Cancelling the
    // list question cancels the whole close and switches to the recipients page before the save
    // question is ever asked.
    d->Push_UpdateAddrList.setEnabled(true);
    presenter.onDialog("Dlg_AlertUpdateListChanges", [](DialogModel &dlg) {
        static_cast<Dlg_AlertUpdateListChanges &>(dlg).PB_Cancel.push();
    });
    EXPECT_TRUE(d->CancelClose(false));
    EXPECT_EQ(d->TabPanel1.value(), int(Dlg_Mail::PageRecipients));
    EXPECT_FALSE(presenter.shownDialogs.contains("Dlg_AlertSaveChanges"));

    QString exported;
    d->CurrentAddressList = "/liste/clienti";
    // The export is replaced by a lambda that records the target and reports success. Choosing
    // Update then exports to CurrentAddressList and disables the button, and the do-not-save
    // answer lets the close go on.
    d->List_ExportAddressList = [&](const QString &f) {
        exported = f;
        return true;
    };
    presenter.onDialog("Dlg_AlertUpdateListChanges", [](DialogModel &dlg) {
        static_cast<Dlg_AlertUpdateListChanges &>(dlg).PB_Update.push();
    });
    answerSaveChanges(0);
    EXPECT_FALSE(d->CancelClose(false));
    EXPECT_EQ(exported, "/liste/clienti");
    EXPECT_FALSE(d->Push_UpdateAddrList.enabled());
}

TEST_F(DocumentLifecycle, LockedFileCannotBeSavedOver)
{
    // Making the file read-only for its owner is what sets Status_DocumentFileLocked when it is
    // opened; the failed save leaves the old subject on disk.
    QFile::setPermissions(makeDocument("lock.qlm", "prima"), QFile::ReadOwner);
    Dlg_Mail *d = main->Document_Create(path("lock.qlm"), false);
    EXPECT_TRUE(d->Status_DocumentFileLocked);
    d->ED_Subject.setText("dopo");
    d->_FileSave_Action();
    EXPECT_TRUE(presenter.shownDialogs.contains("Dlg_AlertCantSaveFile"));
    EXPECT_TRUE(readFile(path("lock.qlm")).contains("prima"));

    // Closing with "Registra" asks for another file.
    d->DocHasChanged = true;
    answerSaveChanges(1);
    presenter.saveFileAnswers.enqueue(path("copia.qlm"));
    EXPECT_FALSE(d->CancelClose(false));
    EXPECT_TRUE(readFile(path("copia.qlm")).contains("Subject\tdopo"));
}

TEST_F(DocumentLifecycle, SaveErrorText)
{
    // The static helper builds the alert text from the error code alone. For code 7 it names the
    // parent folder of the target, so "/a b/c/d.qlm" gives "/a b/c".
    EXPECT_EQ(Dlg_Mail::Document_SaveErrorText(104, "/a/b.qlm"),
              "Error 104 Unable to save file.\r\rReason: File is in use.");
    EXPECT_EQ(Dlg_Mail::Document_SaveErrorText(7, "/a b/c/d.qlm"),
              "Error 7 Unable to save file.\r\rReason: Destination directory '/a b/c' has wrong privileges or is "
              "set as Read Only. Please repair privileges on your computer or set this folder as Read/Write.");

    Dlg_Mail *d = main->Document_Create(QString(), true);
    // The queued target lies in a folder that does not exist, and the save is expected to fail
    // with error 101.
    presenter.saveFileAnswers.enqueue(home.path() + "/non/esiste/x.qlm");
    d->_FileSave_Action();
    ASSERT_FALSE(presenter.alertMessages.isEmpty());
    EXPECT_TRUE(presenter.alertMessages.last().startsWith("Error 101 Unable to save file."));
}

TEST_F(DocumentLifecycle, RecentDocumentsKeepFifteen)
{
    // Sixteen documents are opened. The newest, d15, heads the menu and the oldest kept is d1, so
    // d0 has dropped out.
    for (int i = 0; i < 16; ++i) {
        Dlg_Mail *d = main->Document_Create(makeDocument(QString("d%1.qlm").arg(i)), false);
        ASSERT_NE(d, nullptr);
    }
    EXPECT_EQ(main->RecentItem_Number, 14);
    EXPECT_EQ(main->RecentBase.text, "d15.qlm");
    EXPECT_EQ(main->RecentMenuItem.at(14).text, "d1.qlm");

    // "Cancella Menu" empties the menu back to "Nessuno". Picking an entry whose file is gone
    // raises the not-found alert.
    main->RecentItem_Action("Cancella Menu", QString());
    EXPECT_EQ(main->RecentBase.text, "Nessuno");
    main->RecentItem_Action("sparito.qlm", Main::fileReference(path("sparito.qlm")));
    EXPECT_TRUE(presenter.alertMessages.contains("Non trovo il documento."));
}

TEST_F(DocumentLifecycle, StartupAndDefaults)
{
    // With the startup preference at 0, asking for the startup document opens nothing.
    main->Prefs_NewDocAtStartup = 0;
    main->Document_NewDocument();
    EXPECT_EQ(openWindows(), 0);

    writeFile(prefsFile("Accounts"), "Ufficio\tacct\tsmtp.example.org\n");
    // The preference is uppercase while the account is named "Ufficio", so the account is matched
    // without regard to case. Its SMTP host fills the window, and filling the defaults does not
    // mark the document changed.
    main->Prefs_DefaultAccount = "UFFICIO";
    main->Prefs_NewDocAtStartup = 1;
    main->Document_NewDocument();
    ASSERT_EQ(openWindows(), 1);
    Dlg_Mail *d = main->MailDlg;
    EXPECT_EQ(d->Pop_accounts.currentText(), "Ufficio");
    EXPECT_EQ(d->ED_SMTPHostAdress.text(), "smtp.example.org");
    EXPECT_FALSE(d->DocHasChanged);
}

} // namespace
