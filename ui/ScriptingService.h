#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariant>

namespace qlm {

class Main;

// The scripting commands on the session bus: one method a command, each
// answering with a short text or a bus error that says what went wrong.
// Only the user who runs the program may call them.
class ScriptingService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "it.torvane.QuilmarMailer.Scripting")
public:
    static constexpr const char *ObjectPath = "/Scripting";
    static constexpr const char *Interface = "it.torvane.QuilmarMailer.Scripting";

    explicit ScriptingService(Main &main, QObject *parent = nullptr);
    ~ScriptingService() override;

    // Puts the object on the bus; false when the path is taken or there is no bus.
    bool registerOn(const QDBusConnection &bus);

public Q_SLOTS:
    Q_SCRIPTABLE QString ImportRecord(const QString &record);
    Q_SCRIPTABLE QString SelectList(const QString &name);
    Q_SCRIPTABLE QString SelectAccount(const QString &name);
    Q_SCRIPTABLE QString AddRecipients(const QString &recipients);
    Q_SCRIPTABLE QString RemoveRecipients(const QString &recipients);
    Q_SCRIPTABLE QString SetSubject(const QString &subject);
    Q_SCRIPTABLE QString SetBody(const QString &body);
    Q_SCRIPTABLE QString SetFormat(int format);
    Q_SCRIPTABLE QString SetPriority(int priority);
    Q_SCRIPTABLE QString AddAttachment(const QString &path);
    Q_SCRIPTABLE QString SetAttachmentEncoding(int encoding);
    Q_SCRIPTABLE QString Send(int returnReceipt);
    Q_SCRIPTABLE QString NewDocument();
    Q_SCRIPTABLE QString CloseDocument();
    Q_SCRIPTABLE QString SaveList();
    Q_SCRIPTABLE QString SaveListAs(const QString &name);
    Q_SCRIPTABLE QString SetTestMode(int on);
    // The current document as JSON (see ScriptCommands::describe).
    Q_SCRIPTABLE QString Describe();

private:
    QString run(const char *code, const QVariant &parameter);
    // The caller is the user running the program; otherwise an error reply is set.
    bool callerAllowed();

    Main &m_main;
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
};

} // namespace qlm
