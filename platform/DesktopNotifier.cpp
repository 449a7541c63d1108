/*
 * Sends desktop notifications as asynchronous Notify calls to the freedesktop notification service
 * over a private, named D-Bus connection. notify() picks the bus address, opens or reuses the
 * named connection, and reports the outcome through the caller's callback: at once when the bus is
 * missing or unreachable, otherwise later from the reply watcher. notify() and the destructor
 * share the connection name and the address it was opened to.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

#include <atomic>

namespace qlm {

namespace {

// A service on this machine answers in milliseconds; a hung one must not
// keep the end of a run waiting long.
constexpr int AnswerTimeoutMs = 5000;

// The session bus as the desktop announces it; no bus is ever autolaunched.
QString sessionBusAddress()
{
    // An explicit address wins and the runtime-directory socket is only a fallback; an empty
    // result means no bus, which notify() reports instead of connecting.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return {};
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
    // Qt keeps named connections process-wide, so each instance takes its own numbered name,
    // qlm-notifier-1 for the first, qlm-notifier-2 for the next, and never closes another
    // instance's connection.
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("qlm-notifier-%1").arg(++counter);
}

DesktopNotifier::~DesktopNotifier()
{
    if (!m_connectedTo.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void DesktopNotifier::setBusAddress(const QString &address) { m_address = address; }

void DesktopNotifier::notify(const QString &title, const QString &text, std::function<void(const QString &)> done)
{
    const auto finish = [done](const QString &error) {
        if (done)
            done(error);
    };
    const QString address = m_address.isEmpty() ? sessionBusAddress() : m_address;
    if (address.isEmpty()) {
        finish(QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)"));
        return;
    }
    // The connection is reopened only when the address differs from the one it was opened to, and
    // the old connection under the same name is dropped first.
    if (m_connectedTo != address) {
        if (!m_connectedTo.isEmpty())
            QDBusConnection::disconnectFromBus(m_connectionName);
        QDBusConnection::connectToBus(address, m_connectionName);
        m_connectedTo = address;
    }
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        // Dropping the failed connection and clearing the address makes the next call try again
        // instead of reusing a dead connection.
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connectedTo.clear();
        finish(QStringLiteral("the session bus cannot be reached") +
               (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quilmar-mailer")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // Notify arguments in order: application name, replaced id 0 for a new notification, icon,
    // summary, body, no actions, hints, and expire timeout -1 to leave the timing to the service.
    call << QStringLiteral("Quilmar Mailer") << 0u << QStringLiteral("quilmar-mailer") << title << text
         << QStringList() << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, AnswerTimeoutMs), this);
    // The watcher is parented to this object and the lambda captures only the callback; the
    // notification id in the reply is not used, only whether the reply is an error.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [finish](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) {
            finish(QString());
            return;
        }
        const QDBusError error = reply.error();
        if (error.type() == QDBusError::ServiceUnknown)
            finish(QStringLiteral("no notification service on the session bus"));
        else if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
            finish(QStringLiteral("the notification service did not answer"));
        else
            finish(QStringLiteral("the notification service refused it (%1)").arg(error.message()));
    });
}

} // namespace qlm
