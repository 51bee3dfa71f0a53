#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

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
