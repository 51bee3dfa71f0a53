// Load generator for a Finger server: N clients, each in its own thread,
// repeat connect -> send the request line -> read to the close for a given
// time. Prints requests per second, bytes per second and the latency
// percentiles of the answered requests, and counts busy answers apart.
//
//     fingerload PORT CONCURRENCY SECONDS [REQUEST]      (server on 127.0.0.1)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Tally
{
    std::vector<double> latenciesMs; // answered requests only
    long busy = 0;
    long failed = 0;
    long long bytes = 0;
};

constexpr std::string_view BusyAnswer = "Server is busy.\r\n";

// One request; false when the connection failed. busy: the answer was the busy line.
bool fingerOnce(uint16_t port, const std::string &request, long long &bytes, bool &busy)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    char buffer[65536];
    std::string head;
    long long received = 0;
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (head.size() < BusyAnswer.size())
            head.append(buffer, size_t(std::min<ssize_t>(n, ssize_t(BusyAnswer.size()))));
        received += n;
    }
    ::close(fd);
    bytes = received;
    busy = received == ssize_t(BusyAnswer.size()) && head == BusyAnswer;
    return ok;
}

double percentile(std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t index = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[index];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: fingerload PORT CONCURRENCY SECONDS [REQUEST]\n");
        return 2;
    }
    const auto port = uint16_t(std::atoi(argv[1]));
    const int concurrency = std::max(1, std::atoi(argv[2]));
    const double seconds = std::atof(argv[3]);
    const std::string request = std::string(argc > 4 ? argv[4] : "plan") + "\r\n";

    std::vector<Tally> tallies(static_cast<size_t>(concurrency));
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < concurrency; ++i) {
        threads.emplace_back([&, i] {
            Tally &tally = tallies[size_t(i)];
            while (Clock::now() < end) {
                const Clock::time_point begun = Clock::now();
                long long bytes = 0;
                bool busy = false;
                if (!fingerOnce(port, request, bytes, busy)) {
                    ++tally.failed;
                    continue;
                }
                if (busy) {
                    ++tally.busy;
                    continue;
                }
                tally.bytes += bytes;
                tally.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    Tally all;
    for (Tally &t : tallies) {
        all.latenciesMs.insert(all.latenciesMs.end(), t.latenciesMs.begin(), t.latenciesMs.end());
        all.busy += t.busy;
        all.failed += t.failed;
        all.bytes += t.bytes;
    }
    std::sort(all.latenciesMs.begin(), all.latenciesMs.end());
    std::printf(
        "concurrency %d, %.1f s: %zu answered (%.0f req/s, %.1f MB/s), %ld busy, %ld failed; "
        "latency ms p50 %.3f p95 %.3f p99 %.3f\n",
        concurrency, elapsed, all.latenciesMs.size(), double(all.latenciesMs.size()) / elapsed,
        double(all.bytes) / elapsed / 1e6, all.busy, all.failed, percentile(all.latenciesMs, 50),
        percentile(all.latenciesMs, 95), percentile(all.latenciesMs, 99));
    return 0;
}
