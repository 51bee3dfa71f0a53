#include "sockets/ClientSocket.h"

TClientSocket::TClientSocket(QObject *Owner)
    : TSockCtrl(Owner)
{ }

TClientSocket::~TClientSocket() = default;

void TClientSocket::Open(TSocketClass SocketClass)
{
    if (Connected())
        RaiseSockText(SockOp::AlreadyOpened);
    // The previous socket object is gone before the new one is made.
    setSocket(nullptr);
    TSocket *socket = SocketClass.Create ? SocketClass.Create(this) : new TSocket(this);
    setSocket(socket);
    // Copies: handlers that run during the look-ups may change the properties.
    const ShortText host = Host();
    const ShortText service = Service();
    socket->Connect(host, addressRef(), service, Port(), Options);
}

void TClientSocket::Close()
{
    if (!Socket())
        RaiseSockText(SockOp::NotOpen);
    StopTimer();
    Socket()->Close();
}

bool TClientSocket::Connected() const
{
    return Socket() && Socket()->Connected();
}

void TClientSocket::HandleSocketEvent(const TMessage &Message)
{
    TSocket *socket = Socket();
    // Handles are never reused: a report for another handle belongs to a
    // socket object this component has already freed.
    if (!socket || TSocketHandle(Message.WParam) != socket->Handle())
        return;
    const uint16_t event = LowWord(Message.LParam);
    socket->SetLastError(int16_t(HighWord(Message.LParam)));
    switch (event) {
    case FD_CONNECT:
        // A host name's next address before the failure is reported.
        if (socket->LastError() != 0 && socket->ConnectNextAddress(addressRef()))
            break;
        DoConnect(socket);
        break;
    case FD_CLOSE:
        DoDisconnect(socket);
        break;
    case FD_READ:
        DoRead(socket);
        break;
    case FD_WRITE:
        DoWrite(socket);
        break;
    default:
        break;
    }
}

void TClientSocket::DoConnect(TSocket *Socket)
{
    StopTimer();
    const TLifeWatch life = watch();
    const TLifeWatch socketLife = Socket->watch();
    if (Socket->LastError() == 0) {
        Socket->SetConnected(true);
        DoInfo(Socket, siConnected);
        if (!alive(life) || !alive(socketLife))
            return;
    }
    const TSocketEvent handler = OnConnect;
    if (handler)
        handler(this, Socket);
}

void TClientSocket::DoDisconnect(TSocket *Socket)
{
    if (this->Socket() && this->Socket()->Connected())
        StopTimer();
    TSockCtrl::DoDisconnect(Socket);
}
