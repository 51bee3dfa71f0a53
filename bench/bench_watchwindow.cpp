// The window's side of the watch list, for bench_watch.sh (the watch list is
// $XDG_DATA_HOME/tolvane/watch.sqlite, which the script prepares):
//     bench_watchwindow round
// runs Check Now over the whole list and prints its wall and processor time;
//     bench_watchwindow diff PLAN_DIRECTORY
// runs the window's Finger server on a loopback port, opens Watched Plans on
// the first plan (whose last two versions the script made as different as
// can be) and, from a thread of its own, fingers that server every 10 ms
// until the diff is shown and a second more: it prints how long the diff
// took to appear and the longest any answer took;
//     bench_watchwindow bound
// times the diff's worst case within its bound: two versions of 4000 lines
// with no line in common (4000 x 4000 is the bound).
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"
#include "watch/PlanDiff.h"
#include "window/WatchController.h"
#include "window/WatchedPlansLauncher.h"
#include "window/WatchedPlansWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

double processorSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One finger of the server at port, blocking, in milliseconds; -1 on failure.
double fingerOnce(uint16_t port)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval limit {5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    double result = -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, "\r\n", 2, 0) == 2) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) { }
        if (got == 0)
            result = std::chrono::duration<double, std::milli>(
                std::chrono::steady_clock::now() - start)
                         .count();
    }
    ::close(fd);
    return result;
}

int bound()
{
    QByteArray before;
    QByteArray after;
    for (int i = 0; i < 4000; ++i) {
        before += "old line " + QByteArray::number(i) + '\n';
        after += "new line " + QByteArray::number(i) + '\n';
    }
    QElapsedTimer timer;
    timer.start();
    const PlanDiff result = DiffPlanVersions(before, after);
    std::printf("4000 x 4000 lines, none in common: %.3f s (%s)\n",
        double(timer.nsecsElapsed()) / 1e9, result.replaced ? "replaced" : "searched");
    return 0;
}

int checkRound()
{
    QWidget main;
    TWatchController controller(
        &main, [] { return false; }, [] { return 2000; });
    QElapsedTimer wall;
    const double before = processorSeconds();
    wall.start();
    controller.checkNow();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!controller.checking())
            QApplication::quit();
    });
    poll.start(5);
    QApplication::exec();
    std::printf("window round: %.2f s wall, %.2f s processor\n", double(wall.elapsed()) / 1000,
        processorSeconds() - before);
    return 0;
}

int diff(const char *planDirectory)
{
    const ShortText directory(QFile::encodeName(QString::fromLocal8Bit(planDirectory)));
    Program().ServerPath = directory;
    ConnectionLog log;
    if (!log.open(ConnectionLog::pathIn(directory)))
        return 1;
    FingerServer server(log, [directory] { return directory; });
    server.FingerPort = 0;
    server.ServerAddress = ShortText("127.0.0.1");
    if (!server.StartServer())
        return 1;
    const uint16_t port = server.listeningPort();
    QWidget main;
    TWatchController controller(
        &main, [] { return false; }, [] { return 2000; });
    WatchedPlansLauncher plans(controller, &main);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    std::atomic<bool> probing {true};
    std::atomic<long long> worstMicroseconds {0};
    std::atomic<int> failures {0};
    std::atomic<int> answers {0};
    std::thread probe([&] {
        while (probing) {
            const double took = fingerOnce(port);
            if (took < 0)
                ++failures;
            else
                ++answers;
            worstMicroseconds = std::max(worstMicroseconds.load(), (long long)(took * 1000));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    QElapsedTimer shown;
    double diffSeconds = -1;
    QTimer::singleShot(500, [&] {
        shown.start();
        window->PlanList->setCurrentRow(0);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!shown.isValid() || diffSeconds >= 0)
            return;
        const QString text = window->DiffView->toPlainText();
        if (!text.isEmpty() && !text.startsWith(QStringLiteral("Comparing"))
            && !text.startsWith(QStringLiteral("Choose"))) {
            diffSeconds = double(shown.elapsed()) / 1000;
            QTimer::singleShot(1000, &QApplication::quit);
        }
    });
    poll.start(1);
    QTimer::singleShot(60000, &QApplication::quit);
    QApplication::exec();
    probing = false;
    probe.join();
    std::printf("diff shown after %.3f s: \"%s\"\n", diffSeconds,
        qPrintable(window->DiffView->toPlainText().left(80)));
    std::printf("window's server meanwhile: %d answers, %d failed, the slowest %.1f ms\n",
        answers.load(), failures.load(), double(worstMicroseconds.load()) / 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode != "round" && mode != "bound" && !(mode == "diff" && argc == 3)) {
        std::fprintf(stderr, "usage: bench_watchwindow round | bound | diff PLAN_DIRECTORY\n");
        return 2;
    }
    QApplication application(argc, argv);
    UserMessages::setMessageSink(
        [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    if (mode == "bound")
        return bound();
    return mode == "round" ? checkRound() : diff(argv[2]);
}
