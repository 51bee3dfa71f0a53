#include "watch/PlanFetcher.h"

#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "sockets/SockErrors.h"

#include <QPointer>

// The fetch as the query's place: the target stands in for the boxes.
class PlanFetcher::Host : public FingerQueryHost
{
public:
    explicit Host(PlanFetcher &fetcher)
        : m_fetcher(fetcher)
    { }

    ShortText queryHost() const override
    {
        return JoinHostPort(m_fetcher.m_target.host, m_fetcher.m_target.port);
    }
    ShortText queryUser() const override { return m_fetcher.m_target.user; }
    bool fingerEnabled() const override { return m_fingerEnabled; }
    void setFingerEnabled(bool enabled) override { m_fingerEnabled = enabled; }
    void clearReply() override { }
    void recordQuery() override { }
    void ShowReply(const char *buffer, int count) override { m_fetcher.takeReply(buffer, count); }
    // The query's messages are in the outcome's detail, which the watch list
    // reports in its own way.
    void showQueryMessage(const QString &) override { }
    void queryFinished(FingerOutcome outcome, const ShortText &detail) override
    {
        m_fetcher.queryEnded(outcome, detail);
    }

private:
    PlanFetcher &m_fetcher;
    bool m_fingerEnabled = true;
};

PlanFetcher::PlanFetcher(QObject *parent)
    : QObject(parent)
    , m_host(std::make_unique<Host>(*this))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The reply did not end within %1 seconds.")
                 .arg(m_deadline.interval() / 1000.0));
    });
}

PlanFetcher::~PlanFetcher()
{
    // The query goes before the connection it uses.
    m_query.reset();
    m_socket.reset();
}

bool PlanFetcher::fetch(const FingerAddress &target)
{
    if (m_busy)
        return false;
    // Set before start() has run, so a second fetch() is refused while the first is still queued.
    m_busy = true;
    m_done = false;
    m_target = target;
    m_result = PlanFetchResult();
    QMetaObject::invokeMethod(this, &PlanFetcher::start, Qt::QueuedConnection);
    return true;
}

void PlanFetcher::start()
{
    if (!m_socket) {
        try {
            m_socket = std::make_unique<TClientSocket>();
        } catch (const ESockError &error) {
            fail(error.message().toDisplayString());
            return;
        }
        m_timer = std::make_unique<WindowTimer>();
        m_query = std::make_unique<FingerQuery>(*m_host, m_socket.get(), m_timer.get(), m_buffer);
        // A failure thrown out of a handler (a failed read) ends the fetch
        // instead of reaching a box.
        m_query->bindEvents([this](const std::function<void()> &handler) { quietly(handler); });
    }
    m_timer->setInterval(m_timeOutMs);
    m_query->setPort(m_target.port);
    m_query->setFamily(m_family);
    m_deadline.start(m_timeOutMs > 0 ? m_timeOutMs : MaxFetchMs);
    const QPointer<PlanFetcher> self(this);
    m_inClick = true;
    quietly([this] { m_query->BFingerClick(); });
    if (!self)
        return;
    m_inClick = false;
    if (!m_done && !m_query->running())
        fail(QStringLiteral("The query could not start."));
    else if (m_done)
        complete();
}

// A failure thrown out of handler ends the fetch with it.
template<typename F> void PlanFetcher::quietly(F &&handler)
{
    // Stays empty on a normal return, so no member is touched after a handler that deleted the
    // fetcher.
    std::optional<QString> failure;
    try {
        std::forward<F>(handler)();
    } catch (const ESockError &error) {
        failure = error.message().toDisplayString();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (failure)
        fail(*failure);
}

void PlanFetcher::takeReply(const char *buffer, int count)
{
    if (m_done)
        return;
    // Past the cap the rest is read and dropped: only the server's close
    // says that the reply is whole, and then it is kept cut.
    const qsizetype room = MaxReplyBytes - m_result.reply.size();
    m_result.reply.append(buffer, qMin<qsizetype>(room, count));
    if (count > room)
        m_result.cut = true;
}

void PlanFetcher::queryEnded(FingerOutcome outcome, const ShortText &detail)
{
    if (m_done)
        return;
    switch (outcome) {
    case FingerOutcome::Closed:
        m_result.ok = true;
        break;
    case FingerOutcome::Stopped:
        // Only the fetcher stops its query, after it has failed.
        m_result.error = QStringLiteral("Time out!");
        break;
    case FingerOutcome::SendFailed:
        m_result.error = QStringLiteral("The request could not be sent.");
        break;
    case FingerOutcome::ReceiveFailed:
        // The query would wait for its time-out; the fetch ends now.
        m_result.error = detail.toDisplayString();
        stopSoon();
        break;
    default:
        m_result.error = detail.toDisplayString();
        break;
    }
    if (!m_result.ok)
        m_result.reply.clear();
    m_done = true;
    if (!m_inClick)
        QMetaObject::invokeMethod(this, &PlanFetcher::complete, Qt::QueuedConnection);
}

void PlanFetcher::fail(const QString &error)
{
    if (m_done)
        return;
    m_result.ok = false;
    m_result.reply.clear();
    m_result.error = error;
    m_done = true;
    stopSoon();
    if (!m_inClick)
        QMetaObject::invokeMethod(this, &PlanFetcher::complete, Qt::QueuedConnection);
}

// Never from inside a socket handler: Stop closes the connection.
void PlanFetcher::stopSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Looked at when the queued call runs, since the query may have ended in the meantime.
            if (m_query && m_query->running())
                quietly([this] { m_query->Stop(); });
        },
        Qt::QueuedConnection);
}

void PlanFetcher::complete()
{
    // Keeps finished to one per fetch: a second call finds m_busy cleared, or m_done cleared by
    // the next fetch.
    if (!m_busy || !m_done)
        return;
    // A look-up still waiting keeps the connection: the next fetch waits for it.
    if (m_query && m_query->openInProgress()) {
        QTimer::singleShot(50, this, &PlanFetcher::complete);
        return;
    }
    // Left running, it could stop a next fetch that was started with no time-out.
    m_deadline.stop();
    // Cleared before the signal, so that a slot can call fetch() again.
    m_busy = false;
    emit finished(m_result);
}
