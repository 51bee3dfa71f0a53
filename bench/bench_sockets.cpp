// Measures the socket layer on loopback: connections a server component
// accepts and closes per second, and the processor time a look-up wait uses.
//
//     bench_sockets [connections]

#include "platform/SocketsLib.h"
#include "sockets/SockLayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// User and system time of the whole process, all threads together, so a caller takes the
// difference of two readings. For example, 1 s and 2 s with 300000 and 400000 microseconds give
// 3.7.
double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Asks the bound socket for its port, since the caller sets none; sin_port is in network byte
// order.
uint16_t listeningPort(TServerSocket &server)
{
    SocketsLib::SockAddrIn local;
    int length = sizeof local;
    SocketsLib::getsockname(server.Socket()->Handle(), &local, &length);
    return SocketsLib::networkToHost16(local.sin_port);
}

// Can run on the server's own thread: the kernel completes the handshake from the listen backlog,
// before the server accepts. The caller owns the returned descriptor.
int connectBlocking(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void acceptAndClose(int total)
{
    TServerSocket server;
    server.MaxConnections = 100;
    server.SetAddress("127.0.0.1");
    int accepted = 0;
    server.OnAccept = [&](QObject *, TSocket *s) {
        ++accepted;
        s->Close();
    };
    // The backlog must hold a whole batch of 50, as nothing is accepted while the batch connects.
    server.Listen(128);
    const uint16_t port = listeningPort(server);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    constexpr int batch = 50;
    for (int done = 0; done < total; done += batch) {
        std::vector<int> peers;
        for (int i = 0; i < batch; ++i)
            peers.push_back(connectBlocking(port));
        // Accepting is not enough: the closed connections must also have left Clients. Waiting for
        // events keeps idle spinning out of the processor time.
        while (accepted < done + batch || server.Clients.Count() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The peers stay open until here, so the server closes first and not in response to them.
        for (int fd : peers)
            ::close(fd);
    }
    // Both figures include the client side's connects and closes, made in this same process.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("accept+close: %d connections in %.3f s = %.0f per second (CPU %.3f s)\n", total,
        seconds, total / seconds, cpuSeconds() - cpuBefore);
}

void lookupWaitCpu()
{
    // The stub sleeps rather than computes, so the processor time measured is that of the wait
    // itself.
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *address) {
        QThread::msleep(2000);
        *address = htonl(INADDR_LOOPBACK);
        return 0;
    });
    TClientSocket client;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    client.LookupHost("slow.example");
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("look-up wait: %.3f s waited, %.4f s CPU (%.2f%%)\n",
        double(clock.nsecsElapsed()) / 1e9, cpu,
        100.0 * cpu / (double(clock.nsecsElapsed()) / 1e9));
    SocketsLib::setHostResolverForTesting({});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least one full batch; text that is no number reads as 0 and gives 50.
    const int total = argc > 1 ? std::max(50, std::atoi(argv[1])) : 5000;
    acceptAndClose(total);
    lookupWaitCpu();
    return 0;
}
