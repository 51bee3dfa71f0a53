#include "platform/SearchFile.h"

#include "platform/PosixIo.h"
#include "platform/SettingsFileRefusal.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

QString homeDirectory()
{
    return QDir::homePath();
}

// An XDG variable that is unset, empty or relative is ignored, as the base
// directory rules ask.
QString xdgDirectory(const char *variable, const QString &fallback)
{
    const QString value = environment(variable);
    if (value.isEmpty() || QDir::isRelativePath(value))
        return fallback;
    return value;
}

QString runningProgram()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The directory of the tolvane program. The window part runs as tolvane-window
// (the watch modes as tolvane-watch), which once installed is in
// libexec/tolvane, not beside tolvane: it looks in
// tolvane's directory, as tolvane --settings-file, --query and --serve do.
QString programDirectory()
{
    const QFileInfo running(runningProgram());
    const QString own = running.absolutePath();
    const bool helper = running.fileName() == QLatin1StringView("tolvane-window")
        || running.fileName() == QLatin1StringView("tolvane-watch");
    if (!helper || QFileInfo(QDir(own), QStringLiteral("tolvane")).isFile())
        return own;
    const QString launcher
        = QDir::cleanPath(own + u'/' + QLatin1StringView(TOLVANE_BINDIR_FROM_WINDOWDIR));
    return QFileInfo(QDir(launcher), QStringLiteral("tolvane")).isFile() ? launcher : own;
}

enum class Candidate { Absent, Refused, Usable };

// The file is judged on a descriptor of what is there, not on a second look-up
// of its name; a pipe or a device is never read.
Candidate judgeCandidate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = retryOnInterrupt(
        [&] { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        return Candidate::Absent;
    struct stat info = {};
    const bool measured = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!measured || !S_ISREG(info.st_mode))
        return Candidate::Absent;
    const QString reason = settingsFileRefusal(info);
    if (reason.isEmpty())
        return Candidate::Usable;
    UserMessages::ShowMessage(settingsFileIgnoredText(path, reason));
    return Candidate::Refused;
}

} // namespace

QStringList searchDirectories()
{
    QStringList directories {QDir::currentPath(), userConfigDirectory()};

    QString configDirs = environment("XDG_CONFIG_DIRS");
    if (configDirs.isEmpty())
        configDirs = QStringLiteral("/etc/xdg");
    for (const QString &entry : configDirs.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(entry))
            directories.append(entry + QStringLiteral("/tolvane"));
    }

    const QString own = programDirectory();
    if (!own.isEmpty())
        directories.append(own);
    for (const QString &entry : environment("PATH").split(u':', Qt::SkipEmptyParts))
        directories.append(QDir(entry).absolutePath());
    return directories;
}

QString SearchFile(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    for (const QString &directory : searchDirectories()) {
        const QString candidate
            = QDir::cleanPath(QFileInfo(QDir(directory), name).absoluteFilePath());
        if (judgeCandidate(candidate) == Candidate::Usable)
            return candidate;
    }
    return {};
}

QString userConfigDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", homeDirectory() + QStringLiteral("/.config"))
        + QStringLiteral("/tolvane");
}

QString defaultServerDirectory()
{
    const QString dataHome
        = xdgDirectory("XDG_DATA_HOME", homeDirectory() + QStringLiteral("/.local/share"));
    return dataHome + QStringLiteral("/tolvane");
}
