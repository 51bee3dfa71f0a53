#include "platform/LookupWorkers.h"
#include "platform/ReverseLookupCache.h"
#include "platform/SocketsInternal.h"
#include "platform/SocketsLib.h"
#include "platform/SocketsResolvers.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <arpa/inet.h>

namespace SocketsLib {

using detail::Answer;
using detail::resolveAddress;
using detail::resolveHost;
using detail::resolveHostAddresses;
using detail::resolveServiceName;
using detail::resolveServicePort;

namespace {

using Job = std::function<Answer()>;

// The worker threads' way back to the UI thread. It outlives the library (each
// worker holds it), so a worker that finishes after the library ended, or
// after the program began to quit, finds no receiver and drops its answer.
struct Mailbox
{
    std::mutex mutex;
    QObject *receiver = nullptr;
};

class AnswerEvent : public QEvent
{
public:
    AnswerEvent(TTaskHandle forTask, Answer taskAnswer)
        : QEvent(type())
        , task(forTask)
        , answer(std::move(taskAnswer))
    { }
    static QEvent::Type type()
    {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    TTaskHandle task;
    Answer answer;
};

using Clock = std::chrono::steady_clock;

struct Pending
{
    QPointer<QObject> window;
    unsigned msg = 0;
    char *buffer = nullptr;
    int length = 0;
    Clock::time_point deadline;
    // Set for reverse look-ups, whose answers are kept for later peers.
    std::optional<uint32_t> reverseAddress;
};

void finish(TTaskHandle task, const Answer &answer);
void arrived(TTaskHandle task, const Answer &answer);

class Dispatcher : public QObject
{
protected:
    bool event(QEvent *event) override
    {
        if (event->type() != AnswerEvent::type())
            return QObject::event(event);
        const auto *answer = static_cast<AnswerEvent *>(event);
        UserMessages::guarded([answer] { arrived(answer->task, answer->answer); });
        return true;
    }
};

std::shared_ptr<Mailbox> g_mailbox;
Dispatcher *g_dispatcher = nullptr;
// One timer for every deadline: a busy server starts thousands of look-ups,
// and a timer each would pile up in the event loop for seconds.
QTimer *g_deadlineTimer = nullptr;
Clock::time_point g_timerTarget;
std::map<TTaskHandle, Pending> g_pending;
ReverseLookupCache g_reverseCache;
// Reverse look-ups whose worker still runs (past its task's deadline too), by
// the task that started it: one worker per address, however many ask.
std::map<TTaskHandle, uint32_t> g_reverseFlights;
TTaskHandle g_nextTask = 1;
std::chrono::milliseconds g_deadline {5000};
HostResolver g_hostResolver;
AddressResolver g_addressResolver;
AddressListResolver g_addressListResolver;

// Sets the one deadline timer to the earliest deadline of the pending tasks,
// or stops it when none is pending. Called after a task starts or expires.
void armDeadlineTimer()
{
    if (!g_deadlineTimer)
        return;
    if (g_pending.empty()) {
        g_deadlineTimer->stop();
        return;
    }
    Clock::time_point earliest = Clock::time_point::max();
    for (const auto &[task, pending] : g_pending)
        earliest = std::min(earliest, pending.deadline);
    g_timerTarget = earliest;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
    g_deadlineTimer->start(std::max(wait, std::chrono::milliseconds(0)));
}

// Tasks whose answer has not come in time end with "try again".
void expireOverdueTasks()
{
    const Clock::time_point now = Clock::now();
    std::vector<TTaskHandle> overdue;
    for (const auto &[task, pending] : g_pending) {
        if (pending.deadline <= now)
            overdue.push_back(task);
    }
    for (const TTaskHandle task : overdue)
        finish(task, Answer {WSATRY_AGAIN, {}});
    armDeadlineTimer();
}

// The reply into the caller's buffer, then the notice to its window.
void deliver(TWindowHandle window, unsigned msg, TTaskHandle task, char *buffer, int length,
    const Answer &answer)
{
    int error = answer.error;
    int copied = 0;
    if (error == 0 && answer.reply.size() > length) {
        error = WSAENOBUFS;
    } else if (error == 0) {
        copied = int(answer.reply.size());
        std::memcpy(buffer, answer.reply.constData(), size_t(copied));
    }
    PostMessage(window, msg, uintptr_t(task), MakeLParam(uint16_t(copied), uint16_t(error)));
}

// A worker's answer. For a reverse look-up it is kept, and every task still
// waiting for that address gets it.
void arrived(TTaskHandle task, const Answer &answer)
{
    const auto flight = g_reverseFlights.find(task);
    if (flight == g_reverseFlights.end()) {
        finish(task, answer);
        return;
    }
    const uint32_t address = flight->second;
    g_reverseFlights.erase(flight);
    g_reverseCache.store(address, answer.error, answer.reply, Clock::now());
    std::vector<TTaskHandle> waiting;
    for (const auto &[other, pending] : g_pending) {
        if (pending.reverseAddress == address)
            waiting.push_back(other);
    }
    for (const TTaskHandle other : waiting)
        finish(other, answer);
    armDeadlineTimer();
}

bool reverseFlightFor(uint32_t address)
{
    return std::any_of(g_reverseFlights.begin(), g_reverseFlights.end(),
        [address](const auto &flight) { return flight.second == address; });
}

// Runs on the UI thread, once per task: by its answer, by its deadline, never
// after a cancel. The reply goes into the caller's buffer only here, through deliver.
void finish(TTaskHandle task, const Answer &answer)
{
    auto it = g_pending.find(task);
    if (it == g_pending.end())
        return;
    const Pending pending = it->second;
    g_pending.erase(it);
    if (pending.reverseAddress)
        g_reverseCache.store(*pending.reverseAddress, answer.error, answer.reply, Clock::now());
    if (!pending.window)
        return;
    deliver(pending.window, pending.msg, task, pending.buffer, pending.length, answer);
}

bool mayStart(TWindowHandle window, const char *buffer, int length)
{
    if (!detail::started() || !g_dispatcher) {
        WSASetLastError(WSANOTINITIALISED);
        return false;
    }
    if (!window || !buffer || length <= 0) {
        WSASetLastError(WSAEFAULT);
        return false;
    }
    return true;
}

// A task without a worker of its own: it waits for an answer that another
// task's worker brings (a reverse look-up of an address already asked about).
TTaskHandle startWaiting(TWindowHandle window, unsigned msg, char *buffer, int length,
    std::chrono::milliseconds deadline, std::optional<uint32_t> reverseAddress)
{
    if (!mayStart(window, buffer, length))
        return 0;
    const TTaskHandle task = g_nextTask++;
    g_pending[task]
        = Pending {window, msg, buffer, length, Clock::now() + deadline, reverseAddress};
    if (!g_deadlineTimer->isActive() || g_pending[task].deadline < g_timerTarget)
        armDeadlineTimer();
    return task;
}

TTaskHandle startTask(TWindowHandle window, unsigned msg, char *buffer, int length, Job job,
    std::chrono::milliseconds deadline = g_deadline)
{
    if (!mayStart(window, buffer, length))
        return 0;
    const TTaskHandle task = g_nextTask++;
    g_pending[task] = Pending {window, msg, buffer, length, Clock::now() + deadline, {}};
    try {
        LookupWorkers::run([mailbox = g_mailbox, task, job = std::move(job)] {
            Answer answer = job();
            const std::lock_guard lock(mailbox->mutex);
            if (mailbox->receiver)
                QCoreApplication::postEvent(
                    mailbox->receiver, new AnswerEvent(task, std::move(answer)));
        });
    } catch (const std::system_error &) {
        g_pending.erase(task);
        WSASetLastError(WSAENOBUFS);
        return 0;
    }
    if (!g_deadlineTimer->isActive() || g_pending[task].deadline < g_timerTarget)
        armDeadlineTimer();
    return task;
}

// A task whose answer is known at once: the reply goes into the caller's
// buffer now, while the caller is still here, and the notice still comes
// later through the event loop, as for every look-up.
TTaskHandle startAnswered(
    TWindowHandle window, unsigned msg, char *buffer, int length, Answer answer)
{
    if (!mayStart(window, buffer, length))
        return 0;
    const TTaskHandle task = g_nextTask++;
    deliver(window, msg, task, buffer, length, answer);
    return task;
}

// An address written out needs no resolver: it is its own answer, given at
// once, with no worker to start and nothing to wait for. Names handed to a
// stand-in resolver still go to it, whatever they look like.
bool isAddressLiteral(const QByteArray &name, int family)
{
    unsigned char bytes[16];
    return (family != AF_INET6_FAMILY && ::inet_pton(AF_INET, name.constData(), bytes) == 1)
        || (family != AF_INET_FAMILY && ::inet_pton(AF_INET6, name.constData(), bytes) == 1);
}

} // namespace

namespace detail {

void startLookups()
{
    g_mailbox = std::make_shared<Mailbox>();
    g_dispatcher = new Dispatcher;
    g_mailbox->receiver = g_dispatcher;
    g_deadlineTimer = new QTimer(g_dispatcher);
    g_deadlineTimer->setSingleShot(true);
    QObject::connect(g_deadlineTimer, &QTimer::timeout, g_dispatcher,
        [] { UserMessages::guarded(expireOverdueTasks); });
}

void stopLookups()
{
    if (g_mailbox) {
        const std::lock_guard lock(g_mailbox->mutex);
        g_mailbox->receiver = nullptr;
    }
    g_mailbox.reset();
    delete g_dispatcher;
    g_dispatcher = nullptr;
    g_deadlineTimer = nullptr;
    g_reverseCache.clear();
    g_reverseFlights.clear();
    g_pending.clear();
}

} // namespace detail

TTaskHandle WSAAsyncGetHostByName(
    TWindowHandle window, unsigned msg, const char *name, char *buffer, int bufferLength)
{
    const QByteArray question(name ? name : "");
    if (!g_hostResolver && isAddressLiteral(question, AF_INET_FAMILY))
        return startAnswered(window, msg, buffer, bufferLength, resolveHost(question, {}));
    return startTask(window, msg, buffer, bufferLength,
        [question, resolver = g_hostResolver] { return resolveHost(question, resolver); });
}

TTaskHandle WSAAsyncGetAddrInfo(TWindowHandle window, unsigned msg, const char *name, int family,
    char *buffer, int bufferLength)
{
    if (family != 0 && family != AF_INET_FAMILY && family != AF_INET6_FAMILY) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return 0;
    }
    const QByteArray question(name ? name : "");
    if (!g_addressListResolver && !g_hostResolver && isAddressLiteral(question, family))
        return startAnswered(
            window, msg, buffer, bufferLength, resolveHostAddresses(question, family, {}, {}));
    return startTask(window, msg, buffer, bufferLength,
        [question, family, addresses = g_addressListResolver, hosts = g_hostResolver] {
            return resolveHostAddresses(question, family, addresses, hosts);
        });
}

TTaskHandle WSAAsyncGetHostByAddr(TWindowHandle window, unsigned msg, const char *address,
    int length, int type, char *buffer, int bufferLength)
{
    if (address && length == 16 && type == AF_INET6_FAMILY) {
        uint8_t question[16];
        std::memcpy(question, address, 16);
        // As short a deadline as for IPv4 peers: a dead resolver must not hold one long.
        return startTask(
            window, msg, buffer, bufferLength,
            [question] { return detail::resolveAddress6(question); },
            std::min(g_deadline, ReverseLookupDeadline));
    }
    if (!address || length != 4 || type != AF_INET_FAMILY) {
        WSASetLastError(WSAEINVAL);
        return 0;
    }
    uint32_t question = 0;
    std::memcpy(&question, address, 4);
    if (const auto cached = g_reverseCache.find(question, Clock::now()))
        return startAnswered(
            window, msg, buffer, bufferLength, Answer {cached->error, cached->reply});
    const auto deadline = std::min(g_deadline, ReverseLookupDeadline);
    if (reverseFlightFor(question))
        return startWaiting(window, msg, buffer, bufferLength, deadline, question);
    const TTaskHandle task = startTask(
        window, msg, buffer, bufferLength,
        [question, resolver = g_addressResolver] { return resolveAddress(question, resolver); },
        deadline);
    if (task) {
        g_pending[task].reverseAddress = question;
        g_reverseFlights[task] = question;
    }
    return task;
}

TTaskHandle WSAAsyncGetServByName(TWindowHandle window, unsigned msg, const char *name,
    const char *protocol, char *buffer, int bufferLength)
{
    const QByteArray question(name ? name : "");
    const QByteArray proto(protocol ? protocol : "tcp");
    return startTask(window, msg, buffer, bufferLength,
        [question, proto] { return resolveServiceName(question, proto); });
}

TTaskHandle WSAAsyncGetServByPort(TWindowHandle window, unsigned msg, int port,
    const char *protocol, char *buffer, int bufferLength)
{
    const QByteArray proto(protocol ? protocol : "tcp");
    return startTask(window, msg, buffer, bufferLength,
        [port, proto] { return resolveServicePort(port, proto); });
}

int WSACancelAsyncRequest(TTaskHandle task)
{
    if (g_pending.erase(task) == 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return 0;
}

void setLookupDeadline(std::chrono::milliseconds deadline)
{
    g_deadline = deadline;
}

void setHostResolverForTesting(HostResolver resolver)
{
    g_hostResolver = std::move(resolver);
}

void setAddressResolverForTesting(AddressResolver resolver)
{
    g_addressResolver = std::move(resolver);
}

void setAddressListResolverForTesting(AddressListResolver resolver)
{
    g_addressListResolver = std::move(resolver);
}

} // namespace SocketsLib
