#pragma once

#include "platform/ShortText.h"
#include "platform/SocketHandle.h"
#include "server/PlanFile.h"

#include <array>

// Bytes of the plan file read and sent in one step.
constexpr int ChunkSize = 2000;

// What the send loop does after a send (see ConnectionSlot::afterSend).
enum class TransferStep {
    Done, // end the connection: all sent, or nothing more can be sent
    WaitForWrite, // the socket would block: resume at the next write notification
    SendMore, // read and send the next chunk
};

// Everything the server knows about one admitted connection.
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
    std::array<char, ChunkSize> ChunkBuffer {};
    PlanFile Plan; // open while a plan file is being answered
    bool SendPending = false;
    // Where the peer comes from, for the limit per source: its IPv4 address
    // or its IPv6 /64 network, as the server keys them.
    uint64_t Source = 0;
    // For the server's view: when the slot was admitted (the server's clock)
    // and the peer's name once its look-up has given one.
    qint64 AdmittedAt = 0;
    ShortText PeerName;

    bool isFree() const { return SocketHandle == INVALID_SOCKET_HANDLE; }

    // A request is complete: drops the plan of an earlier request on this
    // connection and chooses the plan file for this one.
    void prepareAnswer(const ShortText &serverPath);
    // Opens and measures PlanPath; false when there is no plan file to send.
    bool openPlan();

    // Reads the chunk starting at BytesSent into ChunkBuffer, never past
    // PlanSize; sets and returns LastReadCount (0 at the end or on a read error).
    int readNextChunk();
    // Books a send of the chunk that took sentCount bytes and tells what next.
    // A file that shrank, a read error or a send that took nothing without
    // blocking all end the transfer, so the loop can never turn forever.
    TransferStep afterSend(int sentCount, bool wouldBlock);
};

// The server's fixed table of five connections, numbered 1 to 5.
class ConnectionTable
{
public:
    static constexpr int SlotCount = 5;

    ConnectionTable() { InitConnectionTable(); }

    void InitConnectionTable();
    // The last slot holding handle, or -1.
    int FindSlotBySocket(TSocketHandle handle) const;
    // The highest-numbered free slot, or -1.
    int FindFreeSlot() const;
    int CountActiveSlots() const;
    // Clears the request and transfer of slot number; leaves SocketHandle, the
    // plan file, LastReadCount, LastSentCount and ChunkBuffer alone.
    void ResetSlot(int number);

    // Admits a connection from source into the highest-numbered free slot and
    // counts it. -1 when five are already served, or when perSource (above 0)
    // slots already hold connections from source: the caller sends the busy text.
    int admit(TSocketHandle handle, uint64_t source = 0, int perSource = 0);
    // Slots that hold a connection from source.
    int countFrom(uint64_t source) const;
    // The slot side of ending a connection: closes the plan file, frees the slot
    // and lowers ActiveConnections. Call it before the socket's Close. Does
    // nothing (and returns false) for a free slot, so it counts only once.
    bool endConnection(int number);

    // number is 1 to SlotCount.
    ConnectionSlot &slot(int number);
    const ConnectionSlot &slot(int number) const;

    // Admitted connections; equals CountActiveSlots() between two events.
    int ActiveConnections = 0;

private:
    std::array<ConnectionSlot, SlotCount> m_slots;
};
