#include "platform/ProfileFile.h"

#include "platform/PosixIo.h"
#include "platform/SettingsFileRefusal.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProfileFile {

namespace {

// The file found along the search path is judged again on the descriptor that
// is read, so that one swapped in under its name since is not taken either.
std::optional<QByteArray> readWhole(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    struct stat info = {};
    if (::fstat(file.handle(), &info) != 0 || !settingsFileRefusal(info).isEmpty())
        return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArrayLiteral("/");
}

// A read-only file, or a file in a read-only directory (where the new file
// would be made), is refused even for root, who could otherwise write it: the
// write bits are the user's statement that the file is not to change.
bool mayWrite(const QByteArray &path, const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & AnyWriteBit) == 0)
        return false;
    struct stat directory
    {
    };
    if (::stat(directoryOf(path).constData(), &directory) != 0
        || (directory.st_mode & AnyWriteBit) == 0)
        return false;
    return ::access(path.constData(), W_OK) == 0;
}

void syncDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces path by a file holding content, atomically: temporary file in the
// same directory, same mode and owner, synced, then renamed over path.
bool replaceFile(const QByteArray &path, const struct stat &info, QByteArrayView content)
{
    const QByteArray directory = directoryOf(path);
    QByteArray temporary = directory + "/." + path.mid(path.lastIndexOf('/') + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content);
    ok = ok && ::fchmod(fd, info.st_mode & 07777) == 0;
    if (ok && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Only root may give the file away; an ordinary user keeps owning it.
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.constData(), path.constData()) == 0;
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    syncDirectory(directory);
    return true;
}

bool holdsLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r') || text.contains('\0');
}

} // namespace

QByteArray GetPrivateProfileString(QByteArrayView section, QByteArrayView key,
    QByteArrayView defaultValue, const QString &fileName)
{
    if (fileName.isEmpty())
        return defaultValue.toByteArray();
    const std::optional<QByteArray> content = readWhole(fileName);
    if (!content)
        return defaultValue.toByteArray();
    return findValue(*content, section, key).value_or(defaultValue.toByteArray());
}

bool WritePrivateProfileString(
    QByteArrayView section, QByteArrayView key, QByteArrayView value, const QString &fileName)
{
    if (fileName.isEmpty() || holdsLineBreak(value) || holdsLineBreak(key)
        || holdsLineBreak(section))
        return false;
    // The real file behind a link is replaced, so that the link stays a link.
    const QString target = QFileInfo(fileName).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(target);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0 || !mayWrite(path, info))
        return false;
    const std::optional<QByteArray> content = readWhole(target);
    if (!content)
        return false;
    return replaceFile(path, info, withValue(*content, section, key, value));
}

} // namespace ProfileFile
