#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

class QSqlError;

// The watch list's one way to run SQL: statements prepared with their values
// bound, never text pasted into a statement; a failure becomes a
// WatchStoreError that names the file and says why.
namespace WatchSql {

// Why a statement on the file at path failed, for the user: another program
// holding its lock, or the database's own words.
QString failureText(const QString &path, const QSqlError &error);

QSqlQuery run(const QSqlDatabase &db, const QString &path, const QString &statement,
    std::initializer_list<QVariant> values = {});

// One transaction, taken with the write lock at once (BEGIN IMMEDIATE), so
// that a second Tolvane waits for the busy time-out at the start and not in
// the middle. Rolled back unless commit() is called.
class WriteTransaction
{
public:
    WriteTransaction(const QSqlDatabase &db, const QString &path);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();

private:
    QSqlDatabase m_db;
    QString m_path;
    bool m_open = true;
};

} // namespace WatchSql
