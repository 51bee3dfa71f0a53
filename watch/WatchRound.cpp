/*
 * Checks a list of plans one after another: next() starts a fetch for the front plan, fetched()
 * takes that plan off the list, stores the result, emits planChecked and queues next() again,
 * until the list is empty and finished goes out. While a fetch runs, the fetcher's busy() makes an
 * extra call of next() return without effect.
 */
#include "watch/WatchRound.h"

#include "platform/UserMessages.h"

WatchRound::WatchRound(WatchStore &store, PlanFetcher &fetcher, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_fetcher(fetcher)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(1000);
    connect(&m_wait, &QTimer::timeout, this, &WatchRound::next);
    connect(&m_fetcher, &PlanFetcher::finished, this,
        [this](const PlanFetchResult &result) { UserMessages::guarded([&] { fetched(result); }); });
}

bool WatchRound::start(const QList<WatchedPlan> &plans)
{
    if (m_running)
        return false;
    m_running = true;
    m_plans = plans;
    QMetaObject::invokeMethod(this, &WatchRound::next, Qt::QueuedConnection);
    return true;
}

void WatchRound::next()
{
    if (!m_running || m_fetcher.busy())
        return;
    if (m_plans.isEmpty()) {
        m_running = false;
        emit finished();
        return;
    }
    if (m_mayFetch && !m_mayFetch()) {
        // The plan stays at the front, and next() asks again in a second.
        m_wait.start();
        return;
    }
    m_fetcher.fetch(m_plans.front().target);
}

void WatchRound::fetched(const PlanFetchResult &result)
{
    if (!m_running || m_plans.isEmpty())
        return;
    PlanCheck check;
    check.plan = m_plans.takeFirst();
    check.reply = result.reply;
    check.cut = result.cut;
    const QDateTime now = QDateTime::currentDateTime();
    try {
        if (const std::optional<PlanVersion> seen = m_store.version(check.plan.seenVersion))
            check.seenReply = seen->reply;
        if (result.ok) {
            check.recorded = m_store.recordReply(check.plan.id, result.reply, result.cut, now);
            check.ok = true;
        } else {
            check.error = result.error;
            m_store.recordFailure(check.plan.id, result.error, now);
        }
    } catch (const WatchStoreError &error) {
        // A store failure fails this plan's check only; the round goes on with the next.
        check.ok = false;
        check.error = error.message();
    }
    emit planChecked(check);
    // Queued, so that the fetcher's signal has been delivered before fetch() resets the result it
    // refers to.
    QMetaObject::invokeMethod(this, &WatchRound::next, Qt::QueuedConnection);
}
