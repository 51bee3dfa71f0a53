#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QProcess;

// The checks that go on while the window is closed: the user units
// tolvane-watch.timer and tolvane-watch.service, switched with systemctl
// --user. Every systemctl run is a QProcess that the window never waits
// for, each with a deadline; its outcome comes back as stateChanged. Where
// no systemd user instance runs (or systemctl or the units are missing) the
// switch is unavailable, with the reason, and the window's own periodic
// check is what there is.
class TBackgroundChecks : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Unknown, // not asked yet, or an answer is on its way
        Unavailable,
        Off,
        On,
    };
    static constexpr int SystemctlDeadlineMs = 15000;
    static constexpr const char *TimerUnit = "tolvane-watch.timer";

    explicit TBackgroundChecks(QObject *parent = nullptr);
    ~TBackgroundChecks() override;

    State state() const { return m_state; }
    // Why the switch is unavailable, for the user.
    const QString &reason() const { return m_reason; }

    // Asks systemd whether the timer is on.
    void refresh();
    // Switches the timer on (enable --now) or off (disable --now).
    void switchOn(bool on);

signals:
    void stateChanged();

private:
    // Runs systemctl --user with arguments; done gets the exit code (-1: it
    // did not run or ran past its deadline), standard output and error.
    void run(const QStringList &arguments,
        std::function<void(int code, const QString &out, const QString &err)> done);
    void setState(State state, const QString &reason = {});

    State m_state = State::Unknown;
    QString m_reason;
    QPointer<QProcess> m_running;
};
