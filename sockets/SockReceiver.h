#pragma once

#include "platform/ShortText.h"
#include "platform/SocketsLib.h"
#include "platform/SocketsMessages.h"
#include "sockets/SockLife.h"
#include "sockets/SockTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

using TTaskHandle = SocketsLib::TTaskHandle;

// What a socket object needs from the component that made it: where its
// notifications go, its events, its look-ups and its timeout. TSockCtrl is the
// one implementation; TSocket knows its owner only through this.
class TSockReceiver
{
public:
    virtual ~TSockReceiver() = default;

    // The hidden window the socket's notifications are posted to.
    virtual TWindowHandle WindowHandle() const = 0;
    virtual void DoInfo(TSocket *Socket, TSockInfo Code) = 0;
    virtual void DoRead(TSocket *Socket) = 0;

    // Wait-here look-ups, which run the event loop; see TSockCtrl.
    virtual uint32_t LookupHost(const ShortText &Name) = 0;
    virtual std::vector<SocketsLib::HostAddress> LookupHostAddresses(
        const ShortText &Name, int Family)
        = 0;
    // The address family a host name is connected over (0: any, 2, 23).
    virtual int ConnectFamily() const = 0;
    virtual uint16_t LookupService(const ShortText &Name) = 0;
    using TLookupStart = std::function<TTaskHandle(TWindowHandle Window, char *Buffer, int Length)>;
    virtual int RunLookup(
        const TLookupStart &Start, int StartOperation, int LostOperation, std::vector<char> &Reply)
        = 0;

    // The owner's timeout, armed while a connect is pending.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;

    // Handlers may free the owner; a socket checks this before touching it again.
    virtual TLifeWatch watch() const = 0;
};
