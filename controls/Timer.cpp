#include "controls/Timer.h"

namespace qlm {

Timer::Timer(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setPeriod(int ms)
{
    m_timer.setInterval(ms < 0 ? 0 : ms);
    if (m_mode != ModeOff)
        m_timer.start();
}

void Timer::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == ModeOff) {
        m_timer.stop();
        return;
    }
    m_timer.setSingleShot(mode == ModeSingle);
    m_timer.start();
}

void Timer::reset()
{
    if (m_mode != ModeOff)
        m_timer.start();
}

void Timer::fire()
{
    // A single-shot timer is off once it has fired, before its action runs,
    // so the action may switch it on again.
    if (m_mode == ModeSingle)
        m_mode = ModeOff;
    emit action();
}

} // namespace qlm
