/*
 * Hands out the numbered slots and keeps ActiveConnections in step with them: admit raises it and
 * endConnection lowers it, each once per connection. An invalid socket handle is what marks a slot
 * free, so the search for a socket serves to find a free slot too. Sockets are not closed here;
 * that is left to the caller.
 */
#include "server/ConnectionTable.h"

#include <algorithm>

void ConnectionTable::InitConnectionTable()
{
    for (int n = 1; n <= SlotCount; ++n) {
        slot(n).SocketHandle = INVALID_SOCKET_HANDLE;
        slot(n).Plan.close();
        ResetSlot(n);
    }
    ActiveConnections = 0;
}

int ConnectionTable::FindSlotBySocket(TSocketHandle handle) const
{
    int found = -1;
    for (int n = 1; n <= SlotCount; ++n) {
        // The search runs on after a match, so the highest number wins: an empty table fills from
        // slot 5 down to 1.
        if (slot(n).SocketHandle == handle)
            found = n;
    }
    return found;
}

int ConnectionTable::FindFreeSlot() const
{
    return FindSlotBySocket(INVALID_SOCKET_HANDLE);
}

int ConnectionTable::CountActiveSlots() const
{
    return int(std::count_if(
        m_slots.begin(), m_slots.end(), [](const ConnectionSlot &s) { return !s.isFree(); }));
}

void ConnectionTable::ResetSlot(int number)
{
    ConnectionSlot &s = slot(number);
    s.BytesSent = 0;
    s.PlanSize = 0;
    s.PlanPath = {};
    s.Request = {};
    s.SendPending = false;
}

int ConnectionTable::countFrom(uint64_t source) const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(),
        [source](const ConnectionSlot &s) { return !s.isFree() && s.Source == source; }));
}

int ConnectionTable::admit(TSocketHandle handle, uint64_t source, int perSource)
{
    // An invalid handle would leave its slot looking free while still being counted.
    if (handle == INVALID_SOCKET_HANDLE || ActiveConnections >= SlotCount)
        return -1;
    if (perSource > 0 && countFrom(source) >= perSource)
        return -1;
    const int n = FindFreeSlot();
    if (n == -1)
        return -1;
    slot(n).SocketHandle = handle;
    slot(n).Source = source;
    slot(n).LastUnsent = -1;
    // Counted up before use, so the first admission is 1 and a later one has a higher number,
    // whichever slot it gets.
    slot(n).Admission = ++m_admissions;
    slot(n).RequestArrived = false;
    slot(n).TransferStart = -1;
    slot(n).SamplesKept = 0;
    slot(n).NextSample = 0;
    slot(n).OnProbation = false;
    // ResetSlot leaves the sample ring and admission marks alone, which is why they are set one by
    // one above.
    ResetSlot(n);
    ++ActiveConnections;
    return n;
}

bool ConnectionTable::endConnection(int number)
{
    // The range is tested first because slot() requires a valid number; the test for a free slot
    // keeps a second call from lowering the count again.
    if (number < 1 || number > SlotCount || slot(number).isFree())
        return false;
    ConnectionSlot &s = slot(number);
    s.Plan.close();
    s.Lookup.cancel();
    s.ReadHeld = false;
    s.DisconnectHeld = false;
    s.SocketHandle = INVALID_SOCKET_HANDLE;
    --ActiveConnections;
    return true;
}

ConnectionSlot &ConnectionTable::slot(int number)
{
    Q_ASSERT(number >= 1 && number <= SlotCount);
    return m_slots[size_t(number - 1)];
}

const ConnectionSlot &ConnectionTable::slot(int number) const
{
    Q_ASSERT(number >= 1 && number <= SlotCount);
    return m_slots[size_t(number - 1)];
}
