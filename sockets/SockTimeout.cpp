#include "platform/UserMessages.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockTimerState.h"

#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

int g_ticking = 0;

// The tick goes to the first component of the chain, which counts the whole chain.
void connectTickToHead()
{
    using namespace SockLayer;
    if (!TimeoutTicker)
        return;
    QObject::disconnect(TimeoutTicker, &QTimer::timeout, nullptr, nullptr);
    if (TSockCtrl *head = ArmedChain) {
        QObject::connect(TimeoutTicker, &QTimer::timeout, head,
            [head] { UserMessages::guarded([head] { head->TimerTick(); }); });
    }
}

} // namespace

void SockTimerState::freeTicker()
{
    QTimer *ticker = SockLayer::TimeoutTicker;
    if (!ticker)
        return;
    SockLayer::TimeoutTicker = nullptr;
    ticker->stop();
    if (g_ticking > 0)
        ticker->deleteLater();
    else
        delete ticker;
}

void TSockCtrl::StartTimer()
{
    using namespace SockLayer;
    if (m_timeOut == 0 || !OnTimeOut)
        return;
    if (m_armed) {
        // Armed again: it stays once in the chain and counts from the start.
        m_remainingSeconds = m_timeOut;
        m_timedOut = false;
        return;
    }
    if (!TimeoutTicker) {
        TimeoutTicker = new QTimer;
        TimeoutTicker->setInterval(1000);
        TimeoutTicker->start();
    }
    m_prevArmed = nullptr;
    m_nextArmed = ArmedChain;
    if (ArmedChain)
        ArmedChain->m_prevArmed = this;
    ArmedChain = this;
    connectTickToHead();
    m_armed = true;
    m_remainingSeconds = m_timeOut;
    ++ArmedCount;
    m_timedOut = false;
}

void TSockCtrl::StopTimer()
{
    using namespace SockLayer;
    if (!m_armed)
        return;
    const bool wasFirst = ArmedChain == this;
    if (m_prevArmed)
        m_prevArmed->m_nextArmed = m_nextArmed;
    if (m_nextArmed)
        m_nextArmed->m_prevArmed = m_prevArmed;
    if (wasFirst)
        ArmedChain = m_nextArmed;
    m_prevArmed = nullptr;
    m_nextArmed = nullptr;
    m_armed = false;
    if (wasFirst)
        connectTickToHead();
    if (--ArmedCount <= 0) {
        ArmedCount = 0;
        SockTimerState::freeTicker();
    }
}

void TSockCtrl::TimerTick()
{
    // From the last of the chain (the earliest armed) to the first. Handlers
    // may arm, disarm or free components, so the chain is taken first and
    // each member is checked before its turn.
    std::vector<QPointer<TSockCtrl>> chain;
    for (TSockCtrl *c = this; c; c = c->m_nextArmed)
        chain.emplace_back(c);
    ++g_ticking;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TSockCtrl *c = it->data();
        if (c && alive(c->watch()) && c->m_armed)
            UserMessages::guarded([c] { c->tickOnce(); });
    }
    --g_ticking;
}

void TSockCtrl::tickOnce()
{
    if (m_remainingSeconds > 0)
        --m_remainingSeconds;
    if (m_remainingSeconds != 0)
        return;
    const TLifeWatch life = watch();
    StopTimer();
    DoInfo(m_socket, siTimedOut);
    if (alive(life))
        DoTimeOut(m_socket);
}
