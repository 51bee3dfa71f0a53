#include "platform/WindowTimer.h"

WindowTimer::WindowTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::CoarseTimer);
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
