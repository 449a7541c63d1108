/*
 * Drives a DocumentWindow built over a Dlg_Mail document through its widgets, and checks that
 * document and window stay in step both ways. Typing, clicks, drops and keys change the document,
 * and document calls update labels, panes, menus and titles. Widgets are reached with findChild by
 * object name, so the names the window gives its children are part of what is tested. Most tests
 * get a document from the fixture's main object, either fresh or loaded from a copied sample file,
 * and build the window on the stack so it is destroyed when the test ends. The last two tests
 * cover QtPresenter's static name-filter mapping and its one-shot cancel flag.
 */
#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/QtPresenter.h"
#include "ui/WindowManager.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace qlm::test {
namespace {

// Adds to MainFixture a helper that opens a copy of a stored sample document, so tests that type
// into it never touch the sample itself.
class DocumentWindowTest : public MainFixture {
protected:
    Dlg_Mail *openFixture()
    {
        // The copy is named Offerta.qlm in the test home directory, and the title checks below
        // expect that name to lead the window title.
        const QString copy = home.path() + QStringLiteral("/Offerta.qlm");
        QFile::copy(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/document/seed-basic.qlm"), copy);
        return main->Document_Create(copy, false);
    }
};

// Checks the initial mirror: the subject text and its accessible name, the file name leading the
// title, an unmodified window, and the five tab pages in order.
TEST_F(DocumentWindowTest, ShowsTheOpenedDocument)
{
    Dlg_Mail *doc = openFixture();
    ASSERT_NE(doc, nullptr);
    DocumentWindow window(*doc);

    auto *subject = window.findChild<QLineEdit *>(QStringLiteral("ED_Subject"));
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->text(), QStringLiteral("Ciao [Nome]"));
    EXPECT_EQ(subject->accessibleName(), QStringLiteral("Oggetto"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Offerta.qlm")));
    // A freshly loaded document has no pending changes, so the window's modified marker starts
    // off.
    EXPECT_FALSE(window.isWindowModified());

    QStringList pages;
    for (int i = 0; i < window.pages()->count(); ++i)
        pages << window.pages()->tabText(i);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Messaggio"), QStringLiteral("Destinatari"), QStringLiteral("Opzioni"),
                                  QStringLiteral("Anteprima"), QStringLiteral("Spedizione")}));

    // Only the document is renamed, and the open window must retitle itself, so the window follows
    // title changes without being rebuilt.
    doc->setTitle(QStringLiteral("Saldi.qlm"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Saldi.qlm")));
}

TEST_F(DocumentWindowTest, TypingTheSubjectChangesTheDocument)
{
    Dlg_Mail *doc = openFixture();
    ASSERT_NE(doc, nullptr);
    // Guards the starting state: if loading had already marked the document changed, the later
    // true checks would prove nothing.
    ASSERT_FALSE(doc->DocHasChanged);
    DocumentWindow window(*doc);
    auto *subject = window.findChild<QLineEdit *>(QStringLiteral("ED_Subject"));
    ASSERT_NE(subject, nullptr);

    // Moves the cursor to the end without selecting, so the typed character is appended instead of
    // replacing the text.
    subject->end(false);
    QTest::keyClicks(subject, QStringLiteral("!"));

    // The window's line edit writes through to the document's own ED_Subject, and the same
    // keystroke sets both the changed flag and the window's modified marker.
    EXPECT_EQ(doc->ED_Subject.text(), QStringLiteral("Ciao [Nome]!"));
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_TRUE(window.isWindowModified());
}

// The run's state shows in the footer and in the menu's send command.
TEST_F(DocumentWindowTest, StatusLineAndSendCommandFollowTheRun)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    // A status message posted on the document must land in the footer label named StatusMessage.
    doc->Interface_ShowStatusMessage(QStringLiteral("Connessione al server..."), Dlg_Mail::StatusInfo, false);
    auto *status = window.findChild<QLabel *>(QStringLiteral("StatusMessage"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Connessione al server..."));

    auto *send = window.findChild<QAction *>(QStringLiteral("MailSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Invia"));
    // Only the document's button caption changes, yet both the window's push button and the
    // MailSend menu action are relabelled, and the action keeps its Ctrl+. shortcut.
    doc->PushSendCancel.setCaption(QStringLiteral("Annulla"));
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("PushSendCancel"))->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(send->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(send->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
}

// Whatever opens a document (a menu, a script, start-up), it gets a window,
// and the window goes when the document closes.
TEST_F(DocumentWindowTest, EveryNewDocumentGetsAWindowThatGoesWithIt)
{
    // The manager watches main and gives each document it creates a window, whatever triggered the
    // creation.
    QtPresenter shown;
    WindowManager windows(*main, shown);
    main->FileNew();
    // The window may appear only after the event loop runs, so the test waits up to two seconds
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.windows().size() == 1; }, 2000));
    // QPointer turns null when the window is deleted, which the final wait relies on after close.
    QPointer<DocumentWindow> window = windows.windows().first();
    EXPECT_EQ(window->document(), main->MailDlg.data());
    // The presenter maps the document back to this same window.
    EXPECT_EQ(shown.viewOf(window->document()), window.data());

    // A document loaded from a file gets its own window too, found through windowOf and showing
    // the loaded subject.
    Dlg_Mail *opened = openFixture();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.windows().size() == 2; }, 2000));
    EXPECT_EQ(windows.windowOf(opened)->findChild<QLineEdit *>(QStringLiteral("ED_Subject"))->text(),
              QStringLiteral("Ciao [Nome]"));

    // close must be accepted, and the manager must then destroy the window and drop it from its
    // list, leaving only the second one.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(windows.windows().size(), 1);
}

// The attachment list takes files dropped from the desktop, its add
// button's choice, Backspace and Delete, and a double click.
TEST_F(DocumentWindowTest, AttachmentListTakesDropsKeysAndButtons)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    // Shown and exposed so the mouse positions and visual rectangles used below are real.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ListAttachments"));
    ASSERT_NE(list, nullptr);
    auto *count = window.findChild<QLabel *>(QStringLiteral("ST_EnclosuresCount"));
    ASSERT_NE(count, nullptr);
    const QString a = home.path() + QStringLiteral("/listino.pdf");
    const QString b = home.path() + QStringLiteral("/foto.jpg");
    const QString c = home.path() + QStringLiteral("/nota.txt");
    // The first file is 2048 bytes and the others one byte each: two drops give 2049, adding
    // nota.txt gives 2050, and after two removals the total is 1.
    ASSERT_TRUE(writeFile(a, QByteArray(2048, 'a')));
    ASSERT_TRUE(writeFile(b, "b"));
    ASSERT_TRUE(writeFile(c, "c"));

    QMimeData text;
    text.setText(QStringLiteral("non un file"));
    // A drag carrying text but no URLs must be refused at enter.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Events go straight to the viewport, where the item view handles drag and drop, instead of
    // being simulated with the mouse.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, Dlg_Mail::AttColName).data().toString(), QStringLiteral("listino.pdf"));
    EXPECT_EQ(list->model()->index(0, Dlg_Mail::AttColSize).data().toString(), Dlg_Mail::sizeForDisplay(2048));
    // The label sums both files, 2048 plus 1 is 2049, formatted by the same sizeForDisplay, so the
    // test does not depend on its units.
    EXPECT_EQ(count->text(), QStringLiteral("2 allegati (") + Dlg_Mail::sizeForDisplay(2049) + QLatin1Char(')'));
    EXPECT_TRUE(doc->DocHasChanged);
    // The name and size show; the file's reference and the rest stay hidden.
    EXPECT_FALSE(list->isColumnHidden(Dlg_Mail::AttColName));
    // The file reference column stays in the model but out of view.
    EXPECT_TRUE(list->isColumnHidden(Dlg_Mail::AttColFile));
    // Queued events run before the check, so any deferred selection of the newest row has
    // happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {})); // the last one dropped

    // The fixture's presenter answers the add button's file chooser from this queue, so the click
    // adds nota.txt without a dialog.
    presenter.openFileAnswers.enqueue(c);
    auto *add = window.findChild<QPushButton *>(QStringLiteral("Push_AddAttachment"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->accessibleName().isEmpty());
    add->click();
    ASSERT_EQ(doc->ListAttachments.rowCount(), 3);
    EXPECT_EQ(doc->ListAttachments.cell(2, Dlg_Mail::AttColName), QStringLiteral("nota.txt"));

    // Row 0 is listino.pdf; Backspace removes it, leaving foto.jpg first and nota.txt second.
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Backspace);
    ASSERT_EQ(doc->ListAttachments.rowCount(), 2);
    EXPECT_EQ(doc->ListAttachments.cell(0, Dlg_Mail::AttColName), QStringLiteral("foto.jpg"));
    // Row 1 is now nota.txt; Delete removes it, leaving foto.jpg, whose one byte is the whole
    // total.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(doc->ListAttachments.rowCount(), 1);
    EXPECT_EQ(doc->AttachmentTotalSize, 1);

    // Open the pane to reach the row with the mouse.
    doc->DisclosureTriangle1.setValue(true);
    // Without the opened pane this rectangle would be empty and no click could hit the row, which
    // the assertion guards.
    const QRect cell = list->visualRect(list->model()->index(0, Dlg_Mail::AttColName));
    ASSERT_FALSE(cell.isEmpty());
    // A double click as the desktop sends it: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // The double click hands the remaining file, foto.jpg, to the presenter by its absolute path.
    EXPECT_EQ(presenter.openedFiles, QStringList{QFileInfo(b).absoluteFilePath()});
}

// The attachment pane opens and closes with the document's FilePane state,
// from either side.
TEST_F(DocumentWindowTest, AttachmentPaneFollowsTheDocument)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *split = window.findChild<QSplitter *>(QStringLiteral("MessageSplitter"));
    auto *triangle = window.findChild<QToolButton *>(QStringLiteral("DisclosureTriangle1"));
    ASSERT_NE(split, nullptr);
    ASSERT_NE(triangle, nullptr);
    ASSERT_FALSE(doc->DisclosureTriangle1.value());
    // The splitter's third section holds the attachment pane; size 0 means collapsed, matching the
    // document's false value.
    EXPECT_EQ(split->sizes().value(2), 0);

    // Setting the value on the document expands the pane and checks the button; clicking the
    // button then sets the document back to false and collapses the pane.
    doc->DisclosureTriangle1.setValue(true);
    EXPECT_GT(split->sizes().value(2), 0);
    EXPECT_TRUE(triangle->isChecked());
    triangle->click();
    EXPECT_FALSE(doc->DisclosureTriangle1.value());
    EXPECT_EQ(split->sizes().value(2), 0);
}

// A click on the encoding label pops up the document's character-set menu;
// the item chosen becomes the document's character set.
TEST_F(DocumentWindowTest, EncodingMenuChangesTheCharacterSet)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    // The encoding is set first and the changed flag cleared afterwards, so the only change the
    // later check can see is the menu choice.
    doc->SetEncoding(0);
    doc->DocHasChanged = false;
    DocumentWindow window(*doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *label = window.findChild<QLabel *>(QStringLiteral("ST_CurrentEncoding"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("ISO-8859-1"));

    // The menu is created on the press and found by name under the window.
    QTest::mousePress(label, Qt::LeftButton);
    auto *menu = window.findChild<QMenu *>(QStringLiteral("ContextualMenu1"));
    ASSERT_NE(menu, nullptr);
    QAction *utf8 = nullptr;
    int separators = 0;
    for (QAction *a : menu->actions()) {
        // isSeparator returns a bool, so adding it counts the separators in the menu.
        separators += a->isSeparator();
        // The trailing space in each prefix matches the set's exact name followed by more text,
        // not a longer name that shares the start.
        if (a->text().startsWith(QStringLiteral("UTF-8 ")))
            utf8 = a;
        if (a->text().startsWith(QStringLiteral("ISO-8859-1 "))) {
            EXPECT_TRUE(a->isChecked()); // the set in use
        }
    }
    EXPECT_EQ(separators, 4);
    ASSERT_NE(utf8, nullptr);
    utf8->trigger();
    // The chosen item sets the document's encoding number to 24, relabels the footer and marks the
    // document changed.
    EXPECT_EQ(doc->Prefs_CharEncoding, 24);
    EXPECT_EQ(label->text(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(doc->DocHasChanged);

    // From the keyboard as well.
    menu->close(); // a click on the item would have closed it
    // Waits until the old menu object is gone, so the next findChild cannot return it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMenu *>(QStringLiteral("ContextualMenu1")); }, 2000));
    // Space on the label opens the same menu, so it is reachable without a mouse.
    QTest::keyClick(label, Qt::Key_Space);
    menu = window.findChild<QMenu *>(QStringLiteral("ContextualMenu1"));
    ASSERT_NE(menu, nullptr);
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMenu *>(QStringLiteral("ContextualMenu1")); }, 2000));

    // During a run the set cannot change: no menu opens.
    doc->Interface_EnableControls(false);
    // The label is disabled during a run, and a disabled widget gets no key events, so Space opens
    // nothing.
    EXPECT_FALSE(label->isEnabled());
    QTest::keyClick(label, Qt::Key_Space);
    EXPECT_EQ(window.findChild<QMenu *>(QStringLiteral("ContextualMenu1")), nullptr);
}

// The lists, panes and pictures are found by their control's name and read
// out by an accessible one.
TEST_F(DocumentWindowTest, ListsPanesAndPicturesCarryNames)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    for (const char *name : {"LB_AddrList", "ListAttachments", "Push_AddAttachment", "Push_RemoveAttachment",
                             "DisclosureTriangle1", "MessageSplitter", "BodyPane", "SignaturePane",
                             "ST_EnclosuresCount", "ST_CurrentEncoding", "CV_ConnectionStatus", "Canvas_Status"}) {
        SCOPED_TRACE(name);
        // findChildren by name must return exactly one widget, so each name is unique within the
        // window.
        const QList<QWidget *> found = window.findChildren<QWidget *>(QLatin1String(name));
        ASSERT_EQ(found.size(), 1);
        EXPECT_FALSE(found.first()->accessibleName().isEmpty());
        // The accessible name must be set and differ from the object name, so a screen reader
        // reads a real label and not the identifier.
        EXPECT_NE(found.first()->accessibleName(), QLatin1String(name));
    }
}

// The connection indicator and the locked-file picture follow the document.
TEST_F(DocumentWindowTest, FooterPicturesFollowTheDocument)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *plug = window.findChild<QLabel *>(QStringLiteral("CV_ConnectionStatus"));
    auto *locked = window.findChild<QLabel *>(QStringLiteral("Canvas_Status"));
    ASSERT_NE(plug, nullptr);
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(plug->accessibleName().isEmpty());
    EXPECT_FALSE(locked->accessibleName().isEmpty());

    // cacheKey changes when the pixmap is replaced, so comparing keys shows the picture changed
    // without comparing pixels.
    const qint64 unplugged = plug->pixmap().cacheKey();
    EXPECT_FALSE(plug->pixmap().isNull());
    doc->Interface_UpdatePlugStatus(true);
    // The document records which picture is in use, and connecting must select IconPlugged.
    EXPECT_EQ(doc->CV_ConnectionStatusPicture, int(Dlg_Mail::IconPlugged));
    EXPECT_FALSE(plug->pixmap().isNull());
    EXPECT_NE(plug->pixmap().cacheKey(), unplugged);
    EXPECT_EQ(plug->toolTip(), QStringLiteral("Connesso al server"));
    doc->Interface_UpdatePlugStatus(false);
    EXPECT_EQ(plug->toolTip(), QStringLiteral("Non connesso"));

    // The locked picture stays hidden until the flag is set on the document and
    // Interface_UpdateFileStatus pushes it to the window.
    EXPECT_FALSE(locked->isVisible());
    doc->Status_DocumentFileLocked = true;
    doc->Interface_UpdateFileStatus();
    EXPECT_TRUE(locked->isVisible());
    EXPECT_FALSE(locked->pixmap().isNull());
    doc->Status_DocumentFileLocked = false;
    doc->Interface_UpdateFileStatus();
    EXPECT_FALSE(locked->isVisible());
}

// Open a document, change its subject and a recipient in the window, move
// the window and a column, save with the window's command: a fresh read of
// the file has every change.
TEST_F(DocumentWindowTest, ChangesMadeInTheWindowSurviveSaveAndReopen)
{
    // The preference is set before the document is created, so the save below runs with it on.
    main->Prefs_SaveAddressList = 1;
    const QString file = home.path() + QStringLiteral("/Clienti.qlm");
    // The file is written by hand with carriage-return line ends and tab-separated fields: a
    // subject, a 700 by 520 window size and two recipients.
    ASSERT_TRUE(writeFile(file, "FileVersion\t2\rSubject\tOfferta\rWindowWidth\t700\rWindowHeight\t520\r"
                                "/recip\tMario\tmario@example.org\t1\r/recip\tAnna\tanna@example.org\t1\r"));
    Dlg_Mail *doc = main->Document_Create(file, false);
    ASSERT_NE(doc, nullptr);
    DocumentWindow window(*doc);
    // The window takes its size from the loaded document before it is shown.
    EXPECT_EQ(window.size(), QSize(700, 520));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto *subject = window.findChild<QLineEdit *>(QStringLiteral("ED_Subject"));
    ASSERT_NE(subject, nullptr);
    // selectAll makes the typing replace the old subject entirely.
    subject->selectAll();
    QTest::keyClicks(subject, QStringLiteral("Saldi d'estate"));

    window.pages()->setCurrentIndex(Dlg_Mail::PageRecipients);
    QTableView *table = window.recipientTable();
    // Row 1 is Anna; her surname is typed into the table's own editor, the path a user's typing
    // takes.
    const QModelIndex surname = table->model()->index(1, Dlg_Mail::ColSurname);
    table->setCurrentIndex(surname);
    table->edit(surname);
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Bianchi"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view takes the edit once the key is done
    // The column width must also reach the document; the reopened file reports it as the string
    // 250.
    table->horizontalHeader()->resizeSection(Dlg_Mail::ColEmail, 250);

    window.resize(760, 580);
    window.move(40, 30);
    // Resize and move reach the document through window events, so both are waited for before
    // saving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->width == 760 && doc->height == 580; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc->left == 40 && doc->top == 30; }, 2000));
    ASSERT_TRUE(window.isWindowModified());

    auto *save = window.findChild<QAction *>(QStringLiteral("FileSave"));
    ASSERT_NE(save, nullptr);
    // Saving through the window's action clears both the document's changed flag and the window's
    // marker.
    save->trigger();
    EXPECT_FALSE(doc->DocHasChanged);
    EXPECT_FALSE(window.isWindowModified());

    // A second document reads the same file anew, so every value checked comes from disk and not
    // from the open window.
    Dlg_Mail *again = main->Document_Create(QString(), true);
    again->Mailfile = file;
    ASSERT_TRUE(again->Document_Load());
    EXPECT_EQ(again->ED_Subject.text(), QStringLiteral("Saldi d'estate"));
    ASSERT_EQ(again->LB_AddrList.rowCount(), 2);
    EXPECT_EQ(again->LB_AddrList.cell(1, Dlg_Mail::ColFirstName), QStringLiteral("Anna"));
    EXPECT_EQ(again->LB_AddrList.cell(1, Dlg_Mail::ColSurname), QStringLiteral("Bianchi"));
    // columnWidth returns text, so the width is compared as a string.
    EXPECT_EQ(again->LB_AddrList.columnWidth(Dlg_Mail::ColEmail), QStringLiteral("250"));
    EXPECT_EQ(again->width, 760);
    EXPECT_EQ(again->height, 580);
}

TEST(QtPresenter, FileKindsBecomeNameFilters)
{
    // Each row maps file kinds to the first filter expected: a known kind gets its extension,
    // while All, an unknown kind and an empty list fall back to the catch-all filter.
    const struct {
        QStringList kinds;
        QString firstFilter;
    } table[] = {
        {{QStringLiteral("Quilmar Mailer document")}, QStringLiteral("Quilmar Mailer document (*.qlm)")},
        {{QStringLiteral("All")}, QStringLiteral("Tutti gli archivi (*)")},
        {{QStringLiteral("Nessuno")}, QStringLiteral("Tutti gli archivi (*)")},
        {{}, QStringLiteral("Tutti gli archivi (*)")},
    };
    for (const auto &row : table) {
        // The trace labels a failure with its row's kinds.
        SCOPED_TRACE(row.kinds.join(QLatin1Char(',')).toStdString());
        const QStringList filters = QtPresenter::nameFilters(row.kinds);
        ASSERT_FALSE(filters.isEmpty());
        EXPECT_EQ(filters.first(), row.firstFilter);
    }
}

// Esc or Ctrl+. in a window is one cancel request, used up by reading it.
TEST(QtPresenter, CancelGestureIsReadOnce)
{
    QtPresenter presenter;
    QWidget window;
    EXPECT_FALSE(presenter.userCancelled());
    // The widget is never handed to the presenter, yet its Escape counts as a cancel.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(presenter.userCancelled());
    // Reading the flag clears it, so a second read with no new key reports false.
    EXPECT_FALSE(presenter.userCancelled());
    QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(presenter.userCancelled());
    // A period without Control is ordinary input and leaves no request.
    QTest::keyClick(&window, Qt::Key_Period);
    EXPECT_FALSE(presenter.userCancelled());
}

} // namespace
} // namespace qlm::test
