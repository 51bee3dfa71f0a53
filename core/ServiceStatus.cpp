/*
 * Builds the status text from the server's counters and groups long numbers by hand; runServeMode
 * compares the line with the one last sent to see whether it must send again.
 */
#include "core/ServiceStatus.h"

namespace ServiceStatus {

QByteArray grouped(qint64 count)
{
    // The sign is set aside so that it does not count as a digit: -123 stays "-123", not "-,123".
    const QByteArray digits = QByteArray::number(count < 0 ? -count : count);
    QByteArray text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: in 1204 that is at i = 1.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return count < 0 ? '-' + text : text;
}

QByteArray line(int busySlots, int slotCount, const ServerCounters &counters)
{
    const qint64 answered
        = counters.PlanAnswers + counters.DefaultsAnswers + counters.NoFileAnswers;
    QByteArray text = QByteArray::number(busySlots) + " of " + QByteArray::number(slotCount)
        + " slots busy, " + grouped(answered) + " answered, " + grouped(counters.BusyAnswers)
        + (counters.BusyAnswers == 1 ? " busy answer" : " busy answers");
    if (counters.PeerFaults > 0)
        text += ", " + grouped(counters.PeerFaults)
            + (counters.PeerFaults == 1 ? " peer fault" : " peer faults");
    return text;
}

} // namespace ServiceStatus
