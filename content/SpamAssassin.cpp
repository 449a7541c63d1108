/*
 * Runs the spamassassin program on one message in a child process and turns its output into a
 * Result: a status, the score and threshold, and the tests that fired. start() writes the message
 * to the program's input, and output then collects in m_output until one of three paths ends the
 * run: the process finishes, it fails to start, or the single-shot timer fires. Each path ends in
 * finish(), which tears the process down, stores the result and emits finished(). Every signal
 * handler checks that its process is still m_process, so signals from a stopped run are dropped.
 * parse() reads the X-Spam-Status header and the report table, and summary() turns a result into
 * one Italian sentence.
 */
#include "content/SpamAssassin.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qlm {

namespace {

// Network tests off (-L), the report appended (-t), no preferences file
// created in the user's home (-x), and no learning from what is only a check.
const char *const kArguments[] = {"-L", "-t", "-x", "--cf=bayes_auto_learn 0"};

// Enough of the program's complaints to say what went wrong.
constexpr qsizetype MaxErrorText = 4000;

// Splits at LF and drops a trailing CR, so CR LF output reads the same; a final line end leaves an
// empty last element.
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    for (QByteArray &l : out)
        if (l.endsWith('\r'))
            l.chop(1);
    return out;
}

// The header fields of the first block, unfolded.
QList<QByteArray> headerFields(const QByteArray &output)
{
    QList<QByteArray> fields;
    // The header block ends at the first empty line. A line starting with a blank or TAB continues
    // the previous field and keeps its leading blank, so the folded tokens stay apart.
    for (const QByteArray &line : lines(output)) {
        if (line.isEmpty())
            break;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !fields.isEmpty())
            fields.last() += line;
        else
            fields.append(line);
    }
    return fields;
}

QString lastLines(const QByteArray &text, int count)
{
    // Keeps the last count lines, joined into one line with whitespace collapsed; "a\nb\nc\nd"
    // with count 3 gives "b c d".
    QStringList l = QString::fromUtf8(text).trimmed().split(QLatin1Char('\n'));
    if (l.size() > count)
        l = l.mid(l.size() - count);
    return l.join(QLatin1Char(' ')).simplified();
}

} // namespace

SpamAssassinCheck::SpamAssassinCheck(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SpamAssassinCheck::timedOut);
}

SpamAssassinCheck::~SpamAssassinCheck() { stop(); }

QString SpamAssassinCheck::resolvedProgram() const
{
    // Without a set program the PATH is searched; a set program must be an executable regular
    // file. Either way an empty result means NotInstalled.
    if (program.isEmpty())
        return QStandardPaths::findExecutable(QStringLiteral("spamassassin"));
    return QFileInfo(program).isExecutable() && QFileInfo(program).isFile() ? program : QString();
}

void SpamAssassinCheck::start(const QByteArray &message, const QString &whyNoMessage)
{
    // Ends any earlier run first, so only one process is ever tracked.
    stop();
    const QString exe = resolvedProgram();
    if (exe.isEmpty()) {
        finish({Status::NotInstalled, 0, 0, {}, QStringLiteral("SpamAssassin non è installato")});
        return;
    }
    if (message.isEmpty()) {
        finish({Status::NoMessage, 0, 0, {}, whyNoMessage});
        return;
    }
    // Reset only after the early exits, because those go through finish(), which sets the result
    // itself.
    m_result = {};
    m_result.status = Status::Running;
    m_output.clear();

    auto *p = new QProcess(this);
    m_process = p;
    p->setProgram(exe);
    QStringList args;
    for (const char *a : kArguments)
        args << QLatin1String(a);
    p->setArguments(args);
    connect(p, &QProcess::readyReadStandardOutput, this, [this, p] {
        if (p == m_process)
            m_output += p->readAllStandardOutput();
    });
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        if (p == m_process)
            processFinished(code, status);
    });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError error) {
        if (p == m_process && error == QProcess::FailedToStart)
            finish({Status::Failed, 0, 0, {}, QStringLiteral("il programma non si avvia (%1)").arg(p->errorString())});
    });
    // The timer starts before the process, so a slow start counts toward the timeout too.
    m_timer.start(timeoutMs);
    p->start(QIODevice::ReadWrite);
    // If the error handler ran during start(), finish() has already cleared m_process, and writing
    // must be skipped.
    if (m_process != p)
        return; // it could not start, and that has been told
    p->write(message);
    // Closing the input gives the program end of file; without it, it would wait until the
    // timeout.
    p->closeWriteChannel();
}

void SpamAssassinCheck::stop()
{
    m_timer.stop();
    if (QProcess *p = m_process) {
        m_process = nullptr;
        // Disconnected before the kill, so the killed process cannot reach processFinished or
        // finish again; deleteLater lets this run from inside the process's own signal.
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        p->deleteLater();
    }
    // Only a run in progress is forgotten; a finished result stays readable after stop().
    if (m_result.status == Status::Running)
        m_result = {};
}

void SpamAssassinCheck::processFinished(int exitCode, QProcess::ExitStatus status)
{
    QProcess *p = m_process;
    m_output += p->readAllStandardOutput();
    // Keeps only the tail of the error output, where the last complaints are.
    const QByteArray errors = p->readAllStandardError().right(MaxErrorText);
    Result r = parse(m_output);
    // Failure reasons are chosen in order: abnormal exit, then a nonzero exit code, then parse's
    // own error. A nonzero exit with a readable header still counts as Done.
    if (r.status != Status::Done) {
        const QString why = status != QProcess::NormalExit ? QStringLiteral("il programma si è interrotto")
                            : exitCode != 0 ? QStringLiteral("il programma è terminato con il codice %1").arg(exitCode)
                                            : r.error;
        const QString said = lastLines(errors, 3);
        r.error = said.isEmpty() ? why : why + QStringLiteral(": ") + said;
    }
    finish(r);
}

void SpamAssassinCheck::timedOut()
{
    finish({Status::TimedOut, 0, 0, {},
            QStringLiteral("nessuna risposta entro %1 secondi").arg(timeoutMs / 1000)});
}

void SpamAssassinCheck::finish(Result result)
{
    m_timer.stop();
    if (QProcess *p = m_process) {
        m_process = nullptr;
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        p->deleteLater();
    }
    m_output.clear();
    m_result = std::move(result);
    emit finished();
}

SpamAssassinCheck::Result SpamAssassinCheck::parse(const QByteArray &output)
{
    Result r;
    r.status = Status::Failed;
    QByteArray status;
    // The last X-Spam-Status field wins; the 15 characters compared include the ": ".
    for (const QByteArray &field : headerFields(output))
        if (field.left(15).toLower() == "x-spam-status: ")
            status = field.mid(15);
    if (status.isEmpty()) {
        r.error = QStringLiteral("il risultato non ha l'intestazione X-Spam-Status");
        return r;
    }

    // "Yes, score=7.0 required=5.0 tests=A,B,<folded> C autolearn=… version=…"
    bool scoreOk = false;
    bool requiredOk = false;
    QStringList names;
    bool inTests = false;
    // A tests=value token starts the test list, and following tokens without "=" continue it, as
    // after a fold; the next key=value ends it. "tests=A,B, C autolearn=no" gives A, B, C.
    for (const QString &token : QString::fromUtf8(status).split(QRegularExpression(QStringLiteral("[\\s]+")),
                                                                  Qt::SkipEmptyParts)) {
        const qsizetype eq = token.indexOf(QLatin1Char('='));
        if (eq > 0) {
            const QString key = token.left(eq).toLower();
            const QString value = token.mid(eq + 1);
            inTests = key == QLatin1String("tests");
            if (key == QLatin1String("score"))
                r.score = value.toDouble(&scoreOk);
            else if (key == QLatin1String("required"))
                r.required = value.toDouble(&requiredOk);
            else if (inTests)
                names += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (inTests) {
            names += token.split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
    }
    if (!scoreOk || !requiredOk) {
        r.error = QStringLiteral("il punteggio non si legge nell'intestazione X-Spam-Status");
        return r;
    }
    // The header writes "none" when no test fired.
    names.removeAll(QStringLiteral("none"));

    // The report table: " pts rule name  description", a rule of dashes,
    // then one line a test, long descriptions going on in lines of their own.
    const QList<QByteArray> all = lines(output);
    // The table starts after the last dashes line, so an earlier matching line is passed over.
    qsizetype table = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).startsWith("---- ----"))
            table = i + 1;
    QList<Test> listed;
    static const QRegularExpression row(QStringLiteral("^\\s*(-?\\d+(?:\\.\\d+)?)\\s+([A-Za-z0-9_]+)\\s*(.*)$"));
    // No dashes line leaves table at -1 and skips the loop; the first blank line ends the table.
    for (qsizetype i = table; table >= 0 && i < all.size(); ++i) {
        const QString line = QString::fromUtf8(all.at(i));
        if (line.trimmed().isEmpty())
            break;
        // A line that does not read as points and a name goes on the description of the previous
        // test.
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            listed.append({m.captured(2), m.captured(1), m.captured(3).trimmed()});
        else if (!listed.isEmpty())
            listed.last().description += QLatin1Char(' ') + line.trimmed();
    }

    // Header order is kept. A test missing from the table keeps empty points and description, and
    // if the table lists a name twice, the later row wins.
    for (const QString &name : names) {
        Test t{name, {}, {}};
        for (const Test &l : listed)
            if (l.name == name)
                t = l;
        r.tests.append(t);
    }
    // Without names in the header, the table alone gives the tests.
    if (names.isEmpty())
        r.tests = listed;
    r.status = Status::Done;
    return r;
}

QString SpamAssassinCheck::summary(const Result &r)
{
    // Italian format gives a decimal comma, so a score of 7.0 shows as "7,0".
    const QLocale it(QLocale::Italian, QLocale::Italy);
    QString error = r.error;
    // The templates add their own final period.
    if (error.endsWith(QLatin1Char('.')))
        error.chop(1);
    switch (r.status) {
    case Status::Idle:
        return {};
    case Status::Running:
        return QStringLiteral("SpamAssassin sta esaminando il messaggio del primo destinatario...");
    case Status::NotInstalled:
        return QStringLiteral("SpamAssassin non è disponibile su questo computer.");
    case Status::NoMessage:
        return QStringLiteral("SpamAssassin: %1.").arg(error);
    case Status::Failed:
        return QStringLiteral("SpamAssassin non ha potuto esaminare il messaggio: %1.").arg(error);
    case Status::TimedOut:
        return QStringLiteral("SpamAssassin non ha risposto: %1.").arg(error);
    case Status::Done:
        break;
    }
    return QStringLiteral("Punteggio SpamAssassin: %1 (soglia %2): il messaggio %3 considerato posta indesiderata.")
        .arg(it.toString(r.score, 'f', 1), it.toString(r.required, 'f', 1),
             r.isSpam() ? QStringLiteral("sarebbe") : QStringLiteral("non sarebbe"));
}

} // namespace qlm
