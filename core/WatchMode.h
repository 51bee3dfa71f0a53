#pragma once

#include <QString>

#include <functional>
#include <memory>

struct CommandLine;

// Where --changes --notify tells of each changed plan: the desktop's
// notifications, which only the window's program can reach.
class ChangeNotifier
{
public:
    virtual ~ChangeNotifier() = default;
    // key: the plan's id. False when there is nothing to send it to.
    virtual bool notify(const QString &summary, const QString &body, qint64 key) = 0;
    // done runs once what was sent has gone (within a bounded wait).
    virtual void whenDelivered(std::function<void()> done) = 0;
};
using ChangeNotifierFactory = std::function<std::unique_ptr<ChangeNotifier>()>;

// tolvane --watch, --unwatch, --watched and --changes: the watch list in the
// terminal, on a QCoreApplication (no window is created). Returns the exit
// status: 0, 1 for an address that is not watched (or output that could not
// be written), 2 when a fetch or the watch list failed. --changes --notify
// needs notifiers, made once the application is there.
int runWatchMode(
    int argc, char **argv, const CommandLine &line, const ChangeNotifierFactory &notifiers = {});
