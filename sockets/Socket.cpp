/*
 * Takes one stream socket through listening, connecting and finding its peer's name, over IPv4 or
 * IPv6. m_ipv6 tells whether m_addr or m_addr6 is in use, and it must match the family of the open
 * handle. Connect resolves the host through the owner, asks for notifications and starts a connect
 * whose outcome arrives as an event; if the start fails at once, ConnectNextAddress works through
 * the other addresses of the name. Library failures become ESockError in CheckError. Calls to the
 * owner can run handlers that free the socket, so life watches are taken before them and checked
 * afterwards.
 */
#include "sockets/Socket.h"

#include "sockets/SockErrors.h"
#include "sockets/SockLayerState.h"

#include <cstring>
#include <vector>

using namespace SocketsLib;

namespace {

// The literal without its brackets when Text is an IPv6 address literal
// ("::1", "[::1]", or a link-local one with its interface, "fe80::1%eth0");
// empty otherwise. Address gets the address and the interface's index.
QByteArray ipv6Literal(const ShortText &Text, SockAddrIn6 &Address)
{
    QByteArray literal = Text.bytes();
    // "[::1]" has five characters, so the three from index 1 are kept, giving "::1". A bare "[]"
    // becomes empty and is refused below.
    if (literal.startsWith('[') && literal.endsWith(']'))
        literal = literal.mid(1, literal.size() - 2);
    // A NUL would end the text early and let trailing bytes pass unseen.
    if (literal.isEmpty() || literal.contains('\0'))
        return QByteArray();
    return inet_pton6WithZone(literal.constData(), Address.sin6_addr, &Address.sin6_scope_id) == 1
        ? literal
        : QByteArray();
}

} // namespace

TSocket::TSocket(TSockReceiver *Owner)
    : m_owner(Owner)
{ }

TSocket::~TSocket()
{
    // Ended before anything else, so operations further up the stack find the socket gone.
    m_life.end();
    if (m_handle != INVALID_SOCKET_HANDLE)
        closesocket(m_handle);
}

void TSocket::Prepare() { }

// Passes a good Status through, so calls that return a handle can be wrapped directly. On failure
// the error is kept in m_lastError, and then either raised or, when it equals Ignored, turned into
// 0. Callers with nothing to ignore pass 0.
int TSocket::CheckError(int Status, int Ignored, int Operation)
{
    if (Status == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        m_lastError = int16_t(error);
        if (error == Ignored)
            return 0;
        RaiseSockError(error, Operation);
    }
    m_lastError = 0;
    return Status;
}

void TSocket::dropHandle()
{
    if (m_handle != INVALID_SOCKET_HANDLE)
        closesocket(m_handle);
    m_handle = INVALID_SOCKET_HANDLE;
}

void TSocket::openHandle(int Family)
{
    // A handle left open by an earlier set-up that failed is closed, not leaked.
    dropHandle();
    m_ipv6 = Family == AF_INET6_FAMILY;
    // If socket() fails, CheckError throws before the assignment, so m_handle keeps the invalid
    // value that dropHandle gave it.
    m_handle
        = CheckError(SocketsLib::socket(Family, SOCK_STREAM_TYPE, 0), 0, SockOp::CreatingSocket);
}

// A service name takes precedence over the number in Port. Looking it up runs the event loop.
uint16_t TSocket::servicePort(const ShortText &Service, uint16_t Port)
{
    if (Service.isEmpty())
        return Port;
    const TLifeWatch life = watch();
    const uint16_t port = m_owner->LookupService(Service);
    // Raises rather than returns, because the callers go on to write the port into this socket's
    // address.
    if (!alive(life))
        RaiseSockError(WSAEINTR, SockOp::GetServByName);
    return port;
}

void TSocket::setupIpv6Address(
    const QByteArray &Literal, ShortText &Address, const ShortText &Service, uint16_t Port)
{
    m_addr = SockAddrIn {};
    Address = ShortText(Literal);
    m_addr6.sin6_port = hostToNetwork16(servicePort(Service, Port));
}

// Fills m_addr for IPv4. Host wins over Address, and Address then receives the dotted text of what
// was found. Port is also changed, to the port actually used, when Service names one.
void TSocket::SetupAddress(
    const ShortText &Host, ShortText &Address, const ShortText &Service, uint16_t &Port)
{
    const TLifeWatch life = watch();
    if (!Host.isEmpty()) {
        const uint32_t address = m_owner->LookupHost(Host);
        if (!alive(life))
            RaiseSockError(WSAEINTR, SockOp::FindingAddress);
        m_addr.sin_addr = address;
        Address = inet_ntoa(address);
    } else {
        if (Address.isEmpty())
            RaiseSockText(SockOp::NoAddress);
        m_addr.sin_addr = 0;
        // The any-address needs no parsing: sin_addr is already 0.
        if (!(Address == "0.0.0.0")) {
            char text[32] = {};
            // Copies at most 31 bytes into the zeroed 32, so the text is always terminated; an
            // Address of 40 characters is cut to 31.
            std::memcpy(text, Address.data(), size_t(std::min<qsizetype>(Address.size(), 31)));
            m_addr.sin_addr = inet_addr(text);
        }
    }
    Port = servicePort(Service, Port);
    m_addr.sin_port = hostToNetwork16(Port);
}

void TSocket::Listen(
    const ShortText &Host, ShortText &Address, const ShortText &Service, uint16_t Port, int Backlog)
{
    if (!SockLayer::state().Started())
        RaiseSockError(WSANOTINITIALISED, 0);
    // An IPv6 address (:: for every address of both families) listens over IPv6.
    SockAddrIn6 literalAddress;
    const QByteArray literal = Host.isEmpty() ? ipv6Literal(Address, literalAddress) : QByteArray();
    openHandle(literal.isEmpty() ? AF_INET_FAMILY : AF_INET6_FAMILY);
    const TLifeWatch life = watch();
    if (literal.isEmpty()) {
        SetupAddress(Host, Address, Service, Port);
    } else {
        m_addr6 = literalAddress;
        setupIpv6Address(literal, Address, Service, Port);
    }
    Prepare();
    // Nothing is left to undo: the destructor has already closed the handle.
    if (!alive(life))
        return;
    try {
        const int status = m_ipv6 ? bind(m_handle, &m_addr6, sizeof m_addr6)
                                  : bind(m_handle, &m_addr, sizeof m_addr);
        CheckError(status, 0, SockOp::Binding);
    } catch (const ESockError &) {
        Close();
        throw;
    }
    // Asked for before listen, so that a client connecting straight away is still reported.
    WSAAsyncSelect(m_handle, m_owner->WindowHandle(), WM_SOCKETEVENT, FD_ACCEPT | FD_CLOSE);
    try {
        CheckError(listen(m_handle, Backlog), 0, SockOp::Listening);
        m_owner->DoInfo(this, siListening);
    } catch (const ESockError &) {
        // The exception may come from a handler run by DoInfo, which may already have freed or
        // closed this socket.
        if (alive(life) && m_handle != INVALID_SOCKET_HANDLE)
            Close();
        throw;
    }
}

void TSocket::ListenOn(int Descriptor, bool Ipv6)
{
    if (!SockLayer::state().Started())
        RaiseSockError(WSANOTINITIALISED, 0);
    dropHandle();
    m_ipv6 = Ipv6;
    // The descriptor is taken over as already listening, so there is no bind or listen call here.
    m_handle = CheckError(adoptListening(Descriptor, Ipv6), 0, SockOp::Listening);
    WSAAsyncSelect(m_handle, m_owner->WindowHandle(), WM_SOCKETEVENT, FD_ACCEPT | FD_CLOSE);
    m_owner->DoInfo(this, siListening);
}

void TSocket::useAddress(const HostAddress &Target, uint16_t Port, ShortText &Address)
{
    const bool ipv6 = Target.family == AF_INET6_FAMILY;
    // Connect opens an IPv4 handle for a host name before the look-up, so a first address that is
    // IPv6 needs a new one.
    if (ipv6 != m_ipv6)
        openHandle(ipv6 ? AF_INET6_FAMILY : AF_INET_FAMILY);
    m_addr = SockAddrIn {};
    m_addr6 = SockAddrIn6 {};
    if (ipv6) {
        std::memcpy(m_addr6.sin6_addr, Target.bytes, 16);
        m_addr6.sin6_port = hostToNetwork16(Port);
        Address = inet_ntop6(m_addr6.sin6_addr);
    } else {
        std::memcpy(&m_addr.sin_addr, Target.bytes, 4);
        m_addr.sin_port = hostToNetwork16(Port);
        Address = inet_ntoa(m_addr.sin_addr);
    }
}

int TSocket::startConnect()
{
    const int status = m_ipv6 ? connect(m_handle, &m_addr6, sizeof m_addr6)
                              : connect(m_handle, &m_addr, sizeof m_addr);
    // WSAEWOULDBLOCK is the usual result of a non-blocking connect: the attempt is under way, and
    // 0 is returned.
    return CheckError(status, WSAEWOULDBLOCK, SockOp::Connecting);
}

void TSocket::Connect(const ShortText &Host, ShortText &Address, const ShortText &Service,
    uint16_t Port, TAsyncOptions Options)
{
    if (!SockLayer::state().Started())
        RaiseSockError(WSANOTINITIALISED, 0);
    if (m_connected)
        RaiseSockError(WSAEISCONN, 0);
    // Addresses left from an earlier attempt must not be tried for the new host.
    m_untried.clear();
    SockAddrIn6 literalAddress;
    // Copied: Address is the component's own and is written below.
    const QByteArray literal = ipv6Literal(Host.isEmpty() ? Address : Host, literalAddress);
    openHandle(literal.isEmpty() ? AF_INET_FAMILY : AF_INET6_FAMILY);
    const TLifeWatch life = watch();
    m_owner->DoInfo(this, siCreated);
    if (!alive(life))
        return;
    if (!literal.isEmpty()) {
        // An IPv6 address has no IPv4 address, as the resolver says of a name.
        if (m_owner->ConnectFamily() == AF_INET_FAMILY)
            RaiseSockError(WSANO_DATA, SockOp::FindingAddress);
        m_addr6 = literalAddress;
        setupIpv6Address(literal, Address, Service, Port);
    } else if (!Host.isEmpty()) {
        std::vector<HostAddress> found
            = m_owner->LookupHostAddresses(Host, m_owner->ConnectFamily());
        if (!alive(life))
            RaiseSockError(WSAEINTR, SockOp::FindingAddress);
        Port = servicePort(Service, Port);
        useAddress(found.front(), Port, Address);
        // With three addresses found, the first is in use by now and the other two wait here.
        m_untried.assign(found.begin() + 1, found.end());
        m_untriedPort = Port;
    } else {
        SetupAddress(Host, Address, Service, Port);
    }
    Prepare();
    if (!alive(life))
        return;
    // Connect and close events are wanted whatever Options holds. The mask is kept because a new
    // handle in ConnectNextAddress needs the same selection.
    m_selectMask = AsyncOptionsMask(Options) | FD_CONNECT | FD_CLOSE;
    WSAAsyncSelect(m_handle, m_owner->WindowHandle(), WM_SOCKETEVENT, m_selectMask);
    // Copied to a local, since a handler may free this socket and m_owner with it, while the
    // owner's timer must still be stopped.
    TSockReceiver *owner = m_owner;
    const TLifeWatch ownerLife = owner->watch();
    // From here Connect returns normally: a connect that fails at once shows
    // through Close's events, a later outcome as FD_CONNECT.
    try {
        owner->StartTimer();
        owner->DoInfo(this, siConnecting);
        if (!alive(life))
            return;
        try {
            startConnect();
        } catch (const ESockError &) {
            // The next address of the name, if any, before giving up.
            if (alive(life) && ConnectNextAddress(Address))
                return;
            // The handle is still open when the last connect failed, but invalid when openHandle
            // itself failed; then there is nothing to close.
            if (alive(life) && m_handle != INVALID_SOCKET_HANDLE)
                Close();
            throw;
        }
    } catch (...) {
        // The exception ends here. With no connect pending the timeout is stopped; after a
        // successful start it stays armed.
        if (alive(ownerLife))
            owner->StopTimer();
    }
}

// Returns true once a connect has been started, which does not yet mean connected, and false when
// no address is left. Address then shows the last one tried.
bool TSocket::ConnectNextAddress(ShortText &Address)
{
    while (!m_untried.empty()) {
        const HostAddress next = m_untried.front();
        // Removed before the attempt, so an address that fails is not tried twice; next is a copy
        // for that reason.
        m_untried.erase(m_untried.begin());
        // The failed handle goes without events: the attempt goes on.
        dropHandle();
        try {
            openHandle(next.family == AF_INET6_FAMILY ? AF_INET6_FAMILY : AF_INET_FAMILY);
            useAddress(next, m_untriedPort, Address);
            WSAAsyncSelect(m_handle, m_owner->WindowHandle(), WM_SOCKETEVENT, m_selectMask);
            startConnect();
            return true;
        } catch (const ESockError &) {
            // Failed at once as well (or no socket of that family): on to the one after.
        }
    }
    return false;
}

// Records the peer without touching the handle, unlike openHandle.
void TSocket::SetIpv6Peer(const SockAddrIn6 &Peer)
{
    m_ipv6 = true;
    m_addr = SockAddrIn {};
    m_addr6 = Peer;
}

ShortText TSocket::PeerName()
{
    if (!m_connected)
        return ShortText();
    // The request is given a pointer to this buffer, which therefore has to outlive RunLookup.
    char address[16];
    int addressLength = 4;
    if (m_ipv6) {
        SockAddrIn6 peer;
        int length = sizeof peer;
        CheckError(getpeername(m_handle, &peer, &length), 0, SockOp::GetPeerName);
        m_addr6 = peer;
        std::memcpy(address, m_addr6.sin6_addr, 16);
        addressLength = 16;
    } else {
        SockAddrIn peer;
        int length = sizeof peer;
        CheckError(getpeername(m_handle, &peer, &length), 0, SockOp::GetPeerName);
        m_addr = peer;
        std::memcpy(address, &m_addr.sin_addr, 4);
    }
    const int type = m_ipv6 ? AF_INET6_FAMILY : AF_INET_FAMILY;
    const TLifeWatch life = watch();
    std::vector<char> buffer;
    const int error = m_owner->RunLookup(
        [&](TWindowHandle window, char *reply, int size) {
            return WSAAsyncGetHostByAddr(
                window, WM_LOOKUPDONE, address, addressLength, type, reply, size);
        },
        SockOp::GetHostByAddr, SockOp::GetHostByAddr, buffer);
    // The caller must not go on with a socket that was freed meanwhile.
    if (!alive(life))
        RaiseSockError(WSAEINTR, SockOp::GetHostByAddr);
    // An address without a name is no error to the caller; a timeout also ends here with an empty
    // text.
    if (error != 0)
        return ShortText();
    HostEnt host;
    std::memcpy(&host, buffer.data(), sizeof host);
    return ShortText(host.h_name);
}
