/*
 * Keeps what the socket components share: the running library, the list of components, the queue
 * of held-back socket events and the one-second ticker. The library must be started before the
 * first component is registered, and removing the last one ends it. While a wait runs, events
 * gather in the queue; the end of the outermost wait posts a drain message, and taking an entry
 * posts the next one while others are left. There is no locking, so calls belong on the UI thread.
 */
#include "sockets/SockLayerState.h"

#include "platform/AppTerminating.h"
#include "platform/SocketsLib.h"
#include "sockets/SockErrors.h"
#include "sockets/SockTypes.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace SockLayer {

TLayerState &state()
{
    static TLayerState layer;
    return layer;
}

void TLayerState::addComponent(TSockCtrl *Component, TWindowHandle Window)
{
    m_components.emplace_back(Component, Window);
    ++m_instanceCount;
}

void TLayerState::removeComponent(TSockCtrl *Component)
{
    cancelHeldBack(Component);
    std::erase_if(
        m_components, [Component](const auto &entry) { return entry.first == Component; });
    if (--m_instanceCount <= 0)
        CleanupWinSock();
}

void TLayerState::startLibrary()
{
    if (m_started)
        return;
    m_waitDepth = 0;
    m_deferredQueue.clear();
    // Zeroed here, which is why a component must start the library before addComponent counts it.
    m_instanceCount = 0;
    SocketsLib::WSAData description;
    const int result = SocketsLib::WSAStartup(0x0707, &description);
    if (result != 0)
        RaiseSockError(result, SockOp::StartingUp);
    m_started = true;
}

void TLayerState::endLibrary()
{
    freeTicker();
    m_armedCount = 0;
    m_armedChain = nullptr;
    // The flag pairs one WSACleanup with one successful start, even when the last component is
    // removed after the exit routine has already run.
    if (m_started) {
        SocketsLib::WSACleanup();
        m_started = false;
        m_deferredQueue.clear();
    }
    m_waitDepth = 0;
}

void TLayerState::holdBack(const TMessage &Message, TSockCtrl *Target)
{
    m_deferredQueue.push_back(TDeferredEntry {Message, Target});
}

void TLayerState::cancelHeldBack(const TSockCtrl *Component)
{
    // Entries are emptied, not erased: takeDue still pops each in its turn, and WndProc passes
    // over one without a target.
    for (TDeferredEntry &entry : m_deferredQueue) {
        if (entry.Target == Component)
            entry.Target = nullptr;
    }
}

void TLayerState::cancelHeldBack(const TSockCtrl *Component, TSocketHandle Handle)
{
    for (TDeferredEntry &entry : m_deferredQueue) {
        if (entry.Target == Component && entry.Message.Msg == WM_SOCKETEVENT
            && TSocketHandle(entry.Message.WParam) == Handle)
            entry.Target = nullptr;
    }
}

std::optional<TDeferredEntry> TLayerState::takeDue(const TLifeWatch &Life, TSockCtrl *Self)
{
    if (m_waitDepth != 0 || m_deferredQueue.empty())
        return std::nullopt;
    const TDeferredEntry entry = m_deferredQueue.front();
    m_deferredQueue.pop_front();
    // Posted before the caller delivers the entry, since its handler may destroy Self or start
    // another wait.
    if (!m_deferredQueue.empty())
        postDrain(Life, Self);
    return entry;
}

void TLayerState::endWait(const TLifeWatch &Life, TSockCtrl *Self)
{
    // Waits nest: going from 2 to 1 keeps events held, and going from 1 to 0 lets them go.
    if (--m_waitDepth > 0)
        return;
    m_waitDepth = 0;
    postDrain(Life, Self);
}

void TLayerState::postDrain(const TLifeWatch &Life, TSockCtrl *Preferred)
{
    auto target = m_components.end();
    // Any component's window will do, as the queue is shared. Once Preferred is gone, the first
    // listed component gets the message.
    if (alive(Life)) {
        target = std::find_if(m_components.begin(), m_components.end(),
            [Preferred](const auto &entry) { return entry.first == Preferred; });
    }
    if (target == m_components.end())
        target = m_components.begin();
    if (target != m_components.end())
        PostMessage(target->second, WM_DRAINQUEUE, 0, 0);
}

void TLayerState::armed(TSockCtrl *Head)
{
    if (!m_timeoutTicker) {
        m_timeoutTicker = new QTimer;
        m_timeoutTicker->setInterval(1000);
        m_timeoutTicker->start();
    }
    m_armedChain = Head;
    ++m_armedCount;
}

void TLayerState::disarmed(const TSockCtrl *Component, TSockCtrl *Next)
{
    if (m_armedChain == Component)
        m_armedChain = Next;
    if (--m_armedCount <= 0) {
        m_armedCount = 0;
        freeTicker();
    }
}

void TLayerState::freeTicker()
{
    QTimer *ticker = m_timeoutTicker;
    if (!ticker)
        return;
    // Cleared before the deletion, which may be put off, so that arming again meanwhile makes a
    // new ticker.
    m_timeoutTicker = nullptr;
    ticker->stop();
    if (m_ticking > 0)
        ticker->deleteLater();
    else
        delete ticker;
}

} // namespace SockLayer

namespace {

void cleanupAtExit()
{
    if (SockLayer::state().Started())
        CleanupWinSock();
}

} // namespace

void StartupWinSock()
{
    if (SockLayer::state().Started())
        return;
    SockLayer::state().startLibrary();
    AppTerminating::watchApplication();
    static bool exitRoutineAdded = false;
    // The library can start and end repeatedly, but the exit routine is added once.
    if (!exitRoutineAdded) {
        qAddPostRoutine(cleanupAtExit);
        exitRoutineAdded = true;
    }
}

void CleanupWinSock()
{
    SockLayer::state().endLibrary();
}
