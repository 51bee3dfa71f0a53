/*
 * Parses the text as IPv4 first and, failing that, as IPv6 with an optional zone, then hands the
 * address to the checks of its family. Every refusal leaves as an ESockError, so a normal return
 * is the only sign that the text passed. An IPv4 address in mapped IPv6 form goes through the IPv4
 * checks as well, so both spellings meet the same rules.
 */
#include "server/ListenAddress.h"

#include "platform/NetworkInterfaces.h"
#include "platform/SocketsLib.h"
#include "sockets/SockErrors.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ListenAddress {

namespace {

[[noreturn]] void refuse(const QByteArray &reason)
{
    throw ESockError(ShortText(reason));
}

// Text is shown back only once it has passed as an address: it holds address
// characters alone then.
[[noreturn]] void refuse(const QByteArray &text, const QByteArray &reason)
{
    refuse("serveraddress " + text + " " + reason);
}

// It binds, and the server would say it serves, but no client can reach it.
[[noreturn]] void refuseUnreachable(const QByteArray &text, const QByteArray &kind)
{
    refuse(text, "is a " + kind + " address, which no client can connect to");
}

// Address is in network order.
void checkIpv4(const QByteArray &text, uint32_t address)
{
    // Network order puts the first written number in bytes[0], whatever the byte order of the
    // machine.
    uint8_t bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    if ((bytes[0] & 0xF0) == 0xE0)
        refuseUnreachable(text, "multicast");
    const bool limitedBroadcast = std::all_of(
        std::begin(bytes), std::end(bytes), [](uint8_t byte) { return byte == 0xFF; });
    if (limitedBroadcast || NetworkInterfaces::isLocalNetworkBroadcast(address))
        refuseUnreachable(text, "broadcast");
    if (address == 0 && text != "0.0.0.0")
        refuse(text, "is another spelling of 0.0.0.0 (every IPv4 address); write 0.0.0.0");
}

void checkIpv6(const QByteArray &text, const uint8_t (&address)[16], uint32_t scopeId)
{
    uint32_t mapped = 0;
    if (SocketsLib::isMappedIpv4(address, &mapped))
        checkIpv4(text, mapped);
    if (address[0] == 0xFF)
        refuseUnreachable(text, "multicast");
    // Ten bits decide: febf::1 matches, as 0xBF & 0xC0 is 0x80, while fec0::1 gives 0xC0 and does
    // not.
    const bool linkLocal = address[0] == 0xFE && (address[1] & 0xC0) == 0x80;
    const bool unspecified = std::all_of(
        std::begin(address), std::end(address), [](uint8_t byte) { return byte == 0; });
    // "0::0" parses to the same sixteen zero bytes as "::", so only the text tells them apart.
    if (unspecified && text != "::")
        refuse(text, "is another spelling of :: (every address); write ::");
    if (linkLocal && scopeId == 0)
        refuse(
            text, "is a link-local address, which needs its interface after %, as in fe80::1%eth0");
    if (!linkLocal && scopeId != 0)
        refuse(text, "names an interface, which only a link-local address (fe80::/10) takes");
}

} // namespace

void check(const ShortText &Text)
{
    const QByteArray text = Text.bytes();
    if (text.isEmpty())
        return;
    // A NUL would end the text early and let trailing bytes pass unseen.
    if (text.contains('\0'))
        refuse("serveraddress is not an IPv4 or IPv6 address");
    uint32_t ipv4 = 0;
    if (SocketsLib::inet_pton(SocketsLib::AF_INET_FAMILY, text.constData(), &ipv4) == 1) {
        checkIpv4(text, ipv4);
        return;
    }
    uint8_t ipv6[16];
    uint32_t scopeId = 0;
    const int parsed = SocketsLib::inet_pton6WithZone(text.constData(), ipv6, &scopeId);
    if (parsed < 0)
        refuse("serveraddress names no network interface of this machine after %");
    if (parsed == 0)
        refuse("serveraddress is not an IPv4 or IPv6 address");
    checkIpv6(text, ipv6, scopeId);
}

} // namespace ListenAddress
