#pragma once

#include "platform/ShortText.h"
#include "platform/SocketHandle.h"
#include "platform/SocketsMessages.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// The program's sockets library: the WinSock 1.1 operations the socket layer
// calls, over POSIX non-blocking sockets. Results and error numbers are
// WinSock's (10035 "would block", 11001 "host not found", ...), and each
// socket reports its readiness as posted messages to a window with WinSock's
// re-enabling rules:
//   FD_READ    when data arrives, and again after each recv that leaves data;
//   FD_WRITE   once after a connect or accept, and again only after a send
//              that could not take everything;
//   FD_CLOSE   once when the peer closes (a half-close counts), also while
//              unread data remains;
//   FD_ACCEPT  when a connection waits, and again after each accept (or after
//              the listening socket's notifications are asked for again);
//   FD_CONNECT once when a connect finishes, with its error.
// Everything runs on the UI thread; look-ups run on worker threads and their
// replies are posted back. Handles are numbered here and never reused.
namespace SocketsLib {

constexpr int SOCKET_ERROR = -1;
constexpr int AF_INET_FAMILY = 2;
constexpr int AF_INET6_FAMILY = 23;
constexpr int SOCK_STREAM_TYPE = 1;
constexpr long FIONREAD_CMD = 0x4004667F;
// Bytes sent but not yet taken by the peer (the send queue); not WinSock's.
constexpr long SIOCOUTQ_CMD = 0x40047473;
// setsockopt: SO_LINGER of level SOL_SOCKET, with WinSock's linger record.
constexpr int SOL_SOCKET_LEVEL = 0xffff;
constexpr int SO_LINGER_OPTION = 0x0080;
struct Linger
{
    uint16_t l_onoff = 0;
    uint16_t l_linger = 0;
};

constexpr uint16_t FD_READ = 1;
constexpr uint16_t FD_WRITE = 2;
constexpr uint16_t FD_OOB = 4;
constexpr uint16_t FD_ACCEPT = 8;
constexpr uint16_t FD_CONNECT = 16;
constexpr uint16_t FD_CLOSE = 32;

// WinSock error numbers this module hands out.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// An IPv4 socket address, 16 bytes: family, port and address in network order.
struct SockAddrIn
{
    int16_t sin_family = AF_INET_FAMILY;
    uint16_t sin_port = 0;
    uint32_t sin_addr = 0;
    char sin_zero[8] = {};
};
static_assert(sizeof(SockAddrIn) == 16);

// An IPv6 socket address, 28 bytes in WinSock's layout: family 23, port in
// network order, flow information, the 16 address bytes, the scope.
struct SockAddrIn6
{
    int16_t sin6_family = AF_INET6_FAMILY;
    uint16_t sin6_port = 0;
    uint32_t sin6_flowinfo = 0;
    uint8_t sin6_addr[16] = {};
    uint32_t sin6_scope_id = 0;
};
static_assert(sizeof(SockAddrIn6) == 28);

struct WSAData
{
    uint16_t wVersion = 0;
    uint16_t wHighVersion = 0;
    char szDescription[257] = {};
};

// Look-up replies as they are copied into the caller's reply buffer.
struct HostEnt
{
    char h_name[256] = {};
    int16_t h_addrtype = AF_INET_FAMILY;
    int16_t h_length = 4;
    int16_t h_count = 0;
    uint32_t h_addr_list[16] = {}; // network order
};
struct ServEnt
{
    char s_name[256] = {};
    char s_proto[16] = {};
    uint16_t s_port = 0; // network order
};
// One address of a host: family 2 (the first 4 bytes, network order) or 23.
struct HostAddress
{
    int16_t family = AF_INET_FAMILY;
    uint8_t bytes[16] = {};
};
// The reply of WSAAsyncGetAddrInfo: every address of a name, of both families
// or of one, in the order the resolver prefers them.
struct AddrInfoEnt
{
    char name[256] = {};
    int16_t count = 0;
    HostAddress addresses[16];
};
static_assert(sizeof(HostEnt) <= 1024 && sizeof(ServEnt) <= 1024);
static_assert(sizeof(AddrInfoEnt) <= 1024);

// A look-up task; 0 means the request could not start.
using TTaskHandle = int;

int WSAStartup(uint16_t version, WSAData *data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// family 2 or 23. A socket takes only addresses of its own family: any other
// fails with 10047 (a peer or local address asked for into the other
// family's record fails with 10014, as a record too small would).
TSocketHandle socket(int family, int type, int protocol);
int bind(TSocketHandle s, const SockAddrIn *address, int length);
// An IPv6 socket bound to the any-address (::) accepts IPv4 clients too.
int bind(TSocketHandle s, const SockAddrIn6 *address, int length);
int connect(TSocketHandle s, const SockAddrIn *address, int length);
int connect(TSocketHandle s, const SockAddrIn6 *address, int length);
int listen(TSocketHandle s, int backlog);
// Takes a descriptor that already listens (a stream socket of the family,
// made non-blocking, from the service manager) as a listening socket's
// handle; it is closed with the handle.
TSocketHandle adoptListening(int descriptor, bool ipv6);
// On an IPv6 listening socket, a client that came over IPv4 is an IPv4
// connection like any other: the IPv4 record takes its address, and its
// socket answers getpeername with IPv4 records. Other IPv6 clients need the
// IPv6 record (the IPv4 one fails with 10014 and the client is not taken).
TSocketHandle accept(TSocketHandle s, SockAddrIn *address, int *length);
TSocketHandle accept(TSocketHandle s, SockAddrIn6 *address, int *length);
int send(TSocketHandle s, const char *buffer, int length, int flags);
int recv(TSocketHandle s, char *buffer, int length, int flags);
int closesocket(TSocketHandle s);
// Only SD_SEND (1): the peer reads the end of the stream after what was sent,
// and the socket goes on receiving until it is closed.
constexpr int SD_SEND = 1;
int shutdown(TSocketHandle s, int how);
int ioctlsocket(TSocketHandle s, long command, uint32_t *argument);
// Only SO_LINGER: on with 0 seconds makes closesocket reset the connection.
int setsockopt(TSocketHandle s, int level, int name, const char *value, int length);
int getpeername(TSocketHandle s, SockAddrIn *address, int *length);
int getpeername(TSocketHandle s, SockAddrIn6 *address, int *length);
int getsockname(TSocketHandle s, SockAddrIn *address, int *length);
int getsockname(TSocketHandle s, SockAddrIn6 *address, int *length);

uint32_t inet_addr(const char *text);
ShortText inet_ntoa(uint32_t address);
// An IPv6 address as text (::1, 2001:db8::5); an IPv4-mapped one as IPv4 text.
ShortText inet_ntop6(const uint8_t (&address)[16]);
// True when an IPv6 address is an IPv4 address in IPv6 form (::ffff:a.b.c.d);
// ipv4 then gets it in network order.
bool isMappedIpv4(const uint8_t (&address)[16], uint32_t *ipv4 = nullptr);
// An address literal of family 2 (4 bytes) or 23 (16 bytes) into address,
// network order: 1 when text is one, 0 when not, -1 with 10047 for any other
// family.
int inet_pton(int family, const char *text, void *address);
// An IPv6 address literal with an optional zone after "%" (fe80::1%eth0, or
// the interface's number: fe80::1%2): 1 with the address and the zone's
// interface index (0 without a zone), 0 when the text before the "%" is no
// IPv6 address, -1 when the zone names no interface of this machine.
int inet_pton6WithZone(const char *text, uint8_t (&address)[16], uint32_t *scopeId);
uint16_t hostToNetwork16(uint16_t value);
uint16_t networkToHost16(uint16_t value);

int WSAAsyncSelect(TSocketHandle s, TWindowHandle window, unsigned msg, long events);

// Each posts msg to window once: word parameter = the task handle, long
// parameter = reply length (low word) and error (high word). The reply is
// written into buffer on the UI thread just before the post, and only while the
// task is still wanted: WSACancelAsyncRequest (or a destroyed window) makes
// sure a late answer never touches a buffer its caller has released.
TTaskHandle WSAAsyncGetHostByName(
    TWindowHandle window, unsigned msg, const char *name, char *buffer, int bufferLength);
// address: 4 bytes of type 2, or 16 bytes of type 23.
TTaskHandle WSAAsyncGetHostByAddr(TWindowHandle window, unsigned msg, const char *address,
    int length, int type, char *buffer, int bufferLength);
// Every address of a name into an AddrInfoEnt: family 0 asks for both
// families, 2 or 23 for one. Errors as for WSAAsyncGetHostByName.
TTaskHandle WSAAsyncGetAddrInfo(TWindowHandle window, unsigned msg, const char *name, int family,
    char *buffer, int bufferLength);
TTaskHandle WSAAsyncGetServByName(TWindowHandle window, unsigned msg, const char *name,
    const char *protocol, char *buffer, int bufferLength);
TTaskHandle WSAAsyncGetServByPort(TWindowHandle window, unsigned msg, int port,
    const char *protocol, char *buffer, int bufferLength);
int WSACancelAsyncRequest(TTaskHandle task);

// The WinSock number for a system errno / a resolver (getaddrinfo) result.
int errorFromErrno(int error);
int errorFromResolver(int result, int savedErrno);

// Open handles and file descriptors in use, for tests and benchmarks.
int openSocketCount();

// A reverse look-up (WSAAsyncGetHostByAddr) ends with 11002 after this at the
// latest: a server logs every peer, and a dead resolver must not hold a
// connection for long. For an IPv4 address its answer, a failure too, is kept
// for a while, and while one look-up of that address runs, later ones for it
// wait for the same answer instead of starting another; an IPv6 address is
// looked up afresh each time.
constexpr std::chrono::milliseconds ReverseLookupDeadline {2000};

// Hooks for tests: a look-up that has had no answer after the deadline ends
// with 11002; a replacement host or address resolver (run on the worker
// thread) returns a WinSock error and fills the address in network order, or
// the name; a forced start-up error.
void setLookupDeadline(std::chrono::milliseconds deadline);
using HostResolver = std::function<int(const QByteArray &name, uint32_t *address)>;
void setHostResolverForTesting(HostResolver resolver);
using AddressResolver = std::function<int(uint32_t address, QByteArray *name)>;
void setAddressResolverForTesting(AddressResolver resolver);
// The same for WSAAsyncGetAddrInfo: the addresses of both families in the
// order a resolver would give them (the family asked for is applied after).
// Without one, WSAAsyncGetAddrInfo asks the host resolver above for IPv4 when
// that is set, else the system.
using AddressListResolver
    = std::function<int(const QByteArray &name, std::vector<HostAddress> *addresses)>;
void setAddressListResolverForTesting(AddressListResolver resolver);
void failNextStartupForTesting(int error);

} // namespace SocketsLib
