#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace qlm {

// A second opinion on a message from the local SpamAssassin, when it is
// installed: its score, its threshold and the tests that fired. It runs the
// program directly (no shell), with the network tests off, on the message
// given through its standard input, and never longer than the time-out.
// The run is asynchronous; finished() tells when the result is there.
class SpamAssassinCheck : public QObject {
    Q_OBJECT
public:
    enum class Status { Idle, Running, NotInstalled, NoMessage, Failed, TimedOut, Done };

    struct Test {
        QString name;
        QString points; // as the report writes them ("2.8", "-0.0"); empty when not listed
        QString description;
        bool operator==(const Test &) const = default;
    };

    struct Result {
        Status status = Status::Idle;
        double score = 0;
        double required = 0;
        QList<Test> tests;
        QString error; // why there is no score
        bool isSpam() const { return status == Status::Done && score >= required; }
    };

    explicit SpamAssassinCheck(QObject *parent = nullptr);
    ~SpamAssassinCheck() override;

    // The program to run; empty finds "spamassassin" on the PATH.
    QString program;
    int timeoutMs = 60000;

    // The program that would run, empty when there is none.
    QString resolvedProgram() const;

    // Starts a check of the message (a whole message, CRLF or LF lines); a
    // check still running is stopped first. Without the program, or without
    // a message (why tells), the result is there at once and finished() is
    // raised before this returns.
    void start(const QByteArray &message, const QString &whyNoMessage = {});
    // Stops a running check; its result is dropped and finished() not raised.
    void stop();
    bool isRunning() const { return m_result.status == Status::Running; }
    const Result &result() const { return m_result; }

    // The score, threshold and tests of spamassassin's output (the message
    // with its report appended): from the X-Spam-Status header of the first
    // header block, the points and descriptions from the last report table.
    // Failed with a reason when the header is missing.
    static Result parse(const QByteArray &output);

    // One line in Italian for the report window and the status of the run.
    static QString summary(const Result &result);

signals:
    void finished();

private:
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void timedOut();
    void finish(Result result);

    QPointer<QProcess> m_process;
    QTimer m_timer;
    QByteArray m_output;
    Result m_result;
};

} // namespace qlm
