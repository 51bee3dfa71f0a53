#pragma once

#include "client/FingerAddress.h"
#include "client/FingerQuery.h"
#include "watch/WatchStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>

class TClientSocket;
class WindowTimer;

// How one fetch of a watched plan ended.
struct PlanFetchResult
{
    bool ok = false; // a reply to keep: the server closed the connection, or the reply was cut
    QByteArray reply; // as received, at most MaxReplyBytes
    bool cut = false; // the reply went on past MaxReplyBytes or past the time-out
    QString error; // when not ok: the socket layer's message ("Time out!", a refused connect...)
};

// Fetches watched plans one at a time without a window: the query is the
// client's FingerQuery on a connection of the fetcher's own, and whatever it
// would tell the user goes into the result instead (the window shows no box
// for a check it runs by itself). A fetch ends when the server closes, on the
// query's time-out, after MaxReplyBytes (an endless reply), or when the
// time-out has passed since it started (a reply that trickles on); what came
// in the last two cases is kept as a cut reply. A reset connection is a
// failure: what came before it may look complete but is not kept.
class PlanFetcher : public QObject
{
    Q_OBJECT

public:
    // No more is fetched than the watch list keeps of a reply.
    static constexpr qsizetype MaxReplyBytes = WatchStore::MaxReplyBytes;

    explicit PlanFetcher(QObject *parent = nullptr);
    ~PlanFetcher() override;

    // The query's time-out (0: none), also the longest a whole fetch takes.
    void setTimeOutMs(int timeOutMs) { m_timeOutMs = timeOutMs; }
    void setFamily(QueryFamily family) { m_family = family; }

    bool busy() const { return m_busy; }
    // Starts fetching target; finished follows from the event loop, never
    // from inside this call. A fetch asked for while one runs is refused
    // (returns false).
    bool fetch(const FingerAddress &target);

signals:
    void finished(const PlanFetchResult &result);

private:
    class Host;

    void start();
    void bindEvents();
    template<typename F> void quietly(F &&handler);
    void takeReply(const char *buffer, int count);
    void queryEnded(FingerOutcome outcome, const ShortText &detail);
    void fail(const QString &error);
    void stopSoon();
    void complete();

    std::unique_ptr<Host> m_host;
    std::unique_ptr<TClientSocket> m_socket;
    std::unique_ptr<WindowTimer> m_timer;
    std::array<char, FingerQuery::ReplyBufferSize> m_buffer {};
    std::unique_ptr<FingerQuery> m_query;
    QTimer m_deadline;
    FingerAddress m_target;
    int m_timeOutMs = 5000;
    QueryFamily m_family = QueryFamily::Any;
    bool m_busy = false;
    bool m_done = false; // the fetch has its result; finished is still to come
    bool m_inClick = false;
    PlanFetchResult m_result;
};
