/*
 * Runs the watch list's SQL and turns each failure reported by run into a WatchStoreError.
 * WriteTransaction sends its BEGIN and COMMIT through run as well, so a lock that can not be had
 * surfaces as the same exception.
 */
#include "watch/WatchSql.h"

#include "watch/WatchStore.h"

#include <QSqlError>

namespace WatchSql {

namespace {

// SQLite's result codes for a database that another connection holds.
bool isLockedError(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

} // namespace

QString failureText(const QString &path, const QSqlError &error)
{
    if (isLockedError(error))
        return QStringLiteral("The watch list %1 is in use by another Tolvane; try again when "
                              "it has finished.")
            .arg(path);
    return QStringLiteral("The watch list %1 can not be used: %2").arg(path, error.text());
}

QSqlQuery run(const QSqlDatabase &db, const QString &path, const QString &statement,
    std::initializer_list<QVariant> values)
{
    QSqlQuery query(db);
    if (!query.prepare(statement))
        throw WatchStoreError(failureText(path, query.lastError()));
    // Values fill the question marks in the order given.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw WatchStoreError(failureText(path, query.lastError()));
    // The query stands before its first row; callers must call next() before reading.
    return query;
}

WriteTransaction::WriteTransaction(const QSqlDatabase &db, const QString &path)
    : m_db(db)
    , m_path(path)
{
    run(m_db, m_path, QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    // Does not go through run, which throws: an exception leaving a destructor would end the
    // program.
    QSqlQuery rollback(m_db);
    rollback.exec(QStringLiteral("ROLLBACK"));
}

void WriteTransaction::commit()
{
    run(m_db, m_path, QStringLiteral("COMMIT"));
    // Cleared only after COMMIT has succeeded, so a failed one is still rolled back by the
    // destructor.
    m_open = false;
}

} // namespace WatchSql
