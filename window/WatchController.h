#pragma once

#include "watch/PlanDiffWorker.h"
#include "watch/PlanFetcher.h"
#include "watch/WatchRound.h"
#include "watch/WatchStore.h"
#include "window/BackgroundChecks.h"
#include "window/DesktopNotification.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

// The window's watch list: the store (opened when first needed), the checks
// it runs (a few hosts at a time, never while the user's own query runs), the
// periodic check and the notification of a change, both off until the user
// turns them on in the Watched Plans window; their settings are kept in the
// watch list, not in tolvane.ini.
class TWatchController : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinCheckMinutes = 15;
    // Each periodic check comes up to this share of the period late, so that
    // many windows do not reach one server at the same moment.
    static constexpr double CheckJitter = 0.1;

    // userQueryRunning tells whether a query of the user's runs now; timeOutMs
    // is the time-out of the user's queries, which the checks take too.
    TWatchController(QWidget *mainWindow, std::function<bool()> userQueryRunning,
        std::function<int()> timeOutMs);
    ~TWatchController() override;

    // The store, opened on first use; null (the user was told why) when it
    // can not be.
    WatchStore *store();

    // Adds address and fetches it as the version later changes are shown against.
    void watch(const QByteArray &address);
    void checkNow();
    bool checking() const { return m_round && m_round->running(); }
    void stopWatching(qint64 planId);

    // 0: no periodic check; otherwise at least MinCheckMinutes.
    int checkMinutes();
    void setCheckMinutes(int minutes);
    bool notifies();
    void setNotifies(bool on);
    // The plans of a file (WatchExchange's kinds) added to the list, and
    // the list written to a file; the outcome is told.
    void importPlans(const QString &path);
    void exportPlans(const QString &path);
    // The user units' switch, asked for its state when first used.
    TBackgroundChecks &backgroundChecks();

    // For tests: where a change is told instead of the desktop's service.
    using Notifier
        = std::function<void(const QString &summary, const QString &body, qint64 planId)>;
    void setNotifier(Notifier notifier) { m_notifier = std::move(notifier); }
    // A click on a change's notification: the window shows that plan's change.
    void showChangeOf(qint64 planId);

signals:
    // The list, a plan's versions or the settings changed.
    void listChanged();
    // A check changed what is known of one plan (its versions, its marks).
    void planUpdated(qint64 planId);
    void checkingChanged(bool checking);
    // The user would see the list: a plan just watched (planId -1: no plan
    // in particular) or the change of a clicked notification.
    void windowWanted(qint64 planId);
    // The list is about to go; whatever holds on to it lets go first.
    void goingAway();

private:
    void startRound(const QList<WatchedPlan> &plans);
    void planChecked(const PlanCheck &check);
    void roundFinished();
    void notifyChange(const PlanCheck &check, const PlanDiff &diff);
    void writeFeed();
    void applyCheckTimer();

    QWidget *m_mainWindow;
    std::function<bool()> m_userQueryRunning;
    std::function<int()> m_timeOutMs;
    std::unique_ptr<WatchStore> m_store;
    bool m_storeFailed = false;
    std::unique_ptr<WatchRound> m_round;
    QList<WatchedPlan> m_waiting; // plans to check once the round now running ends
    bool m_roundChanged = false; // a plan of the round changed: the feed is written
    QSet<qint64> m_baselines; // plans just added: their first reply is the one seen
    QTimer m_checkTimer;
    TBackgroundChecks *m_backgroundChecks = nullptr;
    DesktopNotifier m_desktop;
    Notifier m_notifier;
    // The diffs the notifications are made from, off this thread.
    PlanDiffWorker m_noticeDiffs;
    QHash<QString, PlanCheck> m_noticesWaiting; // by the diff's key
};
