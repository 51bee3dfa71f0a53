#include "server/PlanFile.h"

#include "platform/PosixIo.h"
#include "server/DirectoryHandle.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

int openAtRetrying(int directory, const char *path, int flags)
{
    return retryOnInterrupt([&] { return ::openat(directory, path, flags); });
}

// Closes a descriptor when it goes out of scope.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int opened)
        : fd(opened)
    { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int release() { return std::exchange(fd, -1); }
    void reset(int opened)
    {
        if (fd >= 0)
            ::close(fd);
        fd = opened;
    }
};

bool statOf(int fd, struct stat &info)
{
    return ::fstatat(fd, "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

// The text of the link that handle names (a handle that does not follow it).
QByteArray linkText(int handle)
{
    QByteArray text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(handle, "", text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return {};
    text.truncate(length);
    return text;
}

// The links a path may pass through on its way, as the kernel allows.
constexpr int MaxLinksOnTheWay = 40;

// A handle (O_PATH) on what path names from directory, its last name not
// followed, or -1. The path is walked one name at a time on handles, and a link
// on the way is taken only when its owner or root made it: a neighbour who can
// rename names in a shared directory must not be able to put a link of their own
// where a directory of the path was, and so lead the owner's link to another
// of the owner's files.
int openTrustedPath(int directory, const QByteArray &path, uid_t owner)
{
    constexpr int HandleFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    QList<QByteArray> names = path.split('/');
    Descriptor at(openAtRetrying(path.startsWith('/') ? AT_FDCWD : directory,
        path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int linksTaken = 0;
    while (at.fd >= 0) {
        names.removeIf([](const QByteArray &name) { return name.isEmpty() || name == "."; });
        if (names.isEmpty())
            return -1;
        const QByteArray name = names.takeFirst();
        Descriptor next(openAtRetrying(at.fd, name.constData(), HandleFlags));
        if (names.isEmpty() || next.fd < 0)
            return next.release();
        struct stat info = {};
        if (!statOf(next.fd, info))
            return -1;
        if (S_ISDIR(info.st_mode)) {
            std::swap(at.fd, next.fd);
            continue;
        }
        if (!S_ISLNK(info.st_mode) || (info.st_uid != owner && info.st_uid != 0)
            || ++linksTaken > MaxLinksOnTheWay)
            return -1;
        const QByteArray text = linkText(next.fd);
        if (text.isEmpty())
            return -1;
        names = text.split('/') + names;
        if (text.startsWith('/'))
            at.reset(openAtRetrying(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return -1;
}

// Opens what the link behind handle names, in directory, when that is a regular
// file of the link's own owner other than root. Every judgement is made on the
// objects actually used: the owner and the text are those of the link the
// handle holds, however the name is renamed meanwhile, and the target, a path
// looked up once, is judged on the descriptor that is then read. The target
// must not be a link itself, so that a neighbour's link put in place of the
// file a link names cannot hand on to a file of the link's owner. What the
// link names is looked at before it is opened: opening a device or a pipe can
// act by itself (a watchdog starts, a tape rewinds, a writer waiting on a pipe
// goes on), so only a handle that names the file (O_PATH) is taken first, and
// the same file is then opened through it.
int openLinkTarget(int directory, int handle, struct stat &opened)
{
    struct stat link = {};
    if (!statOf(handle, link) || !S_ISLNK(link.st_mode) || link.st_uid == 0)
        return -1;
    const QByteArray target = linkText(handle);
    if (target.isEmpty())
        return -1;
    const Descriptor named(openTrustedPath(directory, target, link.st_uid));
    struct stat info = {};
    if (named.fd < 0 || !statOf(named.fd, info) || !S_ISREG(info.st_mode)
        || info.st_uid != link.st_uid)
        return -1;
    Descriptor fd(openAtRetrying(
        AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(named.fd)).constData(), ReadFlags));
    if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0 || opened.st_dev != info.st_dev
        || opened.st_ino != info.st_ino || !S_ISREG(opened.st_mode) || opened.st_uid != link.st_uid)
        return -1;
    return fd.release();
}

// Whether a file found under its own name (info) may be served. A root-owned
// file is never served when it has a second name (a hard link elsewhere may be
// /etc/shadow), and only from a directory that root owns itself.
bool isServableFile(uid_t directoryOwner, const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return false;
    return info.st_uid != 0 || (info.st_nlink == 1 && directoryOwner == 0);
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

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The plan under name in directory, opened for reading, or -1; info gets
// what the descriptor opened is. Each name is looked up once: the file
// itself, or the link itself and then its target.
int openServable(int directory, uid_t directoryOwner, const QByteArray &name, struct stat &info)
{
    // Non-blocking, so that a pipe of that name cannot hold the server up; the
    // type is checked on what was actually opened, so nothing can be swapped in
    // between a test and the open.
    Descriptor fd(openAtRetrying(directory, name.constData(), ReadFlags | O_NOFOLLOW));
    if (fd.fd >= 0)
        return ::fstat(fd.fd, &info) == 0 && isServableFile(directoryOwner, info) ? fd.release()
                                                                                  : -1;
    if (errno != ELOOP)
        return -1;
    const Descriptor link(
        openAtRetrying(directory, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return link.fd < 0 ? -1 : openLinkTarget(directory, link.fd, info);
}

} // namespace

bool PlanFile::open(const ShortText &path)
{
    DirectoryHandle directory;
    return open(path, directory);
}

bool PlanFile::open(const ShortText &path, DirectoryHandle &directory)
{
    close();
    const QByteArray &bytes = path.bytes();
    if (bytes.isEmpty() || bytes.contains('\0') || bytes.endsWith('/'))
        return false;

    uid_t directoryOwner = 0;
    const int directoryFd = directory.handleFor(directoryOf(bytes), directoryOwner);
    return directoryFd >= 0 && openAt(directoryFd, directoryOwner, nameOf(bytes), bytes);
}

bool PlanFile::openAt(
    int directoryHandle, uid_t directoryOwner, const QByteArray &name, const QByteArray &path)
{
    close();
    if (name.isEmpty() || name.contains('\0') || name.contains('/'))
        return false;
    struct stat info = {};
    const int fd = openServable(directoryHandle, directoryOwner, name, info);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_size = qint64(info.st_size);
    m_owner = info.st_uid;
    m_mode = info.st_mode;
    m_path = path;
    return true;
}

void PlanFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_owner = 0;
    m_mode = 0;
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
