// Measures how long a Finger query takes from pressing Finger to the first
// byte of the reply on loopback, against a server thread that answers at once:
//   - the window (offscreen TForm1): until the first byte is in the reply
//     area's lines, and until it is in the text on the screen;
//   - the terminal mode's core (FingerQuery on the socket layer);
//   - a plain blocking socket doing the same (connect, send the request,
//     read the first byte): the network's own round trip.
//
//     bench_fingerquery [queries]

#include "client/FingerQuery.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// sizeof counts the closing zero byte, so serve sends sizeof Reply - 1 bytes: 24 of 25.
constexpr char Reply[] = "Login: ann\r\nPlan: none\r\n";

// Accepts, reads the request line, answers and closes, until stopped.
class AnsweringServer
{
public:
    // The socket listens before the thread starts, so a client can connect as soon as the
    // constructor returns; the kernel queues it until serve accepts.
    AnsweringServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 64);
        // The port was left at 0 for bind, which makes the system choose a free one; getsockname
        // reads back which.
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters. m_stop is set first, so that serve finds it when shutdown wakes the
    // blocked accept. The descriptor is closed after the join, so the thread cannot use a number
    // that has been freed.
    ~AnsweringServer()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    uint16_t port() const { return m_port; }

private:
    void serve()
    {
        while (!m_stop) {
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0)
                continue;
            char request[512];
            qsizetype got = 0;
            // TCP may deliver the request in pieces, so reading goes on until a newline, a full
            // buffer, or the peer's end or an error.
            while (got < qsizetype(sizeof request)) {
                const ssize_t n = ::recv(peer, request + got, sizeof request - size_t(got), 0);
                if (n <= 0)
                    break;
                got += n;
                if (std::find(request, request + got, '\n') != request + got)
                    break;
            }
            ::send(peer, Reply, sizeof Reply - 1, MSG_NOSIGNAL);
            ::close(peer);
        }
    }

    int m_fd = -1;
    uint16_t m_port = 0;
    // Set by the destroying thread while serve reads it, hence atomic.
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

struct Stats
{
    double median = 0;
    double p95 = 0;
};

// Takes a copy, so sorting leaves the caller's samples in their order. No samples give zeros.
Stats statsOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    // With 300 samples these are the sorted values at index 150 and 285; an even count takes the
    // upper of the two middle ones.
    return {samples[samples.size() / 2],
        samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

void print(const char *what, const std::vector<double> &samples)
{
    const Stats s = statsOf(samples);
    std::printf("%-44s median %7.3f ms   p95 %7.3f ms   (%zu queries)\n", what, s.median, s.p95,
        samples.size());
}

// The time includes creating the socket, as the clock starts before it.
double plainRoundTrip(uint16_t port)
{
    QElapsedTimer clock;
    clock.start();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::send(fd, "ann\r\n", 5, MSG_NOSIGNAL);
    char first = 0;
    ::recv(fd, &first, 1, 0);
    // Taken before close, so that closing does not count.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ::close(fd);
    return ms;
}

// The terminal mode's place for a query: the time of the first byte.
class TimingHost : public FingerQueryHost
{
public:
    QElapsedTimer clock;
    // -1 means no byte yet. main resets it before each query, since ShowReply stores a time only
    // while it is negative.
    double firstByteMs = -1;
    // main takes true as the end of a query, which relies on the query clearing it before
    // BFingerClick returns.
    bool enabled = true;

    ShortText queryHost() const override { return "127.0.0.1"; }
    ShortText queryUser() const override { return "ann"; }
    bool fingerEnabled() const override { return enabled; }
    void setFingerEnabled(bool value) override { enabled = value; }
    void clearReply() override { }
    void recordQuery() override { }
    void ShowReply(const char *, int count) override
    {
        if (count > 0 && firstByteMs < 0)
            firstByteMs = double(clock.nsecsElapsed()) / 1e6;
    }
};

// Turns the event loop until done holds or about 5 seconds have passed. The caller is not told
// which, so a query that timed out can leave a sample of -1.
void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, because that is when Qt chooses its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Data and settings kept under the XDG directories go to a temporary folder, apart from the
    // user's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication application(argc, argv);
    // At least 10 queries: "3" gives 10, and so does a word that atoi reads as 0. Without an
    // argument it is 300.
    const int queries = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // Drops messages such as FormCreate's warning that no ini file was found.
    UserMessages::setMessageSink([](const QString &) {});
    AnsweringServer server;

    std::vector<double> plain;
    for (int i = 0; i < queries; ++i)
        plain.push_back(plainRoundTrip(server.port()));

    std::vector<double> core;
    {
        TimingHost host;
        TClientSocket socket;
        WindowTimer timer;
        timer.setInterval(5000);
        std::array<char, FingerQuery::ReplyBufferSize> buffer {};
        // Declared after the host, socket, timer and buffer it works with, so it is destroyed
        // before them. One query object serves the whole loop, which keeps its set-up out of the
        // times.
        FingerQuery query(host, &socket, &timer, buffer);
        query.setPort(server.port());
        query.bindEvents();
        for (int i = 0; i < queries; ++i) {
            host.firstByteMs = -1;
            host.clock.start();
            query.BFingerClick();
            waitUntil([&] { return host.enabled; });
            core.push_back(host.firstByteMs);
        }
    }

    std::vector<double> window;
    std::vector<double> screen;
    {
        TForm1 form;
        form.FormCreate({});
        form.Query()->setPort(server.port());
        form.CBHost->setEditText(QStringLiteral("127.0.0.1"));
        form.CBUser->setEditText(QStringLiteral("ann"));
        for (int i = 0; i < queries; ++i) {
            QElapsedTimer clock;
            double inLines = -1;
            double onScreen = -1;
            const auto lines
                = QObject::connect(&form.EMemo->lines(), &ReplyView::linesChanged, &form, [&] {
                      // The signal also comes when the view is emptied; the line count keeps that
                      // from passing for the first byte.
                      if (inLines < 0 && form.EMemo->lines().lineCount() > 0)
                          inLines = double(clock.nsecsElapsed()) / 1e6;
                  });
            const auto text = QObject::connect(
                form.EMemo->document(), &QTextDocument::contentsChanged, &form, [&] {
                    // Clearing the old text changes the document too, so an empty one is not
                    // counted.
                    if (onScreen < 0 && !form.EMemo->document()->isEmpty())
                        onScreen = double(clock.nsecsElapsed()) / 1e6;
                });
            clock.start();
            form.BFinger->click();
            // The button alone is not enough: a redraw may follow up to RefreshDelayMs, 30 ms,
            // after the lines changed, so the text must have appeared as well.
            waitUntil([&] { return form.BFinger->isEnabled() && onScreen >= 0; });
            // Both lambdas hold references to this turn's clock and times. Left connected, they
            // would write to variables that no longer exist during the next query.
            QObject::disconnect(lines);
            QObject::disconnect(text);
            window.push_back(inLines);
            screen.push_back(onScreen);
        }
        form.close();
    }

    print("plain socket: connect, send, first byte", plain);
    print("terminal core: Finger to first byte", core);
    print("window: Finger to first byte in EMemo lines", window);
    print("window: Finger to first byte on the screen", screen);
    // A difference of two medians, not the median of paired differences: the two runs were made
    // one after the other.
    const double overhead = statsOf(screen).median - statsOf(plain).median;
    std::printf("window on screen minus plain round trip (median): %.3f ms\n", overhead);
    return 0;
}
