#include "support/MainFixture.h"
#include "ui/DocumentWindow.h"
#include "ui/QtPresenter.h"
#include "ui/WindowManager.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace qlm::test {
namespace {

class DocumentWindowTest : public MainFixture {
protected:
    Dlg_Mail *openFixture()
    {
        const QString copy = home.path() + QStringLiteral("/Offerta.qlm");
        QFile::copy(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/document/seed-basic.qlm"), copy);
        return main->Document_Create(copy, false);
    }
};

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
    EXPECT_FALSE(window.isWindowModified());

    QStringList pages;
    for (int i = 0; i < window.pages()->count(); ++i)
        pages << window.pages()->tabText(i);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Messaggio"), QStringLiteral("Destinatari"), QStringLiteral("Opzioni"),
                                  QStringLiteral("Anteprima"), QStringLiteral("Spedizione")}));

    doc->setTitle(QStringLiteral("Saldi.qlm"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Saldi.qlm")));
}

TEST_F(DocumentWindowTest, TypingTheSubjectChangesTheDocument)
{
    Dlg_Mail *doc = openFixture();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->DocHasChanged);
    DocumentWindow window(*doc);
    auto *subject = window.findChild<QLineEdit *>(QStringLiteral("ED_Subject"));
    ASSERT_NE(subject, nullptr);

    subject->end(false);
    QTest::keyClicks(subject, QStringLiteral("!"));

    EXPECT_EQ(doc->ED_Subject.text(), QStringLiteral("Ciao [Nome]!"));
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_TRUE(window.isWindowModified());
}

// The run's state shows in the footer and in the menu's send command.
TEST_F(DocumentWindowTest, StatusLineAndSendCommandFollowTheRun)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    DocumentWindow window(*doc);
    doc->Interface_ShowStatusMessage(QStringLiteral("Connessione al server..."), Dlg_Mail::StatusInfo, false);
    auto *status = window.findChild<QLabel *>(QStringLiteral("StatusMessage"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Connessione al server..."));

    auto *send = window.findChild<QAction *>(QStringLiteral("MailSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Invia"));
    doc->PushSendCancel.setCaption(QStringLiteral("Annulla"));
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("PushSendCancel"))->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(send->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(send->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
}

// Whatever opens a document (a menu, a script, start-up), it gets a window,
// and the window goes when the document closes.
TEST_F(DocumentWindowTest, EveryNewDocumentGetsAWindowThatGoesWithIt)
{
    QtPresenter shown;
    WindowManager windows(*main, shown);
    main->FileNew();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.windows().size() == 1; }, 2000));
    QPointer<DocumentWindow> window = windows.windows().first();
    EXPECT_EQ(window->document(), main->MailDlg.data());
    EXPECT_EQ(shown.viewOf(window->document()), window.data());

    Dlg_Mail *opened = openFixture();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.windows().size() == 2; }, 2000));
    EXPECT_EQ(windows.windowOf(opened)->findChild<QLineEdit *>(QStringLiteral("ED_Subject"))->text(),
              QStringLiteral("Ciao [Nome]"));

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(windows.windows().size(), 1);
}

TEST(QtPresenter, FileKindsBecomeNameFilters)
{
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
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(presenter.userCancelled());
    EXPECT_FALSE(presenter.userCancelled());
    QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(presenter.userCancelled());
    QTest::keyClick(&window, Qt::Key_Period);
    EXPECT_FALSE(presenter.userCancelled());
}

} // namespace
} // namespace qlm::test
