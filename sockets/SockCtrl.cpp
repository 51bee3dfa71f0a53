#include "sockets/SockCtrl.h"

#include "sockets/SockLayerState.h"
#include "sockets/SockWindow.h"
#include "sockets/Socket.h"

#include <algorithm>

TSockCtrl::TSockCtrl(QObject *Owner)
    : QObject(Owner)
{
    m_window = new TSockWindow(this);
    try {
        StartupWinSock();
    } catch (...) {
        m_window->release();
        throw;
    }
    SockLayer::state().addComponent(this);
    ++SockLayer::state().InstanceCount;
}

TSockCtrl::~TSockCtrl()
{
    m_life.end();
    StopTimer();
    m_socket.reset();
    m_asyncRequests.reset();
    // Held-back reports for this component are never delivered.
    SockLayer::TLayerState &layer = SockLayer::state();
    for (SockLayer::TDeferredEntry &entry : layer.DeferredQueue) {
        if (entry.Target == this)
            entry.Target = nullptr;
    }
    layer.removeComponent(this);
    if (--layer.InstanceCount <= 0)
        CleanupWinSock();
    m_window->release();
    m_window = nullptr;
}

TWindowHandle TSockCtrl::WindowHandle() const
{
    return m_window;
}

void TSockCtrl::setSocket(TSocket *Socket)
{
    m_socket.reset(Socket);
}

void TSockCtrl::SetHost(const ShortText &Value)
{
    m_host = Value;
    m_address = ShortText();
}

void TSockCtrl::SetAddress(const ShortText &Value)
{
    m_address = Value;
    m_host = ShortText();
}

void TSockCtrl::SetService(const ShortText &Value)
{
    m_service = Value;
    if (!SockLayer::state().Started) {
        m_port = 0;
        return;
    }
    const TLifeWatch life = watch();
    uint16_t port = 0;
    try {
        port = LookupService(Value);
    } catch (const ESockError &) {
        port = 0;
    }
    if (alive(life))
        m_port = port;
}

void TSockCtrl::SetPort(uint16_t Value)
{
    m_port = Value;
    if (!SockLayer::state().Started) {
        m_service = ShortText();
        return;
    }
    const TLifeWatch life = watch();
    ShortText service;
    try {
        service = LookupPortName(Value);
    } catch (const ESockError &) {
        service = ShortText();
    }
    if (alive(life))
        m_service = service;
}

void TSockCtrl::SetPortNumber(uint16_t Value)
{
    m_port = Value;
    m_service = ShortText();
}

void TSockCtrl::SetTimeOut(int Value)
{
    m_timeOut = int16_t(std::clamp(Value, 0, 32767));
}

TTaskHandle TSockCtrl::CheckAsync(TTaskHandle TaskHandle, int Operation)
{
    if (TaskHandle == 0)
        RaiseSockError(SocketsLib::WSAGetLastError(), Operation);
    return TaskHandle;
}

void TSockCtrl::SocketClosed(TSocket *, TSocketHandle ClosedHandle)
{
    // Only the closed socket's reports: the component's other connections
    // still need theirs, which the library never repeats.
    for (SockLayer::TDeferredEntry &entry : SockLayer::state().DeferredQueue) {
        if (entry.Target == this && entry.Message.Msg == WM_SOCKETEVENT
            && TSocketHandle(entry.Message.WParam) == ClosedHandle)
            entry.Target = nullptr;
    }
}

void TSockCtrl::AsyncRequestDone(const TMessage &Message)
{
    if (!m_asyncRequests)
        return;
    auto &list = *m_asyncRequests;
    auto it = std::find_if(list.begin(), list.end(), [&](const tAsyncInfo &info) {
        return uintptr_t(uint16_t(info.TaskHandle)) == Message.WParam;
    });
    if (it == list.end())
        return;
    StopTimer();
    it->Error = int16_t(HighWord(Message.LParam));
    const TLifeWatch life = watch();
    const TSocketAsyncEvent handler = OnAsyncComplete;
    if (handler)
        handler(this, *it);
    if (!alive(life) || !m_asyncRequests)
        return;
    auto again = std::find_if(list.begin(), list.end(), [&](const tAsyncInfo &info) {
        return uintptr_t(uint16_t(info.TaskHandle)) == Message.WParam;
    });
    if (again != list.end())
        list.erase(again);
    if (list.empty())
        m_asyncRequests.reset();
}

// Each handler is copied before the call, so a handler that replaces itself
// does not destroy the code that is running.
void TSockCtrl::DoDisconnect(TSocket *Socket)
{
    const TSocketEvent handler = OnDisconnect;
    if (handler)
        handler(this, Socket);
}

void TSockCtrl::DoInfo(TSocket *Socket, TSockInfo Code)
{
    const TSockInfoEvent handler = OnInfo;
    if (handler)
        handler(this, Code, Socket);
}

void TSockCtrl::DoRead(TSocket *Socket)
{
    const TSocketEvent handler = OnRead;
    if (handler)
        handler(this, Socket);
}

void TSockCtrl::DoWrite(TSocket *Socket)
{
    const TSocketEvent handler = OnWrite;
    if (handler)
        handler(this, Socket);
}

void TSockCtrl::DoTimeOut(TSocket *Socket)
{
    const TLifeWatch life = watch();
    const TSocketEvent handler = OnTimeOut;
    if (handler)
        handler(this, Socket);
    if (alive(life))
        m_timedOut = true;
}
