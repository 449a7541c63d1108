#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace qlm {

// One desktop program per user session: the first start owns a name on the
// session bus, a later start hands the documents it was given to that one and
// ends. Without a bus every start runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "it.torvane.QuilmarMailer.Documents")
public:
    static constexpr const char *ServiceName = "it.torvane.QuilmarMailer";
    static constexpr const char *ObjectPath = "/Documents";

    explicit SingleInstance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the program's name on the bus; false when another start holds it
    // (or there is no bus).
    bool becomePrimary();
    // Asks the start that holds the name to open these files (made absolute:
    // it runs in another folder); false when none answered.
    bool handOver(const QStringList &files) const;

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Open(const QStringList &files);

signals:
    void filesReceived(const QStringList &files);

private:
    QDBusConnection m_bus;
    bool m_primary = false;
};

} // namespace qlm
