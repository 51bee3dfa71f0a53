#pragma once

#include "watch/PlanDiff.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <optional>

// Diffs two versions of a plan off the thread that asks, so that the window
// (and the Finger server on its thread) never waits for one, and keeps what
// it found for the next time the same pair is shown. The work thread gets
// copies of the two texts and gives back a PlanDiff: it touches no other
// object of the program. The result comes back as an event to this object's
// thread, where alone the kept results are read and changed.
class PlanDiffWorker : public QObject
{
    Q_OBJECT

public:
    // At most this many bytes of diffs are kept; the oldest go first.
    static constexpr qsizetype MaxKeptBytes = 16 * 1024 * 1024;

    explicit PlanDiffWorker(QObject *parent = nullptr);
    // Waits for a diff still running: its work is bounded (PlanDiff).
    ~PlanDiffWorker() override;

    // The diff kept under key (the two versions' ids, say), or none: then it
    // is started, once however often it is asked for, and ready(key) follows.
    std::optional<PlanDiff> diff(
        const QString &key, const QByteArray &before, const QByteArray &after);

    bool known(const QString &key) const { return m_kept.contains(key); }

signals:
    void ready(const QString &key);

private:
    void keep(const QString &key, const PlanDiff &diff);

    QThreadPool m_pool;
    QHash<QString, PlanDiff> m_kept;
    QList<QString> m_keptOrder; // oldest first
    qsizetype m_keptBytes = 0;
    QSet<QString> m_running;
};
