#pragma once

#include "platform/ShortText.h"

// Which serveraddress values the server listens on. A value that binds but
// that no client can reach (a multicast or broadcast address), that means
// every address in a spelling that hides it, or whose interface is missing or
// out of place is refused before the bind, so the server stays down with the
// reason instead of reporting that it serves.
namespace ListenAddress {

// Raises ESockError with the reason when Text (trimmed; empty for every
// address) is not an address to listen on: anything but an IPv4 address in
// dotted decimal, or an IPv6 address (a link-local one with its interface
// after "%": fe80::1%eth0 or fe80::1%2).
void check(const ShortText &Text);

} // namespace ListenAddress
