/*
 * Carries one connection's answer from a completed request to its last byte, and keeps the figures
 * for how fast the peer takes it. Once prepareAnswer has cleared the old transfer and openPlan has
 * measured the plan, readNextChunk and afterSend work in turn on BytesSent, which is both the
 * count handed to the socket and the file offset of the next read. A short send therefore needs no
 * leftover buffer: the next read starts at the first unsent byte. Alongside, observeTransfer fills
 * a ring of samples that takenOver searches.
 */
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
    TransferStart = -1;
    SamplesKept = 0;
    NextSample = 0;
    RequestArrived = true;
    PlanPath = RequestReader::PlanFilePath(serverPath, Request);
}

bool ConnectionSlot::openPlan(DirectoryHandle &directory, const HomePlans *homes)
{
    Plan.close();
    // Stays 0 when the open fails, so a transfer started anyway reads nothing and afterSend
    // reports Done.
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
    // With PlanSize 70000 and BytesSent 65536 this asks for 4464 bytes; a file that grew since it
    // was opened is still cut at PlanSize.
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
    // Tested before the zero counts below: a socket that would block may have taken nothing, and
    // that transfer must resume, not end.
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

void ConnectionSlot::startTransfer(qint64 now)
{
    TransferStart = now;
    SamplesKept = 0;
    NextSample = 0;
}

void ConnectionSlot::observeTransfer(qint64 now)
{
    if (!SendPending) {
        // Forgets the old queue length, so the next waiting look has nothing to compare with and
        // cannot count as activity.
        LastUnsent = -1;
        return;
    }
    // Sends in between only add to the queue (and count by themselves), so a
    // smaller queue means the peer took bytes.
    const qint64 before = recordUnsent();
    if (LastUnsent < 0)
        return;
    if (before >= 0 && LastUnsent < before)
        LastActivity = now;
    // With 100000 bytes sent and 30000 still queued, the peer has taken 70000.
    const qint64 taken = std::max<qint64>(BytesSent - LastUnsent, 0);
    Samples[size_t(NextSample)] = {now, taken};
    NextSample = (NextSample + 1) % SampleCount;
    SamplesKept = std::min(SamplesKept + 1, SampleCount);
}

const ConnectionSlot::TakenSample *ConnectionSlot::latestSample() const
{
    if (SamplesKept == 0)
        return nullptr;
    // NextSample is the place to write next, so the latest look lies one before it; adding
    // SampleCount keeps the index from going negative, as 0 gives 47.
    return &Samples[size_t((NextSample + SampleCount - 1) % SampleCount)];
}

bool ConnectionSlot::takenOver(qint64 spanMs, qint64 *taken, qint64 *span, qint64 *from) const
{
    const TakenSample *latest = latestSample();
    if (!latest)
        return false;
    // Newest first, back to the first one old enough.
    for (int i = 1; i < SamplesKept; ++i) {
        const TakenSample &earlier
            = Samples[size_t((NextSample + SampleCount - 1 - i) % SampleCount)];
        if (latest->at - earlier.at >= spanMs) {
            *taken = latest->taken - earlier.taken;
            *span = latest->at - earlier.at;
            *from = earlier.at;
            return true;
        }
    }
    return false;
}

qint64 ConnectionSlot::recordUnsent()
{
    return std::exchange(LastUnsent, unsentBytes());
}
