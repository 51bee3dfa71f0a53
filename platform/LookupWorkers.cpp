#include "platform/LookupWorkers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace LookupWorkers {

namespace {

using namespace std::chrono_literals;

// An idle worker waits this long for another job before it ends; a server
// under steady load so keeps its workers instead of starting one per peer.
constexpr auto IdleLifetime = 10s;

struct Pool
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    int idle = 0;
};

// Shared with every worker, so a worker still busy at exit never touches freed
// memory.
std::shared_ptr<Pool> pool()
{
    static const std::shared_ptr<Pool> instance = std::make_shared<Pool>();
    return instance;
}

void work(std::shared_ptr<Pool> pool)
{
    std::unique_lock lock(pool->mutex);
    for (;;) {
        ++pool->idle;
        const bool gotJob
            = pool->wake.wait_for(lock, IdleLifetime, [&] { return !pool->jobs.empty(); });
        --pool->idle;
        if (!gotJob)
            return;
        std::function<void()> job = std::move(pool->jobs.front());
        pool->jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The job's caller still gets its answer: the look-up's deadline ends it.
        }
        lock.lock();
    }
}

} // namespace

void run(std::function<void()> job)
{
    const std::shared_ptr<Pool> shared = pool();
    std::unique_lock lock(shared->mutex);
    shared->jobs.push_back(std::move(job));
    if (shared->idle >= int(shared->jobs.size())) {
        shared->wake.notify_one();
        return;
    }
    try {
        std::thread(work, shared).detach();
    } catch (...) {
        shared->jobs.pop_back();
        throw;
    }
}

} // namespace LookupWorkers
