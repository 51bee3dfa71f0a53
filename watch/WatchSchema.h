#pragma once

#include <QSqlDatabase>
#include <QString>

// The layout of the watch list's file. Its version is the database's
// user_version and its owner the application_id, so a file of another
// program is never taken for one of ours. A new file gets the current
// layout; an older one is brought up to it step by step, each step in the
// same transaction as the new version number.
namespace WatchSchema {

constexpr int CurrentVersion = 4;
constexpr int ApplicationId = 0x546f6c76;

// After it is opened: makes, checks or brings up to date the layout.
void prepare(const QSqlDatabase &db, const QString &path);

// The statements of each layout version, from an empty file (version 1) and
// from each version to the next; tests build older files with them.
QStringList createVersion1();
QStringList upgradeFrom(int version);

} // namespace WatchSchema
