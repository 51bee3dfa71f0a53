// The Finger server of the window, on a port of the command line, with the
// server window open on it or without one, so that bench_serverview.sh can
// load it with fingerload and compare the two:
//     bench_serverview PORT PLAN_DIRECTORY window|observer|none SECONDS
// ("observer": an observer that only counts the reports, so that the
// server's own part of the cost shows apart from the window's drawing).
// It serves for SECONDS, then prints the requests it answered and the
// processor time it took for each (user and system): unlike the answers a
// second, that does not depend on what else the machine runs.
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"
#include "window/ServerWindow.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sys/resource.h>

namespace {

class CountingObserver : public ServerObserver
{
public:
    void serverChanged() override { ++changes; }
    void requestLogged(const LoggedRequest &) override { ++requests; }
    qint64 changes = 0;
    qint64 requests = 0;
};

double processorSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc == 5 ? argv[3] : "";
    if (mode != "window" && mode != "observer" && mode != "none") {
        std::fprintf(
            stderr, "usage: bench_serverview PORT PLAN_DIRECTORY window|observer|none SECONDS\n");
        return 2;
    }
    QApplication application(argc, argv);
    UserMessages::setMessageSink(
        [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    const ShortText directory(QFile::encodeName(QString::fromLocal8Bit(argv[2])));
    Program().ServerPath = directory;
    ConnectionLog log;
    if (!log.open(ConnectionLog::pathIn(directory)))
        return 1;
    FingerServer server(log, [directory] { return directory; });
    server.FingerPort = uint16_t(std::atoi(argv[1]));
    server.ServerAddress = ShortText("127.0.0.1");
    if (!server.StartServer())
        return 1;
    std::unique_ptr<TServerWindow> window;
    CountingObserver counting;
    if (mode == "window") {
        window = std::make_unique<TServerWindow>(&server);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
    } else if (mode == "observer") {
        server.setObserver(&counting);
    }
    std::fprintf(
        stderr, "serving on port %u, %s\n", unsigned(server.listeningPort()), mode.c_str());
    QTimer::singleShot(std::atoi(argv[4]) * 1000, &application, &QApplication::quit);
    const double before = processorSeconds();
    const int status = QApplication::exec();
    const double used = processorSeconds() - before;
    const qint64 answered = server.counters().PlanAnswers;
    std::printf("%lld answered, %.2f us of processor time each\n", static_cast<long long>(answered),
        answered > 0 ? used * 1e6 / double(answered) : 0.0);
    return status;
}
