/*
 * Asks systemctl whether the watch timer is enabled and switches it, without blocking the window.
 * refresh and switchOn set the state to Unknown and hand their arguments to run, which starts one
 * process at a time and passes its outcome to a callback. A switch, whether it worked or not, ends
 * in a refresh, so the state shown comes from systemd's answer and not from what was asked for.
 */
#include "window/BackgroundChecks.h"

#include "platform/UserMessages.h"

#include <QProcess>
#include <QTimer>

TBackgroundChecks::TBackgroundChecks(QObject *parent)
    : QObject(parent)
{ }

TBackgroundChecks::~TBackgroundChecks()
{
    // A systemctl still running is left to finish on its own.
    if (m_running) {
        // The finish callback uses this object, so it is cut off first; without a parent the
        // process outlives the object, and from then on deletes itself.
        m_running->disconnect(this);
        m_running->setParent(nullptr);
        QObject::connect(m_running, &QProcess::finished, m_running, &QObject::deleteLater);
        QObject::connect(m_running, &QProcess::errorOccurred, m_running, &QObject::deleteLater);
    }
}

void TBackgroundChecks::run(const QStringList &arguments,
    std::function<void(int code, const QString &out, const QString &err)> done)
{
    if (m_running)
        return;
    auto *process = new QProcess(this);
    m_running = process;
    auto finish = [this, process, done](int code) {
        // Both signals below can lead here for one process; the first call clears m_running, so
        // done runs once.
        if (m_running != process)
            return;
        // Cleared before done is called, because switchOn's callback starts a refresh, and run
        // returns at once while m_running is set.
        m_running = nullptr;
        const QString out = QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
        const QString err = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        process->deleteLater();
        UserMessages::guarded([&] { done(code, out, err); });
    };
    connect(process, &QProcess::finished, this,
        [finish, process](int code, QProcess::ExitStatus status) {
            finish(status == QProcess::NormalExit ? code : -1);
        });
    // A process that failed to start never emits finished. Other errors are left alone: a crash,
    // or the kill at the deadline, is followed by finished with CrashExit, which gives -1.
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(-1);
    });
    QTimer::singleShot(SystemctlDeadlineMs, process, [process] { process->kill(); });
    process->start(QStringLiteral("systemctl"), QStringList {QStringLiteral("--user")} + arguments);
}

void TBackgroundChecks::refresh()
{
    setState(State::Unknown);
    run({QStringLiteral("is-enabled"), QString::fromLatin1(TimerUnit)},
        [this](int code, const QString &out, const QString &err) {
            // The text decides for "disabled", not the code, as is-enabled ends with a non-zero
            // code for a disabled unit.
            if (code == 0 && out == QLatin1String("enabled"))
                setState(State::On);
            else if (out == QLatin1String("disabled"))
                setState(State::Off);
            else if (code < 0)
                setState(State::Unavailable,
                    tr("There is no systemctl here: while the window is open, its own periodic "
                       "check runs."));
            else if (out.isEmpty() && !err.isEmpty())
                setState(State::Unavailable,
                    tr("No systemd user instance runs here (%1): while the window is open, its "
                       "own periodic check runs.")
                        .arg(err.section(u'\n', 0, 0)));
            else
                setState(State::Unavailable,
                    tr("The user units of Tolvane are not installed here (%1).").arg(out));
        });
}

void TBackgroundChecks::switchOn(bool on)
{
    setState(State::Unknown);
    run({on ? QStringLiteral("enable") : QStringLiteral("disable"), QStringLiteral("--now"),
            QString::fromLatin1(TimerUnit)},
        [this](int code, const QString &, const QString &err) {
            if (code != 0) {
                const QString message
                    = tr("The checks while Tolvane is closed could not be switched: %1")
                          .arg(err.isEmpty() ? tr("systemctl did not run") : err);
                // The box waits for the user: never inside the process's report.
                QMetaObject::invokeMethod(
                    this, [message] { UserMessages::ShowMessage(message); }, Qt::QueuedConnection);
            }
            refresh();
        });
}

void TBackgroundChecks::setState(State state, const QString &reason)
{
    // Both fields are set before the signal, so a slot reads the new pair; leaving out the reason
    // clears the old one.
    m_state = state;
    m_reason = reason;
    emit stateChanged();
}
