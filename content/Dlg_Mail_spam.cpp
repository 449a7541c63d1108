#include "app/Dlg_AlertSmall.h"
#include "app/Main.h"
#include "controls/Presenter.h"
#include "content/Dlg_SpamReport.h"
#include "content/SpamAssassin.h"
#include "content/SpamRules.h"
#include "document/Dlg_Mail.h"
#include "mime/ReceivedMessage.h"
#include "mime/Send_Message.h"

namespace qlm {

namespace {

// The connection of a preview: it keeps what the writer hands over.
class KeepingSink : public ConfirmingSink {
public:
    QByteArray data;

protected:
    void received(const QByteArray &bytes) override { data += bytes; }
};

} // namespace

QString Dlg_Mail::Mail_Junkscope()
{
    ProgressWindow progress;
    progress.setObjectName(QStringLiteral("Dlg_FileProgress"));
    progress.ProgressBar1.setMaximum(0);
    progress.ST_Message.setText(QStringLiteral("Controllo dei segni di posta indesiderata..."));
    main().ShowDialog(progress, this, false);

    SpamRules::Message m;
    m.subject = ED_Subject.text();
    m.body = ED_Body.text();
    m.signature = ED_Signature.text();
    m.smtpHost = ED_SMTPHostAdress.text();
    m.groupText = Pop_BulkNum.currentText();
    m.from = ED_From.text();
    m.replyTo = ED_ReplyTo.text();
    m.toHeader = ED_DefaultToHeader.text();
    m.personalised = CheckCustom.value();
    m.addressCount = LB_AddrList.rowCount();
    m.address = [this](int row) { return LB_AddrList.cell(row, ColEmail); };
    const QString result = SpamRules::Mail_Junkscope(m);

    progress.close();
    return result;
}

Dlg_SpamReport &Dlg_Mail::Spam_ReportDialog()
{
    if (!Spam_Report)
        Spam_Report = std::make_shared<Dlg_SpamReport>();
    return *Spam_Report;
}

SpamAssassinCheck &Dlg_Mail::Spam_AssassinCheck()
{
    if (!Spam_Assassin) {
        Spam_Assassin = std::make_shared<SpamAssassinCheck>();
        connect(Spam_Assassin.get(), &SpamAssassinCheck::finished, this,
                [this] { Spam_ReportDialog().showSpamAssassin(Spam_Assassin->result()); });
        // Nobody reads the score of a closed report: the program need not go on.
        connect(&Spam_ReportDialog(), &DialogModel::closed, Spam_Assassin.get(), &SpamAssassinCheck::stop);
    }
    return *Spam_Assassin;
}

void Dlg_Mail::Mail_SpamCheck()
{
    const QString result = Mail_Junkscope();
    if (result.isEmpty()) {
        // The alert beeps as it opens.
        main().ShowAlert(
            QStringLiteral("Il testo non contiene alcuna parola tipicamente usata in messaggi di posta indesiderata."),
            false, Main::AlertNote, this);
        return;
    }
    main().presenter().beep();
    Dlg_SpamReport &report = Spam_ReportDialog();
    SpamAssassinCheck &assassin = Spam_AssassinCheck();
    assassin.stop();
    report.showFindings(result);
    SpamAssassinCheck::Result running;
    running.status = SpamAssassinCheck::Status::Running;
    report.showSpamAssassin(running);
    if (!report.isOpen())
        main().ShowDialog(report, this, false);

    // The program works on its own while the window goes on; the message is
    // built only where there is a program to read it.
    if (assassin.resolvedProgram().isEmpty()) {
        assassin.start({});
        return;
    }
    QString why;
    const QByteArray message = Spam_FirstRecipientMessage(&why);
    assassin.start(message, why);
}

QByteArray Dlg_Mail::Spam_FirstRecipientMessage(QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QByteArray();
    };
    if (qMax(0, PopupFormat.listIndex()) == FormatWebPage)
        return fail(QStringLiteral("una pagina web si scarica solo all'inizio dell'invio, il messaggio non c'è ancora"));
    // The first row a run would send to (an address that is no mailbox is
    // refused before anything is sent).
    QString line;
    for (int row : Mail_RunRecipientRows()) {
        if (Mail_IsMailbox(LB_AddrList.cell(row, ColEmail))) {
            line = Mail_RecipientLine(row);
            break;
        }
    }
    if (line.isEmpty())
        return fail(QStringLiteral("nessun destinatario riceverebbe il messaggio"));

    // The working copies and the status line belong to a run: the check
    // borrows them and puts them back.
    const QString subject = msgSubject, body = msgBody, signature = msgSig;
    const QString styled = StyledTextHTMLCode, styledSignature = StyledTextSigCode;
    const QString status = StatusMessage.text();
    const QColor statusColour = StatusMessage.textColor();
    const bool encoded = Attachment_Encode();
    const QString encodeTrouble = StatusMessage.text();
    cMessage message;
    if (encoded) {
        Mail_PrepareWorkingCopies();
        message = Mail_BuildMessage();
    }
    msgSubject = subject;
    msgBody = body;
    msgSig = signature;
    StyledTextHTMLCode = styled;
    StyledTextSigCode = styledSignature;
    StatusMessage.setText(status);
    StatusMessage.setTextColor(statusColour);
    if (!encoded)
        return fail(encodeTrouble);

    KeepingSink sink;
    sink.recipientLine = line;
    sink.messageId = Send_Message::NewMessageID(ED_From.text());
    Send_Message writer(sink, message, Mail_MergeFunction());
    sink.writer = &writer;
    writer.start();
    sink.writer = nullptr;
    if (writer.state() != Send_Message::State::Done)
        return fail(QStringLiteral("il messaggio non si può scrivere"));
    return receivedMessage(sink.data);
}

} // namespace qlm
