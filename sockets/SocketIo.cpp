#include "sockets/SockErrors.h"
#include "sockets/SockLayerState.h"
#include "sockets/Socket.h"

#include <QPointer>
#include <QScopeGuard>

#include <climits>

using namespace SocketsLib;

void TSocket::Close()
{
    // m_closing: a handler run by this Close that calls Close again finds nothing to do.
    if (!SockLayer::state().Started() || m_handle == INVALID_SOCKET_HANDLE || m_closing)
        return;
    const TLifeWatch life = watch();
    m_closing = true;
    const auto done = qScopeGuard([&] {
        if (alive(life))
            m_closing = false;
    });
    const TSocketHandle handle = m_handle;
    const QPointer<QObject> window = m_owner->WindowHandle();
    DrainReads();
    // A handler run by the drain may have closed or freed this socket.
    if (!alive(life) || m_handle != handle)
        return;
    m_connected = false;
    closesocket(m_handle);
    m_closedHandle = handle;
    m_owner->StopTimer();
    m_owner->DoInfo(this, siClosed);
    if (alive(life) && m_handle == handle) {
        m_handle = INVALID_SOCKET_HANDLE;
        m_sentCount = 0;
    }
    PostMessage(window, WM_SOCKETCLOSED, uintptr_t(handle), reinterpret_cast<intptr_t>(this));
}

int TSocket::BytesAvailable()
{
    uint32_t count = 0;
    CheckError(ioctlsocket(m_handle, FIONREAD_CMD, &count), 0, SockOp::BytesInBuffer);
    return int(std::min<uint32_t>(count, INT_MAX));
}

void TSocket::DrainReads()
{
    const TLifeWatch life = watch();
    const TSocketHandle handle = m_handle;
    // What had come when the close began is delivered, and no more: a peer
    // that sends without end, faster than the handler reads, would otherwise
    // hold the close up for ever.
    qint64 unread = BytesAvailable();
    while (unread > 0 && BytesAvailable() > 0) {
        const qint64 before = m_bytesReceived;
        m_owner->DoRead(this);
        if (!alive(life) || m_handle != handle)
            return;
        // A handler that reads nothing would make the drain endless; what it
        // left unread goes with the socket.
        if (m_bytesReceived == before)
            return;
        unread -= m_bytesReceived - before;
    }
}

int TSocket::Send(const void *Buffer, int Length)
{
    const TLifeWatch life = watch();
    m_owner->DoInfo(this, siSending);
    if (!alive(life) || m_handle == INVALID_SOCKET_HANDLE || !m_connected)
        return 0;
    try {
        return CheckError(send(m_handle, static_cast<const char *>(Buffer), Length, 0),
            WSAEWOULDBLOCK, SockOp::Sending);
    } catch (const ESockError &) {
        Close();
        throw;
    }
}

int TSocket::Receive(void *Buffer, int Length)
{
    const TLifeWatch life = watch();
    m_owner->DoInfo(this, siReceiving);
    if (!alive(life))
        return 0;
    if (m_handle == INVALID_SOCKET_HANDLE || !m_connected)
        RaiseSockText(SockOp::NotOpen);
    int received = 0;
    try {
        received = CheckError(recv(m_handle, static_cast<char *>(Buffer), Length, 0),
            WSAEWOULDBLOCK, SockOp::Receiving);
    } catch (const ESockError &) {
        Close();
        throw;
    }
    m_bytesReceived += received;
    return received;
}

void TSocket::SendText(const ShortText &Text)
{
    const TLifeWatch life = watch();
    const int sent = Send(Text.data(), int(Text.size()));
    if (alive(life))
        m_sentCount = int16_t(sent);
}

ShortText TSocket::ReceiveText()
{
    char buffer[ShortText::MaxLength];
    const int count = Receive(buffer, int(sizeof buffer));
    return ShortText(QByteArrayView(buffer, count));
}
