#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>

bool ForceDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    return QDir().mkpath(clean);
}
