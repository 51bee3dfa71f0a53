/*
 * Reads two listen-queue counters from the kernel's netstat text. read fetches the text and parse
 * finds the TcpExt pair of lines, matching names to values by position.
 */
#include "platform/ListenQueueCounters.h"

#include <QFile>
#include <QList>

std::optional<ListenQueueCounters> ListenQueueCounters::parse(const QByteArray &netstat)
{
    // Each group is two lines: "TcpExt: Name Name ..." and "TcpExt: 1 2 ...".
    const QList<QByteArray> lines = netstat.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("TcpExt:") || !lines[i + 1].startsWith("TcpExt:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        // With unequal counts, positions no longer tell which value belongs to which name.
        if (names.size() != values.size())
            return std::nullopt;
        std::optional<qint64> overflows;
        std::optional<qint64> drops;
        // Index 0 is the "TcpExt:" label itself. "TcpExt: ListenOverflows ListenDrops" above
        // "TcpExt: 3 5" gives overflows 3 and drops 5.
        for (qsizetype k = 1; k < names.size(); ++k) {
            bool ok = false;
            const qint64 value = values[k].toLongLong(&ok);
            if (!ok)
                continue;
            if (names[k] == "ListenOverflows")
                overflows = value;
            else if (names[k] == "ListenDrops")
                drops = value;
        }
        // A missing counter gives nothing, so it cannot be mistaken for a count of 0.
        if (!overflows || !drops)
            return std::nullopt;
        return ListenQueueCounters {*overflows, *drops};
    }
    return std::nullopt;
}

std::optional<ListenQueueCounters> ListenQueueCounters::read()
{
    QFile file(QStringLiteral("/proc/net/netstat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A few kilobytes; bounded all the same.
    return parse(file.read(256 * 1024));
}
