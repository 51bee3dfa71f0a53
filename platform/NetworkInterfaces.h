#pragma once

#include <QByteArray>

#include <cstdint>

// What the machine's network interfaces say about an address, asked at the
// moment of the question (interfaces come and go while the program runs).
namespace NetworkInterfaces {

// The index of the interface an IPv6 zone names: the interface's name
// ("eth0") or its number ("2"); 0 when the zone names no interface.
uint32_t zoneIndex(const QByteArray &zone);

// True when address (IPv4, network order) is the broadcast address of a
// network of a local interface (127.255.255.255 for 127.0.0.1/8): a socket
// can be bound to it, but no client can connect to it.
bool isLocalNetworkBroadcast(uint32_t address);

} // namespace NetworkInterfaces
