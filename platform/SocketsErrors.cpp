/*
 * Translates errno values and getaddrinfo results into the WinSock numbers callers of the library
 * expect. Both functions are plain switches without state; zero stays zero, and a resolver failure
 * blamed on the system goes on through the errno table.
 */
#include "platform/SocketsLib.h"

#include <cerrno>
#include <netdb.h>

namespace SocketsLib {

int errorFromErrno(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    // A non-blocking connect under way gives EINPROGRESS, which WinSock callers know as "would
    // block" (10035), not as WSAEINPROGRESS.
    case EAGAIN:
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case EPIPE:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    case EAFNOSUPPORT:
        return 10047;
    case EPROTONOSUPPORT:
        return 10043;
    case EOPNOTSUPP:
        return 10045;
    case EMSGSIZE:
        return 10040;
    case EDESTADDRREQ:
        return 10039;
    case ENAMETOOLONG:
        return 10063;
    default:
        // Outside WinSock's numbers, so it shows as "Unknown Error n" and
        // n - 12000 is the system's errno.
        return 12000 + (error & 0xFFF);
    }
}

int errorFromResolver(int result, int savedErrno)
{
    switch (result) {
    case 0:
        return 0;
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
    case EAI_MEMORY:
        return WSAENOBUFS;
    case EAI_SYSTEM:
        // savedErrno must be taken right after the resolver call, before errno changes. Zero there
        // would translate to success, so it becomes WSANO_RECOVERY instead.
        return savedErrno ? errorFromErrno(savedErrno) : WSANO_RECOVERY;
    default:
        return WSANO_RECOVERY;
    }
}

} // namespace SocketsLib
