#pragma once

// Loopback clients and a server directory for the Finger server's tests.
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// A plan whose bytes show any gap, repeat or shift: no period divides 2000.
inline QByteArray patternPlan(qsizetype size)
{
    QByteArray plan(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        plan[i] = char('a' + (i % 23) + (i / 4093) % 3);
    return plan;
}

// A Finger client that collects every byte until the server closes.
class Client
{
public:
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;

    explicit Client(uint16_t port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        QObject::connect(
            &socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(host, port);
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }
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

// A server on 127.0.0.1's side of every local address, on a port the system
// picks, with its plans and log in a fresh directory and its messages recorded.
class ServerFixture
{
public:
    QTemporaryDir dir;
    ConnectionLog log;
    std::unique_ptr<FingerServer> server;
    QStringList messages;
    uint16_t port = 0;

    bool start()
    {
        UserMessages::setMessageSink([this](const QString &text) { messages << text; });
        if (!dir.isValid() || !log.open(ShortText(QFile::encodeName(logPath()))))
            return false;
        server = std::make_unique<FingerServer>(
            log, [this] { return ShortText(QFile::encodeName(dir.path())); });
        server->FingerPort = 0;
        if (!server->StartServer())
            return false;
        port = server->listeningPort();
        return port != 0;
    }
    ~ServerFixture()
    {
        server.reset();
        UserMessages::setMessageSink({});
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString logPath() const { return dir.filePath(QStringLiteral("tolvane.log")); }
    void writePlan(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QList<QByteArray> logLines() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Whether any slot's transfer has stopped on a send that would block.
    bool anySendPending() const
    {
        for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
            if (!server->Table.slot(n).isFree() && server->Table.slot(n).SendPending)
                return true;
        }
        return false;
    }
};
