/*
 * The constructor checks the socket name and builds the address once, so send only passes the
 * stored descriptor and address to sendto; a descriptor left at -1 means off.
 */
#include "platform/ServiceNotifier.h"

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

ServiceNotifier::ServiceNotifier()
    : ServiceNotifier(qgetenv("NOTIFY_SOCKET"))
{ }

ServiceNotifier::ServiceNotifier(const QByteArray &socketName)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const bool abstract = socketName.startsWith('@');
    // A path must be absolute; the name (and a path's final zero) must fit.
    if (socketName.size() < 2 || socketName.contains('\0')
        || (!abstract && !socketName.startsWith('/'))
        || size_t(socketName.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    if (abstract)
        address.sun_path[0] = '\0';
    // The length tells the kernel where an abstract name ends, and a counted final zero would
    // become part of it: "@ab" adds 3 to the offset, "/ab" adds 4 with its zero.
    const size_t length
        = offsetof(sockaddr_un, sun_path) + size_t(socketName.size()) + (abstract ? 0 : 1);
    m_descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_descriptor >= 0)
        m_address = QByteArray(reinterpret_cast<const char *>(&address), qsizetype(length));
}

ServiceNotifier::~ServiceNotifier()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ServiceNotifier::send(const QByteArray &state)
{
    if (m_descriptor < 0)
        return false;
    const ssize_t sent = ::sendto(m_descriptor, state.constData(), size_t(state.size()),
        MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(m_address.constData()),
        socklen_t(m_address.size()));
    // A full queue makes sendto return -1 at once, which never equals the size, so the state
    // counts as not taken.
    return sent == ssize_t(state.size());
}
