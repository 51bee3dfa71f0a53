/*
 * Makes the sockets library's asynchronous look-ups return their answers like plain calls, while
 * the event loop keeps running. Each look-up hands a starter function to RunLookup, which supplies
 * the window and the reply buffer, arms the timeout and lets WaitForLookup loop until WndProc has
 * filed the reply under its task. The answer struct is then copied out of the buffer. Handlers run
 * during the wait and may free the component, so its life is checked before it is touched again.
 * Failed address look-ups raise, while failed service look-ups give 0 or an empty text.
 */
#include "platform/AppTerminating.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockLayerState.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <cstring>
#include <vector>

namespace {

constexpr int ReplyBufferSize = 1024;

} // namespace

int TSockCtrl::WaitForLookup(TTaskHandle TaskHandle)
{
    SockLayer::state().beginWait();
    m_lookupReply = TLookupReply {};
    // A timeout that ran out before and was not armed again does not count.
    if (!m_armed)
        m_timedOut = false;
    // The entry must exist before messages are delivered, because recordLookupReply fills only
    // entries it finds. Keying by task keeps nested waits from taking each other's replies.
    m_repliesByTask[TaskHandle] = TLookupReply {};
    const TLifeWatch life = watch();
    bool replied = false;
    for (;;) {
        // An answer known at once (a cached name) is waiting already.
        DeliverPostedMessages();
        if (!alive(life))
            break;
        replied = m_repliesByTask[TaskHandle].TaskHandle == TaskHandle;
        if (replied || m_timedOut || AppTerminating::isTerminating())
            break;
        // Sleeps until the next event: a wait costs no processor time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!alive(life))
            break;
    }
    // Comes before the life check, so the wait depth falls even when the component is gone;
    // otherwise socket reports would stay held back.
    SockLayer::state().endWait(life, this);
    if (!alive(life))
        return SocketsLib::WSAEINTR;
    // Read out and erased on a timeout too, so a reply that comes late finds no entry to fill.
    const TLookupReply reply = m_repliesByTask[TaskHandle];
    m_repliesByTask.erase(TaskHandle);
    if (!replied) {
        m_lookupReply.Error
            = m_timedOut ? int16_t(SocketsLib::WSAETIMEDOUT) : int16_t(SocketsLib::WSAEINTR);
        return m_lookupReply.Error;
    }
    m_lookupReply = reply;
    return reply.Error;
}

int TSockCtrl::RunLookup(
    const TLookupStart &Start, int StartOperation, int LostOperation, std::vector<char> &Reply)
{
    // Sized before the request starts, since the library keeps the pointer; Reply must not be
    // resized until the request has ended.
    Reply.assign(ReplyBufferSize, 0);
    const TLifeWatch life = watch();
    TTaskHandle task = 0;
    StartTimer();
    // The request is cancelled before the caller's buffer goes, so a late
    // answer never writes into released memory.
    const auto release = qScopeGuard([&] {
        // When CheckAsync throws, task is still 0 and there is nothing to cancel.
        if (task)
            SocketsLib::WSACancelAsyncRequest(task);
        if (alive(life))
            StopTimer();
    });
    task = CheckAsync(Start(WindowHandle(), Reply.data(), int(Reply.size())), StartOperation);
    const int error = WaitForLookup(task);
    if (!alive(life))
        RaiseSockError(SocketsLib::WSAEINTR, LostOperation);
    return error;
}

uint32_t TSockCtrl::LookupHost(const ShortText &Name)
{
    // This local copy outlives RunLookup, so the pointer from constData stays valid for the whole
    // request.
    const QByteArray name = Name.bytes();
    std::vector<char> reply;
    const int error = RunLookup(
        [&](TWindowHandle window, char *buffer, int length) {
            return SocketsLib::WSAAsyncGetHostByName(
                window, WM_LOOKUPDONE, name.constData(), buffer, length);
        },
        SockOp::GetHostByName, SockOp::FindingAddress, reply);
    if (error != 0)
        RaiseSockError(error, SockOp::FindingAddress);
    SocketsLib::HostEnt host;
    std::memcpy(&host, reply.data(), sizeof host);
    if (host.h_count < 1)
        RaiseSockError(SocketsLib::WSANO_DATA, SockOp::FindingAddress);
    return host.h_addr_list[0];
}

std::vector<SocketsLib::HostAddress> TSockCtrl::LookupHostAddresses(
    const ShortText &Name, int Family)
{
    const QByteArray name = Name.bytes();
    std::vector<char> reply;
    const int error = RunLookup(
        [&](TWindowHandle window, char *buffer, int length) {
            return SocketsLib::WSAAsyncGetAddrInfo(
                window, WM_LOOKUPDONE, name.constData(), Family, buffer, length);
        },
        SockOp::GetHostByName, SockOp::FindingAddress, reply);
    if (error != 0)
        RaiseSockError(error, SockOp::FindingAddress);
    SocketsLib::AddrInfoEnt info;
    std::memcpy(&info, reply.data(), sizeof info);
    // A list that is returned has at least one address; Connect relies on this when it takes the
    // first.
    if (info.count < 1)
        RaiseSockError(SocketsLib::WSANO_DATA, SockOp::FindingAddress);
    return std::vector<SocketsLib::HostAddress>(info.addresses, info.addresses + info.count);
}

uint16_t TSockCtrl::LookupService(const ShortText &Name)
{
    const QByteArray name = Name.bytes();
    std::vector<char> reply;
    const int error = RunLookup(
        [&](TWindowHandle window, char *buffer, int length) {
            return SocketsLib::WSAAsyncGetServByName(
                window, WM_LOOKUPDONE, name.constData(), "tcp", buffer, length);
        },
        SockOp::GetServByName, SockOp::GetServByName, reply);
    if (error != 0)
        return 0;
    SocketsLib::ServEnt service;
    std::memcpy(&service, reply.data(), sizeof service);
    // The port arrives in network order: 80 is stored as bytes 0x00 0x50, which a little-endian
    // machine reads as 20480 until converted.
    return SocketsLib::networkToHost16(service.s_port);
}

ShortText TSockCtrl::LookupPortName(uint16_t Port)
{
    std::vector<char> reply;
    const int error = RunLookup(
        [&](TWindowHandle window, char *buffer, int length) {
            return SocketsLib::WSAAsyncGetServByPort(
                window, WM_LOOKUPDONE, SocketsLib::hostToNetwork16(Port), "tcp", buffer, length);
        },
        SockOp::GetServByPort, SockOp::GetServByPort, reply);
    if (error != 0)
        return ShortText();
    SocketsLib::ServEnt service;
    std::memcpy(&service, reply.data(), sizeof service);
    return ShortText(service.s_name);
}
