#include "platform/SearchFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

// The directory of the tolvane program. The window part runs as tolvane-window,
// which once installed is in libexec/tolvane, not beside tolvane: it looks in
// tolvane's directory, as tolvane --settings-file, --query and --serve do.
QString programDirectory()
{
    const QFileInfo running(runningProgram());
    const QString own = running.absolutePath();
    if (running.fileName() != QLatin1StringView("tolvane-window")
        || QFileInfo(QDir(own), QStringLiteral("tolvane")).isFile())
        return own;
    const QString launcher
        = QDir::cleanPath(own + u'/' + QLatin1StringView(TOLVANE_BINDIR_FROM_WINDOWDIR));
    return QFileInfo(QDir(launcher), QStringLiteral("tolvane")).isFile() ? launcher : own;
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
        const QFileInfo candidate(QDir(directory), name);
        if (candidate.isFile() && candidate.isReadable())
            return QDir::cleanPath(candidate.absoluteFilePath());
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
