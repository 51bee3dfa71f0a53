// Answering a completed request: the plan file in chunks, resumed on write
// notifications, and the idle limit that ends connections which stall.
#include "server/FingerServer.h"

#include "platform/SocketsLib.h"
#include "sockets/PeerNameLookup.h"
#include "sockets/Socket.h"

#include <QScopeGuard>
#include <QTimer>

template<typename Send> void FingerServer::sendOn(TSocketHandle Handle, const Send &send)
{
    m_sendingOn = Handle;
    const auto sendDone = qScopeGuard([this] { m_sendingOn = INVALID_SOCKET_HANDLE; });
    try {
        send();
    } catch (...) {
        // The layer has closed the connection: the transfer ends as at its end.
        freeSlotOf(Handle);
        throw;
    }
}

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
        sendOn(handle, [&] { sent = Socket->Send(slot.ChunkBuffer.data(), count); });
        if (slot.SocketHandle != handle)
            return false;
        if (sent > 0)
            markActivity(Number);
        switch (slot.afterSend(sent, Socket->LastError() == SocketsLib::WSAEWOULDBLOCK)) {
        case TransferStep::Done:
            // Read short of the size the plan had when opened (cut down
            // meanwhile, or a read error): the reply is not the whole plan.
            if (slot.BytesSent < slot.PlanSize)
                resetIfTransferring(Number, Socket);
            endConnection(Socket, Number);
            return false;
        case TransferStep::WaitForWrite:
            // The queue as this send left it: the next tick sees what the peer took.
            recordUnsent(Number, Socket);
            noteChange();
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
    // A later request line waits for its peer's name; its answer starts then.
    if (lookupOf(n).running())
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
    sendOn(handle, [Socket] { Socket->SendText(ShortText(NoFileAnswer)); });
    if (Table.slot(Number).SocketHandle != handle)
        return;
    endConnection(Socket, Number);
}

void FingerServer::resetIfTransferring(int Number, TSocket *Socket)
{
    // A transfer cut short ends with a reset, so that the client cannot take a
    // part for the whole.
    if (!Table.slot(Number).Plan.isOpen())
        return;
    ++m_counters.Resets;
    const SocketsLib::Linger reset {1, 0};
    SocketsLib::setsockopt(Socket->Handle(), SocketsLib::SOL_SOCKET_LEVEL,
        SocketsLib::SO_LINGER_OPTION, reinterpret_cast<const char *>(&reset), int(sizeof reset));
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

qint64 FingerServer::recordUnsent(int Number, TSocket *Socket)
{
    qint64 &last = m_lastUnsent[size_t(Number - 1)];
    const qint64 before = last;
    uint32_t unsent = 0;
    last = SocketsLib::ioctlsocket(Socket->Handle(), SocketsLib::SIOCOUTQ_CMD, &unsent) == 0
        ? qint64(unsent)
        : -1;
    return before;
}

void FingerServer::notePeerProgress(int Number, TSocket *Socket)
{
    if (!Table.slot(Number).SendPending) {
        m_lastUnsent[size_t(Number - 1)] = -1;
        return;
    }
    // Sends in between only add to the queue (and count by themselves), so a
    // smaller queue means the peer took bytes.
    const qint64 before = recordUnsent(Number, Socket);
    const qint64 now = m_lastUnsent[size_t(Number - 1)];
    if (before >= 0 && now >= 0 && now < before)
        markActivity(Number);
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
    // No server handler waits for a look-up, so this can run at any tick, also
    // while the window's own query waits for one.
    if (m_idleSeconds <= 0)
        return;
    // The slots' ages have moved on.
    noteChange();
    const qint64 limit = qint64(m_idleSeconds) * 1000;
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = Table.slot(n);
        // A peer-name look-up ends by itself within its short deadline.
        if (slot.isFree() || lookupOf(n).running())
            continue;
        TSocket *socket = socketOf(slot.SocketHandle);
        if (socket)
            notePeerProgress(n, socket);
        if (m_clock.elapsed() - m_lastActivity[size_t(n - 1)] < limit)
            continue;
        if (!socket) {
            freeSlotOf(slot.SocketHandle);
            continue;
        }
        // Ended silently: no answer and no log line.
        ++m_counters.IdleEnded;
        resetIfTransferring(n, socket);
        endConnection(socket, n);
    }
    updateIdleTimer();
}
