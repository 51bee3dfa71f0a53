#pragma once

// Loopback clients and a server directory for the Finger server's tests.
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"
#include "tst_peers.h"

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
