#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// What the kernel dropped before any accept, for the whole network namespace
// (every listening socket of it, since it came up): connections that found a
// listen queue full (TcpExt ListenOverflows) and those dropped at the listen
// stage for any reason, overflows included (ListenDrops).
struct ListenQueueCounters
{
    qint64 overflows = 0;
    qint64 drops = 0;

    // From the text of /proc/net/netstat; nothing when it has no such counters.
    static std::optional<ListenQueueCounters> parse(const QByteArray &netstat);
    // From this process's network namespace.
    static std::optional<ListenQueueCounters> read();
};
