#pragma once

#include "platform/SocketsLib.h"

#include <QByteArray>

#include <cstdint>

// The look-ups themselves, as they run on the worker threads: each asks the
// system's resolver and returns the reply as it is copied to the caller.
namespace SocketsLib::detail {

struct Answer
{
    int error = 0;
    QByteArray reply;
};

Answer resolveHost(const QByteArray &name, const HostResolver &resolver);
Answer resolveAddress(uint32_t address, const AddressResolver &resolver);
Answer resolveAddress6(const uint8_t (&address)[16]);
// family 0, 2 or 23; the test resolvers as SocketsLib's hooks describe them.
Answer resolveHostAddresses(const QByteArray &name, int family,
    const AddressListResolver &listResolver, const HostResolver &hostResolver);
Answer resolveServiceName(const QByteArray &name, const QByteArray &protocol);
Answer resolveServicePort(int port, const QByteArray &protocol);

} // namespace SocketsLib::detail
