#pragma once

#include <QObject>
#include <QTimer>

// A repeating window timer with the desktop's rules: it counts while enabled,
// an interval of 0 means it never fires, and setting either property starts
// the count again from now (disable then enable restarts the full interval).
class WindowTimer : public QObject
{
    Q_OBJECT

public:
    explicit WindowTimer(QObject *parent = nullptr);

    int interval() const { return m_interval; }
    // Negative intervals are taken as 0: the timer then never fires.
    void setInterval(int milliseconds);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // True while the timer is enabled with an interval that makes it fire.
    bool isCounting() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    void update();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = false;
};
