#include "platform/ProfileFile.h"

#include "platform/AtomicReplace.h"
#include "platform/SettingsFileRefusal.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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
