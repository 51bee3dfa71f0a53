#include "platform/WindowTimer.h"

WindowTimer::WindowTimer(QObject *parent)
    : QObject(parent)
{
    // A coarse timer may fire up to 5 % early: a query's time-out must never
    // end it before the full interval has passed.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WindowTimer::timeout);
}

void WindowTimer::setInterval(int milliseconds)
{
    m_interval = qMax(0, milliseconds);
    update();
}

void WindowTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void WindowTimer::update()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}
