// A delivery run started from the window against a real SMTP server, and the
// window's cancel gesture around runs.
#include "delivery/DeliverySupport.h"
#include "support/RealSmtpServer.h"
#include "support/StartOrSkip.h"
#include "ui/Bindings.h"
#include "ui/DocumentWindow.h"
#include "ui/QtPresenter.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>

namespace qlm::test {
namespace {

class WindowDelivery : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        main->Prefs_SMTPTimeOut = 10000;
        addRows(3);
    }

    // The toolbar's items are tool buttons, the toggle a push button.
    QAbstractButton *button(DocumentWindow &window, const char *name)
    {
        return window.findChild<QAbstractButton *>(QLatin1String(name));
    }

    // Clicks the window's send button and runs the loop until the run has
    // ended; duringRun is called once, at the first status a row shows.
    bool sendFromWindow(DocumentWindow &window, const std::function<void()> &duringRun)
    {
        QAbstractItemModel *table = window.recipientTable()->model();
        bool called = false;
        const auto connection = QObject::connect(
            table, &QAbstractItemModel::dataChanged, &window, [&](const QModelIndex &from, const QModelIndex &to) {
                for (int r = from.row(); r <= to.row() && !called; ++r) {
                    if (!table->index(r, Dlg_Mail::ColStatus).data().toString().isEmpty()) {
                        called = true;
                        duringRun();
                    }
                }
            });
        const int before = runsEnded;
        QAbstractButton *send = button(window, "ToolbarItem_Send");
        EXPECT_TRUE(send && send->isVisible());
        if (send)
            QTest::mouseClick(send, Qt::LeftButton);
        const bool ended = runUntil([&] { return runsEnded > before; }, 30000);
        QObject::disconnect(connection);
        EXPECT_TRUE(called) << "no row showed a status during the run";
        return ended;
    }
};

TEST_F(WindowDelivery, TheSendButtonDeliversToARealServerAndTheWindowFollows)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp);
    setServer(smtp.port());
    DocumentWindow window(*doc);
    window.show();
    // The document shows its run as the two toolbar commands; the toggle stays hidden.
    for (const char *name : {"ToolbarItem_Send", "ToolbarItem_Cancel", "PushSendCancel"})
        ASSERT_NE(button(window, name), nullptr) << name;
    EXPECT_FALSE(button(window, "ToolbarItem_Cancel")->isEnabled());
    EXPECT_FALSE(button(window, "PushSendCancel")->isVisible());

    bool sendEnabled = true, cancelEnabled = false;
    ASSERT_TRUE(sendFromWindow(window, [&] {
        sendEnabled = button(window, "ToolbarItem_Send")->isEnabled();
        cancelEnabled = button(window, "ToolbarItem_Cancel")->isEnabled();
    })) << log().toStdString();
    EXPECT_FALSE(sendEnabled);
    EXPECT_TRUE(cancelEnabled);

    const QAbstractItemModel *table = window.recipientTable()->model();
    ASSERT_EQ(table->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QModelIndex status = table->index(r, Dlg_Mail::ColStatus);
        EXPECT_EQ(status.data().toString(), QStringLiteral("Sent"));
        EXPECT_EQ(table->index(r, Dlg_Mail::ColEmail).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    }

    auto *shownLog = window.findChild<QPlainTextEdit *>(QStringLiteral("ED_Log"));
    ASSERT_NE(shownLog, nullptr);
    const QString shown = shownLog->toPlainText();
    EXPECT_EQ(shown, ui::toWidgetText(log()));
    // The dialogue both ways: commands, and the server's replies to them.
    for (const char *line : {"> EHLO client.test\n", "> MAIL FROM:<info@bianchi.example>\n", "> RCPT TO:<r1@example.org>",
                             "> RCPT TO:<r3@example.org>", " 354 ", "> QUIT", " 221 "})
        EXPECT_TRUE(shown.contains(QLatin1String(line))) << line << "\n" << shown.toStdString();

    EXPECT_EQ(button(window, "ToolbarItem_Send")->text(), QStringLiteral("Invia"));
    EXPECT_TRUE(button(window, "ToolbarItem_Send")->isEnabled());
    EXPECT_FALSE(button(window, "ToolbarItem_Cancel")->isEnabled());
    EXPECT_EQ(button(window, "PushSendCancel")->text(), QStringLiteral("Invia"));
    EXPECT_EQ(window.findChild<QAction *>(QStringLiteral("MailSend"))->text(), QStringLiteral("Invia"));

    ASSERT_TRUE(smtp.waitForMessages(3, 10000)) << smtp.log().toStdString();
    EXPECT_EQ(smtp.messages().size(), 3);
    QList<QByteArray> to;
    for (const ReceivedMail &m : smtp.messages())
        to += m.to;
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (QList<QByteArray>{"r1@example.org", "r2@example.org", "r3@example.org"}));
}

// Esc or Ctrl+. is a request to stop the run that is going: a press before
// the run, or one left unread when the run ended, stops nothing.
TEST_F(WindowDelivery, TheCancelGestureCountsOnlyWhileARunIsGoing)
{
    RealSmtpServer smtp;
    QLM_START_OR_SKIP(smtp);
    setServer(smtp.port());
    QtPresenter desktop;
    DocumentWindow window(*doc);
    window.show();

    QTest::keyClick(&window, Qt::Key_Escape);
    bool beforeRunCounted = true, duringRunCounted = false;
    ASSERT_TRUE(sendFromWindow(window, [&] {
        beforeRunCounted = desktop.userCancelled();
        QTest::keyClick(&window, Qt::Key_Escape);
        duringRunCounted = desktop.userCancelled();
        QTest::keyClick(&window, Qt::Key_Escape); // left unread
    })) << log().toStdString();
    EXPECT_FALSE(beforeRunCounted);
    EXPECT_TRUE(duringRunCounted);
    EXPECT_FALSE(desktop.userCancelled());
    EXPECT_EQ(statuses(), QStringList(3, QStringLiteral("Sent")));
}

// The scripted dialogs, with the desktop's cancel gesture.
class DesktopCancel : public ScriptedPresenter {
public:
    bool userCancelled() override { return desktop.userCancelled(); }
    QtPresenter desktop;
};

// An Esc pressed while nothing ran used to stop the next document read, which
// then stayed hidden with half its content.
TEST(CancelGesture, AnEscWhileIdleLeavesTheNextReadWhole)
{
    TempHome home;
    DesktopCancel presenter;
    Main main(presenter);
    main.applicationFolder = home.path() + QStringLiteral("/app");
    main.shell = [](const QString &) { return ShellResult{}; };
    main.setSecretStore(std::make_unique<MemorySecretStore>());
    main.Open();

    QWidget window;
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);

    const QString copy = home.path() + QStringLiteral("/Offerta.qlm");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/document/seed-basic.qlm"), copy));
    Dlg_Mail *doc = main.Document_Create(copy, false);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->isShown);
    EXPECT_EQ(doc->ED_Subject.text(), QStringLiteral("Ciao [Nome]"));
    EXPECT_FALSE(doc->ED_Body.text().isEmpty());
}

} // namespace
} // namespace qlm::test
