/*
 * Puts the standard descriptors and SIGPIPE into a known state at start-up and remembers whether
 * output was closed.
 */
#include "platform/ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ProcessStart {

namespace {

bool g_outputWasClosed = false;

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

void openStandardDescriptors()
{
    // Going upwards matters: all lower numbers are already open when fd is filled.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (isOpen(fd))
            continue;
        // open takes the lowest free number, which is fd itself here.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace

void prepare()
{
    // Must precede the opening below, after which descriptor 1 would look open.
    g_outputWasClosed = !isOpen(STDOUT_FILENO);
    openStandardDescriptors();
    ::signal(SIGPIPE, SIG_IGN);
}

bool standardOutputWasClosed()
{
    return g_outputWasClosed;
}

} // namespace ProcessStart
