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
// 4. With "door" as the first argument, instead: the goals of a newcomer
//    that waits for a slot rather than forcing one (all default settings):
//    six honest clients whose lines come 0 to 800 ms after their connections;
//    five readers at 600 B/s and at 8,000 B/s beside a sixth; a 1,500 B/s
//    reader with a 4 KB receive buffer beside newcomers that keep the table
//    full; and a normal client's answer rate beside silent crowds cycling
//    through 1,000 and 60,000 loopback addresses, five silent clients of one
//    address and five slow readers. SECONDS bounds each reader stage.
//
//     bench_hostile [HOSTILE] [REQUESTS]
//     bench_hostile door [REQUESTS] [SECONDS]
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
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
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
    // A client gives up after 10 s without a byte, as a person would.
    const timeval patience {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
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
// for request (nothing: a silent client), then takes 4 KB every
// readEverySeconds (0: never) until the server cuts it off, and connects
// again. Counts its connections.
void occupy(uint16_t port, uint32_t source, const char *request, Notice notice,
    const std::atomic<bool> &stop, std::atomic<int> &connections, int readEverySeconds)
{
    while (!stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connectFrom(fd, port, source)) {
            ++connections;
            if (*request)
                ::send(fd, request, strlen(request), MSG_NOSIGNAL);
            // Never, when readEverySeconds is 0.
            const auto pause
                = std::chrono::seconds(readEverySeconds > 0 ? readEverySeconds : 1 << 20);
            auto nextRead = Clock::now() + pause;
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
                nextRead = Clock::now() + pause;
            }
        }
        ::close(fd);
    }
}

// The normal client at 127.0.0.1 asks requests times, paceMs apart, its
// line requestDelayMs after its connection: the answer times of the plans,
// and the busy answers.
void askRepeatedly(uint16_t port, int requests, int requestDelayMs, int paceMs,
    std::vector<double> &answered, int &busy)
{
    for (int i = 0; i < requests; ++i) {
        const auto start = Clock::now();
        const qint64 size
            = finger(port, htonl(INADDR_LOOPBACK), "joe\r\n", 65536, 0, 0, requestDelayMs);
        if (size == 12)
            answered.push_back(msSince(start));
        else if (size == 17)
            ++busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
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
                std::cref(stop), std::ref(connections), 25);
        // Long enough for slow readers to be past the young transfers' grace.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        askRepeatedly(port, requests, requestDelayMs, paceMs, normal, busy);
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
    std::printf(
        "a full table, default settings (serveridle=30, serverminrate=%d):\n", server.MinimumRate);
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

bool writePlan(const QString &dir, const char *name, qint64 size)
{
    QFile plan(dir + u'/' + QLatin1String(name));
    return plan.open(QIODevice::WriteOnly) && plan.write(QByteArray(size, 'p')) == size;
}

// Six clients connect one after the other from 127.0.0.1; each sends its line
// a random 0 to 800 ms after the last has connected. Counts the rounds where
// the first five got the plan and the sixth exactly the busy line.
void honestSix(FingerServer &server, int rounds)
{
    const uint16_t port = server.listeningPort();
    std::mt19937 random(29);
    std::uniform_int_distribution<int> lateness(0, 800);
    int kept = 0;
    int sixthFirst = 0;
    std::string failures;
    whileServing([&] {
        for (int round = 0; round < rounds; ++round) {
            std::vector<int> fds;
            std::vector<int> delays;
            for (int i = 0; i < 6; ++i) {
                fds.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
                connectFrom(fds.back(), port, htonl(INADDR_LOOPBACK));
                delays.push_back(lateness(random));
            }
            sixthFirst += *std::min_element(delays.begin(), delays.end()) == delays[5] ? 1 : 0;
            const auto connected = Clock::now();
            std::vector<bool> sent(6, false);
            std::vector<std::string> received(6);
            std::vector<bool> closed(6, false);
            const auto deadline = connected + std::chrono::seconds(10);
            while (Clock::now() < deadline && std::count(closed.begin(), closed.end(), true) < 6) {
                for (size_t i = 0; i < 6; ++i) {
                    if (!sent[i] && msSince(connected) >= delays[i])
                        sent[i] = ::send(fds[i], "joe\r\n", 5, MSG_NOSIGNAL) == 5;
                    char piece[256];
                    ssize_t n = 0;
                    while (
                        !closed[i] && (n = ::recv(fds[i], piece, sizeof piece, MSG_DONTWAIT)) > 0)
                        received[i].append(piece, size_t(n));
                    if (n == 0 || (n < 0 && errno != EAGAIN))
                        closed[i] = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            bool ok = received[5] == "Server is busy.\r\n";
            for (size_t i = 0; i < 5; ++i)
                ok = ok && received[i] == "Joe's plan\r\n";
            kept += ok ? 1 : 0;
            if (!ok) {
                failures += "  round " + std::to_string(round) + ":";
                for (size_t i = 0; i < 6; ++i)
                    failures += " " + std::to_string(delays[i]) + "ms/"
                        + (received[i] == "Joe's plan\r\n"             ? "plan"
                                : received[i] == "Server is busy.\r\n" ? "busy"
                                                                       : "other");
                failures += "\n";
            }
            for (const int fd : fds)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::printf("six honest clients, lines 0-800 ms late: %d of %d rounds the first five served "
                "and the sixth exactly busy (%d rounds the sixth's line came first)\n%s",
        kept, rounds, sixthFirst, failures.c_str());
}

// A reader of a large plan at rate bytes a second (pieces every 100 ms)
// for seconds; the bytes it got, and whether the server cut it off first.
struct ReaderResult
{
    qint64 bytes = 0;
    bool cut = false;
    bool whole = false;
};

ReaderResult readAt(uint16_t port, uint32_t source, const char *request, int rate,
    int receiveBuffer, double seconds, qint64 planSize)
{
    ReaderResult result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (!connectFrom(fd, port, source)
        || ::send(fd, request, strlen(request), MSG_NOSIGNAL) != ssize_t(strlen(request))) {
        result.cut = true;
        ::close(fd);
        return result;
    }
    const auto start = Clock::now();
    std::vector<char> buffer(size_t(std::max(rate / 10, 1)));
    while (msSince(start) < seconds * 1000) {
        // What the pace allows by now.
        const qint64 due = qint64(msSince(start) / 1000 * rate) - result.bytes;
        if (due > 0) {
            const ssize_t n = ::recv(fd, buffer.data(),
                size_t(std::min<qint64>(due, qint64(buffer.size()))), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                result.cut = result.bytes < planSize;
                break;
            }
            result.bytes += std::max<ssize_t>(n, 0);
            if (result.bytes >= planSize) {
                result.whole = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(fd);
    return result;
}

// Five readers at rate, each from its own address; meanwhile a sixth client
// asks once a second. None of the five may be cut; each sixth should be busy.
void fiveReaders(FingerServer &server, int rate, double seconds, int receiveBuffer = 0)
{
    const uint16_t port = server.listeningPort();
    std::vector<ReaderResult> results(5);
    int busy = 0;
    int served = 0;
    whileServing([&] {
        std::vector<std::thread> readers;
        for (int i = 0; i < 5; ++i)
            readers.emplace_back([&, i] {
                results[size_t(i)] = readAt(port, htonl(0x7f050001 + uint32_t(i)), "big\r\n", rate,
                    receiveBuffer, seconds, qint64(20) << 20);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto start = Clock::now();
        while (msSince(start) < (seconds - 1.5) * 1000) {
            const qint64 size = finger(port, htonl(INADDR_LOOPBACK), "joe\r\n");
            busy += size == 17 ? 1 : 0;
            served += size == 12 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
        for (std::thread &t : readers)
            t.join();
    });
    int cut = 0;
    qint64 least = results[0].bytes;
    for (const ReaderResult &r : results) {
        cut += r.cut ? 1 : 0;
        least = std::min(least, r.bytes);
    }
    std::printf("five readers at %d B/s for %.0f s (receive buffer %s): %d cut (the least read "
                "%lld bytes); a sixth asked once a second: %d busy, %d served\n",
        rate, seconds, receiveBuffer > 0 ? "4 KB" : "the system's", cut, least, busy, served);
}

// One hostile peer until stop: connects silently from the next of count
// addresses from base, waits for the server to end it, connects again.
void silentCycling(uint16_t port, uint32_t base, int count, std::atomic<uint32_t> &next,
    const std::atomic<bool> &stop, std::atomic<int> &connections)
{
    while (!stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connectFrom(fd, port, htonl(base + next++ % uint32_t(count)))) {
            ++connections;
            while (!stop) {
                pollfd p {fd, POLLRDHUP, 0};
                if (::poll(&p, 1, 50) == 1 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP)))
                    break;
            }
        }
        ::close(fd);
    }
}

// A 1,500 B/s reader with a 4 KB receive buffer asks for the whole plan while
// ten silent peers cycle through 1,000 addresses and a normal client asks
// every 100 ms, so that newcomers keep the table full.
void keptReader(FingerServer &server, const QString &dir, double seconds)
{
    const qint64 planSize = qint64(1500 * seconds * 0.9);
    if (!writePlan(dir, "steady.pln", planSize))
        return;
    const uint16_t port = server.listeningPort();
    ReaderResult result;
    std::atomic<bool> stop = false;
    std::atomic<int> connections = 0;
    std::atomic<uint32_t> next = 0;
    int busy = 0;
    int served = 0;
    whileServing([&] {
        // The reader is admitted while the table has room; the crowd comes after.
        std::thread reader([&] {
            result = readAt(port, htonl(0x7f070001), "steady\r\n", 1500, 4096, seconds, planSize);
            stop = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<std::thread> hostile;
        for (int i = 0; i < 10; ++i)
            hostile.emplace_back(silentCycling, port, 0x7f060001u, 1000, std::ref(next),
                std::cref(stop), std::ref(connections));
        while (!stop) {
            const qint64 size = finger(port, htonl(INADDR_LOOPBACK), "joe\r\n");
            busy += size == 17 ? 1 : 0;
            served += size == 12 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        reader.join();
        for (std::thread &t : hostile)
            t.join();
    });
    std::printf("a 1,500 B/s reader (4 KB receive buffer) of a %lld-byte plan beside ten silent "
                "peers cycling 1,000 addresses and a client asking every 100 ms: %lld bytes, %s; "
                "the other client %d served, %d busy; %d silent connections\n",
        planSize, result.bytes,
        result.whole     ? "the whole plan"
            : result.cut ? "CUT OFF"
                         : "NOT DONE",
        served, busy, connections.load());
}

// A normal client asks requests times (its line requestDelayMs after its
// connection), after warmUpSeconds, while peers silent peers cycle through
// count addresses from base (count 1: one address), or, with readEverySeconds
// 0 or more, while peers slow readers of a large plan hold the table, each
// taking 4 KB every readEverySeconds (0: nothing).
void normalBeside(FingerServer &server, int requests, int peers, uint32_t base, int count,
    int requestDelayMs, const char *what, int readEverySeconds = -1, int warmUpSeconds = 2)
{
    const uint16_t port = server.listeningPort();
    std::vector<double> normal;
    int busy = 0;
    std::atomic<bool> stop = false;
    std::atomic<int> connections = 0;
    std::atomic<uint32_t> next = 0;
    whileServing([&] {
        std::vector<std::thread> hostile;
        for (int i = 0; i < peers; ++i) {
            if (readEverySeconds >= 0)
                hostile.emplace_back(occupy, port, htonl(base + uint32_t(i)), "big\r\n",
                    Notice::AtOnce, std::cref(stop), std::ref(connections), readEverySeconds);
            else
                hostile.emplace_back(silentCycling, port, base, count, std::ref(next),
                    std::cref(stop), std::ref(connections));
        }
        std::this_thread::sleep_for(std::chrono::seconds(warmUpSeconds));
        askRepeatedly(port, requests, requestDelayMs, 50, normal, busy);
        stop = true;
        for (std::thread &t : hostile)
            t.join();
    });
    std::printf("  %s: %zu of %d answered (%.0f %%, %d busy), median %.0f ms, p95 %.0f ms, max "
                "%.0f ms; %d hostile connections\n",
        what, normal.size(), requests, 100.0 * double(normal.size()) / requests, busy,
        percentile(normal, 0.5), percentile(normal, 0.95), percentile(normal, 1.0),
        connections.load());
}

void door(FingerServer &server, const QString &dir, int requests, double seconds)
{
    server.setIdleSeconds(FingerServer::DefaultIdleSeconds);
    server.MinimumRate = FingerServer::DefaultMinimumRate;
    if (!writePlan(dir, "big.pln", 20 << 20))
        return;
    std::printf("default settings (serveridle=30, serverminrate=%d)\n", server.MinimumRate);
    honestSix(server, 20);
    fiveReaders(server, 600, seconds);
    fiveReaders(server, 600, seconds, 4096);
    fiveReaders(server, 8000, seconds);
    keptReader(server, dir, 2 * seconds);
    std::printf("a normal client beside hostile peers, %d requests each, a request every 50 ms:\n",
        requests);
    normalBeside(
        server, requests, 10, 0x7f080001u, 1000, 0, "10 silent peers cycling 1,000 addresses");
    normalBeside(
        server, requests, 10, 0x7f080001u, 1000, 100, "the same, the normal line 100 ms late");
    normalBeside(
        server, requests, 50, 0x7f090001u, 60000, 0, "50 silent peers cycling 60,000 addresses");
    normalBeside(server, requests, 5, 0x7f0a0001u, 1, 0, "five silent clients of one address");
    // A reader that takes nothing is ended by the idle limit after 30 s and
    // comes back on probation; one that takes 4 KB every 25 s is slow once
    // its average, what the loopback buffers took at once included, has
    // fallen below the rate (minutes with the system's receive buffer).
    normalBeside(server, requests, 5, 0x7f0b0001u, 5, 0,
        "five readers of 20 MB that take nothing, back at once when cut, after 32 s", 0, 32);
    normalBeside(server, requests, 5, 0x7f0c0001u, 5, 0,
        "five slow readers of 20 MB (4 KB every 25 s), back at once when cut, after 10 s", 25, 10);
    normalBeside(server, requests, 5, 0x7f0d0001u, 5, 0, "the same after 200 s", 25, 200);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const bool doorStage = argc > 1 && std::strcmp(argv[1], "door") == 0;
    const int hostile = argc > 1 && !doorStage ? std::atoi(argv[1]) : 4;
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
    if (doorStage) {
        door(server, dir.path(), requests, argc > 3 ? std::atof(argv[3]) : 30);
        return 0;
    }
    deadLookups(server, hostile, requests);
    slowReader(server, dir.path());
    fullTables(server, dir.path(), requests);
    return 0;
}
