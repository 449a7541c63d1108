// Desktop notifications reach the notification service on the session bus,
// and say why when the desktop has none.
#include "platform/DesktopNotifier.h"
#include "support/EventLoop.h"
#include "support/NotificationServer.h"
#include "support/PrivateSessionBus.h"
#include "ui/QtPresenter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qlm;
using namespace qlm::test;

namespace {

// What the notify callback reported. answered turns true once it runs, and an empty error is what
// a shown notification yields.
struct Outcome {
    bool answered = false;
    QString error;
};

// out is captured by reference, so the wait must end before out is returned. Callers look at
// answered to learn whether the callback ran before runUntil gave up.
Outcome notifyAndWait(DesktopNotifier &notifier, const QString &title, const QString &text)
{
    Outcome out;
    notifier.notify(title, text, [&out](const QString &error) {
        out.answered = true;
        out.error = error;
    });
    runUntil([&out] { return out.answered; }, 10000);
    return out;
}

TEST(DesktopNotifier, TheServiceOnTheBusShowsTitleAndText)
{
    // An empty address means no private bus could be started, which the message puts down to a
    // missing dbus-daemon.
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon missing: run scripts/setup";
    // The fake service records each notification it receives in shown, in arrival order.
    NotificationServer server;
    ASSERT_TRUE(server.registerOn(bus.address()));

    DesktopNotifier notifier;
    notifier.setBusAddress(bus.address());
    const Outcome out = notifyAndWait(notifier, "Invio terminato: Offerta.qlm", "Inviati: 2, non inviati: 1, rifiutati: 0");
    ASSERT_TRUE(out.answered);
    EXPECT_EQ(out.error, "");
    ASSERT_EQ(server.shown.size(), 1);
    EXPECT_EQ(server.shown[0].app, "Quilmar Mailer");
    EXPECT_EQ(server.shown[0].title, "Invio terminato: Offerta.qlm");
    EXPECT_EQ(server.shown[0].text, "Inviati: 2, non inviati: 1, rifiutati: 0");
    // The desktop-entry hint ties the notification to the program's desktop file name.
    EXPECT_EQ(server.shown[0].hints.value("desktop-entry").toString(), "quilmar-mailer");

    // The desktop program's presenter goes the same way.
    QtPresenter presenter;
    // The presenter has its own notifier. Pointing it at the private bus makes its message the
    // server's second.
    presenter.notifier().setBusAddress(bus.address());
    bool shown = false;
    presenter.notify("Invio terminato: Senza titolo", "Inviati: 0, non inviati: 3, rifiutati: 0",
                     [&shown](const QString &error) { shown = error.isEmpty(); });
    ASSERT_TRUE(runUntil([&] { return server.shown.size() == 2; }, 10000));
    EXPECT_EQ(server.shown[1].title, "Invio terminato: Senza titolo");
    // The server may record the message before the reply reaches the callback, so the callback is
    // waited for on its own.
    EXPECT_TRUE(runUntil([&] { return shown; }, 5000));
}

// Where the desktop lacks a part, the reason names the part.
TEST(DesktopNotifier, AMissingBusOrServiceIsNamed)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QString address;
        const char *reason;
    };
    // Both cases need a reachable test setup. One is a running bus where nothing provides
    // notifications, the other a socket path inside the empty temporary folder where nothing
    // listens.
    const Case cases[] = {
        {"a bus without the service", bus.address(), "no notification service on the session bus"},
        {"no bus at that address", "unix:path=" + dir.filePath("no-bus"), "the session bus cannot be reached"},
    };
    for (const Case &c : cases) {
        DesktopNotifier notifier;
        notifier.setBusAddress(c.address);
        const Outcome out = notifyAndWait(notifier, "t", "x");
        ASSERT_TRUE(out.answered) << c.what;
        // Only the start of the reason is fixed, so detail may follow it.
        EXPECT_TRUE(out.error.startsWith(QString::fromUtf8(c.reason))) << c.what << ": " << out.error.toStdString();
    }

    // No session announced at all: nothing is started to find one.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Both variables are saved so they can be put back whatever the outcome.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // With no bus address and a runtime folder that is empty, the notifier has nowhere to look.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    DesktopNotifier notifier;
    const Outcome out = notifyAndWait(notifier, "t", "x");
    // The environment is restored before any assertion, since a failing ASSERT returns early and
    // would leave later tests without the session settings. A variable that was absent is unset
    // again rather than left set to an empty value.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime);
    if (address.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(out.answered);
    EXPECT_TRUE(out.error.startsWith("no session bus")) << out.error.toStdString();
}

} // namespace
