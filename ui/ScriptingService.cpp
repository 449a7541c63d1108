/*
 * Exposes the program's scripting commands as bus methods and turns each call into one script
 * command for Main. Every exported method passes first through callerAllowed, which lets in only
 * calls from the user's own uid; each command method then goes through run, which also refuses
 * while a modal dialog is open and maps a failed command to a bus error. registerOn must succeed
 * before any call arrives; the destructor takes the object off the same connection it was put on.
 */
#include "ui/ScriptingService.h"

#include "app/Main.h"
#include "app/ScriptCommands.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QWidget>

#include <unistd.h>

namespace qlm {

namespace {
// Busy also answers commands refused because the program is driven from elsewhere; see run.
const QString ErrorBusy = QStringLiteral("it.torvane.QuilmarMailer.Error.Busy");
const QString ErrorFailed = QStringLiteral("it.torvane.QuilmarMailer.Error.Failed");
} // namespace

ScriptingService::ScriptingService(Main &main, QObject *parent) : QObject(parent), m_main(main) {}

ScriptingService::~ScriptingService()
{
    // m_bus is the connection kept by registerOn, so the path is removed from the bus it was put
    // on.
    if (m_registered)
        m_bus.unregisterObject(QLatin1String(ObjectPath));
}

bool ScriptingService::registerOn(const QDBusConnection &bus)
{
    // A second call does nothing and reports the first result, even when given another bus.
    if (m_registered || !bus.isConnected())
        return m_registered;
    m_bus = bus;
    // Only the Q_SCRIPTABLE slots are exported, so run and callerAllowed stay out of reach of the
    // bus.
    m_registered = m_bus.registerObject(QLatin1String(ObjectPath), this, QDBusConnection::ExportScriptableSlots);
    return m_registered;
}

bool ScriptingService::callerAllowed()
{
    // A call made directly from the program's own code has no bus sender to check.
    if (!calledFromDBus())
        return true;
    // Buses other than the user's own session bus may let other users in.
    const QDBusConnectionInterface *bus = connection().interface();
    // With no bus interface the reply stays invalid, so the call is refused rather than let
    // through.
    const auto uid = bus ? bus->serviceUid(message().service()) : QDBusReply<uint>();
    if (!uid.isValid() || uid.value() != uint(::getuid())) {
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("Solo l'utente che ha avviato il programma può comandarlo."));
        return false;
    }
    return true;
}

// Returns the command's reply text, or an empty string once an error reply is set; after
// sendErrorReply the bus answers with the error and not with this value.
QString ScriptingService::run(const char *code, const QVariant &parameter)
{
    if (!callerAllowed())
        return {};
    // A modal dialog waits for the user; a command now would act under it.
    if (QApplication::activeModalWidget()) {
        sendErrorReply(ErrorBusy, QStringLiteral("Il programma attende una risposta in una finestra di dialogo."));
        return {};
    }
    // The four-letter code selects the command; the parameter reaches it as a QVariant, holding a
    // string, an int or nothing.
    const ScriptCommands::Result r = ScriptCommands::HandleAppleEvent(m_main, QLatin1String(code), parameter);
    if (!r.ok) {
        // Only a bus call has a message to answer; a direct call just gets the empty string.
        if (calledFromDBus())
            sendErrorReply(m_main.isAEVDriven ? ErrorBusy : ErrorFailed, r.error);
        return {};
    }
    return r.reply;
}

QString ScriptingService::ImportRecord(const QString &record) { return run("DATA", record); }
QString ScriptingService::SelectList(const QString &name) { return run("SELE", name); }
QString ScriptingService::SelectAccount(const QString &name) { return run("ACCO", name); }
QString ScriptingService::AddRecipients(const QString &recipients) { return run("ADDF", recipients); }
QString ScriptingService::RemoveRecipients(const QString &recipients) { return run("DELE", recipients); }
QString ScriptingService::SetSubject(const QString &subject) { return run("SUBJ", subject); }
QString ScriptingService::SetBody(const QString &body) { return run("MSGC", body); }
QString ScriptingService::SetFormat(int format) { return run("FORM", format); }
QString ScriptingService::SetPriority(int priority) { return run("PRIO", priority); }
QString ScriptingService::AddAttachment(const QString &path) { return run("ATTC", path); }
QString ScriptingService::SetAttachmentEncoding(int encoding) { return run("ATTE", encoding); }
QString ScriptingService::Send(int returnReceipt) { return run("SEND", returnReceipt); }
// Commands without an argument get an empty QVariant.
QString ScriptingService::NewDocument() { return run("NDOC", {}); }
QString ScriptingService::CloseDocument() { return run("CDOC", {}); }
QString ScriptingService::SaveList() { return run("SLIS", {}); }
QString ScriptingService::SaveListAs(const QString &name) { return run("SLIA", name); }
QString ScriptingService::SetTestMode(int on) { return run("TMOD", on); }

QString ScriptingService::Describe()
{
    if (!callerAllowed())
        return {};
    // Describe runs even under a modal dialog, since it only reads the document.
    return QString::fromUtf8(ScriptCommands::describe(m_main));
}

} // namespace qlm
