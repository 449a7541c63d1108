#pragma once

#include <QObject>
#include <QTimer>

namespace qlm {

// A timer model backed by QTimer: a period in milliseconds and a mode (off,
// single shot, repeating). The action signal is the timer's event.
class Timer : public QObject {
    Q_OBJECT
public:
    enum Mode { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit Timer(const QString &name = {}, QObject *parent = nullptr);

    int period() const { return m_timer.interval(); }
    // A running timer restarts its count with the new period.
    void setPeriod(int ms);

    Mode mode() const { return m_mode; }
    // Switching to single or repeating (re)starts the count from zero.
    void setMode(Mode mode);
    // Restarts the count without changing the mode (a running timer only).
    void reset();

    bool isActive() const { return m_timer.isActive(); }

signals:
    void action();

private:
    void fire();

    QTimer m_timer;
    Mode m_mode = ModeOff;
};

} // namespace qlm
