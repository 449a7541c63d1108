#include "platform/SecretStore.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>

// glib names struct members "signals", which Qt has made a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace qlm {

std::optional<QString> MemorySecretStore::read(const QString &kind, const QString &key)
{
    const auto it = m_secrets.find({kind, key});
    if (it == m_secrets.end())
        return std::nullopt;
    return it->second;
}

bool MemorySecretStore::write(const QString &kind, const QString &key, const QString &secret)
{
    m_secrets[{kind, key}] = secret;
    return true;
}

bool MemorySecretStore::remove(const QString &kind, const QString &key)
{
    m_secrets.erase({kind, key});
    return true;
}

namespace {

constexpr char ServiceName[] = "org.freedesktop.secrets";
constexpr char ApplicationName[] = "quilmar-mailer";
// A bus or keyring on this machine answers in milliseconds; one slower than
// this is hung, and waiting out D-Bus's own 25 s would freeze the program.
constexpr int AnswerTimeoutMs = 500;
// Room for the bus to start a keyring that is installed but not running yet.
constexpr int ActivationTimeoutMs = 3000;

const SecretSchema *schema()
{
    static const SecretSchema s = [] {
        SecretSchema r{};
        r.name = "quilmar-mailer.Secret";
        r.flags = SECRET_SCHEMA_NONE;
        r.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        r.attributes[1] = {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING};
        r.attributes[2] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return r;
    }();
    return &s;
}

// The session bus's address as GDBus finds it, except that no bus is ever
// autolaunched just to look for a keyring: no bus, no keyring.
QByteArray sessionBusAddress()
{
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        return {};
    const QByteArray socket = runtimeDir + "/bus";
    struct stat st {};
    if (::stat(socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    gchar *escaped = g_dbus_address_escape_value(socket.constData());
    address = QByteArray("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

// A connection of its own to the session bus, driven on a private main
// context so every step can be given a time limit; the shared connection
// GDBus and libsecret use has none while it connects.
class BusProbe {
public:
    BusProbe() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~BusProbe()
    {
        if (m_connection) {
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
        while (g_main_context_pending(m_context))
            g_main_context_iteration(m_context, FALSE);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    BusProbe(const BusProbe &) = delete;
    BusProbe &operator=(const BusProbe &) = delete;

    bool connect(const QByteArray &address)
    {
        struct Pending {
            GDBusConnection *connection = nullptr;
            bool finished = false;
        } pending;
        GCancellable *cancellable = g_cancellable_new();
        // Not flagged as a bus connection: GDBus would then say Hello with
        // no time limit, so the probe says it itself below.
        g_dbus_connection_new_for_address(
            address.constData(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, cancellable,
            [](GObject *, GAsyncResult *result, gpointer data) {
                auto *p = static_cast<Pending *>(data);
                p->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
                p->finished = true;
            },
            &pending);
        GSource *timer = g_timeout_source_new(AnswerTimeoutMs);
        g_source_set_callback(
            timer,
            [](gpointer c) -> gboolean {
                g_cancellable_cancel(static_cast<GCancellable *>(c));
                return G_SOURCE_REMOVE;
            },
            cancellable, nullptr);
        g_source_attach(timer, m_context);
        // The connecting thread reports back even when cancelled, and
        // `pending` must outlive that report.
        while (!pending.finished)
            g_main_context_iteration(m_context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        g_object_unref(cancellable);
        m_connection = pending.connection;
        return m_connection && call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "Hello", nullptr, G_DBUS_CALL_FLAGS_NONE, AnswerTimeoutMs);
    }

    // Whether the call got a reply rather than an error or a time-out.
    bool call(const char *destination, const char *path, const char *interface, const char *method,
              GVariant *args, GDBusCallFlags flags, int timeoutMs)
    {
        struct Pending {
            bool ok = false;
            bool finished = false;
        } pending;
        g_dbus_connection_call(
            m_connection, destination, path, interface, method, args, nullptr, flags, timeoutMs, nullptr,
            [](GObject *source, GAsyncResult *result, gpointer data) {
                auto *p = static_cast<Pending *>(data);
                GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                p->ok = reply != nullptr;
                if (reply)
                    g_variant_unref(reply);
                p->finished = true;
            },
            &pending);
        while (!pending.finished)
            g_main_context_iteration(m_context, TRUE);
        return pending.ok;
    }

private:
    GMainContext *m_context;
    GDBusConnection *m_connection = nullptr;
};

// libsecret works over GDBus's shared session connection, which by default
// ends the program when the bus goes away; losing the keyring must not.
// Called only once available() has found the bus answering.
void keepRunningWhenTheBusCloses()
{
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
}

// Errors go to the log without the secret: GError messages never carry it.
void warn(const char *what, GError *error)
{
    if (!error)
        return;
    qWarning("Keyring: could not %s: %s", what, error->message);
    g_error_free(error);
}

// Secrets copied out for the keyring do not linger in freed memory.
void wipe(QByteArray &bytes)
{
    std::fill(bytes.begin(), bytes.end(), '\0');
}

} // namespace

bool SecretServiceStore::available()
{
    const QByteArray address = sessionBusAddress();
    if (address.isEmpty())
        return false;
    BusProbe bus;
    if (!bus.connect(address))
        return false;
    // Starts a keyring that the bus knows how to start; fails at once when
    // nobody owns the name and nothing can be started.
    if (!bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
                  g_variant_new("(su)", ServiceName, 0U), G_DBUS_CALL_FLAGS_NONE, ActivationTimeoutMs))
        return false;
    // An owner that does not answer would make every later call wait 25 s.
    return bus.call(ServiceName, "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer", "Ping", nullptr,
                    G_DBUS_CALL_FLAGS_NO_AUTO_START, AnswerTimeoutMs);
}

std::optional<QString> SecretServiceStore::read(const QString &kind, const QString &key)
{
    if (!available())
        return std::nullopt;
    keepRunningWhenTheBusCloses();
    const QByteArray k = kind.toUtf8();
    const QByteArray n = key.toUtf8();
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "application",
                                                            ApplicationName, "kind", k.constData(), "key",
                                                            n.constData(), nullptr);
    warn("read a password", error);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QString secret = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return secret;
}

bool SecretServiceStore::write(const QString &kind, const QString &key, const QString &secret)
{
    if (!available())
        return false;
    keepRunningWhenTheBusCloses();
    const QByteArray k = kind.toUtf8();
    const QByteArray n = key.toUtf8();
    const QByteArray label = QStringLiteral("Quilmar Mailer %1 «%2»").arg(kind, key).toUtf8();
    QByteArray bytes = secret.toUtf8();
    // Stored with its length, so a secret is never cut short at a NUL.
    SecretValue *value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    wipe(bytes);
    GError *error = nullptr;
    const gboolean ok = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, &error, "application",
        ApplicationName, "kind", k.constData(), "key", n.constData(), nullptr);
    secret_value_unref(value);
    warn("store a password", error);
    return ok;
}

bool SecretServiceStore::remove(const QString &kind, const QString &key)
{
    if (!available())
        return false;
    keepRunningWhenTheBusCloses();
    const QByteArray k = kind.toUtf8();
    const QByteArray n = key.toUtf8();
    GError *error = nullptr;
    // False without an error only means there was nothing to remove.
    secret_password_clear_sync(schema(), nullptr, &error, "application", ApplicationName, "kind", k.constData(),
                               "key", n.constData(), nullptr);
    const bool ok = error == nullptr;
    warn("remove a password", error);
    return ok;
}

std::unique_ptr<SecretStore> makeDefaultSecretStore()
{
    auto keyring = std::make_unique<SecretServiceStore>();
    if (keyring->available())
        return keyring;
    return std::make_unique<MemorySecretStore>();
}

} // namespace qlm
