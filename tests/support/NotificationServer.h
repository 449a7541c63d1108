/*
 * Stands in for the desktop notification service on a bus the test chooses. registerOn connects to
 * the bus under a fixed connection name, exports the public slots at the standard object path and
 * claims the service name. After that, each Notify call a client makes is appended to shown, where
 * the test can read back the app, the title, the text and the hints.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace qlm::test {

// A small notification service: registered on a bus, it records what it
// is asked to show.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app;
        QString title;
        QString text;
        QVariantMap hints;
    };

    // False when the bus cannot be reached or the name is taken.
    bool registerOn(const QString &address)
    {
        // The destructor disconnects by this same fixed connection name.
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("qlm-test-notifications")));
        // The steps run in order and stop at the first failure, so the service name is claimed
        // only after the object is exported.
        return m_bus->isConnected() &&
               m_bus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                     QDBusConnection::ExportAllSlots) &&
               m_bus->registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer() override
    {
        if (m_bus)
            QDBusConnection::disconnectFromBus(QStringLiteral("qlm-test-notifications"));
    }

    QList<Shown> shown;

public slots:
    uint Notify(const QString &app, uint replacesId, const QString &icon, const QString &title, const QString &text,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        shown.append({app, title, text, hints});
        // The id returned is the new length of the list, so ids start at 1 and rise by one with
        // each call.
        return uint(shown.size());
    }
    // Only the "body" capability is advertised.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace qlm::test
