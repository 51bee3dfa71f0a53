/*
 * Offers WinSock-style calls on top of POSIX sockets. Calls on a handle look up its Entry, refuse
 * unfit arguments or states with a WinSock error code through fail, and translate errno when the
 * system call fails. The flags in Entry carry a socket's state from one call to the next, and
 * calls that change them hand the entry to refresh afterwards. New descriptors get their handle
 * from adopt, which is reached only while g_engine is set or an entry was found; closesocket ends
 * the handle. Templates hold what the IPv4 and IPv6 forms share.
 */
#include "platform/NetworkInterfaces.h"
#include "platform/PosixIo.h"
#include "platform/SocketsInternal.h"
#include "platform/SocketsLib.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <type_traits>
#include <unistd.h>

namespace SocketsLib {

using namespace detail;

namespace {

// Belongs right after the failed system call, because another call in between may overwrite errno.
int failErrno()
{
    return fail(errorFromErrno(errno));
}

} // namespace

TSocketHandle socket(int family, int type, int protocol)
{
    if (!g_engine)
        return fail(WSANOTINITIALISED);
    if (family != AF_INET_FAMILY && family != AF_INET6_FAMILY)
        return fail(WSAEAFNOSUPPORT);
    if (type != SOCK_STREAM_TYPE)
        return fail(10044);
    const bool ipv6 = family == AF_INET6_FAMILY;
    // Setting both flags in the call itself leaves no moment in which a program started by another
    // thread could inherit the descriptor. The non-blocking mode is what lets startConnect return
    // before the connection stands.
    const int fd
        = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return failErrno();
    return adopt(fd, false, ipv6);
}

namespace {

// Port and address are copied without swapping, so SockAddrIn has to hold them in network byte
// order already.
sockaddr_in toSystem(const SockAddrIn &a)
{
    sockaddr_in s {};
    s.sin_family = AF_INET;
    s.sin_port = a.sin_port;
    s.sin_addr.s_addr = a.sin_addr;
    return s;
}

// The reset gives the fields not copied here, the family among them, the record's own defaults.
void fromSystem(const sockaddr_in &s, SockAddrIn *a)
{
    *a = SockAddrIn {};
    a->sin_port = s.sin_port;
    a->sin_addr = s.sin_addr.s_addr;
}

sockaddr_in6 toSystem(const SockAddrIn6 &a)
{
    sockaddr_in6 s {};
    s.sin6_family = AF_INET6;
    s.sin6_port = a.sin6_port;
    s.sin6_flowinfo = a.sin6_flowinfo;
    std::memcpy(&s.sin6_addr, a.sin6_addr, sizeof a.sin6_addr);
    // The scope names the interface; without it a link-local address is ambiguous on a machine
    // with several.
    s.sin6_scope_id = a.sin6_scope_id;
    return s;
}

void fromSystem(const sockaddr_in6 &s, SockAddrIn6 *a)
{
    *a = SockAddrIn6 {};
    a->sin6_port = s.sin6_port;
    a->sin6_flowinfo = s.sin6_flowinfo;
    std::memcpy(a->sin6_addr, &s.sin6_addr, sizeof a->sin6_addr);
    a->sin6_scope_id = s.sin6_scope_id;
}

// The checks and the start of a connect, the same for both families.
template<typename Address>
int startConnect(TSocketHandle s, const Address *address, int length, bool ipv6)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    // A longer length is accepted, since the system call gets the size of the converted record and
    // not the caller's number.
    if (!address || length < int(sizeof(Address)))
        return fail(WSAEFAULT);
    if (e->ipv6 != ipv6)
        return fail(WSAEAFNOSUPPORT);
    if (e->connected)
        return fail(WSAEISCONN);
    if (e->connecting)
        return fail(WSAEALREADY);
    const auto sa = toSystem(*address);
    const int result = ::connect(e->fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    // An interrupted connect goes on in the background just like one in progress, so EINTR is no
    // failure here, and the call must not simply be repeated.
    if (result != 0 && errno != EINPROGRESS && errno != EINTR)
        return failErrno();
    // Finished or not, the outcome is reported once as FD_CONNECT.
    e->connecting = true;
    refresh(*e);
    return result == 0 ? 0 : fail(WSAEWOULDBLOCK);
}

// In the mapped form the IPv4 address fills bytes 12 to 15, already in network order. A null ipv4
// asks only whether the address is of this form.
bool mappedIpv4(const in6_addr &address, uint32_t *ipv4)
{
    if (!IN6_IS_ADDR_V4MAPPED(&address))
        return false;
    if (ipv4)
        std::memcpy(ipv4, address.s6_addr + 12, 4);
    return true;
}

// A system address into the record asked for: an IPv4 one, or an IPv6 one
// that is an IPv4 address in IPv6 form, into the IPv4 record; any other IPv6
// one only into the IPv6 record.
bool fromStorage(const sockaddr_storage &found, SockAddrIn *address)
{
    if (found.ss_family == AF_INET) {
        fromSystem(reinterpret_cast<const sockaddr_in &>(found), address);
        return true;
    }
    const auto &s6 = reinterpret_cast<const sockaddr_in6 &>(found);
    uint32_t ipv4 = 0;
    // The family is tested first, so s6 is read only when the storage really holds an IPv6
    // address.
    if (found.ss_family != AF_INET6 || !mappedIpv4(s6.sin6_addr, &ipv4))
        return false;
    *address = SockAddrIn {};
    address->sin_port = s6.sin6_port;
    address->sin_addr = ipv4;
    return true;
}

bool fromStorage(const sockaddr_storage &found, SockAddrIn6 *address)
{
    if (found.ss_family != AF_INET6)
        return false;
    fromSystem(reinterpret_cast<const sockaddr_in6 &>(found), address);
    return true;
}

// getpeername or getsockname into the record of the socket's own family.
template<typename Address>
int askAddress(TSocketHandle s, Address *address, int *length, bool ipv6,
    int (*call)(int, sockaddr *, socklen_t *))
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (!address || !length || *length < int(sizeof(Address)) || e->ipv6 != ipv6)
        return fail(WSAEFAULT);
    // Room for either family is needed: an entry counted as IPv4 may sit on an IPv6 descriptor,
    // namely when an IPv4 peer was accepted by an IPv6 listening socket. The system then answers
    // in mapped form, which fromStorage turns into the IPv4 record.
    sockaddr_storage found {};
    socklen_t foundLength = sizeof found;
    if (call(e->fd, reinterpret_cast<sockaddr *>(&found), &foundLength) != 0)
        return failErrno();
    if (!fromStorage(found, address))
        return fail(WSAEFAULT);
    *length = sizeof(Address);
    return 0;
}

int16_t familyOf(const SockAddrIn &address)
{
    return address.sin_family;
}

int16_t familyOf(const SockAddrIn6 &address)
{
    return address.sin6_family;
}

template<typename Address> int bindTo(TSocketHandle s, const Address *address, int length)
{
    constexpr bool ipv6 = std::is_same_v<Address, SockAddrIn6>;
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (!address || length < int(sizeof(Address)))
        return fail(WSAEFAULT);
    // The family written in the record and the family of the socket must both fit the record's
    // type. A connect compares only the socket's.
    if (familyOf(*address) != (ipv6 ? AF_INET6_FAMILY : AF_INET_FAMILY) || e->ipv6 != ipv6)
        return fail(WSAEAFNOSUPPORT);
    // Only listening sockets are bound here: they may listen again on their port
    // while connections accepted earlier are still open or in TIME_WAIT.
    int yes = 1;
    ::setsockopt(e->fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if constexpr (ipv6) {
        // Both families on the any-address, whatever the system's default.
        int no = 0;
        ::setsockopt(e->fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    }
    // The options above come before this point because they have to be in place when the address
    // is bound.
    const auto sa = toSystem(*address);
    if (::bind(e->fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0)
        return failErrno();
    return 0;
}

} // namespace

int bind(TSocketHandle s, const SockAddrIn *address, int length)
{
    return bindTo(s, address, length);
}

int bind(TSocketHandle s, const SockAddrIn6 *address, int length)
{
    return bindTo(s, address, length);
}

int connect(TSocketHandle s, const SockAddrIn *address, int length)
{
    return startConnect(s, address, length, false);
}

int connect(TSocketHandle s, const SockAddrIn6 *address, int length)
{
    return startConnect(s, address, length, true);
}

int listen(TSocketHandle s, int backlog)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (::listen(e->fd, backlog) != 0)
        return failErrno();
    // Set only once the system call has succeeded; acceptInto refuses sockets without this flag.
    e->listening = true;
    refresh(*e);
    return 0;
}

// Takes over a descriptor that is already bound and listening: the flag is set, but no listen is
// issued here. On the two error returns the descriptor is not closed.
TSocketHandle adoptListening(int descriptor, bool ipv6)
{
    if (!g_engine)
        return fail(WSANOTINITIALISED);
    if (descriptor < 0)
        return fail(WSAENOTSOCK);
    const TSocketHandle handle = adopt(descriptor, false, ipv6);
    Entry *e = find(handle);
    e->listening = true;
    refresh(*e);
    return handle;
}

namespace {

template<typename Address> TSocketHandle acceptInto(TSocketHandle s, Address *address, int *length)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (!e->listening)
        return fail(WSAEINVAL);
    // Any accept re-enables FD_ACCEPT, whatever its outcome.
    e->acceptPending = false;
    e->acceptHeld = false;
    sockaddr_storage peer {};
    socklen_t peerLength = sizeof peer;
    const int listenFd = e->fd;
    int fd = retryOnInterrupt([&] {
        return ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &peerLength,
            SOCK_NONBLOCK | SOCK_CLOEXEC);
    });
    // Saved at once, since the close, accept and refresh calls below may change errno before it is
    // reported.
    const int acceptErrno = errno;
    if (fd < 0 && (acceptErrno == EMFILE || acceptErrno == ENFILE) && g_engine->spareFd >= 0) {
        // Out of descriptors: take the waiting connection off the queue and drop
        // it, so the listening socket does not report it again and again.
        ::close(g_engine->spareFd);
        // Closing the spare descriptor freed one number, which this accept can use. The spare is
        // then opened again for the next shortage, and the caller still gets the original error.
        const int dropped = ::accept(listenFd, nullptr, nullptr);
        if (dropped >= 0)
            ::close(dropped);
        g_engine->spareFd = openSpare();
    }
    // Runs on failure too, so that the cleared flags take effect before either return.
    refresh(*e);
    if (fd < 0)
        return fail(errorFromErrno(acceptErrno));
    // An IPv4 peer that came in through an IPv6 socket counts as IPv4, so the IPv4 forms of
    // getpeername and getsockname work on its handle.
    const bool peerIpv6 = peer.ss_family == AF_INET6
        && !mappedIpv4(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr, nullptr);
    // A missing or too small record is no error; the connection is accepted without telling its
    // address. A true IPv6 peer with an IPv4 record is different: it cannot be expressed, so the
    // connection is closed.
    if (address && length && *length >= int(sizeof(Address))) {
        if (!fromStorage(peer, address)) {
            ::close(fd);
            return fail(WSAEFAULT);
        }
        *length = sizeof(Address);
    }
    return adopt(fd, true, peerIpv6);
}

} // namespace

TSocketHandle accept(TSocketHandle s, SockAddrIn *address, int *length)
{
    return acceptInto(s, address, length);
}

TSocketHandle accept(TSocketHandle s, SockAddrIn6 *address, int *length)
{
    return acceptInto(s, address, length);
}

int send(TSocketHandle s, const char *buffer, int length, int flags)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (length < 0)
        return fail(WSAEINVAL);
    // MSG_NOSIGNAL turns a write to a broken connection into an error; without it SIGPIPE would by
    // default end the process.
    const ssize_t sent = retryOnInterrupt(
        [&] { return int(::send(e->fd, buffer, size_t(length), flags | MSG_NOSIGNAL)); });
    const int sendErrno = errno;
    // Arms the write notification when the system took less than offered: 600 of 1000 bytes, or
    // none with EAGAIN. The caller keeps the other 400 and sends them later. A full write arms
    // nothing, and an armed socket is not armed twice.
    if (e->connected && !e->writeArmed && (sent < 0 ? sendErrno == EAGAIN : sent < length)) {
        e->writeArmed = true;
        refresh(*e, true);
    }
    if (sent < 0)
        return fail(errorFromErrno(sendErrno));
    return int(sent);
}

int recv(TSocketHandle s, char *buffer, int length, int flags)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (length < 0)
        return fail(WSAEINVAL);
    const int received
        = retryOnInterrupt([&] { return int(::recv(e->fd, buffer, size_t(length), flags)); });
    const int recvErrno = errno;
    // Cleared whatever the read returned, so even a failed read allows the next notification.
    e->readPending = false;
    // A read that took less than asked left nothing; bytes that come later
    // are reported as they arrive.
    if (e->connected && (e->events & FD_READ) && received > 0 && received == length
        && unreadBytes(*e) > 0) {
        // Reached when the buffer was filled and more is waiting, such as 4096 asked, 4096 read
        // and 10 left. No new arrival may follow to announce those 10, so they are reported here.
        e->readPending = true;
        report(*e, FD_READ);
    }
    refresh(*e);
    if (received < 0)
        return fail(errorFromErrno(recvErrno));
    return received;
}

int closesocket(TSocketHandle s)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    // The descriptor is closed while the entry still exists; after the erase e points to nothing
    // and must not be used.
    closeEntryFd(*e);
    g_engine->entries.erase(s);
    return 0;
}

int shutdown(TSocketHandle s, int how)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    // Only the sending half can be closed, so the socket can still receive what the peer sends.
    if (how != SD_SEND)
        return fail(WSAEINVAL);
    if (!e->connected)
        return fail(WSAENOTCONN);
    if (::shutdown(e->fd, SHUT_WR) != 0)
        return failErrno();
    return 0;
}

int ioctlsocket(TSocketHandle s, long command, uint32_t *argument)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if ((command != FIONREAD_CMD && command != SIOCOUTQ_CMD) || !argument)
        return fail(WSAEINVAL);
    // A listening socket has no buffers; WinSock answers 0.
    int count = 0;
    const unsigned long request = command == FIONREAD_CMD ? FIONREAD : TIOCOUTQ;
    // The system is not asked for a listening socket, nor for unread bytes once readToEnd is set;
    // count then stays 0. The argument is written only on success.
    if (!e->listening && !(request == FIONREAD && e->readToEnd)
        && ::ioctl(e->fd, request, &count) != 0)
        return failErrno();
    *argument = uint32_t(count);
    return 0;
}

int setsockopt(TSocketHandle s, int level, int name, const char *value, int length)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    if (level != SOL_SOCKET_LEVEL || name != SO_LINGER_OPTION || !value
        || length != int(sizeof(Linger)))
        return fail(WSAEINVAL);
    Linger given;
    // Copied by bytes because a char buffer need not be aligned for Linger.
    std::memcpy(&given, value, sizeof given);
    // Any non-zero switch becomes 1. On with a time of 0 makes a later close reset the connection
    // instead of finishing it in order.
    const linger option {given.l_onoff ? 1 : 0, int(given.l_linger)};
    if (::setsockopt(e->fd, SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0)
        return failErrno();
    return 0;
}

int getpeername(TSocketHandle s, SockAddrIn *address, int *length)
{
    return askAddress<SockAddrIn>(s, address, length, false, ::getpeername);
}

int getpeername(TSocketHandle s, SockAddrIn6 *address, int *length)
{
    return askAddress<SockAddrIn6>(s, address, length, true, ::getpeername);
}

int getsockname(TSocketHandle s, SockAddrIn *address, int *length)
{
    return askAddress<SockAddrIn>(s, address, length, false, ::getsockname);
}

int getsockname(TSocketHandle s, SockAddrIn6 *address, int *length)
{
    return askAddress<SockAddrIn6>(s, address, length, true, ::getsockname);
}

// inet_aton also takes short and hexadecimal forms, so "1" is accepted and means the last byte is
// 1. The all-ones broadcast address equals INADDR_NONE and cannot be told from a failure.
uint32_t inet_addr(const char *text)
{
    in_addr a {};
    if (!text || ::inet_aton(text, &a) == 0)
        return INADDR_NONE;
    return a.s_addr;
}

ShortText inet_ntoa(uint32_t address)
{
    in_addr a {};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return ShortText(text);
}

bool isMappedIpv4(const uint8_t (&address)[16], uint32_t *ipv4)
{
    in6_addr a {};
    std::memcpy(&a, address, sizeof a);
    return mappedIpv4(a, ipv4);
}

// A mapped address is written in dotted form, so an IPv4 peer reads the same whichever kind of
// socket it came through.
ShortText inet_ntop6(const uint8_t (&address)[16])
{
    uint32_t ipv4 = 0;
    if (isMappedIpv4(address, &ipv4))
        return inet_ntoa(ipv4);
    in6_addr a {};
    std::memcpy(&a, address, sizeof a);
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &a, text, sizeof text);
    return ShortText(text);
}

// The caller's buffer must hold 4 bytes for IPv4 or 16 for IPv6. Malformed text gives 0 and sets
// no error.
int inet_pton(int family, const char *text, void *address)
{
    if (family != AF_INET_FAMILY && family != AF_INET6_FAMILY)
        return fail(WSAEAFNOSUPPORT);
    if (!text || !address)
        return fail(WSAEFAULT);
    return ::inet_pton(family == AF_INET6_FAMILY ? AF_INET6 : AF_INET, text, address) == 1 ? 1 : 0;
}

// With valid pointers the result is 1 for a good address, 0 for a malformed one and -1 when the
// address is good but its zone is unknown. For "::1%lo" percent is 3, the literal "::1" and the
// zone "lo". scopeId is written only after the literal has parsed.
int inet_pton6WithZone(const char *text, uint8_t (&address)[16], uint32_t *scopeId)
{
    if (!text || !scopeId)
        return fail(WSAEFAULT);
    const QByteArray whole(text);
    const qsizetype percent = whole.indexOf('%');
    const QByteArray literal = percent < 0 ? whole : whole.left(percent);
    if (::inet_pton(AF_INET6, literal.constData(), address) != 1)
        return 0;
    *scopeId = 0;
    if (percent < 0)
        return 1;
    *scopeId = NetworkInterfaces::zoneIndex(whole.mid(percent + 1));
    return *scopeId != 0 ? 1 : -1;
}

// On a little-endian machine the two bytes trade places, 0x0050 becoming 0x5000; on a big-endian
// one the value stays as it is.
uint16_t hostToNetwork16(uint16_t value)
{
    return ::htons(value);
}

uint16_t networkToHost16(uint16_t value)
{
    return ::ntohs(value);
}

} // namespace SocketsLib
