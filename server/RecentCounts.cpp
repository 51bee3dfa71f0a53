/*
 * Counts events in a ring of per-minute buckets, where readers accept a slot only if its stored
 * minute matches, so stale counts need no sweeping.
 */
#include "server/RecentCounts.h"

void RecentCounts::add(Kind kind, qint64 nowMs)
{
    const qint64 minute = nowMs / MinuteMs;
    Bucket &bucket = m_buckets[size_t(minute % Minutes)];
    // Minutes 5 and 65 share slot 5; the older counts must go before the newer minute adds its
    // own.
    if (bucket.minute != minute)
        bucket = Bucket {minute, {}};
    ++bucket.counts[size_t(kind)];
}

std::array<int, RecentCounts::Minutes> RecentCounts::answeredPerMinute(qint64 nowMs) const
{
    std::array<int, Minutes> perMinute {};
    const qint64 current = nowMs / MinuteMs;
    for (int i = 0; i < Minutes; ++i) {
        const qint64 minute = current - (Minutes - 1) + i;
        // A negative minute could leave a negative remainder, which size_t turns into an index far
        // outside the array.
        if (minute < 0)
            continue;
        const Bucket &bucket = m_buckets[size_t(minute % Minutes)];
        if (bucket.minute == minute)
            perMinute[size_t(i)] = bucket.counts[size_t(Kind::Answered)];
    }
    return perMinute;
}

qint64 RecentCounts::inLastMinutes(Kind kind, int minutes, qint64 nowMs) const
{
    const qint64 current = nowMs / MinuteMs;
    qint64 total = 0;
    // Spans above 60 are cut to 60; zero or less gives 0.
    for (int i = 0; i < qBound(0, minutes, int(Minutes)); ++i) {
        const qint64 minute = current - i;
        if (minute < 0)
            break;
        const Bucket &bucket = m_buckets[size_t(minute % Minutes)];
        if (bucket.minute == minute)
            total += bucket.counts[size_t(kind)];
    }
    return total;
}
