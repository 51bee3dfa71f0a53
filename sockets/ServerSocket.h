#pragma once

#include "sockets/SockCtrl.h"
#include "sockets/Socket.h"

#include <vector>

// The socket objects of accepted connections, in order of acceptance.
class TSocketList
{
public:
    int Count() const { return int(m_items.size()); }
    TSocket *Items(int Index) const { return m_items.at(size_t(Index)); }
    int Add(TSocket *Item)
    {
        m_items.push_back(Item);
        return Count() - 1;
    }
    void Delete(int Index) { m_items.erase(m_items.begin() + Index); }
    int IndexOf(const TSocket *Item) const;
    // Drops empty entries.
    void Pack();
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TSocket *> m_items;
};

// The listening component: accepts connections into Clients and reports their
// events with their socket objects; frees an object once its closed
// notification is handled, after the handler that closed it has returned.
class TServerSocket : public TSockCtrl
{
public:
    explicit TServerSocket(QObject *Owner = nullptr);
    ~TServerSocket() override;

    TSocketEvent OnAccept;
    int16_t MaxConnections = 16;
    TSocketList Clients;
    TSocketClass ClientClass = TSocketClass::of<TSocket>();
    // Notifications asked for on each accepted connection besides close.
    TAsyncOptions ClientOptions {csoRead, csoWrite};

    void Listen(int Backlog = 16, TSocketClass SocketClass = TSocketClass::of<TSocket>());
    // Accepts on a descriptor that listens already, whatever Host and Port say.
    void ListenOn(
        int Descriptor, bool Ipv6, TSocketClass SocketClass = TSocketClass::of<TSocket>());
    // Stops listening only; accepted connections go on.
    void Close();

    void SocketClosed(TSocket *Socket, TSocketHandle ClosedHandle) override;
    void HandleSocketEvent(const TMessage &Message) override;
    void DoDisconnect(TSocket *Socket) override;
    // Accepts every connection waiting, up to MaxConnections listed objects.
    virtual void DoAccept();

private:
    // One waiting connection accepted and reported; false when none was (the
    // queue is empty, the list is full, the accept failed) or this component
    // is gone.
    bool acceptOne();
    void resumeAccepting();

    bool m_acceptStalled = false;
};
