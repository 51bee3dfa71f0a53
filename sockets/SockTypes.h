#pragma once

#include "platform/SocketsLib.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QObject;
class TSocket;
class TSockCtrl;

// Event bits of a socket notification (low word of its long parameter).
using SocketsLib::FD_ACCEPT;
using SocketsLib::FD_CLOSE;
using SocketsLib::FD_CONNECT;
using SocketsLib::FD_OOB;
using SocketsLib::FD_READ;
using SocketsLib::FD_WRITE;

// Notifications posted to a component's hidden window (user-message base 1024).
constexpr unsigned WM_USER_BASE = 1024;
constexpr unsigned WM_SOCKETEVENT = WM_USER_BASE + 1111;
constexpr unsigned WM_SOCKETCLOSED = WM_USER_BASE + 1112;
constexpr unsigned WM_ASYNCDONE = WM_USER_BASE + 1113;
constexpr unsigned WM_LOOKUPDONE = WM_USER_BASE + 1114;
constexpr unsigned WM_DRAINQUEUE = WM_USER_BASE + 1115;
static_assert(WM_SOCKETEVENT == 2135 && WM_DRAINQUEUE == 2139);

// Progress codes passed to OnInfo.
enum TSockInfo : uint8_t {
    siCreated = 1,
    siConnecting = 2,
    siConnected = 3,
    siListening = 4,
    siReceiving = 5,
    siSending = 6,
    siClosed = 7,
    siTimedOut = 8,
    siAccepted = 9,
    siUnknownSocket = 10,
};

enum TAsyncOptionsType : uint8_t { csoRead, csoWrite, csoOOB };

// A set of TAsyncOptionsType, one byte.
class TAsyncOptions
{
public:
    constexpr TAsyncOptions() = default;
    constexpr TAsyncOptions(std::initializer_list<TAsyncOptionsType> options)
    {
        for (TAsyncOptionsType o : options)
            m_bits = uint8_t(m_bits | bit(o));
    }
    constexpr bool contains(TAsyncOptionsType o) const { return m_bits & bit(o); }
    constexpr TAsyncOptions &insert(TAsyncOptionsType o)
    {
        m_bits = uint8_t(m_bits | bit(o));
        return *this;
    }
    constexpr TAsyncOptions &remove(TAsyncOptionsType o)
    {
        m_bits = uint8_t(m_bits & ~bit(o));
        return *this;
    }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr uint8_t bits() const { return m_bits; }
    friend constexpr bool operator==(TAsyncOptions, TAsyncOptions) = default;

private:
    static constexpr uint8_t bit(TAsyncOptionsType o) { return uint8_t(1u << unsigned(o)); }
    uint8_t m_bits = 0;
};
static_assert(sizeof(TAsyncOptions) == 1);

// The library's event bits for a set: csoRead FD_READ, csoWrite FD_WRITE, csoOOB FD_OOB.
uint16_t AsyncOptionsMask(TAsyncOptions options);

// One asynchronous request: task handle at byte 4, error number at byte 1030.
struct tAsyncInfo
{
    char Reserved[4] = {};
    int16_t TaskHandle = 0;
    char Buffer[1024] = {};
    int16_t Error = 0;
};
static_assert(offsetof(tAsyncInfo, TaskHandle) == 4 && offsetof(tAsyncInfo, Error) == 1030);

// Events: the sender first, then the event's own parameters.
using TSocketEvent = std::function<void(QObject *Sender, TSocket *Socket)>;
using TSockInfoEvent = std::function<void(QObject *Sender, TSockInfo icode, TSocket *Socket)>;
using TSocketAsyncEvent = std::function<void(QObject *Sender, tAsyncInfo &AsyncInfo)>;

// The class of socket object a component makes: a virtual constructor.
// TSocketClass::of<TMySocket>() makes TMySocket objects.
struct TSocketClass
{
    TSocket *(*Create)(TSockCtrl *Owner) = nullptr;

    template<typename T> static TSocketClass of()
    {
        return TSocketClass {[](TSockCtrl *owner) -> TSocket * { return new T(owner); }};
    }
};
