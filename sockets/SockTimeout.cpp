#include "platform/UserMessages.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockLayerState.h"

#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// The tick goes to the first component of the chain, which counts the whole chain.
void connectTickToHead()
{
    const SockLayer::TLayerState &layer = SockLayer::state();
    QTimer *ticker = layer.TimeoutTicker();
    if (!ticker)
        return;
    QObject::disconnect(ticker, &QTimer::timeout, nullptr, nullptr);
    if (TSockCtrl *head = layer.ArmedChain()) {
        QObject::connect(ticker, &QTimer::timeout, head,
            [head] { UserMessages::guarded([head] { head->TimerTick(); }); });
    }
}

} // namespace

void TSockCtrl::StartTimer()
{
    SockLayer::TLayerState &layer = SockLayer::state();
    if (m_timeOut == 0 || !OnTimeOut)
        return;
    if (m_armed) {
        // Armed again: it stays once in the chain and counts from the start.
        m_remainingSeconds = m_timeOut;
        m_timedOut = false;
        return;
    }
    m_prevArmed = nullptr;
    m_nextArmed = layer.ArmedChain();
    if (m_nextArmed)
        m_nextArmed->m_prevArmed = this;
    layer.armed(this);
    connectTickToHead();
    m_armed = true;
    m_remainingSeconds = m_timeOut;
    m_timedOut = false;
}

void TSockCtrl::StopTimer()
{
    SockLayer::TLayerState &layer = SockLayer::state();
    if (!m_armed)
        return;
    const bool wasFirst = layer.ArmedChain() == this;
    if (m_prevArmed)
        m_prevArmed->m_nextArmed = m_nextArmed;
    if (m_nextArmed)
        m_nextArmed->m_prevArmed = m_prevArmed;
    TSockCtrl *const next = m_nextArmed;
    m_prevArmed = nullptr;
    m_nextArmed = nullptr;
    m_armed = false;
    layer.disarmed(this, next);
    if (wasFirst)
        connectTickToHead();
}

void TSockCtrl::TimerTick()
{
    // From the last of the chain (the earliest armed) to the first. Handlers
    // may arm, disarm or free components, so the chain is taken first and
    // each member is checked before its turn.
    std::vector<QPointer<TSockCtrl>> chain;
    for (TSockCtrl *c = this; c; c = c->m_nextArmed)
        chain.emplace_back(c);
    SockLayer::state().beginTick();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TSockCtrl *c = it->data();
        if (c && alive(c->watch()) && c->m_armed)
            UserMessages::guarded([c] { c->tickOnce(); });
    }
    SockLayer::state().endTick();
}

void TSockCtrl::tickOnce()
{
    if (m_remainingSeconds > 0)
        --m_remainingSeconds;
    if (m_remainingSeconds != 0)
        return;
    const TLifeWatch life = watch();
    StopTimer();
    DoInfo(m_socket.get(), siTimedOut);
    if (alive(life))
        DoTimeOut(m_socket.get());
}
