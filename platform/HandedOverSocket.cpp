#include "platform/HandedOverSocket.h"

#include <QByteArray>

#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first descriptor the service manager hands over; 0 to 2 stay the
// standard streams.
constexpr int FirstHandedOver = 3;

int socketOption(int descriptor, int option)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(descriptor, SOL_SOCKET, option, &value, &length) != 0)
        return -1;
    return value;
}

// Why the descriptor cannot be served on; empty when it can.
QString unusableBecause(int descriptor)
{
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
        return QStringLiteral("descriptor %1 is not a socket").arg(descriptor);
    if (socketOption(descriptor, SO_TYPE) != SOCK_STREAM)
        return QStringLiteral("descriptor %1 is not a stream socket").arg(descriptor);
    if (socketOption(descriptor, SO_ACCEPTCONN) != 1)
        return QStringLiteral("descriptor %1 is not listening").arg(descriptor);
    const int family = socketOption(descriptor, SO_DOMAIN);
    if (family != AF_INET && family != AF_INET6)
        return QStringLiteral("descriptor %1 is not an IPv4 or IPv6 socket").arg(descriptor);
    return QString();
}

} // namespace

HandedOverSocket takeHandedOverSocket()
{
    const QByteArray pidText = qgetenv("LISTEN_PID");
    const QByteArray countText = qgetenv("LISTEN_FDS");
    qunsetenv("LISTEN_PID");
    qunsetenv("LISTEN_FDS");
    qunsetenv("LISTEN_FDNAMES");

    HandedOverSocket result;
    bool pidOk = false;
    const qlonglong pid = pidText.toLongLong(&pidOk);
    // Variables meant for another process (a parent that passed them on) are not ours.
    if (countText.isEmpty() || !pidOk || pid != qlonglong(::getpid()))
        return result;
    bool countOk = false;
    const int count = countText.toInt(&countOk);
    if (!countOk || count < 0) {
        result.error = QStringLiteral("LISTEN_FDS is not a number of sockets: ")
            + QString::fromLatin1(countText);
        return result;
    }
    if (count == 0)
        return result;
    // Every descriptor handed over stays out of the program's children (a
    // count beyond any descriptor table is not walked to its end).
    for (int fd = FirstHandedOver; fd < FirstHandedOver + std::min(count, 65536); ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (count > 1) {
        result.error
            = QStringLiteral("%1 sockets were handed over; the server listens on one").arg(count);
        return result;
    }
    result.error = unusableBecause(FirstHandedOver);
    if (!result.error.isEmpty())
        return result;
    const int flags = ::fcntl(FirstHandedOver, F_GETFL);
    if (flags < 0 || ::fcntl(FirstHandedOver, F_SETFL, flags | O_NONBLOCK) != 0) {
        result.error = QStringLiteral("descriptor 3 cannot be made non-blocking");
        return result;
    }
    result.descriptor = FirstHandedOver;
    result.ipv6 = socketOption(FirstHandedOver, SO_DOMAIN) == AF_INET6;
    return result;
}
