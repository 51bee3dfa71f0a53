#include "server/FingerServer.h"

#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/LingeringCloses.h"
#include "server/ListenAddress.h"
#include "server/RequestReader.h"
#include "sockets/ServerSocket.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

FingerServer::FingerServer(
    ConnectionLog &log, std::function<ShortText()> serverPath, QObject *owner)
    : QObject(owner)
    , ServerSocket(new TServerSocket(this))
    , m_log(log)
    , m_serverPath(std::move(serverPath))
    , m_slotTimer(new QTimer(this))
    , m_lingering(new LingeringCloses([this](TSocketHandle h) { return socketOf(h); }, this))
    , m_reviewTimer(new QTimer(this))
{
    m_clock.start();
    m_slotTimer->setInterval(TickMs);
    connect(m_slotTimer, &QTimer::timeout, this,
        [this] { UserMessages::guarded([this] { checkSlots(); }); });
    m_reviewTimer->setSingleShot(true);
    connect(m_reviewTimer, &QTimer::timeout, this,
        [this] { UserMessages::guarded([this] { reviewWaiters(); }); });
    hookHandlers();
}

FingerServer::~FingerServer()
{
    // Freeing the component closes every connection without events; the
    // transfers still under way (the program is ending) are cut off as the
    // idle limit cuts one off.
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        if (TSocket *socket = socketOf(Table.slot(n).SocketHandle))
            resetIfTransferring(n, socket);
    }
    delete ServerSocket;
    ServerSocket = nullptr;
}

void FingerServer::hookHandlers()
{
    ServerSocket->OnAccept
        = [this](QObject *s, TSocket *k) { countingPeerFaults([&] { ServerSocketAccept(s, k); }); };
    ServerSocket->OnDisconnect = [this](QObject *s, TSocket *k) {
        countingPeerFaults([&] { ServerSocketDisconnect(s, k); });
    };
    ServerSocket->OnInfo
        = [this](QObject *s, TSockInfo c, TSocket *k) { ServerSocketInfo(s, c, k); };
    ServerSocket->OnRead
        = [this](QObject *s, TSocket *k) { countingPeerFaults([&] { ServerSocketRead(s, k); }); };
    ServerSocket->OnWrite
        = [this](QObject *s, TSocket *k) { countingPeerFaults([&] { ServerSocketWrite(s, k); }); };
}

namespace {

// An IPv6 client counts by its /64 network, the block one subscriber holds:
// each of its addresses is no new source. An IPv4 client's key starts with
// ffff:ffff, which begins no /64 a client can come from (ff00::/8 is
// multicast), so the two families never share a key.
uint64_t sourceOf(const TSocket &Socket)
{
    if (!Socket.IsIpv6())
        return 0xFFFFFFFF00000000u | Socket.Addr().sin_addr;
    uint64_t network = 0;
    for (int i = 0; i < 8; ++i)
        network = network << 8 | Socket.Addr6().sin6_addr[i];
    return network;
}

// The range a fair waiting queue counts places by: an IPv4 /24, an IPv6 /48
// (a site's block). Keyed apart as sourceOf keys the two families.
uint64_t prefixOf(const TSocket &Socket)
{
    if (!Socket.IsIpv6()) {
        const uint32_t address = Socket.Addr().sin_addr;
        const auto *bytes = reinterpret_cast<const unsigned char *>(&address);
        return 0xFFFFFFFF00000000u | uint64_t(bytes[0]) << 16 | uint64_t(bytes[1]) << 8 | bytes[2];
    }
    uint64_t network = 0;
    for (int i = 0; i < 6; ++i)
        network = network << 8 | Socket.Addr6().sin6_addr[i];
    return network;
}

} // namespace

Admission::Waiter FingerServer::newcomerFacts(const TSocket &Socket) const
{
    Admission::Waiter facts;
    facts.source = sourceOf(Socket);
    facts.prefix = prefixOf(Socket);
    facts.arrivedAt = m_clock.elapsed();
    facts.endsNoTransfer = m_slowSources.contains(facts.source, facts.arrivedAt);
    return facts;
}

bool FingerServer::StartServer()
{
    return startOrReport([this] {
        // A mistyped address must not widen what the admin restricted.
        ListenAddress::check(ServerAddress);
        const bool everyAddress = ServerAddress.isEmpty();
        ServerSocket->SetAddress(everyAddress ? ShortText("::") : ServerAddress);
        ServerSocket->ClientOptions = {csoRead, csoWrite};
        ServerSocket->MaxConnections = ListedConnections;
        // Setting a service sets the port from it, so it is cleared first.
        ServerSocket->SetService(ShortText());
        ServerSocket->SetPort(FingerPort);
        hookHandlers();
        try {
            ServerSocket->Listen(16, TSocketClass::of<TSocket>());
        } catch (const ESockError &) {
            // Without IPv6, every address is every IPv4 address.
            const int error = ServerSocket->Socket()->LastError();
            if (!everyAddress
                || (error != SocketsLib::WSAEAFNOSUPPORT && error != SocketsLib::WSAEADDRNOTAVAIL))
                throw;
            ServerSocket->SetAddress("0.0.0.0");
            ServerSocket->SetPort(FingerPort);
            ServerSocket->Listen(16, TSocketClass::of<TSocket>());
        }
    });
}

bool FingerServer::StartServerOn(int ListeningDescriptor, bool Ipv6)
{
    return startOrReport([this, ListeningDescriptor, Ipv6] {
        ServerSocket->ClientOptions = {csoRead, csoWrite};
        ServerSocket->MaxConnections = ListedConnections;
        hookHandlers();
        ServerSocket->ListenOn(ListeningDescriptor, Ipv6, TSocketClass::of<TSocket>());
    });
}

bool FingerServer::startOrReport(const std::function<void()> &startSteps)
{
    if (!ServerSocket)
        return false;
    try {
        startSteps();
        m_counters = {};
        m_recent.clear();
        m_recentRequests.clear();
        noteChange();
        return true;
    } catch (const std::exception &failure) {
        m_startFailure = ShortText(failure.what());
        UserMessages::ShowMessage(
            QCoreApplication::translate("FingerServer", "Bind failed. Server is down."));
        return false;
    }
}

void FingerServer::StopServer()
{
    if (ServerSocket)
        ServerSocket->Close();
    // A stopped server keeps nothing of the directory open.
    m_planDirectory.close();
    noteChange();
}

void FingerServer::ServerSocketAccept(QObject *Sender, TSocket *Socket)
{
    Q_UNUSED(Sender);
    admitNewcomer(Socket);
}

void FingerServer::sendBusyAnswer(TSocket *Socket)
{
    noteChange();
    // How much of the text the socket took is not looked at; if the send
    // fails, the socket layer has closed the connection already.
    Socket->SendText(ShortText(BusyAnswer));
    m_lingering->add(Socket);
}

void FingerServer::ServerSocketDisconnect(QObject *Sender, TSocket *Socket)
{
    Q_UNUSED(Sender);
    const int n = slotOf(Socket);
    // A client that half-closes after its request still gets the answer's
    // start and its log line.
    if (n != -1 && Table.slot(n).Lookup.running()) {
        Table.slot(n).DisconnectHeld = true;
        noteChange();
        return;
    }
    // A newcomer that leaves while it waits leaves the queue first.
    if (n == -1)
        takeWaiter(waiterOf(Socket->Handle()));
    // The client closed or the connection broke; a transfer under way ends here.
    endConnection(Socket, n);
}

void FingerServer::ServerSocketInfo(QObject *Sender, TSockInfo icode, TSocket *Socket)
{
    Q_UNUSED(Sender);
    Q_UNUSED(icode);
    Q_UNUSED(Socket);
}

void FingerServer::ServerSocketRead(QObject *Sender, TSocket *Socket)
{
    Q_UNUSED(Sender);
    const TSocketHandle handle = Socket->Handle();
    // The layer is closing this connection after a failed send; what it still
    // delivers goes with the socket.
    if (handle == m_sendingOn && handle != INVALID_SOCKET_HANDLE)
        return;
    const int n = slotOf(Socket);
    if (n == -1) {
        if (const int waiter = waiterOf(handle); waiter != -1) {
            readWaiter(Socket, waiter);
            return;
        }
        // A refused or ended connection: each notification consumes what waits.
        Socket->ReceiveText();
        return;
    }
    if (Table.slot(n).Lookup.running()) {
        // Left waiting until this request is answered, so that a further line
        // is logged and answered after this one.
        Table.slot(n).ReadHeld = true;
        return;
    }
    ShortText text;
    try {
        text = Socket->ReceiveText();
    } catch (...) {
        freeSlotOf(handle);
        throw;
    }
    if (Table.slot(n).SocketHandle != handle)
        return;
    const bool complete = RequestReader::appendReceived(Table.slot(n).Request, text);
    noteChange();
    if (complete)
        completeRequest(Socket, n);
}

void FingerServer::completeRequest(TSocket *Socket, int Number)
{
    const TSocketHandle handle = Socket->Handle();
    // A plan still open from an earlier line on this connection ends here.
    Table.slot(Number).prepareAnswer(ServerPath());
    markActivity(Number);
    // The name comes later; meanwhile every other connection goes on. If the
    // look-up cannot start, this request gets neither a log line nor an
    // answer; the slot stays until the disconnect or the idle limit frees it.
    Table.slot(Number).Lookup.start(*Socket, [this, handle, Number](const ShortText &name) {
        countingPeerFaults([&] { answerRequest(handle, Number, name); });
    });
    // Every slot's line may be in now: those waiting are answered.
    if (!m_waiting.empty())
        reviewWaiters();
}

void FingerServer::answerRequest(TSocketHandle Handle, int Number, const ShortText &PeerName)
{
    TSocket *socket = socketOf(Handle);
    if (!socket || Table.slot(Number).SocketHandle != Handle)
        return;
    markActivity(Number);
    ConnectionSlot &slot = Table.slot(Number);
    // A peer without a name (or whose resolver did not answer in time) is
    // logged by its address.
    const ShortText peer = PeerName.isEmpty() ? peerAddress(*socket) : PeerName;
    m_log.writeRequestLine(peer, RequestReader::LoggedName(slot.Request));
    slot.PeerName = PeerName;
    slot.openPlan(m_planDirectory, ServeHomes ? &Homes : nullptr);
    noteAnswer(Number, peer);
    StartSending(socket, Number);
    if (std::exchange(slot.ReadHeld, false) && slot.SocketHandle == Handle)
        ServerSocketRead(ServerSocket, socket);
    // A read held back may have completed a further line, whose look-up keeps
    // the disconnect waiting in turn.
    if (slot.SocketHandle == Handle && !slot.Lookup.running()
        && std::exchange(slot.DisconnectHeld, false))
        ServerSocketDisconnect(ServerSocket, socket);
}

int FingerServer::slotOf(const TSocket *Socket) const
{
    if (!Socket || Socket->Handle() == INVALID_SOCKET_HANDLE)
        return -1;
    return Table.FindSlotBySocket(Socket->Handle());
}

void FingerServer::endConnection(TSocket *Socket, int Number)
{
    releaseSlot(Number);
    Socket->Close();
}

void FingerServer::closeAfterAnswer(TSocket *Socket, int Number)
{
    releaseSlot(Number);
    m_lingering->add(Socket);
}

void FingerServer::freeSlotOf(TSocketHandle Handle)
{
    if (Handle == INVALID_SOCKET_HANDLE)
        return;
    releaseSlot(Table.FindSlotBySocket(Handle));
}

void FingerServer::releaseSlot(int Number)
{
    if (Number != -1 && !Table.slot(Number).isFree() && !Table.slot(Number).RequestArrived
        && !m_waiting.empty())
        ++m_placesFreed;
    if (Number != -1)
        Table.endConnection(Number);
    // An idle server pins no file system: the directory is opened again for the next request.
    if (Table.ActiveConnections == 0)
        m_planDirectory.letGoSoon();
    updateSlotTimer();
    noteChange();
    if (!m_waiting.empty())
        reviewWaiters();
}

TSocket *FingerServer::socketOf(TSocketHandle Handle) const
{
    if (!ServerSocket || Handle == INVALID_SOCKET_HANDLE)
        return nullptr;
    for (TSocket *client : ServerSocket->Clients) {
        if (client && client->Handle() == Handle)
            return client;
    }
    return nullptr;
}
