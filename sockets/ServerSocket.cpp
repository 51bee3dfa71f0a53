#include "sockets/ServerSocket.h"

#include <algorithm>

int TSocketList::IndexOf(const TSocket *Item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), Item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TSocketList::Pack()
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
}

TServerSocket::TServerSocket(QObject *Owner)
    : TSockCtrl(Owner)
{
    setSocket(new TSocket(this));
}

TServerSocket::~TServerSocket()
{
    for (TSocket *client : Clients)
        delete client;
    Clients.Clear();
}

void TServerSocket::Listen(int Backlog, TSocketClass SocketClass)
{
    ClientClass = SocketClass;
    m_acceptStalled = false;
    const ShortText host = Host();
    const ShortText service = Service();
    Socket()->Listen(host, addressRef(), service, Port(), Backlog);
}

void TServerSocket::ListenOn(int Descriptor, bool Ipv6, TSocketClass SocketClass)
{
    ClientClass = SocketClass;
    m_acceptStalled = false;
    Socket()->ListenOn(Descriptor, Ipv6);
}

void TServerSocket::Close()
{
    StopTimer();
    Socket()->Close();
}

void TServerSocket::HandleSocketEvent(const TMessage &Message)
{
    const TSocketHandle handle = TSocketHandle(Message.WParam);
    const uint16_t event = LowWord(Message.LParam);
    if (event == FD_ACCEPT) {
        DoAccept();
        return;
    }
    TSocket *found = nullptr;
    for (TSocket *client : Clients) {
        if (client && client->Handle() == handle) {
            found = client;
            break;
        }
    }
    if (!found) {
        DoInfo(nullptr, siUnknownSocket);
        return;
    }
    found->SetLastError(int16_t(HighWord(Message.LParam)));
    switch (event) {
    case FD_CLOSE:
        DoDisconnect(found);
        break;
    case FD_READ:
        DoRead(found);
        break;
    case FD_WRITE:
        DoWrite(found);
        break;
    default:
        break;
    }
}

void TServerSocket::DoAccept()
{
    // Every connection already waiting is taken on one report: taking one a
    // turn lets a burst overflow the listen queue while the loop goes round,
    // and its clients then wait out their connect retries.
    const TLifeWatch life = watch();
    while (acceptOne() && alive(life)) { }
}

bool TServerSocket::acceptOne()
{
    if (Clients.Count() >= MaxConnections) {
        // Left waiting; the library reports it again once accepting resumes.
        m_acceptStalled = true;
        return false;
    }
    TSocket *client = ClientClass.Create ? ClientClass.Create(this) : new TSocket(this);
    Clients.Add(client);
    if (Socket()->IsIpv6()) {
        // Listening on IPv6 takes IPv4 clients too: they stay IPv4 connections.
        SocketsLib::SockAddrIn6 peer;
        int length = sizeof peer;
        client->SetHandle(SocketsLib::accept(Socket()->Handle(), &peer, &length));
        uint32_t ipv4 = 0;
        if (SocketsLib::isMappedIpv4(peer.sin6_addr, &ipv4)) {
            client->Addr().sin_port = peer.sin6_port;
            client->Addr().sin_addr = ipv4;
        } else {
            client->SetIpv6Peer(peer);
        }
    } else {
        int length = sizeof(SocketsLib::SockAddrIn);
        client->SetHandle(SocketsLib::accept(Socket()->Handle(), &client->Addr(), &length));
    }
    if (client->Handle() == INVALID_SOCKET_HANDLE) {
        // Nobody has seen this object; keeping it would only fill the list.
        Clients.Delete(Clients.IndexOf(client));
        delete client;
        return false;
    }
    SocketsLib::WSAAsyncSelect(client->Handle(), WindowHandle(), WM_SOCKETEVENT,
        AsyncOptionsMask(ClientOptions) | FD_CLOSE);
    client->SetConnected(true);
    const TLifeWatch life = watch();
    const TLifeWatch clientLife = client->watch();
    DoInfo(client, siAccepted);
    if (!alive(life) || !alive(clientLife))
        return alive(life);
    const TSocketEvent handler = OnAccept;
    if (handler)
        handler(this, client);
    return true;
}

void TServerSocket::DoDisconnect(TSocket *Socket)
{
    if (!Socket->Connected())
        return;
    StopTimer();
    TSockCtrl::DoDisconnect(Socket);
}

void TServerSocket::SocketClosed(TSocket *Socket, TSocketHandle ClosedHandle)
{
    TSockCtrl::SocketClosed(Socket, ClosedHandle);
    if (Socket == this->Socket())
        return;
    // The pointer is only compared: the listed object itself proves, by the
    // handle it closed, that it is the one this notification is about.
    const int index = Clients.IndexOf(Socket);
    if (index < 0)
        return;
    TSocket *client = Clients.Items(index);
    if (client->ClosedHandle() != ClosedHandle || client->Handle() != INVALID_SOCKET_HANDLE)
        return;
    Clients.Delete(index);
    delete client;
    Clients.Pack();
    resumeAccepting();
}

void TServerSocket::resumeAccepting()
{
    if (!m_acceptStalled || Clients.Count() >= MaxConnections
        || Socket()->Handle() == INVALID_SOCKET_HANDLE)
        return;
    m_acceptStalled = false;
    SocketsLib::WSAAsyncSelect(
        Socket()->Handle(), WindowHandle(), WM_SOCKETEVENT, FD_ACCEPT | FD_CLOSE);
}
