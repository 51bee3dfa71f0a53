/* The ceiling for a Finger server on one thread: a bare epoll loop that reads
 * one request line and answers with a fixed reply held in memory, then closes.
 * No log, no look-up, no file access per request; the reference the server
 * benchmark measures tolvane --serve against.
 *
 *     epollserver PORT REPLYFILE [LOGFILE]      (listens on 127.0.0.1)
 *
 * With LOGFILE it also does the file work a Finger server cannot leave out:
 * before each answer it appends a log line to LOGFILE and reads the reply
 * from REPLYFILE again (open, fstat, pread, close), so that an edited plan is
 * served at once. That shows what the file work itself costs the ceiling.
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

enum { MaxFds = 65536, MaxReply = 1 << 20 };

static char reply[MaxReply];
static size_t replySize;
/* Per descriptor: 0 reading the request, else bytes of the reply sent + 1. */
static size_t progress[MaxFds];
static const char *replyPath;
static int logFd = -1;

/* A log line (date, time, peer, request) appended before the answer, and the
 * reply read from its file, as a Finger server does for each request. */
static void fileWork(void)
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
    const int length = snprintf(line, sizeof line, "%s  localhost  small\n", stamp);
    if (write(logFd, line, (size_t)length) != length)
        perror("epollserver: log");
    const int file = open(replyPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        replySize = 0;
    } else {
        const ssize_t n = pread(file, reply, sizeof reply, 0);
        replySize = n < 0 ? 0 : (size_t)n;
    }
    if (file >= 0)
        close(file);
}

/* Closing the descriptor also takes it out of the epoll set. */
static void finish(int fd)
{
    close(fd);
}

/* Sends what the socket takes; waits for room when it takes less. */
static void answer(int epoll, int fd)
{
    while (progress[fd] - 1 < replySize) {
        const ssize_t n = send(fd, reply + progress[fd] - 1, replySize - (progress[fd] - 1),
                               MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            struct epoll_event ev = {.events = EPOLLOUT, .data.fd = fd};
            epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &ev);
            return;
        }
        if (n <= 0)
            break;
        progress[fd] += (size_t)n;
    }
    finish(fd);
}

static void readRequest(int epoll, int fd)
{
    char line[512];
    const ssize_t n = recv(fd, line, sizeof line, 0);
    if (n < 0 && errno == EAGAIN)
        return;
    if (n <= 0) {
        finish(fd);
        return;
    }
    if (line[n - 1] != '\n')
        return;
    progress[fd] = 1;
    if (logFd >= 0)
        fileWork();
    answer(epoll, fd);
}

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: epollserver PORT REPLYFILE [LOGFILE]\n");
        return 2;
    }
    const int file = open(argv[2], O_RDONLY);
    const ssize_t size = file < 0 ? -1 : read(file, reply, sizeof reply);
    if (size < 0) {
        perror("epollserver");
        return 1;
    }
    replySize = (size_t)size;
    close(file);
    replyPath = argv[2];
    if (argc == 4) {
        logFd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0) {
            perror("epollserver: log");
            return 1;
        }
    }

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address = {.sin_family = AF_INET,
                                  .sin_port = htons((uint16_t)atoi(argv[1])),
                                  .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (bind(listener, (struct sockaddr *)&address, sizeof address) != 0
        || listen(listener, 128) != 0) {
        perror("epollserver");
        return 1;
    }
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event ev = {.events = EPOLLIN, .data.fd = listener};
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &ev);

    struct epoll_event ready[64];
    for (;;) {
        const int count = epoll_wait(epoll, ready, 64, -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener) {
                const int connection
                    = accept4(listener, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (connection < 0)
                    continue;
                if (connection >= MaxFds) {
                    close(connection);
                    continue;
                }
                progress[connection] = 0;
                struct epoll_event in = {.events = EPOLLIN, .data.fd = connection};
                epoll_ctl(epoll, EPOLL_CTL_ADD, connection, &in);
            } else if (progress[fd] == 0) {
                readRequest(epoll, fd);
            } else {
                answer(epoll, fd);
            }
        }
    }
}
