#pragma once

// Hostile peers on loopback and a meter of the process's descriptors and
// memory, for the fault-injection tests of the server and the client.
#include "tst_peers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// AddressSanitizer keeps freed memory in quarantine on purpose, so resident
// memory says nothing about our own use there; the memory checks run in the
// ordinary build only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool MemoryChecksApply = false;
#else
inline constexpr bool MemoryChecksApply = true;
#endif

// Open descriptors and resident memory of this process.
struct Resources
{
    int fds = 0;
    qint64 rssKb = 0;

    static Resources now()
    {
        Resources r;
        r.fds = int(QDir(QStringLiteral("/proc/self/fd"))
                        .entryList(QDir::NoDotAndDotDot | QDir::System)
                        .size());
        r.rssKb = statusKb("VmRSS:");
        return r;
    }
    static qint64 statusKb(
        QByteArrayView field, const QString &status = QStringLiteral("/proc/self/status"))
    {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }
};

// At the end of a fault case: every descriptor is closed again and resident
// memory is back within slackKb of where it was before the case.
inline void verifyResourcesCameBack(const Resources &before, qint64 slackKb)
{
    QTRY_COMPARE_WITH_TIMEOUT(Resources::now().fds, before.fds, 3000);
    const Resources after = Resources::now();
    qInfo("descriptors %d -> %d, resident memory %lld KB -> %lld KB", before.fds, after.fds,
        before.rssKb, after.rssKb);
    if (MemoryChecksApply)
        QVERIFY2(after.rssKb < before.rssKb + slackKb, "memory did not come back");
}

// A Finger server that misbehaves, on its own thread with blocking calls, so
// that it runs whatever the client's event loop does. It serves one
// connection: reads the request line, then acts.
class HostileServer
{
public:
    enum class Act {
        Flood, // sends floodBytes of numbered lines, then closes
        Silent, // sends nothing and never closes (until the test ends)
        CloseAtOnce, // closes as soon as the request has come
        Reset, // resets the connection after the request
    };

    HostileServer(Act act, qint64 floodBytes = 0)
        : m_act(act)
        , m_floodBytes(floodBytes)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listener, 4) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~HostileServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    uint16_t port() const { return m_port; }
    qint64 bytesSent() const { return m_sent; }
    bool done() const { return m_done; }
    QByteArray request() const { return m_request; }

    // The bytes of a flood: numbered lines of 48 bytes, so that a lost,
    // repeated or shifted block shows.
    static QByteArray floodLine(qint64 number)
    {
        QByteArray line = QByteArray::number(number).rightJustified(10, '0');
        line += " of a reply that never seems to end.\r\n";
        return line;
    }

private:
    // Waits for fd to be ready for events, or for the test to end.
    bool waitFor(int fd, short events)
    {
        while (!m_stop) {
            pollfd p {fd, events, 0};
            if (::poll(&p, 1, 50) == 1)
                return true;
        }
        return false;
    }

    void run()
    {
        if (!waitFor(m_listener, POLLIN))
            return;
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        char c = 0;
        while (!m_request.endsWith('\n') && waitFor(peer, POLLIN) && ::recv(peer, &c, 1, 0) == 1)
            m_request.append(c);
        act(peer);
        if (m_act == Act::Reset) {
            const linger hard {1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        ::close(peer);
        m_done = true;
    }

    void act(int peer)
    {
        switch (m_act) {
        case Act::Flood:
            flood(peer);
            break;
        case Act::Silent:
            while (!m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            break;
        case Act::CloseAtOnce:
        case Act::Reset:
            break;
        }
    }

    void flood(int peer)
    {
        QByteArray block;
        qint64 line = 0;
        while (m_sent < m_floodBytes && !m_stop) {
            block.clear();
            while (block.size() < 65536)
                block += floodLine(line++);
            const qint64 wanted = qMin<qint64>(block.size(), m_floodBytes - m_sent);
            qint64 offset = 0;
            while (offset < wanted && waitFor(peer, POLLOUT)) {
                const ssize_t n = ::send(
                    peer, block.constData() + offset, size_t(wanted - offset), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                offset += n;
                m_sent += n;
            }
        }
    }

    Act m_act;
    qint64 m_floodBytes;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_done = false;
    std::atomic<qint64> m_sent = 0;
    QByteArray m_request;
};
