/*
 * Writes a whole buffer by repeating write on whatever part is left.
 */
#include "platform/PosixIo.h"

#include <poll.h>
#include <unistd.h>

bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written
            = retryOnInterrupt([&] { return ::write(fd, bytes.data(), size_t(bytes.size())); });
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready {fd, POLLOUT, 0};
            // The result of poll is not needed: the repeated write reports any error itself.
            retryOnInterrupt([&] { return ::poll(&ready, 1, -1); });
            continue;
        }
        // A write that returns 0 sets no errno of its own.
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}
