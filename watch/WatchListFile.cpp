/*
 * Checks the watch list's file around its opening by path. prepare judges the folder, opens the
 * file without following a link, makes it empty if asked to, and judges its status and first bytes
 * before it records device and inode. checkUnchanged comes after the list has been opened and
 * compares the path with that record. Failures are thrown as WatchStoreError; a false from prepare
 * only means that there is no list and none was to be made.
 */
#include "watch/WatchListFile.h"

#include "platform/SettingsFileRefusal.h"
#include "watch/WatchStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WatchListFile {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw WatchStoreError(QStringLiteral("The watch list %1 is not used: %2.").arg(path, reason));
}

// Closes the file on each way out of prepare, also when a check throws. A copy would close the
// same number twice, so there is none.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

void checkFolder(const QString &path, bool create)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat info
    {
    };
    if (::stat(encoded.constData(), &info) != 0) {
        if (errno != ENOENT || !create)
            refuse(path, systemError(errno));
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent))
            throw WatchStoreError(
                QStringLiteral("The folder of the watch list %1 can not be made.").arg(path));
        // Only this last folder gets mode 0700; mkpath makes the ones above with its defaults.
        // EEXIST means another process was quicker, and the stat below judges what it made.
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            throw WatchStoreError(QStringLiteral("The folder of the watch list %1 can not be "
                                                 "made: %2")
                                      .arg(path, systemError(errno)));
        if (::stat(encoded.constData(), &info) != 0)
            refuse(path, systemError(errno));
    }
    if (!S_ISDIR(info.st_mode))
        refuse(path, QStringLiteral("%1 is not a folder").arg(folder));
    if (const QString reason = ownerRefusal(info); !reason.isEmpty())
        refuse(path, QStringLiteral("its folder %1: %2").arg(folder, reason));
}

// The first bytes of a file that is there: none, or SQLite's.
void checkKind(const QString &path, int fd)
{
    // The header is 15 characters and the literal's closing zero byte, 16 in all.
    static const QByteArray sqliteHeader("SQLite format 3", 16);
    QByteArray header(sqliteHeader.size(), '\0');
    const ssize_t got = ::pread(fd, header.data(), size_t(header.size()), 0);
    if (got < 0)
        throw WatchStoreError(
            QStringLiteral("The watch list %1 can not be read: %2").arg(path, systemError(errno)));
    // An empty file passes, since that is what prepare itself makes for a new list.
    if (got != 0 && header != sqliteHeader)
        throw WatchStoreError(
            QStringLiteral("%1 is not a Tolvane watch list; it is left as it is.").arg(path));
}

} // namespace

bool prepare(const QString &path, bool create, Identity &identity)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat there
    {
    };
    // Comes before checkFolder, so that a missing folder too means no list rather than a refusal.
    if (::lstat(encoded.constData(), &there) != 0 && errno == ENOENT && !create)
        return false;
    checkFolder(path, create);
    // With O_NOFOLLOW a link fails with ELOOP, and O_NONBLOCK keeps a named pipe from blocking the
    // open until a writer comes.
    int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!create)
            return false;
        // Made here for the user alone: SQLite would take the umask, and
        // gives its journal the mode of the list.
        fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            throw WatchStoreError(QStringLiteral("The watch list %1 can not be made: %2")
                                      .arg(path, systemError(errno)));
        // Another process made the file between the two opens; it is opened like one that was
        // there before and goes through the same checks.
        if (fd < 0)
            fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        refuse(path, errno == ELOOP ? QStringLiteral("it is a symbolic link") : systemError(errno));
    const Descriptor file(fd);
    struct stat info
    {
    };
    // Asks the open descriptor, not the path, so the status belongs to the very file whose bytes
    // checkKind reads.
    if (::fstat(file.get(), &info) != 0)
        refuse(path, systemError(errno));
    if (const QString reason = settingsFileRefusal(info); !reason.isEmpty())
        refuse(path, reason);
    checkKind(path, file.get());
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return true;
}

void checkUnchanged(const QString &path, const Identity &identity)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        refuse(path, systemError(errno));
    // A file renamed over the path has another inode and is refused; a change of content in place
    // is not noticed here.
    if (!S_ISREG(info.st_mode) || info.st_dev != identity.device || info.st_ino != identity.inode)
        refuse(path, QStringLiteral("it was replaced while it was opened"));
}

} // namespace WatchListFile
