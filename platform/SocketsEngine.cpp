#include "platform/PosixIo.h"
#include "platform/SocketsInternal.h"
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketsLib {

using namespace detail;

namespace detail {

Engine *g_engine = nullptr;

} // namespace detail

namespace {

int g_startCount = 0;
int g_lastError = 0;
int g_failNextStartup = 0;
TSocketHandle g_nextHandle = 1;

uint32_t interest(const Entry &e)
{
    if (!e.window || e.events == 0 || e.failed)
        return 0;
    if (e.connecting)
        return EPOLLOUT;
    // The reports of a pass are delivered before the next pass, so the accept
    // has normally come when the listener is looked at again; only a report
    // still unanswered then (held back, or the list is full) stops the watch.
    if (e.listening)
        return (e.events & FD_ACCEPT) && !e.acceptHeld ? uint32_t(EPOLLIN) : 0u;
    if (!e.connected)
        return 0;
    // Edge-triggered and registered once: which reports are due is kept in the
    // entry, so the interest never changes while the connection lives, and a
    // condition that stays set (a hang-up) is reported once, not on every pass.
    return EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
}

} // namespace

namespace detail {

int fail(int error)
{
    g_lastError = error;
    return SOCKET_ERROR;
}

Entry *find(TSocketHandle s)
{
    if (!g_engine)
        return nullptr;
    auto it = g_engine->entries.find(s);
    return it == g_engine->entries.end() ? nullptr : &it->second;
}

Entry *findOrFail(TSocketHandle s)
{
    Entry *e = find(s);
    if (!e)
        fail(g_engine ? WSAENOTSOCK : WSANOTINITIALISED);
    return e;
}

int unreadBytes(const Entry &e)
{
    int count = 0;
    if (e.listening || e.readToEnd || ::ioctl(e.fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

// Registers the conditions that can still report something; a socket with
// nothing to report is not watched at all. recheck: ask the system to look at
// the conditions again now (an edge-triggered socket reports again what holds).
void refresh(Entry &e, bool recheck)
{
    const uint32_t wanted = interest(e);
    if (wanted == e.watched && !(recheck && wanted != 0))
        return;
    if (wanted == 0) {
        ::epoll_ctl(g_engine->epollFd, EPOLL_CTL_DEL, e.fd, nullptr);
    } else {
        epoll_event ev {};
        ev.events = wanted;
        ev.data.u64 = uint64_t(uint32_t(e.handle));
        ::epoll_ctl(g_engine->epollFd, e.watched != 0 ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &ev);
    }
    e.watched = wanted;
}

void report(Entry &e, uint16_t event, int error)
{
    if (e.events & event)
        PostMessage(e.window, e.msg, uintptr_t(e.handle), MakeLParam(event, uint16_t(error)));
}

// Closing the descriptor also takes it out of the epoll set: no descriptor
// here is ever duplicated.
void closeEntryFd(Entry &e)
{
    ::close(e.fd);
}

int openSpare()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TSocketHandle adopt(int fd, bool connected, bool ipv6)
{
    Entry e;
    e.fd = fd;
    e.handle = g_nextHandle++;
    e.connected = connected;
    e.ipv6 = ipv6;
    g_engine->entries.emplace(e.handle, e);
    return e.handle;
}

bool started()
{
    return g_startCount > 0;
}

} // namespace detail

namespace {

int socketError(const Entry &e)
{
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return errorFromErrno(error);
}

// Whether unread bytes wait. Without a hang-up, EPOLLIN means data; with one
// it may only mean the end, and the system is asked.
bool hasUnread(Entry &e, uint32_t ready)
{
    if (!(ready & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        return (ready & EPOLLIN) != 0;
    const bool unread = unreadBytes(e) > 0;
    if (!unread && (ready & EPOLLRDHUP))
        e.readToEnd = true;
    return unread;
}

void handleReady(Entry &e, uint32_t ready)
{
    const uint32_t trouble = EPOLLERR | EPOLLHUP;
    if (e.connecting) {
        if (ready & (EPOLLOUT | trouble)) {
            const int error = socketError(e);
            e.connecting = false;
            e.failed = error != 0;
            e.connected = error == 0;
            e.writeArmed = e.connected;
            report(e, FD_CONNECT, error);
        }
    } else if (e.listening) {
        if ((ready & (EPOLLIN | trouble)) && !e.acceptPending) {
            e.acceptPending = true;
            report(e, FD_ACCEPT);
        } else if (ready & (EPOLLIN | trouble)) {
            e.acceptHeld = true;
        }
    } else if (e.connected) {
        if ((ready & (EPOLLIN | EPOLLRDHUP | trouble)) && (e.events & FD_READ) && !e.readPending
            && hasUnread(e, ready)) {
            e.readPending = true;
            report(e, FD_READ);
        }
        if ((ready & (EPOLLOUT | trouble)) && e.writeArmed) {
            e.writeArmed = false;
            report(e, FD_WRITE);
        }
        if ((ready & (EPOLLRDHUP | trouble)) && !e.closeReported) {
            e.closeReported = true;
            report(e, FD_CLOSE, (ready & EPOLLERR) ? socketError(e) : 0);
        }
    }
    refresh(e);
}

void onReadiness()
{
    if (!g_engine)
        return;
    epoll_event events[64];
    const int count
        = retryOnInterrupt([&] { return ::epoll_wait(g_engine->epollFd, events, 64, 0); });
    for (int i = 0; i < count; ++i) {
        // Looked up again each time: a socket may be gone since the wait.
        if (Entry *e = find(TSocketHandle(events[i].data.u64)))
            handleReady(*e, events[i].events);
    }
    // The reports of this pass go out now, before the loop looks for more.
    DeliverPostedMessages();
}

} // namespace

int WSAStartup(uint16_t version, WSAData *data)
{
    if (g_failNextStartup) {
        const int error = g_failNextStartup;
        g_failNextStartup = 0;
        return error;
    }
    if (data) {
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
        std::strncpy(data->szDescription, "Tolvane sockets over POSIX", 256);
    }
    (void)version;
    if (g_startCount++ == 0) {
        g_engine = new Engine;
        g_engine->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        g_engine->spareFd = openSpare();
        g_engine->notifier
            = std::make_unique<QSocketNotifier>(g_engine->epollFd, QSocketNotifier::Read);
        QObject::connect(g_engine->notifier.get(), &QSocketNotifier::activated,
            g_engine->notifier.get(), [] { UserMessages::guarded(onReadiness); });
        detail::startLookups();
    }
    return 0;
}

int WSACleanup()
{
    if (g_startCount == 0)
        return fail(WSANOTINITIALISED);
    if (--g_startCount > 0)
        return 0;
    detail::stopLookups();
    for (auto &[handle, e] : g_engine->entries)
        closeEntryFd(e);
    g_engine->notifier.reset();
    ::close(g_engine->epollFd);
    if (g_engine->spareFd >= 0)
        ::close(g_engine->spareFd);
    delete g_engine;
    g_engine = nullptr;
    return 0;
}

int WSAGetLastError()
{
    return g_lastError;
}

void WSASetLastError(int error)
{
    g_lastError = error;
}

void failNextStartupForTesting(int error)
{
    g_failNextStartup = error;
}

int openSocketCount()
{
    return g_engine ? int(g_engine->entries.size()) : 0;
}

int WSAAsyncSelect(TSocketHandle s, TWindowHandle window, unsigned msg, long events)
{
    Entry *e = findOrFail(s);
    if (!e)
        return SOCKET_ERROR;
    const bool firstTime = e->events == 0;
    e->window = window;
    e->msg = msg;
    e->events = events;
    // Asking again re-enables the reports whose condition may still hold.
    e->readPending = false;
    e->acceptPending = false;
    e->acceptHeld = false;
    if (firstTime && e->connected)
        e->writeArmed = true;
    refresh(*e, true);
    return 0;
}

} // namespace SocketsLib
