#pragma once

#include "delivery/Send_Report.h"
#include "delivery/cInterfaceHandler.h"

#include <QList>
#include <QObject>

namespace qlm {

class Dlg_Mail;

// The document's side of a run (the control "InterfaceHandler"): each
// operation acts on the document it was made for; with no document attached
// an operation does nothing and a query answers false or 0.
class DocumentInterfaceHandler : public QObject, public cInterfaceHandler {
    Q_OBJECT
public:
    explicit DocumentInterfaceHandler(Dlg_Mail *doc = nullptr, QObject *parent = nullptr);
    void attach(Dlg_Mail *doc) { m_doc = doc; }

    void Send_LockRecipient(int row) override;
    bool Send_isRecipientLocked(int row) const override;
    void Send_Error(int row) override;
    void Send_ReplyUnknown(int row) override;
    void Send_MessageSent(int row, bool updateTitle) override;
    void Send_PreviewMessage(int connection, int pointer) override;

    void Send_UpdateStatusMsg(const QString &text, int kind) override;
    void Send_ShowStatusMsg(const QString &text, int kind) override;
    void Send_LogConnection(const QString &text, int connection) override;
    void Send_SetProgressBar(int value, int maximum) override;
    void Send_ShowCountdown(int seconds) override;
    int Send_CountdownShown() const override;

    void Send_SetReportStage(int stage) override;
    int Send_GetReportStage() const override;
    bool Send_isDeliveryDone() const override;
    bool Send_isCancelled() const override;
    int Send_TotalMailSent() const override;
    void Send_ConnectionDrop() override;
    void Send_SetTotalRetries(int count) override;
    void Send_Finish() override;
    void Send_SwitchToAuthentication() override;
    cReport Send_GetReport() const override;

    bool Send_isPOPConnected() const override;
    void Send_SetPOPConnected(bool connected) override;
    void Send_POPLoggedIn() override;
    void Send_RunFailed(const QString &logLine) override;

    // The rows of the current run whose fate is unknown, for the detailed report.
    QList<int> replyUnknownRows() const;
    // A new run: what the last one noted goes.
    void Send_RunStarted();

signals:
    // The run's end (the driver's Mail_Finish) and the preview page's redraw.
    void finishRequested();
    void previewRequested(int connection, int pointer);

private:
    bool rowExists(int row) const;

    Dlg_Mail *m_doc = nullptr;
    QList<int> m_replyUnknownRows;
    QString m_countdownText; // the countdown last shown, and its seconds
    int m_countdown = -1;
};

} // namespace qlm
