#include "server/LingeringCloses.h"

#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "sockets/Socket.h"

#include <QTimer>

#include <algorithm>
#include <utility>

LingeringCloses::LingeringCloses(std::function<TSocket *(TSocketHandle)> socketOf, QObject *owner)
    : QObject(owner)
    , m_socketOf(std::move(socketOf))
    , m_timer(new QTimer(this))
{
    m_clock.start();
    m_timer->setSingleShot(true);
    connect(
        m_timer, &QTimer::timeout, this, [this] { UserMessages::guarded([this] { closeDue(); }); });
}

void LingeringCloses::add(TSocket *Socket)
{
    if (SocketsLib::shutdown(Socket->Handle(), SocketsLib::SD_SEND) != 0) {
        Socket->Close();
        return;
    }
    prune();
    while (int(m_entries.size()) >= Limit)
        closeForRoom();
    m_entries.push_back({Socket->Handle(), m_clock.elapsed() + DeadlineMs});
    if (!m_timer->isActive())
        m_timer->start(DeadlineMs);
}

int LingeringCloses::count()
{
    prune();
    return int(m_entries.size());
}

void LingeringCloses::closeDue()
{
    prune();
    while (!m_entries.empty() && m_entries.front().deadline <= m_clock.elapsed())
        close(m_entries.begin());
    if (!m_entries.empty())
        m_timer->start(int(std::max<qint64>(m_entries.front().deadline - m_clock.elapsed(), 0)));
}

void LingeringCloses::prune()
{
    std::erase_if(m_entries, [this](const Entry &entry) { return !m_socketOf(entry.handle); });
}

void LingeringCloses::closeForRoom()
{
    // One that has not sent its request yet would answer it, once closed,
    // with a reset that can take the unread answer with it. A request that
    // has arrived but is not read yet is read by the close.
    const auto requestIn = std::find_if(m_entries.begin(), m_entries.end(), [this](const Entry &e) {
        const TSocket *socket = m_socketOf(e.handle);
        uint32_t waiting = 0;
        return socket
            && (socket->BytesReceived() > 0
                || (SocketsLib::ioctlsocket(e.handle, SocketsLib::FIONREAD_CMD, &waiting) == 0
                    && waiting > 0));
    });
    close(requestIn != m_entries.end() ? requestIn : m_entries.begin());
}

void LingeringCloses::close(std::deque<Entry>::iterator Position)
{
    const TSocketHandle handle = Position->handle;
    m_entries.erase(Position);
    // What came meanwhile is read before the close (and dropped by the
    // server, which holds no slot for it), so the close ends cleanly. A read
    // that fails there is shown and ends only this one: the others, and the
    // one being added, are still closed in time.
    if (TSocket *socket = m_socketOf(handle))
        UserMessages::guarded([socket] { socket->Close(); });
}
