// Carrying out Admission's decisions: a newcomer is seated, queued or told
// the server is busy, a silent slot gives its place up to a waiting newcomer,
// and a slow transfer is ended for one.
#include "server/FingerServer.h"

#include "platform/UserMessages.h"
#include "server/RequestReader.h"
#include "sockets/ServerSocket.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {

// Reads of one waiting slot before it gives its place up, 255 bytes each:
// enough for any line a client sends at once, and a bound for one that never stops.
constexpr int MaxReadsBeforeChoice = 64;

} // namespace

Admission FingerServer::admission() const
{
    const qint64 idle = qint64(m_idleSeconds) * 1000;
    // A newcomer waits as long as a slot may wait for its line, and never
    // without a bound; at least a little past the grace, so that a silent
    // slot can give its place up to it.
    const qint64 waitLimit = m_idleSeconds > 0 ? std::max(idle, 2 * Admission::GraceMs)
                                               : qint64(DefaultIdleSeconds) * 1000;
    return Admission({PerSourceLimit, MinimumRate, waitLimit});
}

Admission::Slots FingerServer::slotFacts() const
{
    Admission::Slots facts {};
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = Table.slot(n);
        Admission::Slot &f = facts[size_t(n - 1)];
        if (slot.isFree())
            continue;
        f.occupied = true;
        f.source = slot.Source;
        f.admission = slot.Admission;
        f.admittedAt = slot.AdmittedAt;
        f.requestIn = slot.RequestArrived;
        f.waitingForReader = slot.SendPending && !slot.Lookup.running();
        f.transferStart = slot.TransferStart;
        f.onProbation = slot.OnProbation;
        if (const ConnectionSlot::TakenSample *latest = slot.latestSample()) {
            f.lookedAt = latest->at;
            f.taken = latest->taken;
            slot.takenOver(Admission::RateWindowMs, &f.takenOverSpan, &f.spanMs, &f.spanStart);
        }
    }
    return facts;
}

std::vector<Admission::Waiter> FingerServer::waiterFacts() const
{
    std::vector<Admission::Waiter> facts;
    facts.reserve(m_waiting.size());
    for (const WaitingClient &waiter : m_waiting)
        facts.push_back(waiter.Facts);
    return facts;
}

void FingerServer::admitNewcomer(TSocket *Socket)
{
    const Admission::Waiter newcomer = newcomerFacts(*Socket);
    const Admission::Decision decision
        = admission().arrive(slotFacts(), waiterFacts(), newcomer, m_clock.elapsed());
    switch (decision.action) {
    case Admission::Action::EndTransfer:
        endSlowTransfer(decision.slot);
        [[fallthrough]];
    case Admission::Action::Admit:
        if (seat(Socket, newcomer.source, ShortText(), false))
            return;
        break;
    case Admission::Action::Queue:
        if (decision.waiter != -1) {
            if (TSocket *dropped = takeWaiter(decision.waiter)) {
                countBusyAnswer();
                UserMessages::guarded(
                    [&] { countingPeerFaults([&] { sendBusyAnswer(dropped); }); });
            }
        }
        m_waiting.push_back({Socket->Handle(), newcomer, ShortText()});
        noteChange();
        reviewWaiters();
        return;
    case Admission::Action::BusyOverSourceLimit:
        ++m_counters.PerSourceRefused;
        m_recent.add(RecentCounts::Kind::Refused, m_clock.elapsed());
        sendBusyAnswer(Socket);
        return;
    case Admission::Action::Busy:
    case Admission::Action::GiveUp:
    case Admission::Action::Seat:
    case Admission::Action::BusyWaiter:
        break;
    }
    countBusyAnswer();
    sendBusyAnswer(Socket);
}

bool FingerServer::seat(TSocket *Socket, uint64_t source, const ShortText &request, bool requestIn)
{
    const int n = Table.admit(Socket->Handle(), source);
    if (n == -1)
        return false;
    ConnectionSlot &slot = Table.slot(n);
    slot.OnProbation = m_slowSources.contains(source, m_clock.elapsed());
    markActivity(n);
    slot.AdmittedAt = m_clock.elapsed();
    slot.PeerName = ShortText();
    slot.Request = request;
    updateSlotTimer();
    noteChange();
    if (requestIn)
        completeRequest(Socket, n);
    return true;
}

void FingerServer::reviewWaiters()
{
    // A step's own changes (a slot freed, a request completed) come back
    // here; the loop below sees them.
    if (m_reviewing)
        return;
    m_reviewing = true;
    const auto done = qScopeGuard([this] { m_reviewing = false; });
    // Each step seats, ends or answers someone, so the steps are bounded;
    // the bound only guards against a step that cannot be carried out.
    for (int steps = 0; steps < 4 * Admission::QueueLimit; ++steps) {
        std::erase_if(m_waiting, [this](const WaitingClient &w) { return !socketOf(w.Handle); });
        const std::optional<Admission::Decision> decision
            = admission().review(slotFacts(), waiterFacts(), m_clock.elapsed(), m_placesFreed);
        if (!decision)
            break;
        carryOut(*decision);
    }
    // A place freed with nobody waiting is the next newcomer's, as any free slot.
    if (m_waiting.empty())
        m_placesFreed = 0;
    const qint64 next = admission().nextReviewAt(slotFacts(), waiterFacts());
    if (next < 0)
        m_reviewTimer->stop();
    else
        m_reviewTimer->start(int(std::clamp<qint64>(next - m_clock.elapsed() + 1, 0, 60000)));
}

void FingerServer::carryOut(const Admission::Decision &decision)
{
    switch (decision.action) {
    case Admission::Action::GiveUp: {
        readWaitingRequest(decision.slot);
        if (Table.slot(decision.slot).isFree() || Table.slot(decision.slot).RequestArrived)
            return;
        giveUpSlot(decision.slot);
        break;
    }
    case Admission::Action::EndTransfer:
        endSlowTransfer(decision.slot);
        break;
    case Admission::Action::Seat:
        m_placesFreed = std::max(m_placesFreed - 1, 0);
        break;
    case Admission::Action::BusyWaiter:
        if (TSocket *socket = takeWaiter(decision.waiter)) {
            countBusyAnswer();
            UserMessages::guarded([&] { countingPeerFaults([&] { sendBusyAnswer(socket); }); });
        }
        return;
    case Admission::Action::Admit:
    case Admission::Action::Queue:
    case Admission::Action::Busy:
    case Admission::Action::BusyOverSourceLimit:
        return;
    }
    const WaitingClient waiter = m_waiting.at(size_t(decision.waiter));
    TSocket *socket = takeWaiter(decision.waiter);
    if (!socket)
        return;
    if (!seat(socket, waiter.Facts.source, waiter.Request, waiter.Facts.requestIn)) {
        countBusyAnswer();
        UserMessages::guarded([&] { countingPeerFaults([&] { sendBusyAnswer(socket); }); });
    }
}

void FingerServer::countBusyAnswer()
{
    ++m_counters.BusyAnswers;
    m_recent.add(RecentCounts::Kind::Busy, m_clock.elapsed());
}

void FingerServer::giveUpSlot(int Number)
{
    const TSocketHandle handle = Table.slot(Number).SocketHandle;
    TSocket *socket = socketOf(handle);
    ++m_counters.GaveWay;
    if (!socket) {
        freeSlotOf(handle);
        return;
    }
    // Nothing has been sent on it yet, so it is told what a newcomer to a
    // full table is told, and closed as cleanly: a client whose line was
    // still on its way reads "busy" and the end, not a reset. Its place is
    // the waiter's that it gives way to, not one more.
    releaseSlot(Number);
    m_placesFreed = std::max(m_placesFreed - 1, 0);
    // A failed send is shown as any other; the waiter is seated all the same.
    UserMessages::guarded([&] { countingPeerFaults([&] { sendBusyAnswer(socket); }); });
}

void FingerServer::endSlowTransfer(int Number)
{
    const TSocketHandle handle = Table.slot(Number).SocketHandle;
    rememberSlowSource(Number);
    TSocket *socket = socketOf(handle);
    if (!socket) {
        freeSlotOf(handle);
        return;
    }
    // A transfer cut off ends as the idle limit ends one, with a reset: the
    // client is not left to take a part for the whole.
    resetOnClose(socket);
    endConnection(socket, Number);
}

TSocket *FingerServer::takeWaiter(int Index)
{
    if (Index < 0 || Index >= int(m_waiting.size()))
        return nullptr;
    const TSocketHandle handle = m_waiting[size_t(Index)].Handle;
    m_waiting.erase(m_waiting.begin() + Index);
    noteChange();
    return socketOf(handle);
}

int FingerServer::waiterOf(TSocketHandle Handle) const
{
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].Handle == Handle)
            return int(i);
    }
    return -1;
}

void FingerServer::readWaiter(TSocket *Socket, int Index)
{
    const ShortText text = Socket->ReceiveText();
    const int i = waiterOf(Socket->Handle());
    if (i == -1 || i != Index)
        return;
    WaitingClient &waiter = m_waiting[size_t(i)];
    // Once its line is in, what follows is read and dropped: the line is
    // what it waits to have answered.
    if (waiter.Facts.requestIn)
        return;
    if (RequestReader::appendReceived(waiter.Request, text)) {
        waiter.Facts.requestIn = true;
        noteChange();
        reviewWaiters();
    }
}

void FingerServer::readWaitingRequest(int Number)
{
    const ConnectionSlot &slot = Table.slot(Number);
    const TSocketHandle handle = slot.SocketHandle;
    TSocket *socket = slot.RequestArrived ? nullptr : socketOf(handle);
    if (!socket)
        return;
    // A read error ends that connection, which makes room; the waiter is
    // seated all the same and the error shown as any other.
    UserMessages::guarded([&] {
        countingPeerFaults([&] {
            for (int reads = 0; reads < MaxReadsBeforeChoice && slot.SocketHandle == handle
                 && !slot.RequestArrived && socket->BytesAvailable() > 0;
                 ++reads)
                ServerSocketRead(ServerSocket, socket);
        });
    });
}

void FingerServer::rememberSlowSource(int Number)
{
    m_slowSources.remember(Table.slot(Number).Source, m_clock.elapsed());
}
