#pragma once

#include "platform/SocketHandle.h"
#include "server/ConnectionSlot.h"

#include <array>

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
    // The slot side of ending a connection: closes the plan file, drops the
    // look-up and the events held back for it, frees the slot and lowers
    // ActiveConnections. Call it before the socket's Close. Does nothing (and
    // returns false) for a free slot, so it counts only once.
    bool endConnection(int number);

    // number is 1 to SlotCount.
    ConnectionSlot &slot(int number);
    const ConnectionSlot &slot(int number) const;

    // Admitted connections; equals CountActiveSlots() between two events.
    int ActiveConnections = 0;

private:
    std::array<ConnectionSlot, SlotCount> m_slots;
    uint64_t m_admissions = 0;
};
