/*
 * Answers two questions about addresses from the system's current interface data, keeping nothing
 * between calls.
 */
#include "platform/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <memory>

namespace NetworkInterfaces {

uint32_t zoneIndex(const QByteArray &zone)
{
    // if_nametoindex stops at the first zero byte, so text after one would go unnoticed.
    if (zone.isEmpty() || zone.contains('\0'))
        return 0;
    uint32_t number = 0;
    const char *end = zone.constData() + zone.size();
    const auto parsed = std::from_chars(zone.constData(), end, number);
    // Only text that is a number to its end is treated as an index, and it must belong to an
    // existing interface. "2x", or a number too large for 32 bits, is looked up as a name.
    if (parsed.ec == std::errc() && parsed.ptr == end) {
        char name[IF_NAMESIZE] = {};
        return number != 0 && ::if_indextoname(number, name) ? number : 0;
    }
    return ::if_nametoindex(zone.constData());
}

bool isLocalNetworkBroadcast(uint32_t address)
{
    ifaddrs *found = nullptr;
    if (::getifaddrs(&found) != 0)
        return false;
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs *)> list(found, ::freeifaddrs);
    for (const ifaddrs *entry = found; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !entry->ifa_netmask || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const uint32_t local
            = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr;
        const uint32_t mask
            = reinterpret_cast<const sockaddr_in *>(entry->ifa_netmask)->sin_addr.s_addr;
        // A /31 or /32 network has no broadcast address (RFC 3021).
        if (ntohl(mask) >= 0xFFFFFFFEu)
            continue;
        if (address == (local | ~mask))
            return true;
    }
    return false;
}

} // namespace NetworkInterfaces
