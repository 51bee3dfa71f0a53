/*
 * Translates a set of asynchronous options into the library's event mask; an empty set gives 0.
 */
#include "sockets/SockTypes.h"

uint16_t AsyncOptionsMask(TAsyncOptions options)
{
    uint16_t mask = 0;
    if (options.contains(csoRead))
        mask |= FD_READ;
    if (options.contains(csoWrite))
        mask |= FD_WRITE;
    if (options.contains(csoOOB))
        mask |= FD_OOB;
    return mask;
}
