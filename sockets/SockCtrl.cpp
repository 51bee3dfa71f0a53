#include "sockets/SockCtrl.h"

#include "platform/AppTerminating.h"
#include "platform/UserMessages.h"
#include "sockets/SockLayerState.h"
#include "sockets/Socket.h"

#include <algorithm>

namespace {

// A component's hidden notification window: it receives the posted messages
// and hands each to the component's WndProc, behind the exception guard.
class TSockWindow : public QObject
{
public:
    explicit TSockWindow(TSockCtrl *owner)
        : m_owner(owner)
    { }

    // Called by the owner's destruction. While a message is being handled
    // further up the stack, the window is only detached and freed later.
    void release()
    {
        m_owner = nullptr;
        if (m_dispatching > 0)
            deleteLater();
        else
            delete this;
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != SocketsMessageEvent::eventType())
            return QObject::event(event);
        TMessage message = static_cast<SocketsMessageEvent *>(event)->message();
        ++m_dispatching;
        UserMessages::guarded([&] {
            if (m_owner)
                m_owner->WndProc(message);
        });
        --m_dispatching;
        return true;
    }

private:
    TSockCtrl *m_owner;
    int m_dispatching = 0;
};

// Every window is made by a component below, so the handle is always one.
void releaseWindow(TWindowHandle window)
{
    static_cast<TSockWindow *>(window)->release();
}

} // namespace

TSockCtrl::TSockCtrl(QObject *Owner)
    : QObject(Owner)
{
    m_window = new TSockWindow(this);
    try {
        StartupWinSock();
    } catch (...) {
        releaseWindow(m_window);
        throw;
    }
    SockLayer::state().addComponent(this, m_window);
}

TSockCtrl::~TSockCtrl()
{
    m_life.end();
    StopTimer();
    m_socket.reset();
    m_asyncRequests.reset();
    // Held-back reports for this component are never delivered.
    SockLayer::state().removeComponent(this);
    releaseWindow(m_window);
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
    if (!SockLayer::state().Started()) {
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
    if (!SockLayer::state().Started()) {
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
    SockLayer::state().cancelHeldBack(this, ClosedHandle);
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

void TSockCtrl::recordLookupReply(const TMessage &Message)
{
    const TLookupReply reply {
        TTaskHandle(Message.WParam), int16_t(HighWord(Message.LParam)), LowWord(Message.LParam)};
    m_lookupReply = reply;
    auto it = m_repliesByTask.find(reply.TaskHandle);
    if (it != m_repliesByTask.end())
        it->second = reply;
}

void TSockCtrl::WndProc(TMessage &Message)
{
    // Once the program quits, only closed sockets are still released.
    if (AppTerminating::isTerminating() && Message.Msg != WM_SOCKETCLOSED)
        return;
    const TLifeWatch life = watch();
    UserMessages::guarded([&] {
        switch (Message.Msg) {
        case WM_SOCKETEVENT:
            if (SockLayer::state().mustHoldBack())
                SockLayer::state().holdBack(Message, this);
            else
                HandleSocketEvent(Message);
            break;
        case WM_SOCKETCLOSED:
            SocketClosed(
                reinterpret_cast<TSocket *>(Message.LParam), TSocketHandle(Message.WParam));
            break;
        case WM_ASYNCDONE:
            AsyncRequestDone(Message);
            break;
        case WM_LOOKUPDONE:
            recordLookupReply(Message);
            break;
        case WM_DRAINQUEUE:
            break;
        default:
            Message.Result = 0;
            break;
        }
    });
    // At most one held-back report per handled message, oldest first; outside
    // the guard above.
    if (const auto entry = SockLayer::state().takeDue(life, this); entry && entry->Target)
        entry->Target->HandleSocketEvent(entry->Message);
}
