#include "platform/AppTerminating.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockRegistry.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <cstring>
#include <vector>

namespace {

constexpr int ReplyBufferSize = 1024;

void endWait(const TLifeWatch &life, TSockCtrl *self)
{
    if (--SockLayer::WaitDepth > 0)
        return;
    SockLayer::WaitDepth = 0;
    TSockCtrl *target = alive(life) ? self : SockRegistry::any();
    if (target)
        PostMessage(target->WindowHandle(), WM_DRAINQUEUE, 0, 0);
}

} // namespace

int TSockCtrl::WaitForLookup(TTaskHandle TaskHandle)
{
    ++SockLayer::WaitDepth;
    m_lookupReply = TLookupReply {};
    // A timeout that ran out before and was not armed again does not count.
    if (!m_armed)
        m_timedOut = false;
    m_repliesByTask[TaskHandle] = TLookupReply {};
    const TLifeWatch life = watch();
    bool replied = false;
    for (;;) {
        replied = m_repliesByTask[TaskHandle].TaskHandle == TaskHandle;
        if (replied || m_timedOut || AppTerminating::isTerminating())
            break;
        // Sleeps until the next event: a wait costs no processor time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!alive(life))
            break;
    }
    endWait(life, this);
    if (!alive(life))
        return SocketsLib::WSAEINTR;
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

uint32_t TSockCtrl::LookupHost(const ShortText &Name)
{
    std::vector<char> buffer(ReplyBufferSize);
    const QByteArray name = Name.bytes();
    const TLifeWatch life = watch();
    TTaskHandle task = 0;
    StartTimer();
    // The request is cancelled before the buffer goes, so a late answer
    // never writes into released memory.
    const auto release = qScopeGuard([&] {
        if (task)
            SocketsLib::WSACancelAsyncRequest(task);
        if (alive(life))
            StopTimer();
    });
    task = CheckAsync(SocketsLib::WSAAsyncGetHostByName(WindowHandle(), WM_LOOKUPDONE,
                          name.constData(), buffer.data(), ReplyBufferSize),
        SockOp::GetHostByName);
    const int error = WaitForLookup(task);
    if (!alive(life))
        RaiseSockError(SocketsLib::WSAEINTR, SockOp::FindingAddress);
    if (error != 0)
        RaiseSockError(error, SockOp::FindingAddress);
    SocketsLib::HostEnt host;
    std::memcpy(&host, buffer.data(), sizeof host);
    if (host.h_count < 1)
        RaiseSockError(SocketsLib::WSANO_DATA, SockOp::FindingAddress);
    return host.h_addr_list[0];
}

uint16_t TSockCtrl::LookupService(const ShortText &Name)
{
    std::vector<char> buffer(ReplyBufferSize);
    const QByteArray name = Name.bytes();
    const TLifeWatch life = watch();
    TTaskHandle task = 0;
    StartTimer();
    const auto release = qScopeGuard([&] {
        if (task)
            SocketsLib::WSACancelAsyncRequest(task);
        if (alive(life))
            StopTimer();
    });
    task = CheckAsync(SocketsLib::WSAAsyncGetServByName(WindowHandle(), WM_LOOKUPDONE,
                          name.constData(), "tcp", buffer.data(), ReplyBufferSize),
        SockOp::GetServByName);
    const int error = WaitForLookup(task);
    if (!alive(life))
        RaiseSockError(SocketsLib::WSAEINTR, SockOp::GetServByName);
    if (error != 0)
        return 0;
    SocketsLib::ServEnt service;
    std::memcpy(&service, buffer.data(), sizeof service);
    return SocketsLib::networkToHost16(service.s_port);
}

ShortText TSockCtrl::LookupPortName(uint16_t Port)
{
    std::vector<char> buffer(ReplyBufferSize);
    const TLifeWatch life = watch();
    TTaskHandle task = 0;
    StartTimer();
    const auto release = qScopeGuard([&] {
        if (task)
            SocketsLib::WSACancelAsyncRequest(task);
        if (alive(life))
            StopTimer();
    });
    task = CheckAsync(SocketsLib::WSAAsyncGetServByPort(WindowHandle(), WM_LOOKUPDONE,
                          SocketsLib::hostToNetwork16(Port), "tcp", buffer.data(), ReplyBufferSize),
        SockOp::GetServByPort);
    const int error = WaitForLookup(task);
    if (!alive(life))
        RaiseSockError(SocketsLib::WSAEINTR, SockOp::GetServByPort);
    if (error != 0)
        return ShortText();
    SocketsLib::ServEnt service;
    std::memcpy(&service, buffer.data(), sizeof service);
    return ShortText(service.s_name);
}
