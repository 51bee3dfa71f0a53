#pragma once

#include "platform/ShortText.h"
#include "platform/SocketHandle.h"
#include "platform/SocketsLib.h"
#include "sockets/SockLife.h"
#include "sockets/SockReceiver.h"
#include "sockets/SockTypes.h"

#include <cstdint>
#include <vector>

// One TCP socket of the layer: a server's listening socket, a client's
// connection or a connection a server accepted. Always made by a component,
// its Owner, which reports its events and runs its look-ups and timeout; the
// socket sees it only as a TSockReceiver.
// Freeing an open socket closes its handle without events.
class TSocket
{
public:
    explicit TSocket(TSockReceiver *Owner);
    virtual ~TSocket();
    TSocket(const TSocket &) = delete;
    TSocket &operator=(const TSocket &) = delete;

    int16_t LastError() const { return m_lastError; }
    void SetLastError(int16_t Value) { m_lastError = Value; }
    TSocketHandle Handle() const { return m_handle; }
    void SetHandle(TSocketHandle Value) { m_handle = Value; }
    TSockReceiver *Owner() const { return m_owner; }
    SocketsLib::SockAddrIn &Addr() { return m_addr; }
    const SocketsLib::SockAddrIn &Addr() const { return m_addr; }
    // A connect to an IPv6 address literal uses this address instead of Addr,
    // which then stays zero.
    bool IsIpv6() const { return m_ipv6; }
    const SocketsLib::SockAddrIn6 &Addr6() const { return m_addr6; }
    bool Connected() const { return m_connected; }
    void SetConnected(bool Value) { m_connected = Value; }
    int16_t SentCount() const { return m_sentCount; }
    // The handle the last Close closed (handles are never reused).
    TSocketHandle ClosedHandle() const { return m_closedHandle; }

    // Called once by Listen and Connect after the handle exists and the address
    // is set up, before bind or the notification request. Empty here.
    virtual void Prepare();

    // A host name wins over Address, a service name over Port.
    void SetupAddress(
        const ShortText &Host, ShortText &Address, const ShortText &Service, uint16_t &Port);
    void Listen(const ShortText &Host, ShortText &Address, const ShortText &Service, uint16_t Port,
        int Backlog);
    // Listens on a descriptor that listens already (handed over at start):
    // no address, bind or listen of its own.
    void ListenOn(int Descriptor, bool Ipv6);
    // Returns with the connect pending; its outcome comes as OnConnect. A host
    // (or, without one, an address) that is an IPv6 literal, in brackets or
    // not, is connected to over IPv6 without a look-up, and Address gets the
    // literal without its brackets. A host name is looked up for the owner's
    // AddressFamily; its addresses are tried in the resolver's order, and
    // Address holds the one being tried.
    void Connect(const ShortText &Host, ShortText &Address, const ShortText &Service, uint16_t Port,
        TAsyncOptions Options);
    // After a connect to one address of a host name failed: the next address
    // is tried on a new handle (the old one closes without events) and true is
    // returned, its outcome to come as another FD_CONNECT; false when no
    // address is left, LastError then the last failure.
    bool ConnectNextAddress(ShortText &Address);
    // Delivers unread bytes through OnRead, closes, fires OnInfo 7 and posts
    // the closed notification. Nothing happens on a closed socket.
    virtual void Close();

    // Bytes accepted: may be less than Length, or 0 with LastError 10035.
    int Send(const void *Buffer, int Length);
    // Bytes read: 0 with LastError 10035 when nothing waits, 0 with
    // LastError 0 when the peer has closed.
    int Receive(void *Buffer, int Length);
    void SendText(const ShortText &Text);
    ShortText ReceiveText();
    // The peer's host name by a reverse look-up, of an IPv4 or an IPv6 peer;
    // empty when unknown.
    ShortText PeerName();
    // An accepted connection whose peer came over IPv6 (set by the server).
    void SetIpv6Peer(const SocketsLib::SockAddrIn6 &Peer);
    int BytesAvailable();
    // What the peer has sent on this connection so far, in bytes.
    qint64 BytesReceived() const { return m_bytesReceived; }
    void DrainReads();

    int CheckError(int Status, int Ignored, int Operation);

    TLifeWatch watch() const { return m_life.watch(); }

private:
    // Closes the handle without events: a set-up or an attempt that is given
    // up, not a Close.
    void dropHandle();
    // A new handle of Family, after dropping one left from an earlier try.
    void openHandle(int Family);
    uint16_t servicePort(const ShortText &Service, uint16_t Port);
    void setupIpv6Address(
        const QByteArray &Literal, ShortText &Address, const ShortText &Service, uint16_t Port);
    // Points Addr or Addr6 at a looked-up address (a handle of the other
    // family is replaced) and writes its text into Address.
    void useAddress(const SocketsLib::HostAddress &Target, uint16_t Port, ShortText &Address);
    int startConnect();

    TLifeline m_life;
    int16_t m_lastError = 0;
    TSocketHandle m_handle = INVALID_SOCKET_HANDLE;
    TSockReceiver *m_owner = nullptr;
    SocketsLib::SockAddrIn m_addr;
    SocketsLib::SockAddrIn6 m_addr6;
    bool m_ipv6 = false;
    bool m_connected = false;
    int16_t m_sentCount = 0;
    TSocketHandle m_closedHandle = INVALID_SOCKET_HANDLE;
    qint64 m_bytesReceived = 0;
    // The looked-up addresses not yet tried, their port and the reports asked for.
    std::vector<SocketsLib::HostAddress> m_untried;
    uint16_t m_untriedPort = 0;
    long m_selectMask = 0;
    bool m_closing = false;
};
