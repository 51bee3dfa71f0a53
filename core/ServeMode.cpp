#include "core/ServeMode.h"

#include "core/ProgramState.h"
#include "core/ServeFence.h"
#include "core/ServerSettings.h"
#include "core/ServiceStatus.h"
#include "core/StartupSteps.h"
#include "platform/HandedOverSocket.h"
#include "platform/ServerFence.h"
#include "platform/ServiceNotifier.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe: the handler only writes a byte; the event loop reads it.
int g_signalPipe[2] = {-1, -1};
constexpr char StopByte = 's';
constexpr char ReopenLogByte = 'h';

extern "C" void onSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = signal == SIGHUP ? ReopenLogByte : StopByte;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool installSignalHandlers()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0
        && ::sigaction(SIGHUP, &action, nullptr) == 0;
}

// SIGHUP opens the log again, so that a rotation that moved it away (logrotate
// without copytruncate) gets a new file; SIGINT and SIGTERM stop the server.
void handleSignalBytes()
{
    char bytes[64];
    bool reopen = false;
    ssize_t n;
    while ((n = ::read(g_signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == StopByte) {
                QCoreApplication::quit();
                return;
            }
            reopen = true;
        }
    }
    if (reopen && Program().LogFile.reopen() == ConnectionLog::Reopen::Refused)
        UserMessages::ShowMessage(Program().LogFile.reopenFailureText());
}

// A server answers thousands of requests a second on one thread, so two
// per-request costs of the defaults are avoided: without TZ the C library
// looks at /etc/localtime again for every log line's date, and the GLib event
// loop writes a wake-up for every posted notification. An explicit TZ or
// QT_NO_GLIB of the caller is kept.
void tuneForServing()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

// How often the service manager's status line may change: at most once a second.
constexpr int StatusIntervalMs = 1000;

QByteArray statusOf(const FingerServer &server)
{
    return ServiceStatus::line(
        server.ActiveConnections(), ConnectionTable::SlotCount, server.counters());
}

} // namespace

int runServeMode(int argc, char **argv)
{
    // Taken before anything else can start a child that would inherit the announcement.
    const HandedOverSocket handedOver = takeHandedOverSocket();
    // Nothing this process runs from now on gains privileges.
    ServerFence::forbidNewPrivileges();
    tuneForServing();
    QCoreApplication application(argc, argv);
    if (!installSignalHandlers()) {
        UserMessages::ShowMessage(QStringLiteral("Cannot watch for SIGINT, SIGTERM and SIGHUP"));
        return 1;
    }

    if (!handedOver.error.isEmpty()) {
        UserMessages::ShowMessage(QStringLiteral("Socket from the service manager: ")
            + handedOver.error + QStringLiteral(". Server is down."));
        return 1;
    }

    TProgramState &state = Program();
    const TIniFile settings = StartupSteps::readStartSettings(state);
    // Refused before the server directory or the log is touched as root.
    if (ServerSettings::readServerHomes(settings) && ::geteuid() == 0) {
        UserMessages::ShowMessage(ServerSettings::homesAsRootRefusal());
        return 1;
    }
    StartupSteps::prepareServerDirectory(state.ServerPath);
    StartupSteps::openLog(state);
    int status = 0;
    {
        FingerServer server(state.LogFile, [] { return Program().ServerPath; });
        ServerSettings::configure(server, settings);
        const bool listening = handedOver.present()
            ? server.StartServerOn(handedOver.descriptor, handedOver.ipv6)
            : server.StartServer();
        if (!listening) {
            // The window says only what the box has room for; here the reason follows.
            if (!server.startFailure().isEmpty())
                UserMessages::ShowMessage(server.startFailure().toDisplayString());
            status = 1;
        } else {
            UserMessages::ShowMessage(QStringLiteral("Serving Finger on port %1 from %2")
                                          .arg(server.listeningPort())
                                          .arg(state.ServerPath.toDisplayString()));
            // Once it listens, the server needs no new files, programs or privileges.
            ServeFence::apply(ServeFence::fileRules(
                state, server.ServeHomes ? ServeFence::homesToServe() : QByteArrayList()));
            QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
            QObject::connect(&stop, &QSocketNotifier::activated, &application,
                [] { UserMessages::guarded(handleSignalBytes); });
            // Without NOTIFY_SOCKET nothing is sent and no timer runs.
            ServiceNotifier notifier;
            QByteArray shownStatus = statusOf(server);
            notifier.send("READY=1\nSTATUS=" + shownStatus);
            QTimer statusTimer;
            if (notifier.enabled()) {
                QObject::connect(&statusTimer, &QTimer::timeout, &application, [&] {
                    UserMessages::guarded([&] {
                        const QByteArray now = statusOf(server);
                        if (now != shownStatus && notifier.send("STATUS=" + now))
                            shownStatus = now;
                    });
                });
                statusTimer.start(StatusIntervalMs);
            }
            QCoreApplication::exec();
            statusTimer.stop();
            notifier.send("STOPPING=1");
            server.StopServer();
        }
    }
    state.LogFile.close();
    return status;
}
