// A later start hands its documents to the first one over a session bus of
// the test's own.
#include "platform/SingleInstance.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>

using namespace qlm;

namespace {

// A private session bus, gone with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        // --print-address=1 writes the bus address to the daemon's output, where the constructor
        // reads it as the first line; an empty address means the daemon did not start.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    // Each caller gives a distinct name, because connections opened under the same name are
    // shared; the test later closes each one by that name.
    QDBusConnection connect(const QString &name) const { return QDBusConnection::connectToBus(address, name); }
    QString address;

private:
    QProcess m_daemon;
};

} // namespace

TEST(SingleInstance, ALaterStartHandsItsDocumentsToTheFirst)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QStringList received;
    {
        SingleInstance first(bus.connect("first"));
        QObject::connect(&first, &SingleInstance::filesReceived, [&](const QStringList &f) { received = f; });
        // The first instance to call becomePrimary takes the bus name, so the second one's call
        // below must fail.
        ASSERT_TRUE(first.becomePrimary());

        SingleInstance second(bus.connect("second"));
        EXPECT_FALSE(second.becomePrimary()) << "the name is taken";
        EXPECT_TRUE(second.handOver({"/tmp/Offerta.qlm", "relative.qlm"}));
        // The files arrive through the first instance's signal, which only fires while the event
        // loop runs, so the loop is run until the list fills or 3 s pass.
        EXPECT_TRUE(qlm::test::runUntil([&] { return !received.isEmpty(); }, 3000));
        ASSERT_EQ(received.size(), 2);
        EXPECT_EQ(received.at(0), "/tmp/Offerta.qlm");
        // A relative path must arrive as an absolute path that still ends in the name that was
        // handed over.
        EXPECT_TRUE(received.at(1).startsWith('/')) << "made absolute for a program in another folder";
        EXPECT_TRUE(received.at(1).endsWith("/relative.qlm"));
        // Closing the first connection releases its bus name, so the third instance can take it
        // after the first has ended.
        QDBusConnection::disconnectFromBus("first");
    }
    // The first has ended: the next start is the first again.
    SingleInstance third(bus.connect("third"));
    EXPECT_TRUE(third.becomePrimary());
    QDBusConnection::disconnectFromBus("second");
    QDBusConnection::disconnectFromBus("third");
}

TEST(SingleInstance, WithoutABusEveryStartRunsOnItsOwn)
{
    // The address names a socket that does not exist, so the connection never opens; both calls
    // report false and each start runs on its own.
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    EXPECT_FALSE(alone.becomePrimary());
    EXPECT_FALSE(alone.handOver({"a.qlm"}));
    QDBusConnection::disconnectFromBus("none");
}
