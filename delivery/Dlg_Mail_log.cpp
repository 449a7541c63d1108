// The connection log of a document: the transcript in ED_Log and, when asked,
// the file of the day.
#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "platform/FileLock.h"
#include "platform/OnceASecond.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace qlm {

QString Dlg_Mail::connectionLogPath(const QDate &day) const
{
    // ISO date: the locale's short date would put "/" into the file name.
    return main().Folder_ConnectionLogs + QStringLiteral("/Connection log ") +
           day.toString(QStringLiteral("yyyy-MM-dd"));
}

void Dlg_Mail::Log_Connection(const QString &text, int number)
{
    isLogLocked = true;
    struct Stamp {
        QDate date;
        QString text; // "month/day hh:mm:ss "
    };
    const Stamp stamp = onceASecond([] {
        const QDateTime now = QDateTime::currentDateTime();
        return Stamp{now.date(), QStringLiteral("%1/%2 %3 ")
                                     .arg(now.date().month())
                                     .arg(now.date().day())
                                     .arg(now.time().toString(QStringLiteral("HH:mm:ss")))};
    });
    QString line;
    if (number == -1) {
        line = text;
    } else {
        line.reserve(6 + stamp.text.size() + text.size());
        line += QLatin1Char('[');
        if (number >= 0 && number < 10)
            line += QLatin1Char('0');
        line += QString::number(number);
        line += QLatin1String("] ");
        line += stamp.text;
        line += text;
    }
    // Carriage returns in the field, counted as lines are added (recounted
    // when something else changed the field).
    if (ED_Log.text().size() != m_logCountedLength)
        m_logReturns = ED_Log.text().count(QLatin1Char('\r'));
    ED_Log.appendText(line);
    m_logReturns += line.count(QLatin1Char('\r'));
    m_logCountedLength = ED_Log.text().size();

    const bool toFile = CheckLogOutput.value() && QFileInfo(main().Folder_ConnectionLogs).isDir();
    const QString path = CheckLogOutput.value() ? connectionLogPath(stamp.date) : QString();
    if (toFile) {
        FileLock::unlock(path);
        QFile f(path);
        // LF, as in the error log: tools that read lines (grep, less,
        // tail -f) see no line end in a lone CR.
        QByteArray bytes = line.toUtf8();
        bytes.replace("\r\n", "\n");
        bytes.replace('\r', '\n');
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(bytes);
    }

    // The field keeps about the last 500 lines; the file, when kept, has them all.
    if (number != -1 && m_logReturns >= 500) {
        if (!CheckLogOutput.value())
            ED_Log.setText(QString());
        else if (QFileInfo::exists(path))
            ED_Log.setText(QStringLiteral("[Prior log entries has been saved to file named \"") +
                           QFileInfo(path).fileName() + QStringLiteral("\"]\r\r"));
        else
            ED_Log.setText(QStringLiteral("[Connection log only keeps track of the last 500 transaction lines]\r\r"));
    }
    isLogLocked = false;
}

} // namespace qlm
