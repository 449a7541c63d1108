// qlm send --at: a run that waits for its moment before it starts.
#include "cli/Cli.h"
#include "cli/CliPresenter.h"
#include "mime/moToolbox.h"

#include <QDateTime>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace qlm::cli {

QDateTime parseSendMoment(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time);
}

bool sendMomentHasPassed(const QDateTime &moment, const QDateTime &now)
{
    // The minute named is still good while it lasts.
    return moment.secsTo(now) >= 60;
}

bool waitForMoment(Context &ctx, const QDateTime &moment)
{
    CliPresenter::installInterruptHandler();
    CliPresenter::installStopHandlers();
    const bool tty = isatty(fileno(stderr)) != 0;
    const QString when = moment.toString(moment.time().second() == 0 ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QEventLoop loop;
    bool cancelled = false;
    const auto look = [&] {
        if (ctx.presenter.userCancelled()) {
            cancelled = true;
            loop.quit();
            return true;
        }
        const qint64 left = QDateTime::currentDateTime().msecsTo(moment);
        if (left <= 0) {
            loop.quit();
            return true;
        }
        if (tty) {
            ctx.err << "\rqlm send: the run starts at " << when << " (in "
                    << moToolbox::Time_SecondsToFormattedTime((left + 999) / 1000) << "); Ctrl+C cancels ";
            ctx.err.flush();
        }
        return false;
    };
    if (!look()) {
        // The clock is read again each time, so a suspended computer starts
        // the run as soon as it wakes up after the moment.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, look);
        poll.start(200);
        loop.exec();
    }
    if (tty) {
        ctx.err << '\n';
        ctx.err.flush();
    }
    return !cancelled;
}

} // namespace qlm::cli
