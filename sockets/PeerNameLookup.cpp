/*
 * Runs one reverse look-up at a time and delivers its result through the Qt event loop. The
 * library fills m_reply and posts a message; event matches it against m_task, reads the name and
 * lets finish call the handler. A reply that arrives after cancel or a restart no longer matches
 * and is dropped.
 */
#include "sockets/PeerNameLookup.h"

#include "platform/UserMessages.h"
#include "sockets/SockErrors.h"
#include "sockets/SockTypes.h"
#include "sockets/Socket.h"

#include <cstring>

PeerNameLookup::PeerNameLookup(QObject *owner)
    : QObject(owner)
{ }

PeerNameLookup::~PeerNameLookup()
{
    cancel();
}

void PeerNameLookup::start(const TSocket &Socket, Done done)
{
    cancel();
    m_done = std::move(done);
    char address[16];
    const bool ipv6 = Socket.IsIpv6();
    if (ipv6)
        std::memcpy(address, Socket.Addr6().sin6_addr, 16);
    else
        std::memcpy(address, &Socket.Addr().sin_addr, 4);
    const SocketsLib::TTaskHandle task = SocketsLib::WSAAsyncGetHostByAddr(this, WM_LOOKUPDONE,
        address, ipv6 ? 16 : 4, ipv6 ? SocketsLib::AF_INET6_FAMILY : SocketsLib::AF_INET_FAMILY,
        m_reply.data(), int(m_reply.size()));
    // The handler is let go before the raise, so a failed start keeps nothing it captured.
    if (task == 0) {
        m_done = {};
        RaiseSockError(SocketsLib::WSAGetLastError(), SockOp::GetHostByAddr);
    }
    m_task = task;
}

void PeerNameLookup::cancel()
{
    if (m_task > 0)
        SocketsLib::WSACancelAsyncRequest(m_task);
    m_task = 0;
    m_done = {};
}

bool PeerNameLookup::event(QEvent *event)
{
    if (event->type() != SocketsMessageEvent::eventType())
        return QObject::event(event);
    const TMessage &message = static_cast<SocketsMessageEvent *>(event)->message();
    // Only the reply of the look-up now running counts.
    if (message.Msg != WM_LOOKUPDONE || m_task == 0
        || SocketsLib::TTaskHandle(message.WParam) != m_task)
        return true;
    ShortText name;
    // The high word carries the error; on failure the name stays empty and the handler is still
    // called.
    if (HighWord(message.LParam) == 0) {
        // Copied out because a char buffer need not be aligned for a HostEnt.
        SocketsLib::HostEnt host;
        std::memcpy(&host, m_reply.data(), sizeof host);
        host.h_name[sizeof host.h_name - 1] = '\0';
        name = ShortText(host.h_name);
    }
    UserMessages::guarded([this, &name] { finish(name); });
    return true;
}

void PeerNameLookup::finish(const ShortText &Name)
{
    // Cleared before the handler runs, so that a start from inside it finds no look-up to cancel.
    m_task = 0;
    // Moved out first: the handler may start the next look-up on this object.
    const Done done = std::move(m_done);
    m_done = {};
    if (done)
        done(Name);
}
