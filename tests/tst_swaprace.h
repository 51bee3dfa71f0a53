#pragma once

// A race of the server's opens against names swapped on another thread.
#include "server/PlanFile.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>

struct SwapRaceCount
{
    int answers = 0; // opens that gave a plan
    int wrong = 0; // of those, the plans whose first bytes were not expected
};

// Runs swapRound over and over on a thread of its own while, for 2 s, open
// opens a plan into a fresh PlanFile and its first bytes are compared with expected.
inline SwapRaceCount raceSwaps(const std::function<void()> &swapRound,
    const std::function<bool(PlanFile &)> &open, const QByteArray &expected)
{
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        while (!stop)
            swapRound();
    });
    SwapRaceCount count;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        PlanFile opened;
        if (!open(opened))
            continue;
        QByteArray bytes(64, '\0');
        const qint64 read = opened.readAt(0, bytes.data(), bytes.size());
        ++count.answers;
        if (bytes.left(int(qMax<qint64>(read, 0))) != expected)
            ++count.wrong;
    }
    stop = true;
    swapper.join();
    return count;
}
