// Answering a completed request: the plan file in chunks, resumed on write
// notifications, and the idle limit that ends connections which stall.
#include "server/FingerServer.h"

#include "platform/SocketsLib.h"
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
    Table.slot(Number).startTransfer(m_clock.elapsed());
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
            if (slot.BytesSent < slot.PlanSize) {
                resetIfTransferring(Number, Socket);
                endConnection(Socket, Number);
            } else {
                closeAfterAnswer(Socket, Number);
            }
            return false;
        case TransferStep::WaitForWrite:
            // The queue as this send left it: the next tick sees what the peer took.
            slot.recordUnsent();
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
    if (Table.slot(n).Lookup.running())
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
    closeAfterAnswer(Socket, Number);
}

void FingerServer::resetIfTransferring(int Number, TSocket *Socket)
{
    // A transfer cut short ends with a reset, so that the client cannot take a
    // part for the whole.
    if (Table.slot(Number).Plan.isOpen())
        resetOnClose(Socket);
}

void FingerServer::resetOnClose(TSocket *Socket)
{
    ++m_counters.Resets;
    const SocketsLib::Linger reset {1, 0};
    SocketsLib::setsockopt(Socket->Handle(), SocketsLib::SOL_SOCKET_LEVEL,
        SocketsLib::SO_LINGER_OPTION, reinterpret_cast<const char *>(&reset), int(sizeof reset));
}

void FingerServer::setIdleSeconds(int seconds)
{
    m_idleSeconds = std::max(seconds, 0);
    updateSlotTimer();
}

void FingerServer::markActivity(int Number)
{
    Table.slot(Number).LastActivity = m_clock.elapsed();
}

void FingerServer::updateSlotTimer()
{
    const bool needed = (m_idleSeconds > 0 || MinimumRate > 0) && Table.CountActiveSlots() > 0;
    if (needed && !m_slotTimer->isActive())
        m_slotTimer->start();
    else if (!needed)
        m_slotTimer->stop();
}

void FingerServer::checkSlots()
{
    // No server handler waits for a look-up, so this can run at any tick.
    const qint64 now = m_clock.elapsed();
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        ConnectionSlot &slot = Table.slot(n);
        if (!slot.isFree() && !slot.Lookup.running() && socketOf(slot.SocketHandle))
            slot.observeTransfer(now);
    }
    const Admission rules = admission();
    const Admission::Slots facts = slotFacts();
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        if (rules.leavesProbation(facts[size_t(n - 1)]))
            Table.slot(n).OnProbation = false;
    }
    // The slots' ages have moved on.
    noteChange();
    if (m_idleSeconds > 0) {
        const qint64 limit = qint64(m_idleSeconds) * 1000;
        for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
            ConnectionSlot &slot = Table.slot(n);
            // A peer-name look-up ends by itself within its short deadline.
            if (slot.isFree() || slot.Lookup.running() || now - slot.LastActivity < limit)
                continue;
            TSocket *socket = socketOf(slot.SocketHandle);
            if (!socket) {
                freeSlotOf(slot.SocketHandle);
                continue;
            }
            // Ended silently: no answer and no log line. A transfer that
            // stalled so long is the slowest there is.
            if (slot.SendPending)
                rememberSlowSource(n);
            ++m_counters.IdleEnded;
            resetIfTransferring(n, socket);
            endConnection(socket, n);
        }
    }
    // A transfer may have become slow enough to end for one waiting.
    if (!m_waiting.empty())
        reviewWaiters();
    updateSlotTimer();
}
