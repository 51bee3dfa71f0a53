#pragma once

#include "platform/SocketHandle.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <functional>

class QTimer;
class TSocket;

// Connections whose answer is complete. The sending side is shut down at once,
// so the client reads the whole answer and then the end; what the client still
// sends (a request that came after the busy line) is read and dropped until it
// closes. Closing with those bytes unread would answer them with a reset, and
// a reset can throw away an answer the client has not read yet. Each one is
// closed at the latest DeadlineMs after it came, and no more than Limit wait at
// once, so that clients which never close cannot hold descriptors or the
// socket layer's list. To make room, the oldest whose client has sent its
// request is closed first: nothing more comes from it, so its close is clean.
class LingeringCloses : public QObject
{
public:
    static constexpr int Limit = 16;
    static constexpr int DeadlineMs = 1000;

    // socketOf finds the open socket of a handle, or nullptr once it is closed.
    LingeringCloses(std::function<TSocket *(TSocketHandle)> socketOf, QObject *owner);

    // Shuts Socket's sending side down and closes it later; a socket that
    // cannot be shut down is closed now.
    void add(TSocket *Socket);
    // Connections still waiting for their client's close.
    int count();

private:
    struct Entry
    {
        TSocketHandle handle;
        qint64 deadline;
    };

    void closeDue();
    // Drops the entries whose sockets are closed already.
    void prune();
    // Closes one entry to make room for one more.
    void closeForRoom();
    void close(std::deque<Entry>::iterator Position);

    std::function<TSocket *(TSocketHandle)> m_socketOf;
    std::deque<Entry> m_entries;
    QTimer *m_timer;
    QElapsedTimer m_clock;
};
