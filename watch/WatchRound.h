#pragma once

#include "watch/PlanFetcher.h"
#include "watch/WatchStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// One watched plan after a check.
struct PlanCheck
{
    WatchedPlan plan; // as it was before the check
    bool ok = false;
    QString error; // when not ok: why the fetch, or keeping its reply, failed
    RecordedReply recorded;
    QByteArray seenReply; // the version the user last saw (empty: none)
    QDateTime seenReceived; // when that version came (invalid: none)
    QDateTime received; // when this reply came
    QByteArray reply; // as received (and kept)
    bool cut = false;
};

// Checks watched plans and keeps each reply in the store: the terminal's
// --changes and the window's checks. Up to MaxHostsAtOnce hosts are asked at
// a time, each by one fetch at a time, so that a round takes about as long
// as its slowest host and no host gets more than one connection from it.
// A plan that fails is kept as it was and the others are still checked;
// once a fetch from a host has failed, the host's other plans of the round
// fail at once with its reason instead of waiting for their own time-outs.
class WatchRound : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxHostsAtOnce = 6;

    explicit WatchRound(WatchStore &store, QObject *parent = nullptr);
    ~WatchRound() override;

    // For the fetches of the rounds that start from now on.
    void setTimeOutMs(int timeOutMs) { m_timeOutMs = timeOutMs; }
    void setFamily(QueryFamily family) { m_family = family; }

    // Asked before each fetch; while it answers false no fetch starts (the
    // window does not check while the user's own query runs).
    void setMayFetch(std::function<bool()> mayFetch) { m_mayFetch = std::move(mayFetch); }

    bool running() const { return m_running; }
    // Starts a round over plans; false while one runs.
    bool start(const QList<WatchedPlan> &plans);

signals:
    void planChecked(const PlanCheck &check);
    void finished();

private:
    struct Fetch
    {
        std::unique_ptr<PlanFetcher> fetcher;
        std::optional<WatchedPlan> plan; // none: the fetcher is free
    };

    void next();
    // The first waiting plan whose host no fetch asks now, or -1.
    qsizetype nextPlanIndex() const;
    void startFetch(Fetch &fetch, const WatchedPlan &plan);
    void fetched(Fetch &fetch, const PlanFetchResult &result);
    void record(const WatchedPlan &plan, const PlanFetchResult &result);

    WatchStore &m_store;
    std::function<bool()> m_mayFetch;
    int m_timeOutMs = 5000;
    QueryFamily m_family = QueryFamily::Any;
    QList<WatchedPlan> m_plans; // waiting, in the list's order
    std::vector<std::unique_ptr<Fetch>> m_fetches;
    QSet<QByteArray> m_busyHosts;
    QHash<QByteArray, QString> m_failedHosts; // this round's, with the reason
    QTimer m_wait;
    bool m_running = false;
};
