// What the server window sees of the server: its own state, read in place,
// and the reports it gets while it watches.
#include "server/FingerServer.h"

#include "platform/SocketsLib.h"
#include "server/RequestReader.h"
#include "sockets/PeerNameLookup.h"
#include "sockets/ServerSocket.h"

#include <QDateTime>

ShortText FingerServer::peerAddress(const TSocket &Socket)
{
    return Socket.IsIpv6() ? SocketsLib::inet_ntop6(Socket.Addr6().sin6_addr)
                           : SocketsLib::inet_ntoa(Socket.Addr().sin_addr);
}

// Slots are numbered from 1 and views from 0, so slot 3 fills views[2]. A free slot keeps its
// value-initialized view, which leaves the array's positions fixed to slot numbers.
std::array<SlotView, ConnectionTable::SlotCount> FingerServer::slotViews() const
{
    std::array<SlotView, ConnectionTable::SlotCount> views {};
    // Read once, so that the ages of all slots are measured to the same instant.
    const qint64 now = m_clock.elapsed();
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = Table.slot(n);
        SlotView &view = views[size_t(n - 1)];
        if (slot.isFree())
            continue;
        // A slot can outlive its socket: the view then has an empty address and counts as closing.
        const TSocket *socket = socketOf(slot.SocketHandle);
        view.PeerAddress = socket ? peerAddress(*socket) : ShortText();
        view.PeerName = slot.PeerName;
        view.Request = slot.Request;
        view.AgeMs = now - slot.AdmittedAt;
        view.BytesSent = slot.BytesSent;
        view.PlanSize = slot.PlanSize;
        // The order decides where conditions overlap. Closing outranks the rest, and a running
        // look-up comes before the transfer test because SendPending can be set while the peer's
        // name is still awaited.
        if (!socket || slot.DisconnectHeld)
            view.State = SlotState::Closing;
        else if (slot.Lookup.running())
            view.State = SlotState::WaitingForName;
        else if (slot.Plan.isOpen() || slot.SendPending)
            view.State = SlotState::Sending;
        else
            view.State = SlotState::ReadingRequest;
    }
    return views;
}

// Asks the system what the listening socket is bound to, so a port the system picked is reported
// as its real number. Address and Port are written only on success; on false they keep what the
// caller put there.
bool FingerServer::boundAddress(ShortText *Address, uint16_t *Port) const
{
    if (!ServerSocket || ServerSocket->Socket()->Handle() == INVALID_SOCKET_HANDLE)
        return false;
    const TSocketHandle handle = ServerSocket->Socket()->Handle();
    if (ServerSocket->Socket()->IsIpv6()) {
        // The socket's family picks the structure, and length must hold its size before the call.
        // The port comes in network byte order: 79 read unconverted on a little-endian machine
        // would be 20224.
        SocketsLib::SockAddrIn6 address;
        int length = sizeof address;
        if (SocketsLib::getsockname(handle, &address, &length) != 0)
            return false;
        *Address = SocketsLib::inet_ntop6(address.sin6_addr);
        *Port = SocketsLib::networkToHost16(address.sin6_port);
        return true;
    }
    SocketsLib::SockAddrIn address;
    int length = sizeof address;
    if (SocketsLib::getsockname(handle, &address, &length) != 0)
        return false;
    *Address = SocketsLib::inet_ntoa(address.sin_addr);
    *Port = SocketsLib::networkToHost16(address.sin_port);
    return true;
}

// 0 means that no bound address could be had.
uint16_t FingerServer::listeningPort() const
{
    ShortText address;
    uint16_t port = 0;
    return boundAddress(&address, &port) ? port : 0;
}

ShortText FingerServer::listeningAddress() const
{
    ShortText address;
    uint16_t port = 0;
    return boundAddress(&address, &port) ? address : ShortText();
}

// The outcome is read from the slot, so the call must come while Request is still set and after
// the attempt to open the plan, before that plan is closed.
void FingerServer::noteAnswer(int Number, const ShortText &Peer)
{
    const ConnectionSlot &slot = Table.slot(Number);
    const bool defaults = RequestReader::PlanName(slot.Request) == "defaults";
    // The open plan is tested first: a request for "defaults" without a file counts as NoFile.
    const RequestOutcome outcome = !slot.Plan.isOpen() ? RequestOutcome::NoFile
        : defaults                                     ? RequestOutcome::Defaults
                                                       : RequestOutcome::Plan;
    switch (outcome) {
    case RequestOutcome::Plan:
        ++m_counters.PlanAnswers;
        break;
    case RequestOutcome::Defaults:
        ++m_counters.DefaultsAnswers;
        break;
    case RequestOutcome::NoFile:
        ++m_counters.NoFileAnswers;
        break;
    }
    m_recent.add(RecentCounts::Kind::Answered, m_clock.elapsed());
    // Room is made before the append, so a full list drops its oldest entry and stays at
    // RecentRequestCount.
    if (m_recentRequests.size() >= size_t(RecentRequestCount))
        m_recentRequests.pop_front();
    m_recentRequests.push_back(LoggedRequest {QDateTime::currentMSecsSinceEpoch(), Peer,
        RequestReader::LoggedName(slot.Request), outcome});
    // Counters and the log are kept even when nobody watches.
    if (!m_observer)
        return;
    m_observer->requestLogged(m_recentRequests.back());
    m_observer->serverChanged();
}
