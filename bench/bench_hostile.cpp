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
// 3. A full table, with default settings: five and fifty silent clients
//    (each from its own loopback address) connecting again the moment they
//    are cut off, and five slow readers of a 20 MB plan (4 KB every 25 s)
//    that connect again when their next read finds them cut off, or at once;
//    meanwhile a normal client asks REQUESTS times at each of two paces; and
//    once more beside the fifty silent clients with its request line 5 ms
//    after its connection. Prints its answer rate and its answer times.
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
#include <poll.h>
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

// Connects fd from source (network order) to the server on loopback.
bool connectFrom(int fd, uint16_t port, uint32_t source)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = source;
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
}

// One request from source (network order); the answer's size, -1 on failure.
// readPiece/pause make a slow reader; requestDelayMs passes between the
// connection and the request line, as for a client on a busy event loop.
qint64 finger(uint16_t port, uint32_t source, const char *request, int readPiece = 65536,
    int pauseMs = 0, int receiveBuffer = 0, int requestDelayMs = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    qint64 total = -1;
    const bool connected = connectFrom(fd, port, source);
    if (connected && requestDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(requestDelayMs));
    if (connected && ::send(fd, request, strlen(request), MSG_NOSIGNAL) > 0) {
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

// How soon a hostile peer of a full table sees that it was cut off.
enum class Notice { AtOnce, AtNextRead };

// One hostile peer of a full table until stop: connects from source, asks
// for request (nothing: a silent client), then takes 4 KB every 25 s until
// the server cuts it off, and connects again. Counts its connections.
void occupy(uint16_t port, uint32_t source, const char *request, Notice notice,
    const std::atomic<bool> &stop, std::atomic<int> &connections)
{
    while (!stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connectFrom(fd, port, source)) {
            ++connections;
            if (*request)
                ::send(fd, request, strlen(request), MSG_NOSIGNAL);
            auto nextRead = Clock::now() + std::chrono::seconds(25);
            while (!stop) {
                // A reset or a close shows at once, without reading the data.
                pollfd p {fd, POLLRDHUP, 0};
                if (notice == Notice::AtNextRead)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                else if (::poll(&p, 1, 50) == 1 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP)))
                    break;
                if (Clock::now() < nextRead)
                    continue;
                char piece[4096];
                if (::recv(fd, piece, sizeof piece, MSG_DONTWAIT) <= 0)
                    break;
                nextRead = Clock::now() + std::chrono::seconds(25);
            }
        }
        ::close(fd);
    }
}

void fullTable(FingerServer &server, int requests, int peers, const char *request, Notice notice,
    const char *what, int paceMs, int requestDelayMs = 0)
{
    server.setIdleSeconds(FingerServer::DefaultIdleSeconds);
    server.MinimumRate = FingerServer::DefaultMinimumRate;
    const uint16_t port = server.listeningPort();
    std::vector<double> normal;
    int busy = 0;
    std::atomic<bool> stop = false;
    std::atomic<int> connections = 0;
    whileServing([&] {
        std::vector<std::thread> hostile;
        for (int i = 0; i < peers; ++i)
            hostile.emplace_back(occupy, port, htonl(0x7f020001 + uint32_t(i)), request, notice,
                std::cref(stop), std::ref(connections));
        // Long enough for slow readers to be past the young transfers' grace.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        for (int i = 0; i < requests; ++i) {
            const auto start = Clock::now();
            const qint64 size
                = finger(port, htonl(INADDR_LOOPBACK), "joe\r\n", 65536, 0, 0, requestDelayMs);
            if (size == 12)
                normal.push_back(msSince(start));
            else if (size == 17)
                ++busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
        }
        stop = true;
        for (std::thread &t : hostile)
            t.join();
    });
    std::printf("  %s, a request every %d ms: %zu of %d answered (%d busy), median %.2f ms, "
                "max %.2f ms; %d hostile connections\n",
        what, paceMs, normal.size(), requests, busy, percentile(normal, 0.5),
        percentile(normal, 1.0), connections.load());
}

void fullTables(FingerServer &server, const QString &dir, int requests)
{
    constexpr qint64 PlanSize = 20 << 20;
    QFile plan(dir + QStringLiteral("/big.pln"));
    if (!plan.open(QIODevice::WriteOnly) || plan.write(QByteArray(PlanSize, 'p')) != PlanSize)
        return;
    plan.close();
    std::printf("a full table, default settings (serveridle=30, serverminrate=1024):\n");
    for (const int pace : {50, 250}) {
        fullTable(server, requests, 5, "", Notice::AtOnce, "five silent clients", pace);
        fullTable(server, requests, 50, "", Notice::AtOnce, "fifty silent clients", pace);
        fullTable(server, requests, 5, "big\r\n", Notice::AtNextRead,
            "five slow readers of 20 MB, back at their next read", pace);
        fullTable(server, requests, 5, "big\r\n", Notice::AtOnce,
            "five slow readers of 20 MB, back at once", pace);
    }
    fullTable(server, requests, 50, "", Notice::AtOnce,
        "fifty silent clients, the normal request line 5 ms after its connection", 50, 5);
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
    fullTables(server, dir.path(), requests);
    return 0;
}
