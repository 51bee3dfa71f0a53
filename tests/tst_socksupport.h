#pragma once

// Small fixtures shared by the socket layer's tests: a recorder of component
// events and a message sink that keeps what would have been shown.

#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "sockets/ClientSocket.h"
#include "sockets/SockLayer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <dirent.h>

#include <memory>

// Records every event of a component as a short line ("info 3", "read", ...).
struct EventLog
{
    QStringList lines;

    void attach(TSockCtrl *c)
    {
        c->OnInfo = [this](QObject *, TSockInfo code, TSocket *) {
            lines << QStringLiteral("info %1").arg(int(code));
        };
        c->OnRead = [this](QObject *, TSocket *) { lines << QStringLiteral("read"); };
        c->OnWrite = [this](QObject *, TSocket *) { lines << QStringLiteral("write"); };
        c->OnDisconnect = [this](QObject *, TSocket *) { lines << QStringLiteral("disconnect"); };
    }
    int count(const QString &line) const { return int(lines.count(line)); }
    qsizetype indexOf(const QString &line) const { return lines.indexOf(line); }
};

// Keeps the messages the program would have shown in a box.
struct MessageRecorder
{
    QStringList shown;
    UserMessages::MessageSink previous;

    MessageRecorder()
    {
        previous = UserMessages::setMessageSink([this](const QString &text) { shown << text; });
    }
    ~MessageRecorder() { UserMessages::setMessageSink(previous); }
};

// The base of a client component's tests: each case gets a new component
// with its events recorded and its messages kept (a case may free it and set
// it to null); the test resolvers a case sets are put back after it.
class ClientSocketCases : public QObject
{
protected:
    void startCase()
    {
        messages = std::make_unique<MessageRecorder>();
        client = new TClientSocket;
        log = EventLog();
        log.attach(client);
    }
    void endCase()
    {
        delete client;
        client = nullptr;
        SocketsLib::setHostResolverForTesting({});
        SocketsLib::setAddressListResolverForTesting({});
        messages.reset();
    }

    TClientSocket *client = nullptr;
    EventLog log;
    std::unique_ptr<MessageRecorder> messages;
};

inline int openDescriptorCount()
{
    int count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// Runs the event loop for a while; used to show that nothing more arrives.
inline void settle(int ms = 100)
{
    QTest::qWait(ms);
}
