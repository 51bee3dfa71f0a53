/*
 * Makes directories, creates files without replacing any, and reads regular files up to a size
 * bound. CreateNewFile has writeHiddenCopy write and sync the contents under a hidden name,
 * hard-links that file to the target name and removes the hidden one; without hard links it falls
 * back to an exclusive create. ReadRegularFile judges the descriptor it opened, not the path, so a
 * swap of the file in between cannot mislead the check.
 */
#include "platform/FileSystem.h"

#include "platform/PosixIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ForceDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    // This works on the text alone: "a//b/../c/" becomes "a/c".
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    return QDir().mkpath(clean);
}

namespace {

// All of contents, on the disk before the file takes the place of the old one.
bool writeAllAndSync(int fd, const QByteArray &contents)
{
    return ::writeAll(fd, contents) && ::fsync(fd) == 0;
}

// A settings file others can write is not used, so a new one never is,
// whatever the umask.
constexpr mode_t NewFileMode = 0644;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A hidden file in directory holding contents; empty (with error set) when none could be made.
QByteArray writeHiddenCopy(const QByteArray &directory, const QByteArray &contents, QString &error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A process with id 4242 tries ".tolvane-new-4242-0" first. If that name is taken, O_EXCL
        // fails with EEXIST and the next attempt number is tried.
        const QByteArray name = directory + "/.tolvane-new-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(attempt);
        const int fd
            = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            error = systemError(errno);
            return {};
        }
        const bool written = writeAllAndSync(fd, contents);
        // Saved because the close below may overwrite errno.
        const int writeErrno = errno;
        // close stands first so that the descriptor is released even after a failed write. Its own
        // failure counts too, since some file systems report write errors only then; if both fail,
        // the write's error is reported.
        if (::close(fd) != 0 || !written) {
            error = systemError(written ? errno : writeErrno);
            ::unlink(name.constData());
            return {};
        }
        return name;
    }
    error = QStringLiteral("no free name for a temporary file");
    return {};
}

} // namespace

NewFileResult CreateNewFile(const QString &path, const QByteArray &contents, QString &error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray directory = QFile::encodeName(QFileInfo(path).absolutePath());
    const QByteArray hidden = writeHiddenCopy(directory, contents, error);
    if (hidden.isEmpty())
        return NewFileResult::Failed;
    // link fails with EEXIST when anything has the target name, even a dangling symbolic link,
    // where a rename would replace it.
    const int linked = ::link(hidden.constData(), target.constData());
    const int linkErrno = errno;
    ::unlink(hidden.constData());
    if (linked == 0)
        return NewFileResult::Created;
    if (linkErrno == EEXIST)
        return NewFileResult::Exists;
    // These codes mean that the file system may not support hard links; any other one ends the
    // attempt.
    if (linkErrno != EPERM && linkErrno != ENOTSUP && linkErrno != EOPNOTSUPP) {
        error = systemError(linkErrno);
        return NewFileResult::Failed;
    }
    // A file system without hard links: an exclusive create still never replaces a file.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
    if (fd < 0) {
        const int openErrno = errno;
        error = systemError(openErrno);
        return openErrno == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
    }
    // On this path the target's name is visible while it is being filled, so a failed write or
    // close removes it again.
    const bool written = writeAllAndSync(fd, contents);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        error = systemError(written ? errno : writeErrno);
        ::unlink(target.constData());
        return NewFileResult::Failed;
    }
    return NewFileResult::Created;
}

QString tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("larger than %1 bytes; not read").arg(maxBytes);
}

std::optional<QByteArray> ReadRegularFile(
    const QByteArray &path, bool followLinks, QString &error, qint64 maxBytes)
{
    // O_NOFOLLOW concerns only the last part of the path; links among its directories are still
    // followed.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = retryOnInterrupt([&] { return ::open(path.constData(), flags); });
    if (fd < 0) {
        error = systemError(errno);
        return std::nullopt;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    // The bound is inclusive: with maxBytes 10, a file of 10 bytes is read and one of 11 is
    // refused. Files such as those in /proc report size 0 and pass here, so the loop below checks
    // again.
    if (maxBytes >= 0 && info.st_size > maxBytes) {
        error = tooLargeText(maxBytes);
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = retryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
        if (count < 0) {
            error = systemError(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        // A file that grows while it is read is held to the bound too.
        if (maxBytes >= 0 && content.size() + count > maxBytes) {
            error = tooLargeText(maxBytes);
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, count);
    }
    ::close(fd);
    return content;
}
