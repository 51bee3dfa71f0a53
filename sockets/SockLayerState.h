#pragma once

#include "platform/SocketsMessages.h"
#include "sockets/SockLife.h"

#include <QPointer>

#include <cstdint>
#include <deque>
#include <vector>

class QTimer;
class TSockCtrl;

namespace SockLayer {

// A socket report held back while a look-up waits.
struct TDeferredEntry
{
    TMessage Message;
    QPointer<TSockCtrl> Target; // cleared when cancelled
};

// What the components share, one instance per program: whether the sockets
// library is started (by the first component, ended after the last), the
// components alive now, the held-back reports and the look-up waits that hold
// them, and the one-second ticker of the armed timeouts.
class TLayerState
{
public:
    bool Started = false;
    int16_t InstanceCount = 0;
    int16_t WaitDepth = 0;
    std::deque<TDeferredEntry> DeferredQueue;
    QTimer *TimeoutTicker = nullptr;
    int16_t ArmedCount = 0;
    TSockCtrl *ArmedChain = nullptr; // most recently armed first
    int Ticking = 0; // ticks being handled now

    // Each component from its construction to its destruction.
    void addComponent(TSockCtrl *Component);
    void removeComponent(TSockCtrl *Component);

    // Posts WM_DRAINQUEUE so that the held-back reports move on: to Preferred
    // while Life says it lives, otherwise to any living component.
    void postDrain(const TLifeWatch &Life, TSockCtrl *Preferred);

    // Stops and frees the ticker (later, when its own tick is running).
    void freeTicker();

private:
    std::vector<TSockCtrl *> m_components;
};

TLayerState &state();

} // namespace SockLayer

// Starts the sockets library (raises 20016 on failure); ends it.
void StartupWinSock();
void CleanupWinSock();
