// The secret stores. One behaviour table runs against the store in memory
// and against a real keyring daemon on a private session bus, which the
// test starts and stops itself; the user's own keyring is never touched.
#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qlm;

namespace {

// Set by the outer run for the inner one, which runs on the private bus.
constexpr char InnerRunVariable[] = "QLM_TEST_PRIVATE_KEYRING";

// Quotes a secret that is present and gives "(none)" for one that is absent, so a failed check
// tells an empty secret apart from no secret at all.
std::string shown(const std::optional<QString> &s)
{
    return s ? "\"" + s->toStdString() + "\"" : std::string("(none)");
}

struct Entry {
    QString kind;
    QString key;
    QString secret;
};

// What every store must do; `store` starts empty.
void expectBehavesAsAStore(SecretStore &store)
{
    // Not const, because the first entry's secret is changed and the entry is later erased, so
    // expectContents always checks against what the store should hold at that stage. The last
    // entry is built with an explicit length of 3 so that its embedded null character stays part
    // of the secret.
    std::vector<Entry> entries = {
        {"account", "Work", "first"},
        {"account", "work", "keys are case-sensitive"},
        {"account", "Büro Konto «Mail» 📧", "pässwörd mit Leerzeichen ✓"},
        {"document", "Work", "same key, other kind"},
        {"database", "Work", ""}, // an empty secret is still a secret
        {"database", "binary", QString::fromUtf8("a\0b", 3)},
    };
    // Near misses of stored keys, which must not match them.
    const std::vector<Entry> absent = {
        {"account", "Work ", {}}, {"account", "Wor", {}}, {"document", "work", {}}, {"", "Work", {}},
        {"Account", "Work", {}},
    };
    // Checks every expected entry and every near miss; SCOPED_TRACE names the stage in any
    // failure.
    const auto expectContents = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const Entry &e : entries)
            EXPECT_EQ(shown(store.read(e.kind, e.key)), shown(e.secret)) << e.kind.toStdString() << "/"
                                                                           << e.key.toStdString();
        for (const Entry &e : absent)
            EXPECT_EQ(shown(store.read(e.kind, e.key)), "(none)")
                << e.kind.toStdString() << "/" << e.key.toStdString();
    };

    // All entries must read as absent before any write, which confirms the precondition that the
    // store starts empty.
    for (const Entry &e : entries)
        EXPECT_EQ(shown(store.read(e.kind, e.key)), "(none)") << "before writing";
    for (const Entry &e : entries)
        EXPECT_TRUE(store.write(e.kind, e.key, e.secret)) << e.key.toStdString();
    expectContents("after writing");

    // Writing to an existing kind and key must replace the secret rather than add a second one.
    entries[0].secret = "second";
    EXPECT_TRUE(store.write(entries[0].kind, entries[0].key, entries[0].secret));
    expectContents("after replacing one");

    EXPECT_TRUE(store.remove("account", "Work"));
    // With the entry erased from the table, later calls to expectContents expect it gone instead
    // of reading "second".
    entries.erase(entries.begin());
    EXPECT_EQ(shown(store.read("account", "Work")), "(none)");
    expectContents("after removing one");
    // Removing a key a second time must still return true.
    EXPECT_TRUE(store.remove("account", "Work")) << "removing what is gone is no failure";

    // A key that was removed can be written again.
    EXPECT_TRUE(store.write("account", "Work", "back again"));
    EXPECT_EQ(shown(store.read("account", "Work")), "\"back again\"");
}

TEST(SecretStore, MemoryStoreBehavesAsAStore)
{
    MemorySecretStore store;
    EXPECT_TRUE(store.available());
    EXPECT_FALSE(store.persistent()) << "what it keeps ends with the program";
    expectBehavesAsAStore(store);
}

// ---- A real keyring on a private bus ------------------------------------

// Runs inside the private bus session that KeepsSecretsInAPrivateKeyring
// sets up; skipped in any other run.
class SecretServiceInner : public ::testing::Test {
protected:
    // Without the variable these tests are skipped, so a normal run never writes into the keyring
    // of the user's own session bus.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(InnerRunVariable))
            GTEST_SKIP() << "runs only on the private bus of SecretStore.KeepsSecretsInAPrivateKeyring";
    }
};

TEST_F(SecretServiceInner, BehavesAsAStore)
{
    SecretServiceStore store;
    ASSERT_TRUE(store.available());
    EXPECT_TRUE(store.persistent());
    expectBehavesAsAStore(store);
    // With a keyring on the bus, the default store must be the keyring store, not the memory one.
    EXPECT_NE(dynamic_cast<SecretServiceStore *>(makeDefaultSecretStore().get()), nullptr);
}

// Other tools (and a later version of the program) find the items by these
// attributes, and the user recognises them by the label.
TEST_F(SecretServiceInner, FilesItemsUnderTheProgramsAttributesAndLabel)
{
    SecretServiceStore store;
    ASSERT_TRUE(store.write("database", "Kunden 2024", "s3cret"));

    // Registering the map type lets QVariant::fromValue marshal the attributes as a D-Bus
    // dictionary of strings.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QMap<QString, QString> attributes = {
        {"application", "quilmar-mailer"}, {"kind", "database"}, {"key", "Kunden 2024"}};
    QDBusMessage search = QDBusMessage::createMethodCall(
        "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems");
    search << QVariant::fromValue(attributes);
    // SearchItems replies with two lists of object paths, unlocked items first and locked items
    // second; the daemon was started with --unlock, so the one match is expected in the first
    // list.
    const QDBusMessage found = bus.call(search, QDBus::Block, 5000);
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage) << found.errorMessage().toStdString();
    ASSERT_EQ(found.arguments().size(), 2);
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
    ASSERT_EQ(unlocked.size(), 1);

    // The label is read through the standard Properties interface on the found item's path; the
    // reply holds it wrapped in a variant.
    QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.secrets", unlocked[0].path(),
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.freedesktop.Secret.Item") << QString("Label");
    const QDBusMessage label = bus.call(get, QDBus::Block, 5000);
    ASSERT_EQ(label.type(), QDBusMessage::ReplyMessage) << label.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QDBusVariant>(label.arguments().at(0)).variant().toString(),
              QString("Quilmar Mailer database «Kunden 2024»"));
}

// Starts a bus session with gnome-keyring-daemon in a folder of its own and
// runs the inner tests there.
TEST(SecretStore, KeepsSecretsInAPrivateKeyring)
{
    // Each tool is needed by the shell script below, and a missing one makes the test fail rather
    // than skip.
    for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon", "gdbus"})
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " missing: run scripts/setup";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString runtime = dir.filePath("run");
    // The data folder is where XDG_DATA_HOME points below, so it has to exist before the daemon
    // starts.
    ASSERT_TRUE(QDir().mkpath(home + "/.local/share") && QDir().mkpath(runtime));
    // The daemon puts its control socket there and wants it private.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Variables that could lead the daemon or the inner run to the user's own bus, display, agent
    // or keyring are removed, and HOME and the XDG folders are moved into the temporary folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "SSH_AUTH_SOCK",
                             "GNOME_KEYRING_CONTROL", "XDG_CACHE_HOME"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    // The variable lets the SecretServiceInner tests run, and QLM_TEST_BINARY is this same test
    // program, which the script starts again inside the private session.
    env.insert(InnerRunVariable, "1");
    env.insert("QLM_TEST_BINARY", QCoreApplication::applicationFilePath());
    // The script pipes this password to the daemon's --unlock, so the test keyring is unlocked and
    // no prompt can appear.
    env.insert("QLM_TEST_KEYRING_PASSWORD", "unlock-the-test-keyring");

    // The daemon is stopped by its pid: it must not outlive the run.
    const QString session = QStringLiteral(R"(
        printf %s "$QLM_TEST_KEYRING_PASSWORD" |
            gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
        keyring=$!
        if gdbus wait --session --timeout 20 org.freedesktop.secrets; then
            "$QLM_TEST_BINARY" --gtest_filter='SecretServiceInner.*'
            status=$?
        else
            echo "the keyring daemon did not come up"
            status=3
        fi
        kill $keyring
        wait $keyring
        exit $status
    )");

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so a run that hangs is ended whole.
    run.setChildProcessModifier([] { ::setsid(); });
    // dbus-run-session starts a fresh session bus, runs the script with the bus address set, and
    // ends the bus when the script exits; the script's status, 3 when the daemon did not come up,
    // becomes this process's exit code.
    run.start("dbus-run-session", {"--", "sh", "-c", session});
    ASSERT_TRUE(run.waitForStarted(5000));
    // setsid made the child the leader of a new process group, so its pid is also the group id,
    // and -group reaches the bus, the shell, the daemon and the inner run together.
    const pid_t group = static_cast<pid_t>(run.processId());
    // Two minutes covers the script's 20-second wait for the daemon plus the inner tests; after a
    // time-out the whole group is killed so that the output collected so far can still be shown.
    const bool finished = run.waitForFinished(120000);
    if (!finished) {
        ::kill(-group, SIGKILL);
        run.waitForFinished(5000);
    }
    const std::string output = run.readAll().toStdString();
    ASSERT_TRUE(finished) << "the keyring session hung:\n" << output;
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output;
    // Both inner tests must have passed and none may be skipped, since a skip would mean the
    // variable never reached the inner run, which exit code 0 alone would not show.
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;

    // Nothing of the session is left running: not the daemon, not the bus.
    QElapsedTimer waited;
    waited.start();
    // Signal 0 only tests whether any process of the group still exists; polling for up to 5 s
    // gives the daemon and the bus time to exit after the script ends.
    while (::kill(-group, 0) == 0 && waited.elapsed() < 5000)
        QThread::msleep(20);
    // Only ESRCH proves the group is empty; any other error from kill leaves the check failing.
    const bool gone = ::kill(-group, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(gone) << "processes of the keyring session are still running";
    if (!gone)
        ::kill(-group, SIGKILL);
}

// ---- No keyring -----------------------------------------------------------

// Points the session bus variables somewhere for the life of the object.
class BusEnvironment {
public:
    // Records each variable together with whether it was set at all, because an unset variable and
    // an empty one are restored differently.
    BusEnvironment()
        : m_address(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
          m_hadAddress(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")),
          m_runtime(qgetenv("XDG_RUNTIME_DIR")),
          m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
    }
    // Runs when the test ends, also after an ASSERT returns early, so later tests see the original
    // bus settings.
    ~BusEnvironment()
    {
        restore("DBUS_SESSION_BUS_ADDRESS", m_hadAddress, m_address);
        restore("XDG_RUNTIME_DIR", m_hadRuntime, m_runtime);
    }
    BusEnvironment(const BusEnvironment &) = delete;
    BusEnvironment &operator=(const BusEnvironment &) = delete;

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_address;
    bool m_hadAddress;
    QByteArray m_runtime;
    bool m_hadRuntime;
};

// A dbus-daemon of the test's own whose only service folder is `services`.
class PrivateBus {
public:
    // A bus that does not `answer` takes callers but lets no reply reach them.
    PrivateBus(const QString &folder, const QString &services, bool answer = true)
    {
        const QString policy = answer ? QStringLiteral(R"(<allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>)")
                                      : QStringLiteral(R"(<allow send_destination="*"/>)");
        const QString config = folder + "/bus.conf";
        QFile f(config);
        // If the config cannot be written, the constructor returns with an empty address, which
        // the test cases treat as a failed set-up.
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1/bus</listen>
  <servicedir>%2</servicedir>
  <policy context="default">
    %3
    <allow own="*"/>
  </policy>
</busconfig>
)")
                    .arg(folder, services, policy)
                    .toUtf8());
        f.close();
        // --print-address makes the daemon write its address as the first line of its output;
        // waiting for that line means the bus is listening before anyone connects.
        m_daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = m_daemon.readLine().trimmed();
    }
    ~PrivateBus()
    {
        // Asks the daemon to end and kills it only if it is still running after 5 s, so no daemon
        // outlives the test.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QByteArray address() const { return m_address; }

private:
    QProcess m_daemon;
    QByteArray m_address;
};

// A socket that takes connections and never says a word, as a hung bus does.
class SilentSocket {
public:
    explicit SilentSocket(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        // addr was zero-initialised and at most sizeof sun_path - 1 bytes are copied, so the path
        // always ends in a null byte.
        std::strncpy(addr.sun_path, p.constData(), sizeof addr.sun_path - 1);
        // The socket listens but never accepts, so a client's connect succeeds while the backlog
        // has room and then waits for a greeting that never comes.
        m_listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                      ::listen(m_fd, 8) == 0;
    }
    ~SilentSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    bool listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

// Each call has to give up in well under a second, however the keyring is missing.
TEST(SecretStore, WithoutAKeyringGivesUpQuicklyAndFallsBackToMemory)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("dbus-daemon").isEmpty()) << "dbus-daemon missing: run scripts/setup";
    // Every case below changes the bus variables; this object puts them back when the test ends.
    BusEnvironment restoreAfterwards;

    struct Case {
        const char *name;
        // Sets the environment up; false when it could not.
        std::function<bool(const QString &folder)> setUp;
    };
    // Declared outside the cases so that the set-up lambdas can keep a bus or a socket alive
    // through the checks; both are reset at the end of each turn of the loop.
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<SilentSocket> silent;
    const std::vector<Case> cases = {
        {"no bus variable and no bus in the runtime folder",
         [](const QString &folder) {
             // With the address unset and the runtime folder pointed at an empty temporary folder,
             // no bus can be found at all.
             qunsetenv("DBUS_SESSION_BUS_ADDRESS");
             qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
             return true;
         }},
        {"bus address of a socket that is not there",
         [](const QString &folder) {
             // The path names a file that is never created, so connecting fails at once.
             qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/missing").toLocal8Bit());
             return true;
         }},
        {"bus that never answers",
         [&](const QString &folder) {
             silent = std::make_unique<SilentSocket>(folder + "/silent");
             qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/silent").toLocal8Bit());
             // The set-up fails if the socket could not be bound or put into listening.
             return silent->listening();
         }},
        {"bus that takes the connection but never replies",
         [&](const QString &folder) {
             QDir().mkpath(folder + "/services");
             bus = std::make_unique<PrivateBus>(folder, folder + "/services", false);
             qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address());
             return !bus->address().isEmpty();
         }},
        {"bus without a keyring",
         [&](const QString &folder) {
             QDir().mkpath(folder + "/services");
             bus = std::make_unique<PrivateBus>(folder, folder + "/services");
             qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address());
             return !bus->address().isEmpty();
         }},
        {"bus whose keyring fails to start",
         [&](const QString &folder) {
             QDir().mkpath(folder + "/services");
             QFile service(folder + "/services/org.freedesktop.secrets.service");
             if (!service.open(QIODevice::WriteOnly))
                 return false;
             // The service file lets the bus start the keyring's name on demand, but the program
             // it names exits at once with a failure, so the start fails.
             service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n");
             service.close();
             bus = std::make_unique<PrivateBus>(folder, folder + "/services");
             qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address());
             return !bus->address().isEmpty();
         }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // Each case gets a fresh folder, so the sockets and config files of one case cannot
        // collide with those of another.
        ASSERT_TRUE(c.setUp(folder.path()));

        SecretServiceStore store;
        QElapsedTimer timer;
        // Not a speed check: a call that waits for the bus's own 25 s
        // time-out would stall the program, so anything near that fails.
        const auto expectQuick = [&](const char *call) {
            // A call that took 5 s or more fails; the timer then restarts, so each call is
            // measured on its own.
            EXPECT_LT(timer.elapsed(), 5000) << call << " waited for the bus";
            timer.restart();
        };
        timer.start();
        EXPECT_FALSE(store.available());
        expectQuick("available");
        EXPECT_EQ(shown(store.read("account", "Work")), "(none)");
        expectQuick("read");
        EXPECT_FALSE(store.write("account", "Work", "secret"));
        expectQuick("write");
        EXPECT_FALSE(store.remove("account", "Work"));
        expectQuick("remove");

        // With no usable keyring, the default store must fall back to the memory store.
        const std::unique_ptr<SecretStore> fallback = makeDefaultSecretStore();
        expectQuick("makeDefaultSecretStore");
        ASSERT_NE(dynamic_cast<MemorySecretStore *>(fallback.get()), nullptr);

        // Ends the daemon and closes the socket while their folder still exists, and before the
        // next case sets up its own.
        bus.reset();
        silent.reset();
    }
}

} // namespace
