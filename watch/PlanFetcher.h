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
    bool ok = false; // a reply to keep: the server ended it with its close
    QByteArray reply; // as received, at most MaxReplyBytes
    bool cut = false; // the reply went on past MaxReplyBytes (the rest was dropped)
    QString error; // when not ok: the socket layer's message ("Time out!", a refused connect...)
};

// Fetches watched plans one at a time without a window: the query is the
// client's FingerQuery on a connection of the fetcher's own, and whatever it
// would tell the user goes into the result instead (the window shows no box
// for a check it runs by itself). Only the server's close ends a fetch that
// succeeds; past MaxReplyBytes the rest is read and dropped, and the reply
// kept cut. A fetch that the server does not end so is a failure and keeps
// nothing: the query's time-out, a reset connection, or the time-out passed
// since the fetch started (a reply that trickles on or never ends; MaxFetchMs
// when there is no time-out). What came before may look complete but is not.
class PlanFetcher : public QObject
{
    Q_OBJECT

public:
    // No more is fetched than the watch list keeps of a reply.
    static constexpr qsizetype MaxReplyBytes = WatchStore::MaxReplyBytes;
    // The longest a fetch takes when the query has no time-out.
    static constexpr int MaxFetchMs = 5 * 60 * 1000;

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
