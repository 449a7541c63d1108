#pragma once

#include <QObject>
#include <QString>

namespace qlm {

class Dlg_Mail;

// How connections and message writers report to their document. Each
// operation acts on the document it was made for; with no document attached
// an operation does nothing and a query answers false or 0.
class cInterfaceHandler : public QObject {
    Q_OBJECT
public:
    explicit cInterfaceHandler(Dlg_Mail *doc = nullptr, QObject *parent = nullptr);
    void attach(Dlg_Mail *doc) { m_doc = doc; }

    void Send_LockRecipient(int row);
    bool Send_isRecipientLocked(int row) const;
    void Send_UpdateStatusMsg(const QString &text, int kind);
    void Send_LogConnection(const QString &text, int connection);
    void Send_SetReportStage(int stage);
    int Send_GetReportStage() const;
    bool Send_isDeliveryDone() const;
    void Send_ConnectionDrop();
    void Send_Error(int row);
    // The row's message may or may not have been delivered: it is left
    // unsent and counted apart.
    void Send_ReplyUnknown(int row);
    // Those rows of the current run, for the detailed report.
    QList<int> replyUnknownRows() const;
    // A new run: what the last one noted goes.
    void Send_RunStarted();
    void Send_Finish();
    void Send_SetTotalRetries(int count);
    void Send_MessageSent(int row, bool updateTitle);
    bool Send_isPOPConnected() const;
    void Send_SetProgressBar(int value, int maximum);
    void Send_PreviewMessage(int connection, int pointer);

signals:
    // The run's end (the driver's Mail_Finish) and the preview page's redraw.
    void finishRequested();
    void previewRequested(int connection, int pointer);

private:
    bool rowExists(int row) const;

    Dlg_Mail *m_doc = nullptr;
    QList<int> m_replyUnknownRows;
};

} // namespace qlm
