#pragma once

#include "watch/NoiseRules.h"
#include "watch/WatchAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include <optional>
#include <stdexcept>

class QSqlDatabase;

// What went wrong with the watch list, in words for the user.
class WatchStoreError : public std::runtime_error
{
public:
    explicit WatchStoreError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One reply of a watched plan as it was received.
struct PlanVersion
{
    qint64 id = 0;
    QDateTime received;
    QByteArray reply; // the bytes exactly, at most WatchStore::MaxReplyBytes
    bool cut = false; // the reply was longer (or endless) and is kept cut
};

struct WatchedPlan
{
    qint64 id = 0;
    QByteArray address; // as the user gave it
    FingerAddress target;
    QDateTime added;
    QDateTime lastChecked; // invalid: never fetched
    QDateTime lastChanged; // invalid: no change since it was added
    QDateTime lastSeen; // when the user last looked at its changes; invalid: never
    qint64 seenVersion = 0; // the version the user last looked at; 0: none
    bool unseen = false; // the newest version differs from the one last seen
    QString lastError; // why the last fetch failed; empty when it did not
    NoiseRules noise; // lines that never make a change by themselves
};

// A change found by a check, as the feed lists it.
struct PlanChange
{
    qint64 id = 0; // never used again in the list
    QByteArray address;
    QDateTime at;
    QByteArray start; // the first WatchStore::ChangeExcerptBytes of the new version
    bool more = false; // the version goes on
};

// What a stored reply changed.
struct RecordedReply
{
    qint64 versionId = 0; // the newest version now (the reply's, or the equal one before)
    bool newVersion = false; // the reply differed from the newest version and was kept
    // and its lines differ from those of that version (a first reply is a
    // change only when an earlier fetch failed)
    bool changed = false;
    bool changedSinceSeen = false; // its lines differ from those of the version last seen
};

// The watch list in an SQLite file of its own: the plans watched and the
// last versions of each. The file is opened by the constructor, which makes a
// new one, brings an older schema up to date, or refuses (WatchStoreError) a
// file that is not a watch list, is damaged, comes from a newer program, or is
// locked by another Tolvane for longer than BusyTimeoutMs; a refused file is
// left exactly as it was. Every change is one transaction, so a crash or a
// full disk leaves the list as it was before it. Every method throws
// WatchStoreError when the database fails.
class WatchStore
{
public:
    static constexpr int MaxVersions = 20;
    static constexpr qsizetype MaxReplyBytes = 1024 * 1024;
    static constexpr int BusyTimeoutMs = 2000;
    static constexpr int MaxKeptChanges = 50;
    static constexpr int ChangeExcerptBytes = 8192;

    // $XDG_DATA_HOME/tolvane/watch.sqlite (normally ~/.local/share/tolvane/);
    // WatchStoreError when neither that nor HOME names a folder.
    static QString defaultPath();

    // Opens the list at path, made (with its folder) when there is none.
    explicit WatchStore(const QString &path = defaultPath());
    // The list at path when there is one; null, and nothing made, when not.
    static std::unique_ptr<WatchStore> openExisting(const QString &path = defaultPath());
    ~WatchStore();
    WatchStore(const WatchStore &) = delete;
    WatchStore &operator=(const WatchStore &) = delete;

    const QString &path() const { return m_path; }

    // In the order they were added. A row is used only when its address
    // passes the rules of a new one and names the plan the row says, so a
    // row written by other means never sends a request of its own choosing;
    // the others are skipped and named in skippedRows.
    QList<WatchedPlan> plans() const;
    // The rows the last plans() skipped: each its address and why.
    const QStringList &skippedRows() const { return m_skipped; }
    std::optional<WatchedPlan> plan(qint64 id) const;
    std::optional<WatchedPlan> find(const FingerAddress &target) const;

    // The new plan's id, or none when the address is watched already.
    std::optional<qint64> add(const WatchAddress &address, const QDateTime &now);
    bool remove(qint64 planId); // false when it was not watched
    void setNoiseRules(qint64 planId, const NoiseRules &rules);

    // Newest first.
    QList<PlanVersion> versions(qint64 planId) const;
    // The same without their replies (empty), for lists of versions.
    QList<PlanVersion> history(qint64 planId) const;
    std::optional<PlanVersion> version(qint64 versionId) const;

    // A reply received at `at`: kept as the newest version when its bytes
    // differ from the newest one (a change only when its lines differ apart
    // from those the plan's noise rules ignore) (cut to MaxReplyBytes, and then marked so),
    // the oldest beyond MaxVersions dropped (never the one last seen).
    RecordedReply recordReply(qint64 planId, QByteArrayView reply, bool cut, const QDateTime &at);
    // A fetch that failed: the versions stay as they are.
    void recordFailure(qint64 planId, const QString &error, const QDateTime &at);
    // The user has seen the newest version.
    void markSeen(qint64 planId, const QDateTime &now);

    // The newest changes (at most MaxKeptChanges are kept), newest first.
    QList<PlanChange> recentChanges() const;

    // The watch list's own settings (the periodic check, notifications).
    QString setting(const QString &key, const QString &fallback = {}) const;
    void setSetting(const QString &key, const QString &value);

private:
    WatchStore(const QString &path, bool create, bool &opened);
    void open(bool create, bool &opened);

    // The connection the constructor opened, as it is (never opened again).
    QSqlDatabase database() const;

    QString m_path;
    QString m_connection;
    mutable QStringList m_skipped;
};
