#pragma once

#include <QString>

namespace qlm {

struct cReport;

// What the connections and message writers of a run tell their run or ask
// of it. The run's owner implements it; a connection never sees more of the
// document than this.
class cInterfaceHandler {
public:
    // Status-line kinds: an alert beeps, a warning sounds, both in red.
    enum { StatusAlert = -1, StatusNormal = 0, StatusInfo = 1, StatusWarning = 2 };

    virtual ~cInterfaceHandler() = default;

    // ---- Recipient rows ----
    // The "*" lock: a row one connection has taken is skipped by the others.
    virtual void Send_LockRecipient(int row) = 0;
    virtual bool Send_isRecipientLocked(int row) const = 0;
    virtual void Send_Error(int row) = 0;
    // The row's message may or may not have been delivered: it is left
    // unsent and counted apart.
    virtual void Send_ReplyUnknown(int row) = 0;
    // A message went out: row -1 is a test message or the report.
    virtual void Send_MessageSent(int row, bool updateTitle) = 0;
    virtual void Send_PreviewMessage(int connection, int pointer) = 0;

    // ---- What the user sees ----
    // The status line, unless it already shows this text.
    virtual void Send_UpdateStatusMsg(const QString &text, int kind) = 0;
    // The status line, even when it already shows this text (an alert sounds again).
    virtual void Send_ShowStatusMsg(const QString &text, int kind) = 0;
    virtual void Send_LogConnection(const QString &text, int connection) = 0;
    virtual void Send_SetProgressBar(int value, int maximum) = 0;
    // The pause countdown in the status line, "Spedizione seguente in hh:mm:ss".
    virtual void Send_ShowCountdown(int seconds) = 0;
    // The seconds the countdown shows now (connections pausing together show
    // the nearest end); -1 when the status line shows something else.
    virtual int Send_CountdownShown() const = 0;

    // ---- The run ----
    virtual void Send_SetReportStage(int stage) = 0;
    virtual int Send_GetReportStage() const = 0;
    virtual bool Send_isDeliveryDone() const = 0;
    // The user has asked to stop the run.
    virtual bool Send_isCancelled() const = 0;
    // Messages of the run's recipients confirmed so far, by all connections.
    virtual int Send_TotalMailSent() const = 0;
    virtual void Send_ConnectionDrop() = 0;
    virtual void Send_SetTotalRetries(int count) = 0;
    // The connection is done; the run ends when it decides so.
    virtual void Send_Finish() = 0;
    // A server refused to relay without a login: every connection of the run
    // authenticates from its next greeting on (Account_Authentication 2 in
    // the run's settings).
    virtual void Send_SwitchToAuthentication() = 0;
    // The report message, read when the report connection may send it.
    virtual cReport Send_GetReport() const = 0;

    // ---- The POP login ----
    virtual bool Send_isPOPConnected() const = 0;
    virtual void Send_SetPOPConnected(bool connected) = 0;
    // The login the run started with succeeded: the SMTP side may open.
    virtual void Send_POPLoggedIn() = 0;
    // The run ends before it sent anything; the log gets the line.
    virtual void Send_RunFailed(const QString &logLine) = 0;
};

} // namespace qlm
