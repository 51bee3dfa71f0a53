/*
 * Keeps the list of watched plans and has them checked, on request or by a timer, one round at a
 * time. The store and the round that fetches are made together at first use. watch and checkNow
 * hand plans to startRound, which starts a round or queues them while one runs; the round reports
 * through planChecked for a plan and roundFinished at its end, where the feed is written and the
 * queue started. A notice needs a diff, which may arrive later from a worker, so the check waits
 * in m_noticesWaiting under the diff's key.
 */
#include "window/WatchController.h"

#include "platform/UserMessages.h"
#include "watch/ChangeFeed.h"
#include "watch/ChangeNotice.h"
#include "watch/WatchExchange.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The names under which the store keeps these two settings. Under a changed name a saved value
// would no longer be found and the default "0" would be read.
const QString CheckMinutesKey = QStringLiteral("checkminutes");
const QString NotifyKey = QStringLiteral("notify");

} // namespace

// The main window is the parent and so owns the controller. The two functions are kept and asked
// when needed, so the answers are current.
TWatchController::TWatchController(
    QWidget *mainWindow, std::function<bool()> userQueryRunning, std::function<int()> timeOutMs)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
    , m_userQueryRunning(std::move(userQueryRunning))
    , m_timeOutMs(std::move(timeOutMs))
{
    // Single shot: applyCheckTimer arms it again after each check, with the setting then in force
    // and a new random delay.
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        UserMessages::guarded([&] {
            checkNow();
            applyCheckTimer();
        });
    });
    // The plan's id goes out with the notice and comes back in activated, which is how a click
    // finds its plan.
    m_notifier = [this](const QString &summary, const QString &body, qint64 planId) {
        m_desktop.notify(summary, body, planId);
    };
    connect(&m_desktop, &DesktopNotifier::activated, this, [this](qint64 planId) {
        // Queued, so that the window opens after the notifier's signal has returned.
        QMetaObject::invokeMethod(
            this, [this, planId] { UserMessages::guarded([&] { showChangeOf(planId); }); },
            Qt::QueuedConnection);
    });
    // Second half of planChecked: the diff was not at hand there, and the check was put aside
    // under this key.
    connect(&m_noticeDiffs, &PlanDiffWorker::ready, this, [this](const QString &key) {
        UserMessages::guarded([&] {
            const auto waiting = m_noticesWaiting.constFind(key);
            if (waiting == m_noticesWaiting.cend())
                return;
            // Copied, because erasing the entry ends the life of what the iterator points to.
            const PlanCheck check = *waiting;
            m_noticesWaiting.erase(waiting);
            if (const std::optional<PlanDiff> diff = m_noticeDiffs.diff(key, {}, {}))
                notifyChange(check, *diff);
        });
    });
    // The periodic check runs from the start when it was turned on, but an
    // absent list is not made for it.
    bool listExists = false;
    try {
        listExists = QFile::exists(WatchStore::defaultPath());
    } catch (const WatchStoreError &) {
        // No place for a list: said when the user first asks for it.
    }
    // Queued, since reading the setting opens the store, which may show a message; that should not
    // happen inside the constructor.
    if (listExists)
        QMetaObject::invokeMethod(this, &TWatchController::applyCheckTimer, Qt::QueuedConnection);
}

TWatchController::~TWatchController()
{
    // Sent first, while the store and the round still exist for whoever listens.
    emit goingAway();
    // The round goes before the store it writes.
    m_round.reset();
}

// Opens the list at the first call and returns null once opening has failed, so callers must test
// the result. The round is made with the store: whenever this returns a list, m_round can be used.
WatchStore *TWatchController::store()
{
    if (m_store || m_storeFailed)
        return m_store.get();
    try {
        m_store = std::make_unique<WatchStore>();
        m_round = std::make_unique<WatchRound>(*m_store);
        // The user's own query goes first: the round is told not to fetch while one runs.
        m_round->setMayFetch([this] { return !m_userQueryRunning(); });
        connect(m_round.get(), &WatchRound::planChecked, this,
            [this](const PlanCheck &check) { UserMessages::guarded([&] { planChecked(check); }); });
        connect(m_round.get(), &WatchRound::finished, this,
            [this] { UserMessages::guarded([&] { roundFinished(); }); });
        // Said once, when everything is in place: the box runs the event loop.
        m_store->plans();
        // m_store is already set here, so a call to store() that comes in while the box is open
        // gets the list instead of opening it twice.
        if (!m_store->skippedRows().isEmpty())
            UserMessages::ShowMessage(tr("These rows of the watch list are skipped:\n%1")
                                          .arg(m_store->skippedRows().join(u'\n')));
    } catch (const WatchStoreError &error) {
        // Said once: the list stays closed for this run rather than asking again and again.
        m_storeFailed = true;
        // The round refers to the store and must go before it.
        m_round.reset();
        m_store.reset();
        UserMessages::ShowMessage(error.message());
    }
    return m_store.get();
}

// Adds one plan and fetches it right away. An address that can not be parsed or is already on the
// list ends in a message, with nothing changed.
void TWatchController::watch(const QByteArray &address)
{
    WatchStore *list = store();
    if (!list)
        return;
    const WatchAddressParse parsed = ParseWatchAddress(address);
    if (!parsed.ok) {
        UserMessages::ShowMessage(parsed.error);
        return;
    }
    try {
        const std::optional<qint64> id = list->add(parsed.address, QDateTime::currentDateTime());
        if (!id) {
            UserMessages::ShowMessage(
                tr("%1 is watched already.").arg(WatchAddressText(parsed.address.text)));
            return;
        }
        // Noted before the round starts: planChecked takes the first reply of this plan as the
        // starting point, not as a change.
        m_baselines.insert(*id);
        emit listChanged();
        startRound({*list->plan(*id)});
        // Watching has no other sign in the main window: the list, with the new
        // plan in it, is what the user asked to see.
        emit windowWanted(-1);
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
    }
}

// Reads the list afresh. If a round is running, the plans join the queue.
void TWatchController::checkNow()
{
    WatchStore *list = store();
    if (!list)
        return;
    try {
        startRound(list->plans());
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
    }
}

// Needs a store that has been opened, since m_round is used untested. While a round runs, plans
// are queued once each by id: with plan 3 waiting, a call with 3 and 5 leaves 3 and 5.
void TWatchController::startRound(const QList<WatchedPlan> &plans)
{
    if (m_round->running()) {
        for (const WatchedPlan &plan : plans) {
            const bool queued = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                [&](const WatchedPlan &other) { return other.id == plan.id; });
            if (!queued)
                m_waiting.append(plan);
        }
        return;
    }
    // An empty round is not started, so checkingChanged(true) is not sent for it.
    if (plans.isEmpty())
        return;
    // Asked for each round, so a time-out changed in the options holds from the next one.
    m_round->setTimeOutMs(m_timeOutMs());
    m_round->start(plans);
    emit checkingChanged(true);
}

void TWatchController::planChecked(const PlanCheck &check)
{
    // A plan the user stopped watching while it was fetched is no news.
    if (!m_store->plan(check.plan.id))
        return;
    // Collected over the whole round, so that roundFinished writes the feed once however many
    // plans changed.
    m_roundChanged = m_roundChanged || (check.ok && check.recorded.changed);
    // The first reply of a plan just added is marked as seen and brings no notice, as the user has
    // had no earlier one to compare it with.
    if (m_baselines.remove(check.plan.id) && check.ok)
        m_store->markSeen(check.plan.id, QDateTime::currentDateTime());
    else if (check.ok && check.recorded.changed && check.recorded.changedSinceSeen && notifies()) {
        // The added lines are those since the user last looked.
        const QString key
            = QStringLiteral("%1:%2").arg(check.plan.seenVersion).arg(check.recorded.versionId);
        // The key joins the version last seen and the new one: 3 and 5 give "3:5". The diff is
        // either returned at once or announced later by ready with the same key.
        if (const std::optional<PlanDiff> diff
            = m_noticeDiffs.diff(key, check.seenReply, check.reply))
            notifyChange(check, *diff);
        else
            m_noticesWaiting.insert(key, check);
    }
    // Sent for failed checks too.
    emit planUpdated(check.plan.id);
}

// Reached from planChecked when the diff is there at once, otherwise from the ready handler.
void TWatchController::notifyChange(const PlanCheck &check, const PlanDiff &diff)
{
    m_notifier(tr("%1 changed its plan").arg(WatchAddressText(check.plan.address)),
        ChangeNotice::body(diff, check.plan.noise), check.plan.id);
}

void TWatchController::showChangeOf(qint64 planId)
{
    emit windowWanted(planId);
}

// The feed is built here, because it reads the store; the pool's thread gets copies of the bytes
// and the path, which stay valid if the controller goes. A failure is written to stderr, since no
// message box may be opened from that thread.
void TWatchController::writeFeed()
{
    const QByteArray feed = ChangeFeed::current(*m_store);
    const QString path = ChangeFeed::pathBeside(m_store->path());
    // The file and its sync are the pool's: they touch no object here.
    QThreadPool::globalInstance()->start([path, feed] {
        QString error;
        if (!WatchExchange::saveFile(path, feed, error))
            std::fprintf(stderr, "tolvane: the feed %s could not be written: %s\n",
                qPrintable(path), qPrintable(error));
    });
}

// The whole file is read before the list is touched, so an unreadable file changes nothing. Added
// plans are not fetched here; they wait for a later check.
void TWatchController::importPlans(const QString &path)
{
    WatchStore *list = store();
    if (!list)
        return;
    QString error;
    const std::optional<WatchExchange::Parse> parsed = WatchExchange::readFile(path, error);
    if (!parsed) {
        UserMessages::ShowMessage(tr("%1 can not be imported: %2").arg(path, error));
        return;
    }
    int added = 0;
    int already = 0;
    try {
        // A store error ends the loop, but entries added before it stay and are counted. Five
        // entries with two on the list already give 3 added and 2 watched already.
        for (const WatchExchange::Entry &entry : parsed->entries) {
            const std::optional<qint64> id = list->add(entry.address, QDateTime::currentDateTime());
            // A plan already on the list keeps its own noise rules; those in the file are passed
            // over.
            if (!id) {
                ++already;
                continue;
            }
            ++added;
            if (!entry.noise.isEmpty())
                list->setNoiseRules(*id, entry.noise);
        }
    } catch (const WatchStoreError &failure) {
        UserMessages::ShowMessage(failure.message());
    }
    // Sent after a store error as well, since part of the file may have been added.
    emit listChanged();
    QString report = tr("%1 plans added, %2 watched already.").arg(added).arg(already);
    if (!parsed->skipped.isEmpty())
        report += u'\n' + tr("Skipped:") + u'\n' + parsed->skipped.join(u'\n');
    UserMessages::ShowMessage(report);
}

// Two kinds of failure end in a message: a file that can not be written is reported by the return
// value and error, a list that can not be read by an exception.
void TWatchController::exportPlans(const QString &path)
{
    WatchStore *list = store();
    if (!list)
        return;
    QString error;
    try {
        if (!WatchExchange::writeFile(path, list->plans(), error))
            UserMessages::ShowMessage(
                tr("The watch list could not be written to %1: %2").arg(path, error));
    } catch (const WatchStoreError &failure) {
        UserMessages::ShowMessage(failure.message());
    }
}

void TWatchController::roundFinished()
{
    // Reads the flag and clears it in one step, so the next round starts with no change noted.
    if (std::exchange(m_roundChanged, false))
        writeFeed();
    if (!m_waiting.isEmpty()) {
        // The queue is emptied before the round starts, so that plans arriving during it form a
        // new queue. Returning without checkingChanged(false) makes rounds that follow each other
        // appear as one check.
        const QList<WatchedPlan> next = std::exchange(m_waiting, {});
        startRound(next);
        return;
    }
    emit checkingChanged(false);
}

void TWatchController::stopWatching(qint64 planId)
{
    WatchStore *list = store();
    if (!list)
        return;
    try {
        list->remove(planId);
        // Taken out of the queue too, or the next round would still fetch it. If it is in the
        // running round, planChecked drops its result.
        m_waiting.removeIf([&](const WatchedPlan &plan) { return plan.id == planId; });
        emit listChanged();
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
    }
}

// Zero means no periodic check. A missing value, or text that is no number, reads as 0; a positive
// value below MinCheckMinutes is raised to it.
int TWatchController::checkMinutes()
{
    WatchStore *list = store();
    int minutes = 0;
    try {
        minutes = list ? list->setting(CheckMinutesKey, QStringLiteral("0")).toInt() : 0;
    } catch (const WatchStoreError &) {
        // Off while the list can not be read: the next look asks again.
    }
    return minutes <= 0 ? 0 : std::max(minutes, MinCheckMinutes);
}

void TWatchController::setCheckMinutes(int minutes)
{
    WatchStore *list = store();
    if (!list)
        return;
    // The same limits as in checkMinutes, so the value saved is the value read back.
    minutes = minutes <= 0 ? 0 : std::max(minutes, MinCheckMinutes);
    try {
        list->setSetting(CheckMinutesKey, QString::number(minutes));
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
    }
    // Runs even when saving failed: it reads the setting again, so the timer follows what the
    // store holds.
    applyCheckTimer();
}

// Off unless the stored value is exactly "1". A store error counts as off without a message,
// because planChecked asks this in the middle of a round.
bool TWatchController::notifies()
{
    WatchStore *list = store();
    try {
        return list && list->setting(NotifyKey, QStringLiteral("0")) == QLatin1String("1");
    } catch (const WatchStoreError &) {
        return false;
    }
}

void TWatchController::setNotifies(bool on)
{
    WatchStore *list = store();
    if (!list)
        return;
    try {
        list->setSetting(NotifyKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
    }
}

// Starts the wait over from now, or stops it when the periodic check is off.
void TWatchController::applyCheckTimer()
{
    const int minutes = checkMinutes();
    if (minutes == 0) {
        m_checkTimer.stop();
        return;
    }
    const std::chrono::milliseconds period = std::chrono::minutes(minutes);
    // A random extra wait of up to the CheckJitter share of the period. bounded leaves out its
    // upper limit, hence the + 1, which also keeps the limit above zero. With a share of 0.1, 60
    // minutes are 3600000 ms and the extra is 0 to 360000 ms.
    const auto jitter = std::chrono::milliseconds(
        QRandomGenerator::global()->bounded(qint64(period.count() * CheckJitter) + 1));
    m_checkTimer.start(period + jitter);
}

// Made and refreshed at the first call; later calls return the same object without refreshing it.
// The controller owns it as its parent.
TBackgroundChecks &TWatchController::backgroundChecks()
{
    if (!m_backgroundChecks) {
        m_backgroundChecks = new TBackgroundChecks(this);
        m_backgroundChecks->refresh();
    }
    return *m_backgroundChecks;
}
