#include "server/PlanFile.h"

#include "platform/PosixIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openRetrying(const char *path, int flags)
{
    return retryOnInterrupt([&] { return ::open(path, flags); });
}

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

} // namespace

bool PlanFile::open(const ShortText &path)
{
    close();
    const QByteArray &bytes = path.bytes();
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;

    // Non-blocking, so that a pipe of that name cannot hold the server up; the
    // type is checked on what was actually opened, so nothing can be swapped in
    // between a test and the open.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool viaLink = false;
    int fd = openRetrying(bytes.constData(), flags | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        viaLink = true;
        fd = openRetrying(bytes.constData(), flags);
    }
    if (fd < 0)
        return false;

    struct stat info = {};
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (usable && viaLink) {
        struct stat directory = {};
        usable = ::stat(directoryOf(bytes).constData(), &directory) == 0
            && directory.st_uid == info.st_uid;
    }
    if (!usable) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = qint64(info.st_size);
    m_path = bytes;
    return true;
}

void PlanFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_path.clear();
}

qint64 PlanFile::readAt(qint64 offset, char *buffer, qint64 count) const
{
    if (!isOpen() || offset < 0 || count < 0)
        return -1;
    return qint64(
        retryOnInterrupt([&] { return ::pread(m_fd, buffer, size_t(count), off_t(offset)); }));
}

bool PlanFile::stillExists() const
{
    struct stat info = {};
    return isOpen() && ::stat(m_path.constData(), &info) == 0;
}
