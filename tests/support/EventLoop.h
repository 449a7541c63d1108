#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace qlm::test {

// Runs the event loop until done() holds or ms milliseconds have passed, and
// returns done(). Sockets, timers and child processes all make progress while
// it waits, so a client and a fake server in the same thread can talk.
inline bool runUntil(const std::function<bool()> &done, int ms)
{
    if (done())
        return true;
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// Lets the event loop run for ms milliseconds.
inline void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

} // namespace qlm::test
