#include "sockets/SockTypes.h"

const char *SockInfoName(TSockInfo code)
{
    switch (code) {
    case siCreated:
        return "siCreated";
    case siConnecting:
        return "siConnecting";
    case siConnected:
        return "siConnected";
    case siListening:
        return "siListening";
    case siReceiving:
        return "siReceiving";
    case siSending:
        return "siSending";
    case siClosed:
        return "siClosed";
    case siTimedOut:
        return "siTimedOut";
    case siAccepted:
        return "siAccepted";
    case siUnknownSocket:
        return "siUnknownSocket";
    }
    return "";
}

uint16_t AsyncOptionsMask(TAsyncOptions options)
{
    uint16_t mask = 0;
    if (options.contains(csoRead))
        mask |= FD_READ;
    if (options.contains(csoWrite))
        mask |= FD_WRITE;
    if (options.contains(csoOOB))
        mask |= FD_OOB;
    return mask;
}
