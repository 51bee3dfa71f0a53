/*
 * Keeps one directory open across requests and checks at each use that the path still names it. A
 * single-shot timer, started by letGoSoon and stopped by the next handleFor, closes it after a
 * quiet spell.
 */
#include "server/DirectoryHandle.h"

#include "platform/PosixIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DirectoryHandle::DirectoryHandle()
{
    m_letGo.setSingleShot(true);
    m_letGo.setInterval(Grace);
    QObject::connect(&m_letGo, &QTimer::timeout, &m_letGo, [this] { close(); });
}

void DirectoryHandle::letGoSoon()
{
    if (m_fd >= 0)
        m_letGo.start();
}

int DirectoryHandle::handleFor(const QByteArray &path, uid_t &owner)
{
    // Stopped first, so that an earlier letGoSoon cannot close the handle about to be returned.
    m_letGo.stop();
    struct stat named = {};
    if (::stat(path.constData(), &named) != 0 || !S_ISDIR(named.st_mode)) {
        close();
        return -1;
    }
    // The path alone would miss a directory replaced under the same name; the open handle keeps
    // its inode number from being reused meanwhile.
    if (m_fd >= 0 && path == m_path && named.st_dev == m_device && named.st_ino == m_inode) {
        owner = named.st_uid;
        return m_fd;
    }
    close();
    // Judged on what was opened: the path may name yet another directory by now.
    const int fd = retryOnInterrupt(
        [&] { return ::openat(AT_FDCWD, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    struct stat opened = {};
    if (fd < 0 || ::fstat(fd, &opened) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    m_fd = fd;
    m_path = path;
    m_device = opened.st_dev;
    m_inode = opened.st_ino;
    owner = opened.st_uid;
    return m_fd;
}

void DirectoryHandle::close()
{
    m_letGo.stop();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
