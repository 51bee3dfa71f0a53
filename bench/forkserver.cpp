// A Finger daemon started per connection, as inetd runs one: for each
// connection fork, then exec a shell that reads the request line and cats the
// plan file into the socket. The reference the benchmark compares against.
//
//     forkserver PORT PLANFILE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: forkserver PORT PLANFILE\n");
        return 2;
    }
    std::signal(SIGCHLD, SIG_IGN); // children are reaped by the system
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 128) != 0) {
        std::perror("forkserver");
        return 1;
    }
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        if (::fork() == 0) {
            ::dup2(connection, 0);
            ::dup2(connection, 1);
            ::execl("/bin/sh", "sh", "-c", "read line; exec cat \"$0\"", argv[2], nullptr);
            _exit(127);
        }
        ::close(connection);
    }
}
