// Making room in a full table for a client that arrives: a slot that does no
// client's real work is ended, so that silent clients and slow readers cannot
// keep everyone else out.
#include "server/FingerServer.h"

#include "platform/UserMessages.h"
#include "sockets/ServerSocket.h"

namespace {

// Reads of one waiting slot before a choice, 255 bytes each: enough for any
// line a client sends at once, and a bound for one that never stops.
constexpr int MaxReadsBeforeChoice = 64;

} // namespace

bool FingerServer::makeRoomFor(uint64_t source)
{
    // Refused for its source, not for want of a slot: no one makes room.
    if (Table.ActiveConnections < ConnectionTable::SlotCount
        || (PerSourceLimit > 0 && Table.countFrom(source) >= PerSourceLimit))
        return false;
    readWaitingRequests();
    if (Table.ActiveConnections < ConnectionTable::SlotCount)
        return true;
    // A slow reader just cut off, coming back at once and again while the
    // table is full, ends no one. Ending the next slow reader would set off a
    // chain of fresh transfers, each within its grace, until none is left to
    // end for a normal client; and each of its returns would end a normal
    // client whose request line is a moment late.
    const qint64 now = m_clock.elapsed();
    if (m_slowSources.contains(source, now))
        return false;
    // Silent clients that come back at once, many to a millisecond, would
    // otherwise make any slot the one that has waited longest before its
    // request line could follow: a normal client a moment late would be
    // ended for the next of them. So they end their own kind first, and the
    // slots still within the grace last of all.
    int n = longestWaitingSlot(
        [&](const ConnectionSlot &slot) { return m_silentSources.contains(slot.Source, now); });
    if (n == -1) {
        // A slot still waiting for its line has had no activity since its admission.
        n = longestWaitingSlot(
            [&](const ConnectionSlot &slot) { return now - slot.LastActivity >= RequestGraceMs; });
    }
    if (n == -1) {
        n = slowestTransfer();
        if (n != -1)
            rememberSlowSource(n);
    }
    // The last resort, a slot still within the grace, is not for a newcomer
    // from a source remembered for its silent slots: ending one silent client
    // for another only feeds the churn, and that slot may be a normal client
    // whose line is on its way. A normal client that shares its address with
    // silent ones still gets in by the first choice.
    if (n == -1 && !m_silentSources.contains(source, now))
        n = longestWaitingSlot([](const ConnectionSlot &) { return true; });
    if (n == -1)
        return false;
    const bool waiting = !Table.slot(n).RequestArrived;
    if (waiting)
        m_silentSources.remember(Table.slot(n).Source, now);
    const TSocketHandle handle = Table.slot(n).SocketHandle;
    TSocket *socket = socketOf(handle);
    if (!socket) {
        freeSlotOf(handle);
    } else if (waiting) {
        // Nothing has been sent on it yet, so it is told what a newcomer to a
        // full table is told, and closed as cleanly: a client whose line was
        // still on its way reads "busy" and the end, not a reset.
        releaseSlot(n);
        ++m_counters.BusyAnswers;
        m_recent.add(RecentCounts::Kind::Busy, now);
        // A failed send is shown as any other; the newcomer is served all the same.
        UserMessages::guarded([&] { countingPeerFaults([&] { sendBusyAnswer(socket); }); });
    } else {
        // A transfer cut off ends as the idle limit ends one, with a reset:
        // the client is not left to take a part for the whole.
        resetOnClose(socket);
        endConnection(socket, n);
    }
    return Table.ActiveConnections < ConnectionTable::SlotCount;
}

void FingerServer::readWaitingRequests()
{
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = Table.slot(n);
        const TSocketHandle handle = slot.SocketHandle;
        TSocket *socket = slot.RequestArrived ? nullptr : socketOf(handle);
        if (!socket)
            continue;
        // A read error ends that connection, which makes room; the newcomer
        // is served all the same and the error shown as any other.
        UserMessages::guarded([&] {
            countingPeerFaults([&] {
                for (int reads = 0; reads < MaxReadsBeforeChoice && slot.SocketHandle == handle
                     && !slot.RequestArrived && socket->BytesAvailable() > 0;
                     ++reads)
                    ServerSocketRead(ServerSocket, socket);
            });
        });
    }
}

int FingerServer::longestWaitingSlot(
    const std::function<bool(const ConnectionSlot &)> &eligible) const
{
    int found = -1;
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = Table.slot(n);
        if (slot.isFree() || slot.RequestArrived || !eligible(slot))
            continue;
        if (found == -1 || slot.Admission < Table.slot(found).Admission)
            found = n;
    }
    return found;
}

int FingerServer::slowestTransfer()
{
    if (MinimumRate <= 0)
        return -1;
    const qint64 now = m_clock.elapsed();
    int found = -1;
    bool foundOnProbation = false;
    qint64 slowest = MinimumRate;
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        ConnectionSlot &slot = Table.slot(n);
        slot.markRateStart(now, RateSettleMs);
        if (slot.isFree() || !slot.SendPending || slot.Lookup.running())
            continue;
        const qint64 rate = slot.transferRate(now, RateGraceMs);
        if (slot.OnProbation && rate >= MinimumRate)
            slot.OnProbation = false;
        if (slot.OnProbation) {
            if (!foundOnProbation || slot.Admission < Table.slot(found).Admission)
                found = n;
            foundOnProbation = true;
        } else if (!foundOnProbation && rate >= 0 && rate < slowest) {
            slowest = rate;
            found = n;
        }
    }
    return found;
}

void FingerServer::rememberSlowSource(int Number)
{
    m_slowSources.remember(Table.slot(Number).Source, m_clock.elapsed());
}
