#pragma once

// A small Finger server on 127.0.0.1 (or ::1) for the client's tests: it records what
// each connection sent and, once a line has arrived, answers with a fixed
// reply and closes, or stays silent.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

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
