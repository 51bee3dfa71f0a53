#pragma once

// The loopback peers the tests talk to: a small Finger server for the client's
// tests (FingerFixture), a peer that collects what it receives (Peer) or
// answers once on ::1 (Peer6), and raw clients that the server's tests drive
// byte by byte (SlowReader, RawClient).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A small Finger server on 127.0.0.1 (or ::1) for the client's tests: it records what
// each connection sent and, once a line has arrived, answers with a fixed
// reply and closes, or stays silent.
class FingerFixture
{
public:
    enum class Mode {
        Reply, // send reply after the request line, then close
        Silent, // accept, read, never answer nor close
        ResetAfterReply, // send reply after the request line, then reset the connection
    };

    Mode mode = Mode::Reply;
    QByteArray reply;
    // Everything each connection sent, in order of connection.
    QList<QByteArray> requests;
    int connections = 0;
    int disconnections = 0;

    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        return m_server.listen(address, 0);
    }
    uint16_t port() const { return m_server.serverPort(); }

    // Closes every connection from the server's side.
    void closeAll()
    {
        for (const QPointer<QTcpSocket> &peer : m_peers) {
            if (peer)
                peer->disconnectFromHost();
        }
    }
    QTcpSocket *lastPeer() const { return m_peers.isEmpty() ? nullptr : m_peers.back().data(); }

    FingerFixture()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *peer = m_server.nextPendingConnection())
                accept(peer);
        });
    }

private:
    void accept(QTcpSocket *peer)
    {
        const qsizetype index = requests.size();
        requests.append(QByteArray());
        ++connections;
        m_peers.append(peer);
        QObject::connect(peer, &QTcpSocket::disconnected, &m_server, [this] { ++disconnections; });
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, index] {
            requests[index] += peer->readAll();
            if (mode == Mode::Silent || !requests[index].contains('\n'))
                return;
            peer->write(reply);
            if (mode == Mode::ResetAfterReply) {
                // The reply reaches the peer's queue first; SO_LINGER 0 makes
                // the close a reset.
                peer->flush();
                const linger hard {1, 0};
                ::setsockopt(
                    int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                peer->abort();
                return;
            }
            peer->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_peers;
};

// A loopback peer: accepts one connection at a time on a port it picks.
class Peer : public QObject
{
public:
    Peer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            connection = server.nextPendingConnection();
            QObject::connect(connection, &QTcpSocket::readyRead, this,
                [this] { received += connection->readAll(); });
        });
    }
    uint16_t port() const { return server.serverPort(); }

    QTcpServer server;
    QPointer<QTcpSocket> connection;
    QByteArray received;
};

// A peer on ::1 (or another address) that answers once with a fixed reply and closes.
class Peer6 : public QObject
{
public:
    explicit Peer6(
        QByteArray answer, const QHostAddress &on = QHostAddress::LocalHostIPv6, uint16_t port = 0)
        : reply(std::move(answer))
    {
        server.listen(on, port);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            connection = server.nextPendingConnection();
            peerAddress = connection->peerAddress();
            QObject::connect(connection, &QTcpSocket::readyRead, this, [this] {
                received += connection->readAll();
                if (!received.endsWith("\r\n"))
                    return;
                connection->write(reply);
                connection->disconnectFromHost();
            });
        });
    }
    uint16_t port() const { return server.serverPort(); }

    QTcpServer server;
    QByteArray reply;
    QPointer<QTcpSocket> connection;
    QHostAddress peerAddress;
    QByteArray received;
};

// A client with a small receive buffer that reads only when told to, so that
// the server's sends come to block.
class SlowReader
{
public:
    explicit SlowReader(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Loopback connects complete in the kernel's backlog, without the server's loop.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~SlowReader() { closeNow(); }
    SlowReader(const SlowReader &) = delete;
    SlowReader &operator=(const SlowReader &) = delete;

    bool connected() const { return m_connected; }
    void send(QByteArrayView bytes)
    {
        ::send(m_fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    void closeNow()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // Takes at most limit bytes of what waits; true once the server has closed.
    bool readSome(qsizetype limit)
    {
        char buffer[65536];
        while (limit > 0 && !m_eof) {
            const ssize_t n
                = ::recv(m_fd, buffer, size_t(qMin<qsizetype>(limit, sizeof buffer)), 0);
            if (n == 0)
                m_eof = true;
            if (n <= 0)
                break;
            received.append(buffer, n);
            limit -= n;
        }
        return m_eof;
    }
    // Reads pieces of at most piece bytes, letting the event loop run between
    // them, until the server closes or timeoutMs runs out.
    bool readToEnd(qsizetype piece, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!readSome(piece) && !deadline.hasExpired())
            QTest::qWait(1);
        return m_eof;
    }

    QByteArray received;

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_eof = false;
};

// A raw loopback client, non-blocking, that the test drives byte by byte.
class RawClient
{
public:
    // source: the loopback address to connect from (any of 127.0.0.0/8), or
    // "::1" to connect over IPv6.
    explicit RawClient(uint16_t port, const char *source = nullptr)
    {
        if (source && std::strchr(source, ':')) {
            m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in6 address = {};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            ::inet_pton(AF_INET6, source, &address.sin6_addr);
            connectTo(reinterpret_cast<sockaddr *>(&address), sizeof address);
            return;
        }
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
        connectTo(reinterpret_cast<sockaddr *>(&address), sizeof address);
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
    // Whether a reset has come: the end recv reports first may hide one that
    // came after the peer's close (the system then keeps EPIPE, not ECONNRESET).
    bool resetCame() const
    {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        return m_failed || error != 0;
    }
    // Whether the server has closed or reset the connection, seen without
    // taking any of what waits, as a reader that reads nothing sees it.
    bool cutOff() const
    {
        pollfd p {m_fd, POLLRDHUP, 0};
        return m_failed || (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP)));
    }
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
    void connectTo(const sockaddr *address, socklen_t length)
    {
        const int rc = ::connect(m_fd, address, length);
        m_failed = rc != 0 && errno != EINPROGRESS;
    }

    int m_fd = -1;
    bool m_failed = false;
    bool m_eof = false;
};
