/*
 * Answers look-ups of hosts, addresses and services with an Answer: either an error code and an
 * empty reply, or 0 and the raw bytes of a fixed-size record. Host and IPv4 address look-ups go to
 * a resolver handed in by the caller where one applies, and otherwise to the system. resolveHost
 * repacks the record that resolveHostAddresses returns, so both share its filtering and its
 * errors. No state is kept between calls.
 */
#include "platform/SocketsResolvers.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <netdb.h>
#include <netinet/in.h>

namespace SocketsLib::detail {

namespace {

// Copies the object's memory as it stands, so T must be trivially copyable; resolveHost reads such
// a record back with memcpy.
template<typename T> QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Cuts a name that is too long and still ends it with NUL: a target of 8 keeps 7 characters. size
// must be at least 1, or size - 1 wraps around.
void copyName(char *target, size_t size, const char *name)
{
    const size_t length = ::strnlen(name, size - 1);
    std::memcpy(target, name, length);
    target[length] = '\0';
}

// Names under .invalid never exist; no resolver is asked about them.
bool isInvalidName(QByteArray name)
{
    if (name.endsWith('.'))
        name.chop(1);
    const QByteArrayView suffix = ".invalid";
    // The bare name "invalid" matches as well; "notinvalid" does not, because the longer suffix
    // starts with the dot.
    return equalsIgnoringAsciiCase(name, suffix.sliced(1))
        || (name.size() >= suffix.size()
            && equalsIgnoringAsciiCase(QByteArrayView(name).last(suffix.size()), suffix));
}

// The strings of found live in the caller's scratch buffer, so they are copied here before that
// goes out of scope.
Answer serviceAnswer(const servent *found)
{
    if (!found)
        return Answer {WSANO_DATA, {}};
    ServEnt service;
    copyName(service.s_name, sizeof service.s_name, found->s_name);
    copyName(service.s_proto, sizeof service.s_proto, found->s_proto);
    service.s_port = uint16_t(found->s_port);
    return Answer {0, bytesOf(service)};
}

// A host record of one name; the address list is the caller's.
Answer hostAnswer(const char *name, HostEnt host)
{
    copyName(host.h_name, sizeof host.h_name, name);
    return Answer {0, bytesOf(host)};
}

// The name the system's resolver has for an address, as a host record.
template<typename SystemAddress> Answer systemReverseLookup(const SystemAddress &sa, HostEnt host)
{
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name an error; otherwise its digits would come back
    // as the name.
    const int result = ::getnameinfo(reinterpret_cast<const sockaddr *>(&sa), sizeof sa, name,
        sizeof name, nullptr, 0, NI_NAMEREQD);
    if (result != 0)
        return Answer {errorFromResolver(result, errno), {}};
    return hostAnswer(name, host);
}

} // namespace

Answer resolveAddress(uint32_t address, const AddressResolver &resolver)
{
    HostEnt host;
    host.h_addr_list[0] = address;
    host.h_count = 1;
    if (resolver) {
        QByteArray found;
        const int error = resolver(address, &found);
        if (error)
            return Answer {error, {}};
        return hostAnswer(found.constData(), host);
    }
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    return systemReverseLookup(sa, host);
}

namespace {

// Keeps the order of arrival and silently drops another family, a duplicate, or whatever comes
// after the record is full.
void addAddress(AddrInfoEnt &info, const HostAddress &address, int family)
{
    if (family != 0 && address.family != family)
        return;
    if (info.count >= int16_t(std::size(info.addresses)))
        return;
    const auto same = [&](const HostAddress &a) {
        return a.family == address.family && std::memcmp(a.bytes, address.bytes, 16) == 0;
    };
    if (std::none_of(info.addresses, info.addresses + info.count, same))
        info.addresses[info.count++] = address;
}

HostAddress fromAddrInfo(const addrinfo &a)
{
    HostAddress address;
    if (a.ai_family == AF_INET6) {
        address.family = AF_INET6_FAMILY;
        std::memcpy(
            address.bytes, &reinterpret_cast<const sockaddr_in6 *>(a.ai_addr)->sin6_addr, 16);
    } else {
        std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in *>(a.ai_addr)->sin_addr, 4);
    }
    return address;
}

} // namespace

Answer resolveHostAddresses(const QByteArray &name, int family,
    const AddressListResolver &listResolver, const HostResolver &hostResolver)
{
    AddrInfoEnt info;
    copyName(info.name, sizeof info.name, name.constData());
    if (name.isEmpty() || isInvalidName(name))
        return Answer {WSAHOST_NOT_FOUND, {}};
    // A host resolver gives IPv4 only, so a request for IPv6 alone passes it by; a list resolver
    // takes precedence over it.
    if (listResolver || (hostResolver && family != AF_INET6_FAMILY)) {
        std::vector<HostAddress> found;
        int error = 0;
        if (listResolver) {
            error = listResolver(name, &found);
        } else {
            HostAddress address;
            uint32_t ipv4 = 0;
            error = hostResolver(name, &ipv4);
            std::memcpy(address.bytes, &ipv4, 4);
            found.push_back(address);
        }
        if (error)
            return Answer {error, {}};
        for (const HostAddress &address : found)
            addAddress(info, address, family);
        // An IPv6-only list asked for IPv4 leaves count at 0 and ends as not found, whereas the
        // system path below reports WSANO_DATA.
        return info.count ? Answer {0, bytesOf(info)} : Answer {WSAHOST_NOT_FOUND, {}};
    }
    addrinfo hints {};
    hints.ai_family = family == AF_INET_FAMILY ? AF_INET
        : family == AF_INET6_FAMILY            ? AF_INET6
                                               : AF_UNSPEC;
    // Without a socket type getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *list = nullptr;
    const int result = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (result != 0)
        return Answer {errorFromResolver(result, errno), {}};
    // Only the first entry carries the canonical name; without one the name asked for stays in the
    // record.
    if (list && list->ai_canonname)
        copyName(info.name, sizeof info.name, list->ai_canonname);
    for (addrinfo *a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET || a->ai_family == AF_INET6)
            addAddress(info, fromAddrInfo(*a), family);
    }
    ::freeaddrinfo(list);
    return info.count ? Answer {0, bytesOf(info)} : Answer {WSANO_DATA, {}};
}

// The IPv4 look-up is the look-up of both families held to IPv4, in the
// older record.
Answer resolveHost(const QByteArray &name, const HostResolver &resolver)
{
    const Answer found = resolveHostAddresses(name, AF_INET_FAMILY, {}, resolver);
    if (found.error)
        return Answer {found.error, {}};
    AddrInfoEnt info;
    std::memcpy(&info, found.reply.constData(), sizeof info);
    HostEnt host;
    // The look-up was held to IPv4, so the first 4 bytes are the whole address.
    for (int i = 0; i < info.count; ++i)
        std::memcpy(&host.h_addr_list[host.h_count++], info.addresses[i].bytes, 4);
    return hostAnswer(info.name, host);
}

Answer resolveAddress6(const uint8_t (&address)[16])
{
    sockaddr_in6 sa {};
    sa.sin6_family = AF_INET6;
    std::memcpy(&sa.sin6_addr, address, 16);
    HostEnt host;
    // The reply tells the family and length but not the address itself, as h_addr_list is left
    // untouched.
    host.h_addrtype = AF_INET6_FAMILY;
    host.h_length = 16;
    return systemReverseLookup(sa, host);
}

Answer resolveServiceName(const QByteArray &name, const QByteArray &protocol)
{
    servent entry {};
    servent *found = nullptr;
    char scratch[1024];
    ::getservbyname_r(
        name.constData(), protocol.constData(), &entry, scratch, sizeof scratch, &found);
    return serviceAnswer(found);
}

// The port is handed on unconverted, so it must come in network byte order, as getservbyport_r
// expects.
Answer resolveServicePort(int port, const QByteArray &protocol)
{
    servent entry {};
    servent *found = nullptr;
    char scratch[1024];
    ::getservbyport_r(port, protocol.constData(), &entry, scratch, sizeof scratch, &found);
    return serviceAnswer(found);
}

} // namespace SocketsLib::detail
