#include "platform/ProfileFile.h"

#include "platform/AtomicReplace.h"
#include "platform/PosixIo.h"
#include "platform/SettingsFileRefusal.h"
#include "platform/UserMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProfileFile {

namespace {

// Every key is read from the file anew: a refusal is told once per file.
void tellRefusal(const QString &fileName, const QString &reason)
{
    static QSet<QString> told;
    if (!told.contains(fileName)) {
        told.insert(fileName);
        UserMessages::ShowMessage(settingsFileIgnoredText(fileName, reason));
    }
}

// The file found along the search path is judged again on the descriptor that
// is read, so that one swapped in under its name since is not taken either.
// It is opened without waiting: a pipe put there would otherwise hold the
// open until a writer came.
std::optional<QByteArray> readWhole(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = retryOnInterrupt(
        [&] { return ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    if (const QString reason = settingsFileRefusal(info); !reason.isEmpty()) {
        tellRefusal(fileName, reason);
        return std::nullopt;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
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
    if (::stat(path.constData(), &info) != 0 || !mayReplaceFile(path, info))
        return false;
    const std::optional<QByteArray> content = readWhole(target);
    if (!content)
        return false;
    return replaceFileAtomically(path, info, withValue(*content, section, key, value));
}

} // namespace ProfileFile
