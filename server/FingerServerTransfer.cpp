// Answering a completed request: the plan file in chunks, resumed on write
// notifications, and the idle limit that ends connections which stall.
#include "server/FingerServer.h"

#include "platform/SocketsLib.h"
#include "sockets/SockLayerState.h"
#include "sockets/Socket.h"

#include <QScopeGuard>
#include <QTimer>

void FingerServer::StartSending(TSocket *Socket, int Number)
{
    if (!Table.slot(Number).Plan.isOpen()) {
        sendNoFileAnswer(Socket, Number);
        return;
    }
    if (SendPlanChunks(Socket, Number))
        Table.slot(Number).SendPending = true;
}

bool FingerServer::SendPlanChunks(TSocket *Socket, int Number)
{
    const TSocketHandle handle = Socket->Handle();
    for (;;) {
        ConnectionSlot &slot = Table.slot(Number);
        const int count = slot.readNextChunk();
        int sent = 0;
        m_sendingOn = handle;
        {
            const auto sendDone = qScopeGuard([this] { m_sendingOn = INVALID_SOCKET_HANDLE; });
            try {
                sent = Socket->Send(slot.ChunkBuffer.data(), count);
            } catch (...) {
                // The layer has closed the connection: the transfer ends as at its end.
                freeSlotOf(handle);
                throw;
            }
        }
        if (slot.SocketHandle != handle)
            return false;
        if (sent > 0)
            markActivity(Number);
        switch (slot.afterSend(sent, Socket->LastError() == SocketsLib::WSAEWOULDBLOCK)) {
        case TransferStep::Done:
            endConnection(Socket, Number);
            return false;
        case TransferStep::WaitForWrite:
            return true;
        case TransferStep::SendMore:
            break;
        }
    }
}

void FingerServer::ServerSocketWrite(QObject *Sender, TSocket *Socket)
{
    Q_UNUSED(Sender);
    const int n = slotOf(Socket);
    // The notification after the accept, and any while the request is still
    // being read, find no transfer waiting.
    if (n == -1 || !Table.slot(n).SendPending)
        return;
    if (!Table.slot(n).Plan.stillExists()) {
        // Deleted while the transfer waited: the line follows what was sent.
        sendNoFileAnswer(Socket, n);
        return;
    }
    SendPlanChunks(Socket, n);
}

void FingerServer::sendNoFileAnswer(TSocket *Socket, int Number)
{
    const TSocketHandle handle = Socket->Handle();
    m_sendingOn = handle;
    {
        const auto sendDone = qScopeGuard([this] { m_sendingOn = INVALID_SOCKET_HANDLE; });
        try {
            Socket->SendText(ShortText(NoFileAnswer));
        } catch (...) {
            freeSlotOf(handle);
            throw;
        }
    }
    if (Table.slot(Number).SocketHandle != handle)
        return;
    endConnection(Socket, Number);
}

void FingerServer::setIdleSeconds(int seconds)
{
    m_idleSeconds = std::max(seconds, 0);
    updateIdleTimer();
}

void FingerServer::markActivity(int Number)
{
    m_lastActivity[size_t(Number - 1)] = m_clock.elapsed();
}

void FingerServer::updateIdleTimer()
{
    const bool needed = m_idleSeconds > 0 && Table.CountActiveSlots() > 0;
    if (needed && !m_idleTimer->isActive())
        m_idleTimer->start();
    else if (!needed)
        m_idleTimer->stop();
}

void FingerServer::checkIdleSlots()
{
    // Inside a look-up wait a handler is half-way through a request; the next
    // tick looks again.
    if (m_idleSeconds <= 0 || SockLayer::lookupWaitRunning())
        return;
    const qint64 limit = qint64(m_idleSeconds) * 1000;
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = Table.slot(n);
        if (slot.isFree() || m_clock.elapsed() - m_lastActivity[size_t(n - 1)] < limit)
            continue;
        // Ended silently: no answer and no log line.
        if (TSocket *socket = socketOf(slot.SocketHandle))
            endConnection(socket, n);
        else
            freeSlotOf(slot.SocketHandle);
    }
    updateIdleTimer();
}
