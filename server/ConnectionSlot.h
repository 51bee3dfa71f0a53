#pragma once

#include "platform/ShortText.h"
#include "platform/SocketHandle.h"
#include "server/PlanFile.h"
#include "server/UnwrittenAllocator.h"
#include "sockets/PeerNameLookup.h"

#include <array>
#include <cstdint>
#include <vector>

class HomePlans;

// Bytes of the plan file read and sent in one step: as much as a loopback or
// a fast link takes at once, so that a large plan costs a few calls per
// readiness report instead of one read and send per 2000 bytes. The peer
// gets the same bytes whatever the size of the pieces.
constexpr int ChunkSize = 64 * 1024;

// What the send loop does after a send (see ConnectionSlot::afterSend).
enum class TransferStep {
    Done, // end the connection: all sent, or nothing more can be sent
    WaitForWrite, // the socket would block: resume at the next write notification
    SendMore, // read and send the next chunk
};

// Everything the server knows about one admitted connection: its socket, its
// request, the plan that answers it and the transfer's progress, the look-up
// of its peer's name with the events held back meanwhile, and the marks the
// idle limit goes by. Times are milliseconds of the server's own clock.
struct ConnectionSlot
{
    TSocketHandle SocketHandle = INVALID_SOCKET_HANDLE; // INVALID_SOCKET_HANDLE: slot is free
    // 64-bit: plan files over 2 GB are sent whole rather than wrapping the counts.
    qint64 BytesSent = 0;
    int LastReadCount = 0;
    int LastSentCount = 0;
    qint64 PlanSize = 0;
    ShortText PlanPath; // empty: the request names no plan file
    ShortText Request;
    // Made once with the table, so a transfer allocates nothing; its bytes
    // are left unwritten, so an idle server holds no memory for it.
    std::vector<char, UnwrittenAllocator<char>> ChunkBuffer
        = std::vector<char, UnwrittenAllocator<char>>(ChunkSize);
    PlanFile Plan; // open while a plan file is being answered
    bool SendPending = false;
    // Where the peer comes from, for the limit per source: its IPv4 address
    // or its IPv6 /64 network, as the server keys them.
    uint64_t Source = 0;
    // For the server's view: when the slot was admitted (the server's clock)
    // and the peer's name once its look-up has given one.
    qint64 AdmittedAt = 0;
    ShortText PeerName;

    // The look-up of the peer's name for the request just completed; no
    // connection waits for another's.
    PeerNameLookup Lookup;
    // A read and a disconnect that came while Lookup ran, handled in that
    // order once the request is answered.
    bool ReadHeld = false;
    bool DisconnectHeld = false;

    // When the connection was admitted, completed its request or had a byte taken.
    qint64 LastActivity = 0;
    // The connection's send queue at the last look; -1: not known.
    qint64 LastUnsent = -1;

    // The order of admission (the table counts them), and whether a request
    // line has come since.
    uint64_t Admission = 0;
    bool RequestArrived = false;
    // When the answer's transfer started (-1: none).
    qint64 TransferStart = -1;
    // From a source whose transfer was just ended for slowness (see Admission).
    bool OnProbation = false;
    // Bytes taken at the server's last looks, one a tick, oldest overwritten.
    struct TakenSample
    {
        qint64 at = 0;
        qint64 taken = 0;
    };
    static constexpr int SampleCount = 48;
    std::array<TakenSample, SampleCount> Samples {};
    int SamplesKept = 0;
    int NextSample = 0;

    bool isFree() const { return SocketHandle == INVALID_SOCKET_HANDLE; }

    // A request is complete: drops the plan of an earlier request on this
    // connection and chooses the plan file for this one.
    void prepareAnswer(const ShortText &serverPath);
    // Opens and measures PlanPath, its directory through directory (or, with
    // homes, the plan HomePlans chooses for Request); false when there is no
    // plan file to send.
    bool openPlan(DirectoryHandle &directory, const HomePlans *homes = nullptr);

    // Reads the chunk starting at BytesSent into ChunkBuffer, never past
    // PlanSize; sets and returns LastReadCount (0 at the end or on a read error).
    int readNextChunk();
    // Books a send of the chunk that took sentCount bytes and tells what next.
    // A file that shrank, a read error or a send that took nothing without
    // blocking all end the transfer, so the loop can never turn forever.
    TransferStep afterSend(int sentCount, bool wouldBlock);

    // Bytes still in the connection's send queue; -1 when it cannot be asked.
    qint64 unsentBytes() const;
    // The transfer has started at now: its rate is measured from here.
    void startTransfer(qint64 now);
    // A look at a waiting transfer at now, one call on its socket: bytes that
    // left its send queue since the last look count as activity (the kernel
    // reports room to send only after a large part of the queue has drained,
    // and a slow reader takes data meanwhile); the bytes taken are kept for
    // the rate.
    void observeTransfer(qint64 now);
    // The latest look: when, and bytes taken since the start; nullptr: none yet.
    const TakenSample *latestSample() const;
    // Bytes taken between the newest look at least spanMs before the latest
    // and the latest, the span that covers and when it began; false when no
    // look is old enough.
    bool takenOver(qint64 spanMs, qint64 *taken, qint64 *span, qint64 *from) const;

    // Takes the connection's send queue as LastUnsent; gives the one before.
    qint64 recordUnsent();
};
