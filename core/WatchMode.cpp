/*
 * Carries out the watch-list commands in the terminal, from adding a plan to checking the whole
 * list for changes. runWatchMode picks the command from the parsed command line and opens the
 * store that the command works on. Adding a plan and checking the list both fetch through
 * runRound, which runs the event loop until the round is over and hands each result to a callback,
 * so their exit status is known when it returns. Rows and diffs go to standard output, messages
 * through UserMessages, and a WatchStoreError from any command ends in one message and a failed
 * status.
 */
#include "core/WatchMode.h"

#include "client/TerminalOutput.h"
#include "client/TerminalQuery.h"
#include "core/CommandLine.h"
#include "core/QueryMode.h"
#include "platform/UserMessages.h"
#include "watch/ChangeFeed.h"
#include "watch/ChangeNotice.h"
#include "watch/PlanDiff.h"
#include "watch/WatchExchange.h"
#include "watch/WatchRound.h"
#include "watch/WatchStore.h"

#include <QCoreApplication>

#include <cstdlib>
#include <optional>

namespace {

// ISO 8601 in local time, with the offset from UTC written out.
QString localTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return QStringLiteral("never");
    const QDateTime local = time.toLocalTime();
    // The sign is chosen from the whole offset and the parts are taken from its absolute value:
    // -210 minutes gives "-03:30", and -30 gives "-00:30", where the hours alone would have lost
    // the sign.
    const int offsetMinutes = local.offsetFromUtc() / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QString::asprintf("%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
            std::abs(offsetMinutes) / 60, std::abs(offsetMinutes) % 60);
}

QString addressText(const QByteArray &address)
{
    return WatchAddressText(address);
}

// The watched plans, each row that can not be used named on standard error.
QList<WatchedPlan> usablePlans(const WatchStore &store)
{
    const QList<WatchedPlan> plans = store.plans();
    for (const QString &skipped : store.skippedRows())
        UserMessages::ShowMessage(
            QStringLiteral("A row of the watch list is skipped: %1").arg(skipped));
    return plans;
}

// Fetches plans one after the other on the running application; each check
// goes to onChecked.
void runRound(WatchStore &store, const CommandLine &line, const QList<WatchedPlan> &plans,
    const std::function<void(const PlanCheck &)> &onChecked, ChangeNotifier *notifier = nullptr)
{
    // Lives on this stack frame, as do the references the handlers below capture; that holds
    // because exec() does not return until the round has ended the event loop.
    WatchRound round(store);
    // A time-out on the command line, in seconds, goes before the one in the settings, which is in
    // milliseconds already.
    round.setTimeOutMs(line.timeoutSeconds ? *line.timeoutSeconds * 1000 : settingsTimeOutMs());
    round.setFamily(line.family);
    QObject::connect(&round, &WatchRound::planChecked, &round,
        [&](const PlanCheck &check) { UserMessages::guarded([&] { onChecked(check); }); });
    // The end of the round ends the event loop, but with a notifier only once it reports its
    // notices delivered; leaving at once could drop them. The 0 only stops the loop: the callers
    // work out the program's status themselves.
    QObject::connect(&round, &WatchRound::finished, &round, [notifier] {
        if (notifier)
            notifier->whenDelivered([] { QCoreApplication::exit(0); });
        else
            QCoreApplication::exit(0);
    });
    round.start(plans);
    QCoreApplication::exec();
}

// Shows the reason itself when the address is not usable, so callers only have to return a failed
// status.
std::optional<WatchAddress> parseAddress(const CommandLine &line)
{
    const WatchAddressParse parsed = ParseWatchAddress(line.query);
    if (!parsed.ok) {
        UserMessages::ShowMessage(parsed.error);
        return std::nullopt;
    }
    return parsed.address;
}

int watch(WatchStore &store, const CommandLine &line)
{
    // Address and noise patterns are both checked before the store is changed, so a mistake in
    // either leaves the watch list as it was.
    const std::optional<WatchAddress> address = parseAddress(line);
    if (!address)
        return TerminalExit::Failed;
    QString error;
    const std::optional<NoiseRules> rules = NoiseRules::fromPatterns(line.ignore, error);
    if (!rules) {
        UserMessages::ShowMessage(error);
        return TerminalExit::Failed;
    }
    const std::optional<qint64> id = store.add(*address, QDateTime::currentDateTime());
    // No id means that the address is on the list already. Noise rules given now replace the
    // stored ones; without any the stored ones are kept. Either way nothing is fetched and the
    // status is 0.
    if (!id) {
        const std::optional<WatchedPlan> watched = store.find(address->target);
        if (watched && !line.ignore.isEmpty()) {
            store.setNoiseRules(watched->id, *rules);
            UserMessages::ShowMessage(
                QStringLiteral("%1 is watched already; its noise rules are replaced.")
                    .arg(addressText(address->text)));
            return 0;
        }
        UserMessages::ShowMessage(
            QStringLiteral("%1 is watched already.").arg(addressText(address->text)));
        return 0;
    }
    if (!rules->isEmpty())
        store.setNoiseRules(*id, *rules);
    int status = 0;
    // The plan is read back from the store after its noise rules are saved, so the round works
    // with a record that has them.
    runRound(store, line, {*store.plan(*id)}, [&](const PlanCheck &check) {
        if (check.ok) {
            // The first version fetched counts as seen, so that later changes are measured from
            // it.
            store.markSeen(check.plan.id, QDateTime::currentDateTime());
            return;
        }
        UserMessages::ShowMessage(
            QStringLiteral("%1 is watched, but its plan could not be fetched: %2")
                .arg(addressText(check.plan.address), check.error));
        // The plan stays on the list although the fetch failed; only the status tells of it, and a
        // later round can try again.
        status = TerminalExit::Failed;
    });
    return status;
}

// store: null when there is no watch list.
int unwatch(WatchStore *store, const CommandLine &line)
{
    const std::optional<WatchAddress> address = parseAddress(line);
    if (!address)
        return TerminalExit::Failed;
    // With no watch list there is nothing to find, so a null store takes the same path as an
    // address that is not on the list.
    const std::optional<WatchedPlan> plan
        = store ? store->find(address->target) : std::optional<WatchedPlan>();
    if (!plan || !store->remove(plan->id)) {
        UserMessages::ShowMessage(
            QStringLiteral("%1 is not watched.").arg(addressText(address->text)));
        return 1;
    }
    return 0;
}

// Lists what the store holds and fetches nothing. A plan with a change not yet seen starts with
// "*", the others with a blank, which keeps the columns in line.
int listWatched(WatchStore &store, const CommandLine &line)
{
    TerminalOutput out(stdout, line.raw);
    for (const WatchedPlan &plan : usablePlans(store)) {
        QString text = QStringLiteral("%1 %2  last checked %3  last changed %4")
                           .arg(plan.unseen ? QStringLiteral("*") : QStringLiteral(" "))
                           .arg(addressText(plan.address), localTimeText(plan.lastChecked),
                               localTimeText(plan.lastChanged));
        // A check that failed is a check all the same: without this the
        // listing would read as if the plan had been fetched.
        if (!plan.lastError.isEmpty())
            text += QStringLiteral("  (the last check failed: %1)").arg(plan.lastError);
        out.write((text + u'\n').toLocal8Bit());
    }
    // A listing that could not be written in full must not end with status 0, so the output is
    // finished before the status is chosen.
    return out.finish() ? 0 : TerminalExit::NotWritten;
}

// The feed of the last changes, after a round that found one.
void writeFeed(WatchStore &store)
{
    QString error;
    // The feed lies beside the store. A failure is only reported: it does not alter the status of
    // the round, whose changes are in the store already.
    const QString path = ChangeFeed::pathBeside(store.path());
    if (!WatchExchange::saveFile(path, ChangeFeed::current(store), error))
        UserMessages::ShowMessage(
            QStringLiteral("The feed %1 could not be written: %2").arg(path, error));
}

int exportWatched(WatchStore *store, const CommandLine &line)
{
    QString error;
    // Without a watch list an empty one is written, so the file is made in that case too.
    if (!WatchExchange::writeFile(
            line.exchangeFile, store ? usablePlans(*store) : QList<WatchedPlan>(), error)) {
        UserMessages::ShowMessage(QStringLiteral("The watch list could not be written to %1: %2")
                                      .arg(line.exchangeFile, error));
        return TerminalExit::Failed;
    }
    return 0;
}

int importWatched(const QString &path, const CommandLine &line)
{
    QString error;
    // The file is read in full before the store is opened, so one that can not be read leaves the
    // watch list untouched.
    const std::optional<WatchExchange::Parse> parsed
        = WatchExchange::readFile(line.exchangeFile, error);
    if (!parsed) {
        UserMessages::ShowMessage(
            QStringLiteral("%1 can not be imported: %2").arg(line.exchangeFile, error));
        return TerminalExit::Failed;
    }
    for (const QString &skipped : parsed->skipped)
        UserMessages::ShowMessage(
            QStringLiteral("%1 %2 is skipped").arg(line.exchangeFile, skipped));
    WatchStore store(path);
    int added = 0;
    int already = 0;
    for (const WatchExchange::Entry &entry : parsed->entries) {
        const std::optional<qint64> id = store.add(entry.address, QDateTime::currentDateTime());
        // A plan watched already keeps its own noise rules, whatever the file says; only a newly
        // added one takes the rules of its entry.
        if (!id) {
            ++already;
            continue;
        }
        ++added;
        if (!entry.noise.isEmpty())
            store.setNoiseRules(*id, entry.noise);
    }
    UserMessages::ShowMessage(
        QStringLiteral("%1 plans added, %2 watched already.").arg(added).arg(already));
    // Skipped rows give a failed status even though the usable ones were added: with three new
    // plans, one known and one skipped, the message says 3 added and 1 watched already, and the
    // status is Failed.
    return parsed->skipped.isEmpty() ? 0 : TerminalExit::Failed;
}

// Two questions are kept apart here: whether a plan changed in this round, which decides on the
// feed, and whether it changed since the user last saw it, which decides on the printing.
int printChanges(WatchStore &store, const CommandLine &line, ChangeNotifier *notifier)
{
    TerminalOutput out(stdout, line.raw);
    bool fetchFailed = false;
    bool changed = false;
    runRound(
        store, line, usablePlans(store),
        [&](const PlanCheck &check) {
            // Noted before the early returns below, so that a change counts for the feed even when
            // nothing is printed for it.
            changed = changed || (check.ok && check.recorded.changed);
            if (!check.ok) {
                UserMessages::ShowMessage(
                    addressText(check.plan.address) + QStringLiteral(": ") + check.error);
                // One failed fetch does not stop the round: the other plans are still checked and
                // printed, and the failure shows in the final status.
                fetchFailed = true;
                return;
            }
            // With --notify (the timer's round) only what changed in this
            // round is told, and it stays unseen for the window.
            if (!check.recorded.changedSinceSeen || (line.notify && !check.recorded.changed))
                return;
            QString header
                = QStringLiteral("%1 (last seen %2)")
                      .arg(addressText(check.plan.address), localTimeText(check.plan.lastSeen));
            if (check.cut)
                header += QStringLiteral(" (the reply is kept cut at 1 MB)");
            // Compared with the version last seen, not with that of the previous round, so several
            // changes since then come out as one diff. A plan that changed yesterday, is still
            // unseen and is the same today is printed without --notify and passed over with it.
            const PlanDiff diff = DiffPlanVersions(check.seenReply, check.reply);
            if (diff.replaced)
                header += QStringLiteral(" (the plan was replaced: %1 lines removed, %2 added)")
                              .arg(diff.removedLines)
                              .arg(diff.addedLines);
            out.write((header + u'\n').toLocal8Bit());
            out.write(UnifiedDiffHeader(
                addressText(check.plan.address).toUtf8(), check.seenReceived, check.received));
            out.write(diff.hunks);
            // Null without --notify, and also with it when no notifier could be had; the diff is
            // printed in each case.
            if (notifier)
                notifier->notify(
                    QCoreApplication::translate("TWatchController", "%1 changed its plan")
                        .arg(addressText(check.plan.address)),
                    ChangeNotice::body(diff, check.plan.noise), check.plan.id);
            // A change the user did not get stays unseen.
            if (!out.failed() && !line.notify)
                store.markSeen(check.plan.id, QDateTime::currentDateTime());
        },
        notifier);
    // Comes before the check of the output, so the feed is brought up to date even when standard
    // output failed.
    if (changed)
        writeFeed(store);
    // Output that was not written outranks a failed fetch when both happened.
    if (!out.finish())
        return TerminalExit::NotWritten;
    return fetchFailed ? TerminalExit::Failed : 0;
}

} // namespace

int runWatchMode(
    int argc, char **argv, const CommandLine &line, const ChangeNotifierFactory &notifiers)
{
    QCoreApplication application(argc, argv);
    try {
        const QString path = WatchStore::defaultPath();
        // Importing and watching open the store themselves and return here, ahead of openExisting,
        // because they may be the first to put a plan on the list.
        if (line.mode == CommandLine::Mode::ImportWatched)
            return importWatched(path, line);
        if (line.mode == CommandLine::Mode::Watch) {
            WatchStore store(path);
            return watch(store, line);
        }
        // Only --watch makes a list: the others find none to read or change.
        const std::unique_ptr<WatchStore> store = WatchStore::openExisting(path);
        switch (line.mode) {
        case CommandLine::Mode::Unwatch:
            return unwatch(store.get(), line);
        case CommandLine::Mode::ExportWatched:
            return exportWatched(store.get(), line);
        case CommandLine::Mode::Watched:
            // No watch list is not an error: nothing is printed and the status is 0.
            return store ? listWatched(*store, line) : 0;
        default: {
            // Made only when --notify is given and the caller passed a factory. It is owned here
            // and so outlives the round that uses it.
            const std::unique_ptr<ChangeNotifier> notifier
                = line.notify && notifiers ? notifiers() : nullptr;
            return store ? printChanges(*store, line, notifier.get()) : 0;
        }
        }
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
        return TerminalExit::Failed;
    }
}
