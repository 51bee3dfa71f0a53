/*
 * Replaces a file by filling a temporary one beside it and renaming that over the path. The
 * caller's stat result serves both functions: it is judged first, then gives the new file its mode
 * and owner. Failures are left in errno.
 */
#include "platform/AtomicReplace.h"

#include "platform/PosixIo.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash > 0 ? path.left(slash) : QByteArrayLiteral("/");
}

void syncDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool mayReplaceFile(const QByteArray &path, const struct stat &info)
{
    // The mode bits are tested as well because access() lets root write even a read-only file.
    if (!S_ISREG(info.st_mode) || (info.st_mode & AnyWriteBit) == 0) {
        errno = EACCES;
        return false;
    }
    struct stat directory = {};
    if (::stat(directoryOf(path).constData(), &directory) != 0)
        return false;
    if ((directory.st_mode & AnyWriteBit) == 0) {
        errno = EACCES;
        return false;
    }
    return ::access(path.constData(), W_OK) == 0;
}

bool replaceFileAtomically(const QByteArray &path, const struct stat &info, QByteArrayView content)
{
    const QByteArray directory = directoryOf(path);
    // The temporary file shares the directory because rename cannot cross file systems:
    // "/srv/a.pln" is written as "/srv/.a.pln.XXXXXX".
    QByteArray temporary = directory + "/." + path.mid(path.lastIndexOf('/') + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content);
    ok = ok && ::fchmod(fd, info.st_mode & 07777) == 0;
    if (ok && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Only root may give the file away; an ordinary user keeps owning it.
    }
    // The content must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // Saved now, since close and unlink may overwrite errno.
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.constData(), path.constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        errno = failure;
        return false;
    }
    syncDirectory(directory);
    return true;
}
