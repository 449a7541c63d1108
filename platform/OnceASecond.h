#pragma once

#include <QDateTime>

namespace qlm {

// A value that depends only on the current second (a time stamp, a Date
// header), made at most once a second: asking the system for the local time
// is dear, and a busy delivery asks thousands of times a second. Each call
// site (each lambda) keeps its own value.
template <typename Make> auto onceASecond(Make make) -> decltype(make())
{
    thread_local qint64 second = -1;
    thread_local decltype(make()) value{};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        value = make();
    }
    return value;
}

} // namespace qlm
