#pragma once

#include <QtGlobal>

#include <array>

// The server's events of the last hour, by the minute: answered requests,
// busy answers and refusals over the per-source limit. Adding one is an
// index and an increment, so the server keeps it whether anyone looks or not;
// a minute not touched for an hour is taken as empty.
class RecentCounts
{
public:
    enum class Kind { Answered, Busy, Refused };
    static constexpr int Minutes = 60;
    static constexpr qint64 MinuteMs = 60 * 1000;

    void add(Kind kind, qint64 nowMs);
    // The answered requests of each of the last Minutes minutes, the oldest
    // first and the current (begun) minute last.
    std::array<int, Minutes> answeredPerMinute(qint64 nowMs) const;
    // The events of kind in the current minute and the minutes - 1 before it.
    qint64 inLastMinutes(Kind kind, int minutes, qint64 nowMs) const;
    void clear() { m_buckets = {}; }

private:
    struct Bucket
    {
        qint64 minute = -1; // the minute since the clock's start it counts
        std::array<int, 3> counts {};
    };
    std::array<Bucket, Minutes> m_buckets {};
};
