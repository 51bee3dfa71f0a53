#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>
#include <tuple>

// Keeps a test case's working directory and the named environment variables,
// and puts them back when it goes, so that cases which point the program at
// their own settings and data directories leave nothing behind.
class SavedEnvironment
{
public:
    explicit SavedEnvironment(std::initializer_list<const char *> names)
        : m_cwd(QDir::currentPath())
    {
        for (const char *name : names)
            m_variables.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    ~SavedEnvironment()
    {
        QDir::setCurrent(m_cwd);
        for (const auto &[name, value, wasSet] : m_variables) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    SavedEnvironment(const SavedEnvironment &) = delete;
    SavedEnvironment &operator=(const SavedEnvironment &) = delete;

private:
    QString m_cwd;
    QList<std::tuple<const char *, QByteArray, bool>> m_variables;
};

// Points the window's settings and data look-ups into root, for a case that
// runs as a fresh user: root is the working directory, and the settings,
// system settings and data directories are root/c, root/d and root/data.
inline void usePrivateUserDirectories(const QTemporaryDir &root)
{
    QDir::setCurrent(root.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("c"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root.filePath(QStringLiteral("d"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
}
