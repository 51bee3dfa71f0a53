#include "watch/PlanDiffWorker.h"

PlanDiffWorker::PlanDiffWorker(QObject *parent)
    : QObject(parent)
{
    // One at a time: a second diff asked for meanwhile waits its turn, and a
    // flood of selections never takes more than one core.
    m_pool.setMaxThreadCount(1);
}

PlanDiffWorker::~PlanDiffWorker()
{
    m_pool.clear();
    m_pool.waitForDone();
}

std::optional<PlanDiff> PlanDiffWorker::diff(
    const QString &key, const QByteArray &before, const QByteArray &after)
{
    if (const auto found = m_kept.constFind(key); found != m_kept.cend())
        return *found;
    if (m_running.contains(key))
        return std::nullopt;
    m_running.insert(key);
    // The texts are copies of their own; the answer is posted to this
    // object, which waits for the pool before it goes.
    m_pool.start([this, key, before, after] {
        const PlanDiff result = DiffPlanVersions(before, after);
        QMetaObject::invokeMethod(
            this, [this, key, result] { keep(key, result); }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

void PlanDiffWorker::keep(const QString &key, const PlanDiff &diff)
{
    m_running.remove(key);
    m_kept.insert(key, diff);
    m_keptOrder.append(key);
    m_keptBytes += diff.hunks.size();
    while (m_keptBytes > MaxKeptBytes && m_keptOrder.size() > 1) {
        const QString oldest = m_keptOrder.takeFirst();
        m_keptBytes -= m_kept.take(oldest).hunks.size();
    }
    emit ready(key);
}
