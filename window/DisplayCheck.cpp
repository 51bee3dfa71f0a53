/*
 * Reads a display address from the environment, connects to it briefly and turns the outcome into
 * a sentence, or into an empty string when the connection works. The two public functions work out
 * the address; the helpers connect, close the socket at once and return an errno value. Nothing is
 * sent, so a success means that something accepts connections there, not that it speaks the
 * protocol.
 */
#include "window/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Connects to a local stream socket (a leading NUL names an abstract one) and
// closes it again; returns errno, or 0 when something accepted.
int tryLocalSocket(const QByteArray &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path of exactly this size is refused as well: it would leave no room for the closing NUL,
    // which the zeroed structure supplies.
    if (path.size() >= int(sizeof address.sun_path))
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    // An abstract name is delimited by this length alone, so one byte more would name a different
    // socket. A file path counts its closing NUL.
    const auto length = socklen_t(
        offsetof(sockaddr_un, sun_path) + size_t(path.size()) + (path.startsWith('\0') ? 0 : 1));
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
    // errno is read before close(), which may overwrite it.
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A remote X server (ssh forwarding, say) by TCP, given three seconds to answer.
int tryTcpPort(const QByteArray &host, int port)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return EHOSTUNREACH;
    // Returned when no address yields a socket; otherwise the last attempt decides, and the first
    // success ends the loop.
    int error = ECONNREFUSED;
    for (const addrinfo *at = found; at && error != 0; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
            error = 0;
        } else if (errno == EINPROGRESS) {
            // The wait holds for each address, so a host with two silent ones takes six seconds.
            // Becoming writable only says that the attempt has ended; SO_ERROR says how, and puts
            // 0 into error on success.
            pollfd wait {fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            if (::poll(&wait, 1, 3000) != 1)
                error = ETIMEDOUT;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        } else {
            error = errno;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return error;
}

} // namespace

QString waylandDisplayProblem(bool unsetMeansDefault)
{
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty() && !unsetMeansDefault)
        return QStringLiteral("WAYLAND_DISPLAY is not set");
    if (name.isEmpty())
        name = "wayland-0";
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QStringLiteral(
                "XDG_RUNTIME_DIR is not set, so WAYLAND_DISPLAY \"%1\" names no socket")
                .arg(QString::fromLocal8Bit(name));
        path = runtime + '/' + name;
    }
    const int error = tryLocalSocket(path);
    if (error == 0)
        return QString();
    return QStringLiteral("no compositor answers at %1 (%2)")
        .arg(QString::fromLocal8Bit(path), errorText(error));
}

QString x11DisplayProblem()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    // [host]:number[.screen]
    const qsizetype colon = display.lastIndexOf(':');
    bool isNumber = false;
    // For "localhost:10.0" the part after the last colon is "10.0", its first piece gives 10, and
    // the port tried below is 6010. Without a colon isNumber stays false and the name is refused.
    const int number = colon < 0 ? -1 : display.mid(colon + 1).split('.').value(0).toInt(&isNumber);
    if (!isNumber || number < 0)
        return QStringLiteral("DISPLAY \"%1\" is no X display name")
            .arg(QString::fromLocal8Bit(display));
    const QByteArray host = display.left(colon);
    int error = 0;
    QString where;
    if (host.isEmpty() || host == "unix") {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        // Xorg and Xvfb listen on the abstract name too, which a container may see alone.
        error = tryLocalSocket('\0' + path);
        if (error != 0)
            error = tryLocalSocket(path);
        where = QString::fromLatin1(path);
    } else {
        error = tryTcpPort(host, 6000 + number);
        where = QStringLiteral("%1 port %2").arg(QString::fromLocal8Bit(host)).arg(6000 + number);
    }
    if (error == 0)
        return QString();
    return QStringLiteral("no X server answers at %1 for DISPLAY \"%2\" (%3)")
        .arg(where, QString::fromLocal8Bit(display), errorText(error));
}
