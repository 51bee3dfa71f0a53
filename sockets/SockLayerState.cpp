#include "sockets/SockLayerState.h"

#include "platform/AppTerminating.h"
#include "platform/SocketsLib.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockErrors.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace SockLayer {

TLayerState &state()
{
    static TLayerState layer;
    return layer;
}

void TLayerState::addComponent(TSockCtrl *Component)
{
    m_components.push_back(Component);
}

void TLayerState::removeComponent(TSockCtrl *Component)
{
    m_components.erase(
        std::remove(m_components.begin(), m_components.end(), Component), m_components.end());
}

void TLayerState::postDrain(const TLifeWatch &Life, TSockCtrl *Preferred)
{
    TSockCtrl *target = alive(Life) ? Preferred : nullptr;
    if (!target && !m_components.empty())
        target = m_components.front();
    if (target)
        PostMessage(target->WindowHandle(), WM_DRAINQUEUE, 0, 0);
}

void TLayerState::freeTicker()
{
    QTimer *ticker = TimeoutTicker;
    if (!ticker)
        return;
    TimeoutTicker = nullptr;
    ticker->stop();
    if (Ticking > 0)
        ticker->deleteLater();
    else
        delete ticker;
}

} // namespace SockLayer

namespace {

void cleanupAtExit()
{
    if (SockLayer::state().Started)
        CleanupWinSock();
}

} // namespace

void StartupWinSock()
{
    SockLayer::TLayerState &layer = SockLayer::state();
    if (layer.Started)
        return;
    layer.WaitDepth = 0;
    layer.DeferredQueue.clear();
    layer.InstanceCount = 0;
    SocketsLib::WSAData description;
    const int result = SocketsLib::WSAStartup(0x0707, &description);
    if (result != 0)
        RaiseSockError(result, SockOp::StartingUp);
    layer.Started = true;
    AppTerminating::watchApplication();
    static bool exitRoutineAdded = false;
    if (!exitRoutineAdded) {
        qAddPostRoutine(cleanupAtExit);
        exitRoutineAdded = true;
    }
}

void CleanupWinSock()
{
    SockLayer::TLayerState &layer = SockLayer::state();
    layer.freeTicker();
    layer.ArmedCount = 0;
    layer.ArmedChain = nullptr;
    if (layer.Started) {
        SocketsLib::WSACleanup();
        layer.Started = false;
        layer.DeferredQueue.clear();
    }
    layer.WaitDepth = 0;
}
