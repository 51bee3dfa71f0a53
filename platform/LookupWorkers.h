#pragma once

#include <functional>

// Threads that run look-up jobs off the UI thread. An idle worker takes the
// next job; when none is idle a new one is started, so a resolver that hangs
// holds up only its own job. Workers are detached: quitting never waits for
// one. Idle workers end by themselves after a while.
namespace LookupWorkers {

// Raises std::system_error when no thread can be started for the job.
void run(std::function<void()> job);

} // namespace LookupWorkers
