/*
 * Keeps the watched plans, their replies and the changes found in one SQLite file, over a
 * connection that is named for this object and closed with it. open() runs fixed steps: the file
 * is judged, opened, compared with what was judged, and its layout prepared. Rows become structs
 * through planFrom() and versionFrom(), and plans pass rowRefusal() before a caller gets them.
 * Writes happen inside a WriteTransaction and last only once commit() is called. recordReply()
 * compares a reply with the newest and the last seen versions and sets what the plan and the feed
 * show.
 */
#include "watch/WatchStore.h"

#include "watch/PlanDiff.h"
#include "watch/WatchListFile.h"
#include "watch/WatchSchema.h"
#include "watch/WatchSql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>

#include <atomic>

namespace {

// Qt registers connections by name for the whole process, and adding a name again replaces the
// earlier connection, so two stores must not share one.
QString uniqueConnectionName()
{
    static std::atomic<int> count {0};
    return QStringLiteral("tolvane-watch-%1").arg(++count);
}

// Stored as milliseconds since 1970 UTC, so one second past it is 1000. An invalid time becomes a
// typed NULL, which timeOf() turns back into an invalid one.
QVariant timeValue(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch())
                          : QVariant(QMetaType::fromType<qint64>());
}

QDateTime timeOf(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

// An empty user (the host's list of users) is an empty text, never NULL.
QByteArray notNull(const QByteArray &bytes)
{
    // A null QByteArray would be bound as NULL: the insert in add() would break the column's NOT
    // NULL, and the comparison in find() would match no row.
    return bytes.isNull() ? QByteArray("") : bytes;
}

// planFrom() and readNoiseRules() read these by position, from id at 0 to noise_rules at 12, so a
// change of order here needs the same change there.
const QString planColumns
    = QStringLiteral("id, address, user, host, port, added, last_checked, last_changed, last_seen, "
                     "seen_version, unseen, last_error, noise_rules");

QString readNoiseRules(const QSqlQuery &query, WatchedPlan &plan);

WatchedPlan planFrom(const QSqlQuery &query, QString &refusal)
{
    WatchedPlan plan;
    refusal.clear();
    plan.id = query.value(0).toLongLong();
    plan.address = query.value(1).toByteArray();
    plan.target.user = ShortText(query.value(2).toByteArray());
    plan.target.host = ShortText(query.value(3).toByteArray());
    plan.target.port = uint16_t(query.value(4).toUInt());
    plan.added = timeOf(query.value(5));
    plan.lastChecked = timeOf(query.value(6));
    plan.lastChanged = timeOf(query.value(7));
    plan.lastSeen = timeOf(query.value(8));
    plan.seenVersion = query.value(9).toLongLong();
    plan.unseen = query.value(10).toBool();
    plan.lastError = query.value(11).toString();
    refusal = readNoiseRules(query, plan);
    return plan;
}

// The noise rules of a row, or why they can not be used.
QString readNoiseRules(const QSqlQuery &query, WatchedPlan &plan)
{
    QString error;
    const std::optional<NoiseRules> rules = NoiseRules::fromText(query.value(12).toString(), error);
    // On a refusal plan.noise stays at its default; only the returned text tells the caller that
    // the row can not be used.
    if (rules)
        plan.noise = *rules;
    return error;
}

const QString versionColumns = QStringLiteral("id, received, reply, cut");

PlanVersion versionFrom(const QSqlQuery &query)
{
    PlanVersion version;
    version.id = query.value(0).toLongLong();
    version.received = timeOf(query.value(1));
    version.reply = query.value(2).toByteArray();
    version.cut = query.value(3).toBool();
    return version;
}

// Empty when the row may be used: its address passes the rules of a new
// one and names the user, host and port the row fetches, and its noise
// rules (reason, when they could not be read) are ones a user could give.
QString rowRefusal(const WatchedPlan &plan, QString reason)
{
    // The address is what the user gave, the columns are what gets fetched, so both must name the
    // same target. A row whose address has port 79 but whose port column says 80 is refused.
    const WatchAddressParse parsed = ParseWatchAddress(plan.address);
    if (!reason.isEmpty())
        reason = QStringLiteral("its noise rules: ") + reason;
    else if (!parsed.ok)
        reason = parsed.error;
    else if (parsed.address.target.user != plan.target.user
        || parsed.address.target.host != plan.target.host
        || parsed.address.target.port != plan.target.port)
        reason = QStringLiteral("the row asks another user, host or port than its address");
    if (reason.isEmpty())
        return {};
    return QStringLiteral("%1: %2").arg(WatchAddressText(plan.address), reason);
}

} // namespace

QString WatchStore::defaultPath()
{
    // QStandardPaths would add the application's name, which the terminal
    // modes do not set; the folder is the program's whoever runs it. Qt's
    // home path would be the root folder when HOME is not set.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative folder counts as unset: XDG_DATA_HOME=data with HOME=/home/user gives
    // /home/user/.local/share/tolvane/watch.sqlite.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || QDir::isRelativePath(home))
            throw WatchStoreError(QStringLiteral(
                "The watch list has no place: neither XDG_DATA_HOME nor HOME names a folder."));
        dataHome = home + QStringLiteral("/.local/share");
    }
    return dataHome + QStringLiteral("/tolvane/watch.sqlite");
}

WatchStore::WatchStore(const QString &path)
    : m_path(path)
    , m_connection(uniqueConnectionName())
{
    // Not looked at afterwards: with create true, open() either succeeds or throws.
    bool opened = false;
    open(true, opened);
}

WatchStore::WatchStore(const QString &path, bool create, bool &opened)
    : m_path(path)
    , m_connection(uniqueConnectionName())
{
    open(create, opened);
}

std::unique_ptr<WatchStore> WatchStore::openExisting(const QString &path)
{
    bool opened = false;
    std::unique_ptr<WatchStore> store(new WatchStore(path, false, opened));
    if (!opened)
        store.reset();
    return store;
}

void WatchStore::open(bool create, bool &opened)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw WatchStoreError(QStringLiteral(
            "The watch list needs Qt's SQLite driver (the package libqt6sql6-sqlite)."));
    const QString &path = m_path;
    WatchListFile::Identity identity;
    if (!WatchListFile::prepare(path, create, identity))
        return;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        try {
            if (!db.open())
                throw WatchStoreError(WatchSql::failureText(path, db.lastError()));
            // Qt's driver has no way to ask SQLite not to follow a link;
            // the folder is the user's own, and the file is the one judged.
            WatchListFile::checkUnchanged(path, identity);
            WatchSchema::prepare(db, path);
            opened = true;
            return;
        } catch (...) {
            // A constructor that throws runs no destructor, so the connection is taken down here.
            // db is emptied first because Qt wants no handle left on a connection that is removed.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            throw;
        }
    }
}

QSqlDatabase WatchStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

WatchStore::~WatchStore()
{
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QList<WatchedPlan> WatchStore::plans() const
{
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral("SELECT ") + planColumns + QStringLiteral(" FROM plans ORDER BY id"));
    QList<WatchedPlan> plans;
    m_skipped.clear();
    while (query.next()) {
        QString rulesRefusal;
        WatchedPlan plan = planFrom(query, rulesRefusal);
        if (const QString refusal = rowRefusal(plan, rulesRefusal); refusal.isEmpty())
            plans.append(std::move(plan));
        else
            m_skipped.append(refusal);
    }
    return plans;
}

std::optional<WatchedPlan> WatchStore::plan(qint64 id) const
{
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral("SELECT ") + planColumns + QStringLiteral(" FROM plans WHERE id = ?"), {id});
    if (!query.next())
        return std::nullopt;
    QString rulesRefusal;
    WatchedPlan plan = planFrom(query, rulesRefusal);
    // A refused row looks the same as a missing one to the caller, so recordReply() also takes its
    // plan as no longer watched.
    if (!rowRefusal(plan, rulesRefusal).isEmpty())
        return std::nullopt;
    return plan;
}

std::optional<WatchedPlan> WatchStore::find(const FingerAddress &target) const
{
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral("SELECT ") + planColumns
            + QStringLiteral(" FROM plans WHERE user = ? AND host = ? AND port = ?"),
        {notNull(target.user.bytes()), target.host.bytes(), int(target.port)});
    if (!query.next())
        return std::nullopt;
    QString rulesRefusal;
    WatchedPlan plan = planFrom(query, rulesRefusal);
    if (!rowRefusal(plan, rulesRefusal).isEmpty())
        return std::nullopt;
    return plan;
}

std::optional<qint64> WatchStore::add(const WatchAddress &address, const QDateTime &now)
{
    const QSqlDatabase db = database();
    // The write lock is taken before find(), so no other process can add the same target between
    // the look and the insert. Returning early rolls back a transaction that wrote nothing.
    WatchSql::WriteTransaction transaction(db, m_path);
    if (find(address.target))
        return std::nullopt;
    const QSqlQuery query = WatchSql::run(db, m_path,
        QStringLiteral("INSERT INTO plans (address, user, host, port, added) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {address.text, notNull(address.target.user.bytes()), address.target.host.bytes(),
            int(address.target.port), timeValue(now)});
    const qint64 id = query.lastInsertId().toLongLong();
    transaction.commit();
    return id;
}

bool WatchStore::remove(qint64 planId)
{
    const QSqlDatabase db = database();
    WatchSql::WriteTransaction transaction(db, m_path);
    // The deleted versions and plan take their rows in changes with them through ON DELETE
    // CASCADE.
    WatchSql::run(db, m_path, QStringLiteral("DELETE FROM versions WHERE plan_id = ?"), {planId});
    const QSqlQuery query
        = WatchSql::run(db, m_path, QStringLiteral("DELETE FROM plans WHERE id = ?"), {planId});
    const bool removed = query.numRowsAffected() > 0;
    transaction.commit();
    return removed;
}

QList<PlanVersion> WatchStore::versions(qint64 planId) const
{
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral("SELECT ") + versionColumns
            + QStringLiteral(" FROM versions WHERE plan_id = ? ORDER BY id DESC"),
        {planId});
    QList<PlanVersion> versions;
    while (query.next())
        versions.append(versionFrom(query));
    return versions;
}

QList<PlanVersion> WatchStore::history(qint64 planId) const
{
    // NULL holds the reply's place, so versionFrom() still finds cut at 3, and replies of up to 1
    // MiB each are not loaded.
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral("SELECT id, received, NULL, cut FROM versions WHERE plan_id = ? "
                       "ORDER BY id DESC"),
        {planId});
    QList<PlanVersion> versions;
    while (query.next())
        versions.append(versionFrom(query));
    return versions;
}

std::optional<PlanVersion> WatchStore::version(qint64 versionId) const
{
    // A plan's seenVersion of 0 finds nothing here, as the ids SQLite hands out start at 1.
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral("SELECT ") + versionColumns + QStringLiteral(" FROM versions WHERE id = ?"),
        {versionId});
    if (!query.next())
        return std::nullopt;
    return versionFrom(query);
}

RecordedReply WatchStore::recordReply(
    qint64 planId, QByteArrayView reply, bool cut, const QDateTime &at)
{
    // Cut before any comparison, so the same long reply equals its kept form next time. A reply of
    // 1048577 bytes loses its last byte and is marked cut; one of 1048576 stays as it came.
    if (reply.size() > MaxReplyBytes) {
        reply = reply.first(MaxReplyBytes);
        cut = true;
    }
    const QSqlDatabase db = database();
    WatchSql::WriteTransaction transaction(db, m_path);
    // Read inside the transaction: the seen version, noise rules and last check are those of now,
    // not of the time the fetch began.
    const std::optional<WatchedPlan> watched = plan(planId);
    if (!watched)
        throw WatchStoreError(QStringLiteral("The plan is no longer watched."));
    QSqlQuery newest = WatchSql::run(db, m_path,
        QStringLiteral("SELECT ") + versionColumns
            + QStringLiteral(" FROM versions WHERE plan_id = ? ORDER BY id DESC LIMIT 1"),
        {planId});
    const std::optional<PlanVersion> latest
        = newest.next() ? std::make_optional(versionFrom(newest)) : std::nullopt;
    RecordedReply recorded;
    // An equal reply adds no row, and the kept version keeps its first time of receipt. The same
    // bytes once whole and once cut make two versions.
    if (latest && latest->reply == reply && latest->cut == cut) {
        recorded.versionId = latest->id;
    } else {
        const QSqlQuery insert = WatchSql::run(db, m_path,
            QStringLiteral(
                "INSERT INTO versions (plan_id, received, reply, cut) VALUES (?, ?, ?, ?)"),
            {planId, timeValue(at), reply.toByteArray(), int(cut)});
        recorded.versionId = insert.lastInsertId().toLongLong();
        recorded.newVersion = true;
        // The subquery covers the new row too. If a plan has ids 1 to 21 and 1 was last seen, it
        // lists 2 to 21 and 1 is spared, so 21 rows stay; the next insert, 22, removes 2. A seen
        // version of 0 spares none. The feed's rows of a dropped version go with it.
        WatchSql::run(db, m_path,
            QStringLiteral("DELETE FROM versions WHERE plan_id = ? AND id <> ? AND id NOT IN "
                           "(SELECT id FROM versions WHERE plan_id = ? ORDER BY id DESC LIMIT ?)"),
            {planId, watched->seenVersion, planId, MaxVersions});
    }
    // The deletion above has spared this version. With none seen, the reply is compared with an
    // empty text.
    const std::optional<PlanVersion> seen = version(watched->seenVersion);
    recorded.changedSinceSeen
        = !watched->noise.sameLines(seen ? QByteArrayView(seen->reply) : QByteArrayView(), reply);
    // The first reply of a plan is no change, unless an earlier fetch failed.
    recorded.changed = recorded.newVersion && (latest || watched->lastChecked.isValid())
        && !watched->noise.sameLines(
            latest ? QByteArrayView(latest->reply) : QByteArrayView(), reply);
    // A new version that differs only in ignored lines is kept but adds no change. The limit below
    // counts the changes of all plans together, so a plan that changes often can push out
    // another's.
    if (recorded.changed) {
        WatchSql::run(db, m_path,
            QStringLiteral("INSERT INTO changes (plan_id, version_id, at) VALUES (?, ?, ?)"),
            {planId, recorded.versionId, timeValue(at)});
        WatchSql::run(db, m_path,
            QStringLiteral("DELETE FROM changes WHERE id NOT IN "
                           "(SELECT id FROM changes ORDER BY id DESC LIMIT ?)"),
            {MaxKeptChanges});
    }
    // unseen is set in both directions: with A last seen, a reply B with other lines sets it to 1
    // and a return to A sets it to 0, though both were changes and moved last_changed.
    WatchSql::run(db, m_path,
        QStringLiteral("UPDATE plans SET last_checked = ?, last_error = NULL, unseen = ?, "
                       "last_changed = CASE WHEN ? THEN ? ELSE last_changed END WHERE id = ?"),
        {timeValue(at), int(recorded.changedSinceSeen), int(recorded.changed), timeValue(at),
            planId});
    transaction.commit();
    return recorded;
}

void WatchStore::setNoiseRules(qint64 planId, const NoiseRules &rules)
{
    const QSqlDatabase db = database();
    WatchSql::WriteTransaction transaction(db, m_path);
    // Empty rules are stored as NULL, as in a plan that never had any. unseen and the changes
    // already found stay as they are until the next recordReply() applies the rules.
    WatchSql::run(db, m_path, QStringLiteral("UPDATE plans SET noise_rules = ? WHERE id = ?"),
        {rules.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(rules.text()),
            planId});
    transaction.commit();
}

void WatchStore::recordFailure(qint64 planId, const QString &error, const QDateTime &at)
{
    const QSqlDatabase db = database();
    WatchSql::WriteTransaction transaction(db, m_path);
    // last_checked moves for a failure as well, and recordReply() relies on it: a valid time with
    // no version kept lets the first reply count as a change.
    WatchSql::run(db, m_path,
        QStringLiteral("UPDATE plans SET last_checked = ?, last_error = ? WHERE id = ?"),
        {timeValue(at), error, planId});
    transaction.commit();
}

void WatchStore::markSeen(qint64 planId, const QDateTime &now)
{
    const QSqlDatabase db = database();
    WatchSql::WriteTransaction transaction(db, m_path);
    // max(id) is the newest version in the file at this moment; with none kept it is NULL, which
    // reads back as 0. The version seen before is no longer spared by recordReply().
    WatchSql::run(db, m_path,
        QStringLiteral("UPDATE plans SET unseen = 0, last_seen = ?, seen_version = "
                       "(SELECT max(id) FROM versions WHERE plan_id = plans.id) WHERE id = ?"),
        {timeValue(now), planId});
    transaction.commit();
}

QList<PlanChange> WatchStore::recentChanges() const
{
    // reply is a BLOB, so substr() and length() count bytes: a reply of 10000 gives its first 8192
    // and more is true, one of exactly 8192 is whole and more is false.
    QSqlQuery query = WatchSql::run(database(), m_path,
        QStringLiteral(
            "SELECT changes.id, plans.address, changes.at, substr(versions.reply, 1, ?), "
            "length(versions.reply) > ? FROM changes "
            "JOIN plans ON plans.id = changes.plan_id "
            "JOIN versions ON versions.id = changes.version_id "
            "ORDER BY changes.id DESC LIMIT ?"),
        {ChangeExcerptBytes, ChangeExcerptBytes, MaxKeptChanges});
    QList<PlanChange> changes;
    while (query.next()) {
        PlanChange change;
        change.id = query.value(0).toLongLong();
        change.address = query.value(1).toByteArray();
        change.at = timeOf(query.value(2));
        change.start = query.value(3).toByteArray();
        change.more = query.value(4).toBool();
        changes.append(change);
    }
    return changes;
}

QString WatchStore::setting(const QString &key, const QString &fallback) const
{
    QSqlQuery query = WatchSql::run(
        database(), m_path, QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    // The fallback is for a missing row only; an empty value that was stored comes back empty.
    return query.next() ? query.value(0).toString() : fallback;
}

void WatchStore::setSetting(const QString &key, const QString &value)
{
    const QSqlDatabase db = database();
    WatchSql::WriteTransaction transaction(db, m_path);
    WatchSql::run(db, m_path,
        QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
        {key, value});
    transaction.commit();
}
