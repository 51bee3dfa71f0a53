#pragma once

#include "watch/PlanFetcher.h"
#include "watch/WatchStore.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// One watched plan after a check.
struct PlanCheck
{
    WatchedPlan plan; // as it was before the check
    bool ok = false;
    QString error; // when not ok: why the fetch, or keeping its reply, failed
    RecordedReply recorded;
    QByteArray seenReply; // the version the user last saw (empty: none)
    QByteArray reply; // as received (and kept)
    bool cut = false;
};

// Checks watched plans one after the other with one fetcher, keeping each
// reply in the store: the terminal's --changes and the window's checks.
// A plan that fails is kept as it was and the others are still checked.
class WatchRound : public QObject
{
    Q_OBJECT

public:
    WatchRound(WatchStore &store, PlanFetcher &fetcher, QObject *parent = nullptr);

    // Asked before each plan; while it answers false the round waits (the
    // window does not check while the user's own query runs).
    void setMayFetch(std::function<bool()> mayFetch) { m_mayFetch = std::move(mayFetch); }

    bool running() const { return m_running; }
    // Starts a round over plans; false while one runs.
    bool start(const QList<WatchedPlan> &plans);

signals:
    void planChecked(const PlanCheck &check);
    void finished();

private:
    void next();
    void fetched(const PlanFetchResult &result);

    WatchStore &m_store;
    PlanFetcher &m_fetcher;
    std::function<bool()> m_mayFetch;
    QList<WatchedPlan> m_plans;
    QTimer m_wait;
    bool m_running = false;
};
