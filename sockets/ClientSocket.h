#pragma once

#include "sockets/SockCtrl.h"
#include "sockets/Socket.h"

// The component for one outgoing TCP connection at a time.
class TClientSocket : public TSockCtrl
{
public:
    explicit TClientSocket(QObject *Owner = nullptr);
    ~TClientSocket() override;

    TSocketEvent OnConnect;
    // Notifications asked for besides connect and close.
    TAsyncOptions Options {csoRead, csoWrite};

    // Makes a new socket object of that class (freeing the old one) and starts
    // connecting to Host or Address, Service or Port.
    void Open(TSocketClass SocketClass = TSocketClass::of<TSocket>());
    void Close();
    bool Connected() const;

    void HandleSocketEvent(const TMessage &Message) override;
    void DoDisconnect(TSocket *Socket) override;
    virtual void DoConnect(TSocket *Socket);
};
