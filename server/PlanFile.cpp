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

// What a symbolic link names is looked at before it is opened: opening a
// device or a pipe can act by itself (a watchdog starts, a tape rewinds, a
// writer waiting on a pipe goes on), and anyone who can write the directory can
// make a link to one. A handle that only names the file (O_PATH) is judged,
// and the same file is then opened through it.
int openRegularTarget(const QByteArray &link, int flags)
{
    const int handle = openRetrying(link.constData(), O_PATH | O_CLOEXEC);
    if (handle < 0)
        return -1;
    int fd = -1;
    struct stat info = {};
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode))
        fd = openRetrying(("/proc/self/fd/" + QByteArray::number(handle)).constData(), flags);
    ::close(handle);
    return fd;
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

// Whether the opened file (info) may be served. A symbolic link publishes only
// a file of its own owner, whoever made the link. A root-owned file is never
// served through a link or when it has a second name (a hard link elsewhere
// may be /etc/shadow), and only from a directory that root owns itself.
bool isServable(const QByteArray &path, const struct stat &info, bool viaLink)
{
    if (!S_ISREG(info.st_mode))
        return false;
    if (viaLink) {
        // Looked at after the open, so a link swapped in meanwhile is the one judged.
        struct stat link = {};
        if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode)
            || link.st_uid != info.st_uid)
            return false;
    }
    if (info.st_uid != 0)
        return true;
    if (viaLink || info.st_nlink != 1)
        return false;
    struct stat directory = {};
    return ::stat(directoryOf(path).constData(), &directory) == 0 && directory.st_uid == 0;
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
        fd = openRegularTarget(bytes, flags);
    }
    if (fd < 0)
        return false;

    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !isServable(bytes, info, viaLink)) {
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
