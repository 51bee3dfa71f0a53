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
Answer resolveServiceName(const QByteArray &name, const QByteArray &protocol);
Answer resolveServicePort(int port, const QByteArray &protocol);

} // namespace SocketsLib::detail
