#pragma once

#include "platform/SocketHandle.h"
#include "platform/SocketsMessages.h"
#include "sockets/SockLife.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

class QTimer;
class TSockCtrl;

namespace SockLayer {

// A socket report held back while a look-up waits.
struct TDeferredEntry
{
    TMessage Message;
    // Cleared when cancelled; a component cancels its own before it goes.
    TSockCtrl *Target = nullptr;
};

// What the components share, one instance per program: whether the sockets
// library is started (by the first component, ended after the last), the
// components alive now, the held-back reports and the look-up waits that hold
// them, and the one-second ticker of the armed timeouts. Only its own
// operations change it, so the rules of each part stay in one place.
class TLayerState
{
public:
    bool Started() const { return m_started; }
    int16_t InstanceCount() const { return m_instanceCount; }
    int16_t WaitDepth() const { return m_waitDepth; }
    const std::deque<TDeferredEntry> &DeferredQueue() const { return m_deferredQueue; }
    QTimer *TimeoutTicker() const { return m_timeoutTicker; }
    int16_t ArmedCount() const { return m_armedCount; }
    TSockCtrl *ArmedChain() const { return m_armedChain; } // most recently armed first

    // Each component from its construction to its destruction, with the
    // window its notifications go to. The last one to go ends the library.
    void addComponent(TSockCtrl *Component, TWindowHandle Window);
    void removeComponent(TSockCtrl *Component);

    // The sockets library's start (raises 20016 on failure) and end.
    void startLibrary();
    void endLibrary();

    // The held-back queue. A report is held back while a look-up waits or
    // while older reports still wait their turn, so arrival order holds.
    bool mustHoldBack() const { return m_waitDepth != 0 || !m_deferredQueue.empty(); }
    void holdBack(const TMessage &Message, TSockCtrl *Target);
    // Every held-back report for Component, or only those of the socket
    // Handle, is dropped when its turn comes.
    void cancelHeldBack(const TSockCtrl *Component);
    void cancelHeldBack(const TSockCtrl *Component, TSocketHandle Handle);
    // The oldest held-back report once no look-up waits (at most one per
    // handled message). When more remain, WM_DRAINQUEUE is posted first, so a
    // delivery that throws does not leave the rest waiting for an unrelated
    // message.
    std::optional<TDeferredEntry> takeDue(const TLifeWatch &Life, TSockCtrl *Self);

    // The look-up waits, which can nest. The end of the outermost one lets
    // the held-back reports move on, through Self's window while Life says
    // Self lives.
    void beginWait() { ++m_waitDepth; }
    void endWait(const TLifeWatch &Life, TSockCtrl *Self);

    // The chain of armed timeouts: Head was put first in it (the ticker is
    // made if none runs); Component left it, Next following it. The ticker
    // goes with the last armed one.
    void armed(TSockCtrl *Head);
    void disarmed(const TSockCtrl *Component, TSockCtrl *Next);
    // While a tick is handled, the ticker is freed only after it.
    void beginTick() { ++m_ticking; }
    void endTick() { --m_ticking; }

private:
    void postDrain(const TLifeWatch &Life, TSockCtrl *Preferred);
    void freeTicker();

    bool m_started = false;
    int16_t m_instanceCount = 0;
    int16_t m_waitDepth = 0;
    std::deque<TDeferredEntry> m_deferredQueue;
    QTimer *m_timeoutTicker = nullptr;
    int16_t m_armedCount = 0;
    TSockCtrl *m_armedChain = nullptr;
    int m_ticking = 0;
    std::vector<std::pair<TSockCtrl *, TWindowHandle>> m_components;
};

TLayerState &state();

} // namespace SockLayer

// Starts the sockets library (raises 20016 on failure); ends it.
void StartupWinSock();
void CleanupWinSock();
