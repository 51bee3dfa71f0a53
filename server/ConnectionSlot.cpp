#include "server/ConnectionSlot.h"

#include "platform/SocketsLib.h"
#include "server/HomePlans.h"
#include "server/RequestReader.h"

#include <algorithm>
#include <utility>

void ConnectionSlot::prepareAnswer(const ShortText &serverPath)
{
    Plan.close();
    BytesSent = 0;
    PlanSize = 0;
    WaitingSince = -1;
    RateSince = -1;
    RequestArrived = true;
    PlanPath = RequestReader::PlanFilePath(serverPath, Request);
}

bool ConnectionSlot::openPlan(DirectoryHandle &directory, const HomePlans *homes)
{
    Plan.close();
    PlanSize = 0;
    const bool opened = homes ? homes->open(Request, PlanPath, directory, Plan)
                              : !PlanPath.isEmpty() && Plan.open(PlanPath, directory);
    if (!opened)
        return false;
    PlanSize = Plan.size();
    return true;
}

int ConnectionSlot::readNextChunk()
{
    const qint64 wanted = std::clamp<qint64>(PlanSize - BytesSent, 0, ChunkSize);
    const qint64 n = wanted > 0 ? Plan.readAt(BytesSent, ChunkBuffer.data(), wanted) : 0;
    LastReadCount = n > 0 ? int(n) : 0;
    return LastReadCount;
}

TransferStep ConnectionSlot::afterSend(int sentCount, bool wouldBlock)
{
    LastSentCount = std::max(sentCount, 0);
    BytesSent += LastSentCount;
    if (BytesSent >= PlanSize)
        return TransferStep::Done;
    if (wouldBlock)
        return TransferStep::WaitForWrite;
    if (LastReadCount == 0 || LastSentCount == 0)
        return TransferStep::Done;
    return TransferStep::SendMore;
}

qint64 ConnectionSlot::unsentBytes() const
{
    uint32_t unsent = 0;
    if (SocketsLib::ioctlsocket(SocketHandle, SocketsLib::SIOCOUTQ_CMD, &unsent) != 0)
        return -1;
    return qint64(unsent);
}

qint64 ConnectionSlot::bytesTaken() const
{
    const qint64 unsent = unsentBytes();
    if (unsent < 0)
        return -1;
    return std::max<qint64>(BytesSent - unsent, 0);
}

void ConnectionSlot::noteWaiting(qint64 now)
{
    if (WaitingSince < 0)
        WaitingSince = now;
}

void ConnectionSlot::markRateStart(qint64 now, qint64 settleMs)
{
    if (isFree() || RateSince >= 0 || WaitingSince < 0 || now - WaitingSince < settleMs)
        return;
    const qint64 taken = bytesTaken();
    if (taken < 0)
        return;
    RateSince = now;
    TakenAtRateStart = taken;
}

qint64 ConnectionSlot::transferRate(qint64 now, qint64 graceMs) const
{
    if (RateSince < 0 || now <= RateSince || now - WaitingSince < graceMs)
        return -1;
    const qint64 taken = bytesTaken();
    if (taken < 0)
        return -1;
    return (taken - TakenAtRateStart) * 1000 / (now - RateSince);
}

qint64 ConnectionSlot::recordUnsent()
{
    return std::exchange(LastUnsent, unsentBytes());
}

void ConnectionSlot::notePeerProgress(qint64 now)
{
    if (!SendPending) {
        LastUnsent = -1;
        return;
    }
    // Sends in between only add to the queue (and count by themselves), so a
    // smaller queue means the peer took bytes.
    const qint64 before = recordUnsent();
    if (before >= 0 && LastUnsent >= 0 && LastUnsent < before)
        LastActivity = now;
}
