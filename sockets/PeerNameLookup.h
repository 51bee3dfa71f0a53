#pragma once

#include "platform/ShortText.h"
#include "platform/SocketsLib.h"

#include <QObject>

#include <array>
#include <functional>

class TSocket;

// A reverse look-up of a connection's peer that does not wait: unlike
// TSocket::PeerName, which runs the event loop and holds back every socket's
// events until the name comes, it starts the look-up and hands the name over
// later, so a peer whose resolver never answers holds up nobody but itself.
// The sockets library ends the look-up within ReverseLookupDeadline.
class PeerNameLookup : public QObject
{
public:
    // The peer's host name (of an IPv4 or an IPv6 peer); empty when it is not
    // known (no name, no answer in time).
    using Done = std::function<void(const ShortText &Name)>;

    explicit PeerNameLookup(QObject *owner = nullptr);
    ~PeerNameLookup() override;

    // Looks up the peer address of Socket (an accepted connection) and calls
    // done once from the event loop, unless cancelled first. A look-up still
    // running is cancelled. Raises ESockError (20002) when it cannot start.
    void start(const TSocket &Socket, Done done);
    void cancel();
    bool running() const { return m_task != 0; }

protected:
    bool event(QEvent *event) override;

private:
    void finish(const ShortText &Name);

    SocketsLib::TTaskHandle m_task = 0;
    Done m_done;
    std::array<char, 1024> m_reply {};
};
