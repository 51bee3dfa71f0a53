/* The bare counterpart of tolvane --serve: one thread, one epoll loop, and
 * nothing else, but every rule of a Finger server of ours kept:
 *   - at most five connections at a time; a sixth is sent "Server is busy."
 *     CR LF and ended as below;
 *   - a backlog of 16, and every waiting connection accepted on each report;
 *   - a log line appended before each answer;
 *   - the plan opened and read per request, piece by piece while it is sent
 *     (nothing of it kept between requests);
 *   - after the busy line and after a whole plan the sending side is shut
 *     down and what the client still sends is read and dropped until it
 *     closes (at most 1 s, at most 16 connections at once), so that no close
 *     meets unread bytes and resets the answer.
 *
 *     epollserver PORT PLANFILE LOGFILE [PIECE] [MEMORY]   (on 127.0.0.1)
 *
 * PIECE: bytes read and sent in one step, 2000 by default; 65536 is the
 * large-piece mode. MEMORY (any text): the ceiling instead, the plan held in
 * memory and no log line, for a figure of what the file work costs.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { MaxFds = 65536, Slots = 5, Backlog = 16, LingerLimit = 16, LingerMs = 1000 };
enum State { Free, Reading, Sending, Lingering };

static const char Busy[] = "Server is busy.\r\n";
static enum State state[MaxFds];
static int planFd[MaxFds];
static off_t sent[MaxFds], size[MaxFds];
static long long lingerDeadline[MaxFds];
static int active;
static const char *planPath;
static int logFd = -1;
static size_t piece = 2000;
static char *buffer;
static char *memoryPlan;
static size_t memorySize;
/* The lingering connections, oldest first. */
static int lingering[LingerLimit];
static int lingerCount;

static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void closeConnection(int fd)
{
    if (state[fd] == Reading || state[fd] == Sending)
        --active;
    if (planFd[fd] >= 0)
        close(planFd[fd]);
    planFd[fd] = -1;
    state[fd] = Free;
    close(fd);
}

static void dropLingering(int index)
{
    memmove(&lingering[index], &lingering[index + 1],
            (size_t)(lingerCount - index - 1) * sizeof lingering[0]);
    --lingerCount;
}

static void closeLingering(int fd)
{
    for (int i = 0; i < lingerCount; ++i) {
        if (lingering[i] == fd) {
            dropLingering(i);
            break;
        }
    }
    closeConnection(fd);
}

/* Reads and drops what waits; the client's close ends it. */
static void drain(int fd)
{
    char scratch[512];
    for (;;) {
        const ssize_t n = recv(fd, scratch, sizeof scratch, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        closeLingering(fd);
        return;
    }
}

static void linger(int fd)
{
    if (state[fd] == Reading || state[fd] == Sending)
        --active;
    if (planFd[fd] >= 0)
        close(planFd[fd]);
    planFd[fd] = -1;
    if (shutdown(fd, SHUT_WR) != 0) {
        state[fd] = Free;
        close(fd);
        return;
    }
    if (lingerCount == LingerLimit)
        closeLingering(lingering[0]);
    state[fd] = Lingering;
    lingerDeadline[fd] = nowMs() + LingerMs;
    lingering[lingerCount++] = fd;
    drain(fd);
}

static void closeOverdue(void)
{
    const long long now = nowMs();
    while (lingerCount > 0 && lingerDeadline[lingering[0]] <= now)
        closeLingering(lingering[0]);
}

/* Sends pieces of the plan, each read from the file at the offset the client
 * has reached, until all is sent or the socket takes no more. */
static void sendPlan(int fd)
{
    while (sent[fd] < size[fd]) {
        const size_t wanted
            = (size_t)(size[fd] - sent[fd]) < piece ? (size_t)(size[fd] - sent[fd]) : piece;
        const char *bytes = memoryPlan + sent[fd];
        if (!memoryPlan) {
            const ssize_t n = pread(planFd[fd], buffer, wanted, sent[fd]);
            if (n <= 0) {
                closeConnection(fd);
                return;
            }
            bytes = buffer;
        }
        const ssize_t n = send(fd, bytes, wanted, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN)
            return; /* the edge of EPOLLOUT resumes it */
        if (n <= 0) {
            closeConnection(fd);
            return;
        }
        sent[fd] += n;
    }
    linger(fd);
}

static void logLine(void)
{
    static time_t formatted;
    static char stamp[32];
    const time_t now = time(NULL);
    if (now != formatted) {
        struct tm local;
        localtime_r(&now, &local);
        strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);
        formatted = now;
    }
    char line[128];
    const int length = snprintf(line, sizeof line, "Connection from localhost. Date and time: "
                                                   "%s. Looking at plan.\r\n", stamp);
    if (write(logFd, line, (size_t)length) != length)
        perror("epollserver: log");
}

static void answer(int fd)
{
    state[fd] = Sending;
    sent[fd] = 0;
    if (memoryPlan) {
        size[fd] = (off_t)memorySize;
        sendPlan(fd);
        return;
    }
    logLine();
    planFd[fd] = open(planPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat status;
    if (planFd[fd] < 0 || fstat(planFd[fd], &status) != 0 || !S_ISREG(status.st_mode)) {
        closeConnection(fd);
        return;
    }
    size[fd] = status.st_size;
    sendPlan(fd);
}

static void readRequest(int fd)
{
    char line[512];
    const ssize_t n = recv(fd, line, sizeof line, 0);
    if (n < 0 && errno == EAGAIN)
        return;
    if (n <= 0) {
        closeConnection(fd);
        return;
    }
    if (line[n - 1] == '\n')
        answer(fd);
}

static void acceptAll(int epoll, int listener)
{
    for (;;) {
        const int fd = accept4(listener, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (fd >= MaxFds) {
            close(fd);
            continue;
        }
        planFd[fd] = -1;
        struct epoll_event ev = {.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET, .data.fd = fd};
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
        if (active >= Slots) {
            state[fd] = Free;
            if (send(fd, Busy, sizeof Busy - 1, MSG_NOSIGNAL) < 0) {
                close(fd);
                continue;
            }
            linger(fd);
            continue;
        }
        ++active;
        state[fd] = Reading;
    }
}

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 6) {
        fprintf(stderr, "usage: epollserver PORT PLANFILE LOGFILE [PIECE] [MEMORY]\n");
        return 2;
    }
    planPath = argv[2];
    if (argc >= 5)
        piece = (size_t)atol(argv[4]);
    if (piece == 0)
        piece = 2000;
    buffer = malloc(piece);
    if (argc == 6) {
        const int file = open(planPath, O_RDONLY);
        struct stat status;
        if (file < 0 || fstat(file, &status) != 0) {
            perror("epollserver");
            return 1;
        }
        memorySize = (size_t)status.st_size;
        memoryPlan = malloc(memorySize + 1);
        if (read(file, memoryPlan, memorySize) != (ssize_t)memorySize) {
            perror("epollserver");
            return 1;
        }
        close(file);
    }
    logFd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) {
        perror("epollserver: log");
        return 1;
    }

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address = {.sin_family = AF_INET,
                                  .sin_port = htons((uint16_t)atoi(argv[1])),
                                  .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (bind(listener, (struct sockaddr *)&address, sizeof address) != 0
        || listen(listener, Backlog) != 0) {
        perror("epollserver");
        return 1;
    }
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event ev = {.events = EPOLLIN, .data.fd = listener};
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &ev);

    struct epoll_event ready[64];
    for (;;) {
        const int count = epoll_wait(epoll, ready, 64, lingerCount > 0 ? 100 : -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            const unsigned events = ready[i].events;
            if (fd == listener) {
                acceptAll(epoll, listener);
                continue;
            }
            switch (state[fd]) {
            case Reading:
                if (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP))
                    readRequest(fd);
                break;
            case Sending:
                if (events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP))
                    closeConnection(fd);
                else if (events & EPOLLOUT)
                    sendPlan(fd);
                break;
            case Lingering:
                if (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP))
                    drain(fd);
                break;
            case Free:
                break;
            }
        }
        if (lingerCount > 0)
            closeOverdue();
    }
}
