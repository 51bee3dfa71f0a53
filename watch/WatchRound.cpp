/*
 * Takes a list of plans through their fetches on the event loop. next() moves waiting plans out of
 * m_plans to free fetchers, fetched() takes the answer, and record() writes it to the store and
 * emits planChecked. Each answer or skipped plan queues next() again, and the turn that finds
 * nothing waiting and no host busy emits finished(). m_busyHosts and m_failedHosts, keyed by the
 * host's bytes, decide which plan may go next.
 */
#include "watch/WatchRound.h"

#include "platform/UserMessages.h"

WatchRound::WatchRound(WatchStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(1000);
    connect(&m_wait, &QTimer::timeout, this, &WatchRound::next);
}

// The fetchers go before the round their results would reach.
WatchRound::~WatchRound()
{
    // Members die in reverse order of declaration, so left to themselves the fetchers would
    // outlive m_busyHosts and m_failedHosts, which fetched() uses.
    m_fetches.clear();
}

bool WatchRound::start(const QList<WatchedPlan> &plans)
{
    if (m_running)
        return false;
    m_running = true;
    m_plans = plans;
    m_failedHosts.clear();
    // Queued, so start() returns before any signal goes out, even for an empty list.
    QMetaObject::invokeMethod(this, &WatchRound::next, Qt::QueuedConnection);
    return true;
}

qsizetype WatchRound::nextPlanIndex() const
{
    // With waiting hosts a, a, b and a busy, this gives 2: b overtakes the plans that must wait.
    for (qsizetype i = 0; i < m_plans.size(); ++i) {
        if (!m_busyHosts.contains(m_plans[i].target.host.bytes()))
            return i;
    }
    return -1;
}

void WatchRound::next()
{
    if (!m_running)
        return;
    const bool anyBusy = !m_busyHosts.isEmpty();
    if (m_plans.isEmpty()) {
        if (!anyBusy) {
            m_running = false;
            // m_running is already false here, so a slot may start the next round.
            emit finished();
        }
        return;
    }
    for (;;) {
        const qsizetype index = nextPlanIndex();
        if (index < 0)
            return;
        const WatchedPlan &plan = m_plans[index];
        const QByteArray host = plan.target.host.bytes();
        // Looked at before the host limit and m_mayFetch, since a skipped plan opens no
        // connection.
        if (const auto failed = m_failedHosts.constFind(host); failed != m_failedHosts.cend()) {
            PlanFetchResult result;
            result.error = QStringLiteral("not asked: an earlier fetch from this host failed in "
                                          "this round (%1)")
                               .arg(*failed);
            const WatchedPlan skipped = m_plans.takeAt(index);
            record(skipped, result);
            // One a turn: whoever hears of the check may be slow.
            QMetaObject::invokeMethod(this, &WatchRound::next, Qt::QueuedConnection);
            return;
        }
        if (m_busyHosts.size() >= MaxHostsAtOnce)
            return;
        if (m_mayFetch && !m_mayFetch()) {
            if (!m_wait.isActive())
                m_wait.start();
            return;
        }
        Fetch *free = nullptr;
        for (const std::unique_ptr<Fetch> &fetch : m_fetches) {
            if (!fetch->plan && !fetch->fetcher->busy()) {
                free = fetch.get();
                break;
            }
        }
        if (!free) {
            auto made = std::make_unique<Fetch>();
            made->fetcher = std::make_unique<PlanFetcher>();
            // The vector may move its pointers when it grows, but not the Fetch itself, so the
            // lambda can keep this address.
            Fetch *fetch = made.get();
            connect(fetch->fetcher.get(), &PlanFetcher::finished, this,
                [this, fetch](const PlanFetchResult &result) {
                    UserMessages::guarded([&] { fetched(*fetch, result); });
                });
            m_fetches.push_back(std::move(made));
            free = fetch;
        }
        startFetch(*free, m_plans.takeAt(index));
    }
}

void WatchRound::startFetch(Fetch &fetch, const WatchedPlan &plan)
{
    // The plan and the busy host are set before fetch(), so a result finds them however soon it
    // comes.
    fetch.plan = plan;
    m_busyHosts.insert(plan.target.host.bytes());
    fetch.fetcher->setTimeOutMs(m_timeOutMs);
    fetch.fetcher->setFamily(m_family);
    fetch.fetcher->fetch(plan.target);
}

void WatchRound::fetched(Fetch &fetch, const PlanFetchResult &result)
{
    if (!fetch.plan)
        return;
    const WatchedPlan plan = *std::exchange(fetch.plan, std::nullopt);
    const QByteArray host = plan.target.host.bytes();
    m_busyHosts.remove(host);
    if (!result.ok)
        m_failedHosts.insert(host, result.error);
    if (m_running)
        record(plan, result);
    QMetaObject::invokeMethod(this, &WatchRound::next, Qt::QueuedConnection);
}

void WatchRound::record(const WatchedPlan &plan, const PlanFetchResult &result)
{
    PlanCheck check;
    check.plan = plan;
    check.reply = result.reply;
    check.cut = result.cut;
    check.received = QDateTime::currentDateTime();
    try {
        if (const std::optional<PlanVersion> seen = m_store.version(check.plan.seenVersion)) {
            check.seenReply = seen->reply;
            check.seenReceived = seen->received;
        }
        if (result.ok) {
            check.recorded
                = m_store.recordReply(check.plan.id, result.reply, result.cut, check.received);
            check.ok = true;
        } else {
            check.error = result.error;
            m_store.recordFailure(check.plan.id, result.error, check.received);
        }
    } catch (const WatchStoreError &error) {
        // A plan removed during its fetch ends here when a good reply comes: recordReply() throws,
        // and planChecked still goes out with the reason.
        check.ok = false;
        check.error = error.message();
    }
    emit planChecked(check);
}
