#pragma once

#include "platform/ShortText.h"
#include "platform/SocketsLib.h"
#include "platform/SocketsMessages.h"
#include "sockets/SockErrors.h"
#include "sockets/SockLife.h"
#include "sockets/SockReceiver.h"
#include "sockets/SockTypes.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

// The last look-up reply a component's window received.
struct TLookupReply
{
    TTaskHandle TaskHandle = 0;
    int16_t Error = 0;
    uint16_t Length = 0;
};

// The common base of the socket components. It holds the connection
// parameters, the events and the component's own socket object, owns a hidden
// notification window, holds socket events back while any look-up waits and
// arms the per-component timeout; what the components share is in
// SockLayer::state().
// The QObject parent is the owner that frees it.
class TSockCtrl : public QObject, public TSockReceiver
{
public:
    explicit TSockCtrl(QObject *Owner = nullptr);
    ~TSockCtrl() override;

    // Events; each is called only when assigned, by the virtual DoXxx below.
    TSockInfoEvent OnInfo;
    TSocketEvent OnDisconnect;
    TSocketEvent OnRead;
    TSocketEvent OnWrite;
    TSocketEvent OnTimeOut;
    TSocketAsyncEvent OnAsyncComplete;

    int Tag = 0;
    // The address family a host name is connected over: 0 (any of its
    // addresses, in the resolver's order), 2 (IPv4 only) or 23 (IPv6 only).
    int AddressFamily = 0;

    // Properties. Writing Host clears Address and the other way round; writing
    // Service or Port looks the other one up (running the event loop meanwhile).
    const ShortText &Host() const { return m_host; }
    void SetHost(const ShortText &Value);
    const ShortText &Address() const { return m_address; }
    void SetAddress(const ShortText &Value);
    const ShortText &Service() const { return m_service; }
    void SetService(const ShortText &Value);
    uint16_t Port() const { return m_port; }
    void SetPort(uint16_t Value);
    // Port alone, Service emptied, without the service name's look-up: for
    // callers that must not run the event loop in between (the self-check's
    // probes from a window's button).
    void SetPortNumber(uint16_t Value);
    int16_t TimeOut() const { return m_timeOut; }
    // Seconds; negative values store 0, values above 32767 store 32767.
    void SetTimeOut(int Value);

    TSocket *Socket() const { return m_socket.get(); }
    TWindowHandle WindowHandle() const override;
    bool TimedOut() const { return m_timedOut; }
    bool Armed() const { return m_armed; }
    int16_t RemainingSeconds() const { return m_remainingSeconds; }
    const TLookupReply &LookupReply() const { return m_lookupReply; }
    std::vector<tAsyncInfo> *AsyncRequests() const { return m_asyncRequests.get(); }
    TSockCtrl *PrevArmed() const { return m_prevArmed; }
    TSockCtrl *NextArmed() const { return m_nextArmed; }

    // Notification handlers.
    virtual void SocketClosed(TSocket *Socket, TSocketHandle ClosedHandle);
    virtual void HandleSocketEvent(const TMessage &Message) = 0;
    virtual void AsyncRequestDone(const TMessage &Message);
    // Runs the event loop until the reply for TaskHandle comes or the timeout
    // runs out; gives the reply's error (10060 for a timeout, 0 on success).
    virtual int WaitForLookup(TTaskHandle TaskHandle);

    virtual void DoDisconnect(TSocket *Socket);
    void DoInfo(TSocket *Socket, TSockInfo Code) override;
    void DoRead(TSocket *Socket) override;
    virtual void DoWrite(TSocket *Socket);
    virtual void DoTimeOut(TSocket *Socket);

    // The hidden window's handler of one notification.
    void WndProc(TMessage &Message);

    TTaskHandle CheckAsync(TTaskHandle TaskHandle, int Operation);

    // Wait-here look-ups.
    uint32_t LookupHost(const ShortText &Name) override;
    // Every address of a host name, of family Family (0: both, 2 or 23), in the
    // order the resolver prefers; raises as LookupHost does.
    std::vector<SocketsLib::HostAddress> LookupHostAddresses(
        const ShortText &Name, int Family) override;
    int ConnectFamily() const override { return AddressFamily; }
    // One look-up as each of them runs: the timeout armed, the request started
    // by Start into Reply (its failure to start raised with StartOperation),
    // the wait, then the request cancelled and the timeout disarmed. Gives the
    // wait's error; raises 10004 with LostOperation when this component is
    // destroyed meanwhile.
    int RunLookup(const TLookupStart &Start, int StartOperation, int LostOperation,
        std::vector<char> &Reply) override;
    uint16_t LookupService(const ShortText &Name) override;
    ShortText LookupPortName(uint16_t Port);

    // The component's timeout on the shared one-second ticker.
    void StartTimer() override;
    void StopTimer() override;
    void TimerTick();

    TLifeWatch watch() const override { return m_life.watch(); }

protected:
    // The descendants make the socket object; the base owns it from here.
    void setSocket(TSocket *Socket);
    ShortText &addressRef() { return m_address; }

private:
    void tickOnce();
    void recordLookupReply(const TMessage &Message);

    TLifeline m_life;
    // The hidden window, a private class of the source file.
    TWindowHandle m_window = nullptr;
    bool m_timedOut = false;
    std::unique_ptr<std::vector<tAsyncInfo>> m_asyncRequests;
    TSockCtrl *m_prevArmed = nullptr;
    TSockCtrl *m_nextArmed = nullptr;
    int16_t m_remainingSeconds = 0;
    bool m_armed = false;
    ShortText m_host;
    ShortText m_address = "0.0.0.0";
    ShortText m_service;
    uint16_t m_port = 0;
    std::unique_ptr<TSocket> m_socket;
    int16_t m_timeOut = 0;
    TLookupReply m_lookupReply;
    // Replies of waits that are still running, by task; nested waits on one
    // component each find their own.
    std::map<TTaskHandle, TLookupReply> m_repliesByTask;
};
