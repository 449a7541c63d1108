#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace qlm {

// Desktop notifications through the freedesktop notification service on
// the session bus. A bus is never started just for this: without one the
// notification is simply not shown, and the caller learns why.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);
    ~DesktopNotifier() override;

    // The bus to talk to; empty (the default) for the session's own.
    void setBusAddress(const QString &address);

    // Shows a notification. `done` gets an empty text once the service has
    // taken it, else the reason it could not be shown (in English, for the
    // connection log). It is called later, from the event loop, or at once
    // when there is no bus to ask.
    void notify(const QString &title, const QString &text, std::function<void(const QString &error)> done);

private:
    QString m_address;
    QString m_connectionName;
    QString m_connectedTo;
};

} // namespace qlm
