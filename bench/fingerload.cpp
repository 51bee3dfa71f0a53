// Load generator for a Finger server: N clients, each in its own thread,
// repeat connect -> send the request line -> read to the close, for a given
// time or a given number of requests. Prints requests per second, bytes per
// second and the latency percentiles of the answered requests, and sorts every
// answer: the complete plan, the complete busy answer, anything else
// (incomplete), a reset, or a connection that failed.
//
//     fingerload [--expect FILE] [--count N] PORT CONCURRENCY SECONDS [REQUEST]
//
// The server is on 127.0.0.1. --expect FILE: an answer counts as the plan only
// when it is exactly FILE's bytes (without it, any answer that is not the busy
// line does). --count N: stop after N requests in all (SECONDS still bounds the
// run). The exit status is 1 when any answer was incomplete, reset or failed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Tally
{
    std::vector<double> latenciesMs; // complete plans only
    std::vector<double> answersMs; // every complete answer, the plan or the busy line
    long busy = 0;
    long incomplete = 0;
    long resets = 0;
    long failed = 0;
    long long bytes = 0;
};

enum class Outcome { Plan, Busy, Incomplete, Reset, Failed };

constexpr std::string_view BusyAnswer = "Server is busy.\r\n";

// Follows an answer as it arrives and tells whether it is the plan, the busy
// line or neither, without keeping it.
class AnswerCheck
{
public:
    explicit AnswerCheck(const std::string *expected)
        : m_expected(expected)
    { }

    void add(const char *data, size_t size)
    {
        if (m_expected && m_planSoFar) {
            m_planSoFar = m_received + size <= m_expected->size()
                && std::memcmp(m_expected->data() + m_received, data, size) == 0;
        }
        if (m_received < BusyAnswer.size()) {
            const size_t n = std::min(size, BusyAnswer.size() - m_received);
            m_busySoFar = m_busySoFar && std::memcmp(BusyAnswer.data() + m_received, data, n) == 0;
        }
        m_received += size;
    }

    Outcome outcome() const
    {
        if (m_busySoFar && m_received == BusyAnswer.size())
            return Outcome::Busy;
        if (!m_expected)
            return m_received > 0 ? Outcome::Plan : Outcome::Incomplete;
        return m_planSoFar && m_received == m_expected->size() ? Outcome::Plan
                                                               : Outcome::Incomplete;
    }

    long long received() const { return static_cast<long long>(m_received); }

private:
    const std::string *m_expected;
    size_t m_received = 0;
    bool m_planSoFar = true;
    bool m_busySoFar = true;
};

Outcome fingerOnce(
    uint16_t port, const std::string &request, const std::string *expected, long long &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Outcome::Failed;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        const bool reset = errno == ECONNRESET || errno == EPIPE;
        ::close(fd);
        return reset ? Outcome::Reset : Outcome::Failed;
    }
    static thread_local char buffer[65536];
    AnswerCheck check(expected);
    Outcome broken = Outcome::Plan;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            broken = errno == ECONNRESET ? Outcome::Reset : Outcome::Failed;
        if (n <= 0)
            break;
        check.add(buffer, size_t(n));
    }
    ::close(fd);
    bytes = check.received();
    return broken != Outcome::Plan ? broken : check.outcome();
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t index = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[index];
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
        "usage: fingerload [--expect FILE] [--count N] PORT CONCURRENCY SECONDS [REQUEST]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    std::string expected;
    bool haveExpected = false;
    long limit = 0;
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        const std::string_view option = argv[first];
        if (option == "--expect") {
            std::ifstream file(argv[first + 1], std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "fingerload: cannot read %s\n", argv[first + 1]);
                return 2;
            }
            expected.assign(std::istreambuf_iterator<char>(file), {});
            haveExpected = true;
        } else if (option == "--count") {
            limit = std::atol(argv[first + 1]);
        } else {
            usage();
        }
    }
    if (argc - first < 3)
        usage();
    const auto port = uint16_t(std::atoi(argv[first]));
    const int concurrency = std::max(1, std::atoi(argv[first + 1]));
    const double seconds = std::atof(argv[first + 2]);
    const std::string request = std::string(argc > first + 3 ? argv[first + 3] : "plan") + "\r\n";

    std::vector<Tally> tallies(static_cast<size_t>(concurrency));
    std::vector<std::thread> threads;
    std::atomic<long> started {0};
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < concurrency; ++i) {
        threads.emplace_back([&, i] {
            Tally &tally = tallies[size_t(i)];
            while (Clock::now() < end && (limit <= 0 || started.fetch_add(1) < limit)) {
                const Clock::time_point begun = Clock::now();
                long long bytes = 0;
                const Outcome outcome
                    = fingerOnce(port, request, haveExpected ? &expected : nullptr, bytes);
                const double ms
                    = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
                switch (outcome) {
                case Outcome::Plan:
                    tally.bytes += bytes;
                    tally.latenciesMs.push_back(ms);
                    tally.answersMs.push_back(ms);
                    break;
                case Outcome::Busy:
                    ++tally.busy;
                    tally.answersMs.push_back(ms);
                    break;
                case Outcome::Incomplete:
                    ++tally.incomplete;
                    break;
                case Outcome::Reset:
                    ++tally.resets;
                    break;
                case Outcome::Failed:
                    ++tally.failed;
                    break;
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    Tally all;
    for (Tally &t : tallies) {
        all.latenciesMs.insert(all.latenciesMs.end(), t.latenciesMs.begin(), t.latenciesMs.end());
        all.answersMs.insert(all.answersMs.end(), t.answersMs.begin(), t.answersMs.end());
        all.busy += t.busy;
        all.incomplete += t.incomplete;
        all.resets += t.resets;
        all.failed += t.failed;
        all.bytes += t.bytes;
    }
    std::sort(all.latenciesMs.begin(), all.latenciesMs.end());
    std::sort(all.answersMs.begin(), all.answersMs.end());
    std::printf("concurrency %d, %.1f s: %zu answered (%.0f req/s, %.1f MB/s), %ld busy "
                "(%.0f/s), %ld incomplete, %ld reset, %ld failed; "
                "latency ms p50 %.3f p95 %.3f p99 %.3f; every answer p99.9 %.3f max %.3f\n",
        concurrency, elapsed, all.latenciesMs.size(), double(all.latenciesMs.size()) / elapsed,
        double(all.bytes) / elapsed / 1e6, all.busy, double(all.busy) / elapsed, all.incomplete,
        all.resets, all.failed, percentile(all.latenciesMs, 50), percentile(all.latenciesMs, 95),
        percentile(all.latenciesMs, 99), percentile(all.answersMs, 99.9),
        all.answersMs.empty() ? 0.0 : all.answersMs.back());
    return all.incomplete + all.resets + all.failed > 0 ? 1 : 0;
}
