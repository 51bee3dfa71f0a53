#pragma once

#include <QByteArrayView>

#include <cerrno>

// The POSIX calls of the program go through these, so that a signal that
// arrives during a call never shows as a failure.

// Calls call() again while it fails with EINTR; returns its last result.
template<typename F> auto retryOnInterrupt(F call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Writes all of bytes, retrying after signals and waiting while a descriptor
// left non-blocking is full; false, with errno set (EIO when the file took
// nothing), when the file takes no more.
bool writeAll(int fd, QByteArrayView bytes);
