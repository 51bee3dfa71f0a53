/*
 * Brings an opened SQLite file to the current table layout or refuses it. prepare() judges the
 * file by two numbers SQLite keeps in it, application_id and user_version, then climbs one version
 * per transaction: createVersion1() from an empty file, upgradeFrom() after that. A new file takes
 * the same path through the versions as an old one, so both end with the same tables.
 */
#include "watch/WatchSchema.h"

#include "watch/WatchSql.h"
#include "watch/WatchStore.h"

#include <QStringList>

namespace WatchSchema {

namespace {

QString notOursText(const QString &path)
{
    return QStringLiteral("%1 is not a Tolvane watch list; it is left as it is.").arg(path);
}

int pragmaValue(const QSqlDatabase &db, const QString &path, const QString &pragma)
{
    QSqlQuery query = WatchSql::run(db, path, QStringLiteral("PRAGMA ") + pragma);
    return query.next() ? query.value(0).toInt() : 0;
}

bool hasTables(const QSqlDatabase &db, const QString &path)
{
    QSqlQuery query = WatchSql::run(db, path, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return query.next() && query.value(0).toInt() > 0;
}

// Called inside a WriteTransaction: a statement that throws ends the loop, and the rollback takes
// back those before it.
void runAll(const QSqlDatabase &db, const QString &path, const QStringList &statements)
{
    for (const QString &statement : statements)
        WatchSql::run(db, path, statement);
}

} // namespace

QStringList createVersion1()
{
    // These stay as version 1 was: a column added both here and in upgradeFrom() would make the
    // later ALTER TABLE fail. UNIQUE relies on the NOT NULL columns, as SQLite counts NULLs as
    // different from each other.
    return {
        QStringLiteral("CREATE TABLE plans (id INTEGER PRIMARY KEY, address BLOB NOT NULL, "
                       "user BLOB NOT NULL, host BLOB NOT NULL, port INTEGER NOT NULL, "
                       "added INTEGER NOT NULL, last_checked INTEGER, last_changed INTEGER, "
                       "last_seen INTEGER, seen_version INTEGER, "
                       "unseen INTEGER NOT NULL DEFAULT 0, UNIQUE (user, host, port))"),
        QStringLiteral("CREATE TABLE versions (id INTEGER PRIMARY KEY, "
                       "plan_id INTEGER NOT NULL REFERENCES plans (id) ON DELETE CASCADE, "
                       "received INTEGER NOT NULL, reply BLOB NOT NULL, "
                       "cut INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX versions_of_plan ON versions (plan_id, id)"),
    };
}

// Gives the step from version to version + 1. A new layout needs a case here and a higher
// CurrentVersion together; with no case the list is empty and prepare() would raise only the
// number.
QStringList upgradeFrom(int version)
{
    switch (version) {
    case 1:
        // Why a fetch failed, and the list's own settings (kept out of tolvane.ini).
        return {
            QStringLiteral("ALTER TABLE plans ADD COLUMN last_error TEXT"),
            QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        };
    case 2:
        // Each plan's noise rules, one pattern a line.
        return {QStringLiteral("ALTER TABLE plans ADD COLUMN noise_rules TEXT")};
    case 3:
        // The changes found, newest last, for the feed.
        return {QStringLiteral(
            "CREATE TABLE changes (id INTEGER PRIMARY KEY, "
            "plan_id INTEGER NOT NULL REFERENCES plans (id) ON DELETE CASCADE, "
            "version_id INTEGER NOT NULL REFERENCES versions (id) ON DELETE CASCADE, "
            "at INTEGER NOT NULL)")};
    default:
        return {};
    }
}

void prepare(const QSqlDatabase &db, const QString &path)
{
    const int applicationId = pragmaValue(db, path, QStringLiteral("application_id"));
    int version = pragmaValue(db, path, QStringLiteral("user_version"));
    if (applicationId == 0 && version == 0) {
        if (hasTables(db, path))
            throw WatchStoreError(notOursText(path));
    } else if (applicationId != ApplicationId) {
        throw WatchStoreError(notOursText(path));
    } else if (version > CurrentVersion) {
        throw WatchStoreError(
            QStringLiteral("The watch list %1 was written by a newer Tolvane; it is left as it is.")
                .arg(path));
    }
    // A file at version 2 takes two turns, 2 to 3 and 3 to 4; a crash between them leaves a
    // complete version 3.
    while (version < CurrentVersion) {
        WatchSql::WriteTransaction transaction(db, path);
        // Read again inside the lock: another Tolvane may have done this step.
        version = pragmaValue(db, path, QStringLiteral("user_version"));
        // Leaving without commit() rolls back a transaction that wrote nothing.
        if (version >= CurrentVersion)
            break;
        if (version == 0) {
            runAll(db, path, createVersion1());
            WatchSql::run(
                db, path, QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId));
        } else {
            runAll(db, path, upgradeFrom(version));
        }
        ++version;
        // A pragma takes no bound value; the number is the program's own.
        WatchSql::run(db, path, QStringLiteral("PRAGMA user_version = %1").arg(version));
        transaction.commit();
    }
    // The setting lasts only for this connection, and SQLite ignores it inside a transaction, so
    // it comes at each open and after the loop. The ON DELETE CASCADE clauses need it.
    WatchSql::run(db, path, QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace WatchSchema
