// The Finger server under hostile peers, on loopback, in one process:
//
// 1. Dead reverse look-ups: HOSTILE client threads (default 4) ask for a plan
//    again and again, each time from a new loopback address whose reverse
//    look-up never answers (a stand-in resolver that hangs, as a dead name
//    server does). Meanwhile a normal client at 127.0.0.1 (known as
//    localhost) asks REQUESTS times; prints its answer times and the hostile
//    ones'.
// 2. A steady slow reader: an 8 MB plan read 24 KB every 20 ms with
//    serveridle=1; prints how much of it arrived and how fast.
//
//     bench_hostile [HOSTILE] [REQUESTS]
#include "platform/SocketsLib.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One request from source (network order); the answer's size, -1 on failure.
// readPiece/pause make a slow reader.
qint64 finger(uint16_t port, uint32_t source, const char *request, int readPiece = 65536,
    int pauseMs = 0, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = source;
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    qint64 total = -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::send(fd, request, strlen(request), MSG_NOSIGNAL) > 0) {
        std::vector<char> buffer(static_cast<size_t>(readPiece));
        total = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0)
                total = -1;
            if (n <= 0)
                break;
            total += n;
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    ::close(fd);
    return total;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Runs work on a thread while the server's event loop turns here.
template<typename Work> void whileServing(Work work)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

struct Hangs
{
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
};

void deadLookups(FingerServer &server, int hostile, int requests)
{
    const auto hangs = std::make_shared<Hangs>();
    SocketsLib::setAddressResolverForTesting([hangs](uint32_t address, QByteArray *name) {
        if (address == htonl(INADDR_LOOPBACK)) {
            *name = "localhost";
            return 0;
        }
        std::unique_lock lock(hangs->mutex);
        hangs->wake.wait_for(lock, std::chrono::seconds(60), [&] { return hangs->released; });
        return SocketsLib::WSATRY_AGAIN;
    });
    const uint16_t port = server.listeningPort();
    std::vector<double> normal;
    std::vector<double> bad;
    std::mutex badMutex;
    std::atomic<bool> stop = false;
    std::atomic<uint32_t> nextAddress = 0x7f010001; // 127.1.0.1 on
    whileServing([&] {
        std::vector<std::thread> peers;
        for (int i = 0; i < hostile; ++i) {
            peers.emplace_back([&] {
                while (!stop) {
                    const auto start = Clock::now();
                    finger(port, htonl(nextAddress++), "joe\r\n");
                    const std::lock_guard lock(badMutex);
                    bad.push_back(msSince(start));
                }
            });
        }
        // Let the hostile peers take their slots first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < requests; ++i) {
            const auto start = Clock::now();
            if (finger(port, htonl(INADDR_LOOPBACK), "joe\r\n") > 0)
                normal.push_back(msSince(start));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop = true;
        for (std::thread &t : peers)
            t.join();
    });
    {
        const std::lock_guard lock(hangs->mutex);
        hangs->released = true;
        hangs->wake.notify_all();
    }
    SocketsLib::setAddressResolverForTesting({});
    std::printf("dead reverse look-ups, %d hostile peers on new addresses:\n", hostile);
    std::printf("  normal client: %zu of %d answered, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
        normal.size(), requests, percentile(normal, 0.5), percentile(normal, 0.95),
        percentile(normal, 1.0));
    std::printf("  hostile peers: %zu answered, median %.0f ms (the look-up's bound)\n", bad.size(),
        percentile(bad, 0.5));
}

void slowReader(FingerServer &server, const QString &dir)
{
    constexpr qint64 PlanSize = 8 << 20;
    QFile plan(dir + QStringLiteral("/big.pln"));
    if (!plan.open(QIODevice::WriteOnly) || plan.write(QByteArray(PlanSize, 'p')) != PlanSize)
        return;
    plan.close();
    server.setIdleSeconds(1);
    qint64 received = 0;
    const auto start = Clock::now();
    whileServing([&] {
        received = finger(
            server.listeningPort(), htonl(INADDR_LOOPBACK), "big\r\n", 24 * 1024, 20, 64 * 1024);
    });
    const double seconds = msSince(start) / 1000;
    std::printf("steady slow reader (24 KB every 20 ms), 8 MB plan, serveridle=1:\n");
    std::printf("  %lld of %lld bytes in %.1f s (%.2f MB/s)%s\n", received, PlanSize, seconds,
        double(received) / 1e6 / seconds, received == PlanSize ? "" : "  CUT SHORT");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int hostile = argc > 1 ? std::atoi(argv[1]) : 4;
    const int requests = argc > 2 ? std::atoi(argv[2]) : 100;
    QTemporaryDir dir;
    ConnectionLog log;
    if (!dir.isValid()
        || !log.open(ShortText(QFile::encodeName(dir.filePath(QStringLiteral("tolvane.log"))))))
        return 1;
    QFile joe(dir.filePath(QStringLiteral("joe.pln")));
    if (!joe.open(QIODevice::WriteOnly))
        return 1;
    joe.write("Joe's plan\r\n");
    joe.close();
    FingerServer server(log, [&] { return ShortText(QFile::encodeName(dir.path())); });
    server.FingerPort = 0;
    if (!server.StartServer())
        return 1;
    deadLookups(server, hostile, requests);
    slowReader(server, dir.path());
    return 0;
}
