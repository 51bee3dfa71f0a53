#pragma once

// Hostile peers on loopback and a meter of the process's descriptors and
// memory, for the fault-injection tests of the server and the client.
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

// A raw loopback client, non-blocking, that the test drives byte by byte.
class RawClient
{
public:
    // source: the loopback address to connect from (any of 127.0.0.0/8).
    explicit RawClient(uint16_t port, const char *source = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (source) {
            sockaddr_in local = {};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        }
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int rc = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_failed = rc != 0 && errno != EINPROGRESS;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    int fd() const { return m_fd; }
    bool failed() const { return m_failed; }
    bool finished() const { return m_eof || m_failed; }
    bool eof() const { return m_eof; }

    void setReceiveBuffer(int bytes)
    {
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
    bool writable() const
    {
        pollfd p {m_fd, POLLOUT, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
    }
    // Sends what the socket takes now; the count taken.
    qsizetype send(QByteArrayView bytes)
    {
        const ssize_t n = ::send(m_fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        return n > 0 ? n : 0;
    }
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }
    // Closes with SO_LINGER 0: the peer sees a reset, not an orderly close.
    void reset()
    {
        const linger hard {1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close();
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Takes at most limit bytes of what waits now.
    void readSome(qsizetype limit = 1 << 20)
    {
        char buffer[65536];
        while (limit > 0 && !finished() && m_fd >= 0) {
            const ssize_t n
                = ::recv(m_fd, buffer, size_t(qMin<qsizetype>(limit, sizeof buffer)), 0);
            if (n == 0)
                m_eof = true;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                m_failed = true;
            if (n <= 0)
                break;
            received.append(buffer, n);
            limit -= n;
        }
    }

    QByteArray received;

private:
    int m_fd = -1;
    bool m_failed = false;
    bool m_eof = false;
};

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
