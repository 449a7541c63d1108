/*
 * Lets one running program own a name on a D-Bus bus and receive files from later starts.
 * becomePrimary exports this object's scriptable slots and then claims the name, with no queueing
 * and no replacement allowed. handOver sends absolute paths to the owner's Open slot, which emits
 * them as filesReceived. Only a primary releases the object and name when destroyed.
 */
#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

namespace qlm {

SingleInstance::SingleInstance(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

SingleInstance::~SingleInstance()
{
    if (m_primary) {
        m_bus.unregisterObject(QLatin1String(ObjectPath));
        m_bus.unregisterService(QLatin1String(ServiceName));
    }
}

bool SingleInstance::becomePrimary()
{
    // Calling again once primary keeps the name and succeeds.
    if (m_primary)
        return true;
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // The object first, so a start that finds the name can call it at once.
    if (!m_bus.registerObject(QLatin1String(ObjectPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    const auto reply = m_bus.interface()->registerService(QLatin1String(ServiceName),
                                                          QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    // If the name is already owned or the reply failed, the export is withdrawn so that a later
    // attempt starts from scratch.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus.unregisterObject(QLatin1String(ObjectPath));
        return false;
    }
    m_primary = true;
    return true;
}

bool SingleInstance::handOver(const QStringList &files) const
{
    if (!m_bus.isConnected())
        return false;
    QStringList absolute;
    absolute.reserve(files.size());
    for (const QString &f : files)
        absolute << QFileInfo(f).absoluteFilePath();
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                                       QLatin1String("it.torvane.QuilmarMailer.Documents"),
                                                       QStringLiteral("Open"));
    call << absolute;
    // A program that holds the name but does not answer is as good as none.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Open(const QStringList &files) { emit filesReceived(files); }

} // namespace qlm
