#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>

// The stand-in for a hidden notification window: any QObject on the UI thread.
// A "posted message" waits in one queue of the layer's own and is delivered
// as a SocketsMessageEvent, in the order of posting: after each pass over the
// sockets' readiness, and by a zero-time timer of the event loop for what is
// posted anywhere else. Posting never has to wake the event loop up: Qt's own
// posted events would, with a system call or two per message.
using TWindowHandle = QObject *;

struct TMessage
{
    unsigned Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// The long parameter of a socket event: event bit in the low word, error in the high word.
constexpr intptr_t MakeLParam(uint16_t low, uint16_t high)
{
    return intptr_t(uint32_t(low) | (uint32_t(high) << 16));
}
constexpr uint16_t LowWord(intptr_t value)
{
    return uint16_t(uintptr_t(value) & 0xFFFFu);
}
constexpr uint16_t HighWord(intptr_t value)
{
    return uint16_t((uintptr_t(value) >> 16) & 0xFFFFu);
}

class SocketsMessageEvent : public QEvent
{
public:
    explicit SocketsMessageEvent(const TMessage &message)
        : QEvent(eventType())
        , m_message(message)
    { }

    static QEvent::Type eventType();
    const TMessage &message() const { return m_message; }

private:
    TMessage m_message;
};

// Queues a message for window; a null window is ignored. UI thread only.
void PostMessage(TWindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam);

// Delivers every message waiting, oldest first, also those that the handlers
// post meanwhile. A handler may run an event loop of its own: the rest are
// then delivered there.
void DeliverPostedMessages();
