/* The ceiling for a Finger server on one thread: a bare epoll loop that reads
 * one request line and answers with a fixed reply held in memory, then closes.
 * No log, no look-up, no file access per request; the reference the server
 * benchmark measures tolvane --serve against.
 *
 *     epollserver PORT REPLYFILE      (listens on 127.0.0.1)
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
#include <unistd.h>

enum { MaxFds = 65536, MaxReply = 1 << 20 };

static char reply[MaxReply];
static size_t replySize;
/* Per descriptor: 0 reading the request, else bytes of the reply sent + 1. */
static size_t progress[MaxFds];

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
    answer(epoll, fd);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: epollserver PORT REPLYFILE\n");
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
